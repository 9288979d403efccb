/*
 * Builds the JSON that lists what a Lottie file or dotLottie package offers to choose from:
 * compositions with their layers, named paths, and the effect's own instances with their masks,
 * offsets and followers. A plain file is described directly. For a package, the chosen animation
 * is described and the package's animation ids, initial animation and chosen id are added. A
 * problem with one instance is reported in its "refusal" field, so the rest of the file can still
 * be described.
 */
#include "lottie_choices.h"

#include "dotlottie_package.h"
#include "lottie_compositions.h"
#include "lottie_document.h"
#include "lottie_effects.h"
#include "lottie_links.h"
#include "lottie_paths.h"

namespace refhost::lottie {

namespace {

using nlohmann::ordered_json;

// A layer with no index gets a JSON null instead of a number.
ordered_json LayerOf(const LayerInfo& layer) {
  return {{"name", layer.name},
          {"index", layer.index ? ordered_json(*layer.index) : ordered_json()},
          {"pointer", layer.pointer}};
}

// The effect's own instances, as an exported file holds them: what a follow with
// no path follows. What cannot be followed is said in "refusal" (the command's
// message), not thrown: the rest of the file can still be chosen from.
ordered_json Instances(const Document& document) {
  ordered_json instances = ordered_json::array();
  for (const EffectInstance& instance : FindEffectInstances(document)) {
    ordered_json entry = {{"name", instance.name},
                          {"layer", LayerOf(instance.layer)},
                          {"pointer", instance.pointer},
                          {"enabled", instance.enabled}};
    // If the mask cannot be resolved, closed stays false, so the offset is given in "%".
    bool closed = false;
    try {
      const std::string mask = instance.MaskPointer(document);
      closed = FindPath(document, mask).Closed();
      const ordered_json& mask_entry = document.Json()[ordered_json::json_pointer(mask)];
      entry["mask"] = {{"index", instance.mask_index},
                       {"name", mask_entry.value("nm", std::string())},
                       {"pointer", mask},
                       {"closed", closed}};
    } catch (const LottieError& e) {
      // A failed mask keeps only its index, and the exception's message becomes the instance's
      // refusal.
      entry["mask"] = {{"index", instance.mask_index}};
      entry["refusal"] = e.what();
    }
    ordered_json keys = ordered_json::array();
    // Each key becomes a [frame, value] pair.
    for (const EffectKey& key : instance.OffsetInComposition(closed))
      keys.push_back({key.frame, key.value});
    // A closed mask's offset is an angle in degrees; an open one's is a percentage.
    entry["offset"] = {{"unit", closed ? "°" : "%"}, {"keys", std::move(keys)}};
    ordered_json followers = ordered_json::array();
    try {
      for (const Follower& follower : FindFollowers(document, instance)) {
        ordered_json linked = LayerOf(follower.layer);
        linked["position"] = follower.position;
        linked["rotation"] = follower.rotation;
        linked["toComp"] = follower.to_comp;
        linked["turn"] = follower.turn;
        followers.push_back(std::move(linked));
      }
    } catch (const LottieError& e) {
      // A refusal already set by the mask is kept, so the first problem found is the one reported.
      if (!entry.contains("refusal")) entry["refusal"] = e.what();
    }
    entry["followers"] = std::move(followers);
    instances.push_back(std::move(entry));
  }
  return instances;
}

ordered_json Describe(const Document& document) {
  ordered_json compositions = ordered_json::array();
  for (const Composition& composition : Compositions(document)) {
    ordered_json layers = ordered_json::array();
    for (std::size_t i = 0; i < composition.layers->size(); ++i) {
      // Each layer is looked up by its JSON pointer, the composition's pointer plus "/i".
      const LayerInfo layer = LayerAt(document, composition.pointer + "/" + std::to_string(i));
      ordered_json entry = {{"name", layer.name}, {"pointer", layer.pointer}};
      entry["index"] = layer.index ? ordered_json(*layer.index) : ordered_json();
      entry["parent"] = layer.parent ? ordered_json(*layer.parent) : ordered_json();
      layers.push_back(std::move(entry));
    }
    compositions.push_back({{"pointer", composition.pointer}, {"layers", std::move(layers)}});
  }
  ordered_json paths = ordered_json::array();
  for (const PathListing& path : ListPaths(document))
    paths.push_back({{"name", path.name}, {"pointer", path.pointer}});
  return {{"compositions", std::move(compositions)},
          {"paths", std::move(paths)},
          {"instances", Instances(document)}};
}

}  // namespace

ordered_json LottieChoices(const std::filesystem::path& file,
                           const std::optional<std::string>& animation) {
  // A file that is not taken for a package is read as a single Lottie document.
  if (!DotLottiePackage::IsPackage(file)) return Describe(Document::Load(file));
  const DotLottiePackage package = DotLottiePackage::Load(file);
  const std::string chosen = package.Choose(animation);
  // Choose(std::nullopt) gives the manifest's initial animation or the first id. It throws when
  // the manifest's initial id is not listed, even if `animation` was given.
  ordered_json described = {{"animations", package.AnimationIds()},
                            {"initial", package.Choose(std::nullopt)},
                            {"animation", chosen}};
  // update merges Describe's keys into this object; the two sets of keys do not overlap, so
  // nothing is overwritten.
  described.update(Describe(package.Animation(chosen)));
  return described;
}

}  // namespace refhost::lottie
