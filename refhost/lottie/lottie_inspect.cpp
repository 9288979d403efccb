/*
 * Builds a JSON description of a Lottie file or of one animation in a package: every composition
 * with its layers (name, pointer, index, parent) and every path by name and pointer. For a plain
 * file the document is described as loaded. For a package, the chosen animation is described and
 * the result also carries the package's animation ids, the initial one and the one chosen.
 */
#include "lottie_inspect.h"

#include "dotlottie_package.h"
#include "lottie_compositions.h"
#include "lottie_document.h"
#include "lottie_paths.h"

namespace refhost::lottie {

namespace {

using nlohmann::ordered_json;

ordered_json Describe(const Document& document) {
  ordered_json compositions = ordered_json::array();
  for (const Composition& composition : Compositions(document)) {
    ordered_json layers = ordered_json::array();
    for (std::size_t i = 0; i < composition.layers->size(); ++i) {
      // Each layer is read through a pointer made of its composition's pointer and its position
      // there.
      const LayerInfo layer = LayerAt(document, composition.pointer + "/" + std::to_string(i));
      ordered_json entry = {{"name", layer.name}, {"pointer", layer.pointer}};
      // A layer without an index or parent gets JSON null, so every entry has the same four keys.
      entry["index"] = layer.index ? ordered_json(*layer.index) : ordered_json();
      entry["parent"] = layer.parent ? ordered_json(*layer.parent) : ordered_json();
      layers.push_back(std::move(entry));
    }
    compositions.push_back({{"pointer", composition.pointer}, {"layers", std::move(layers)}});
  }
  ordered_json paths = ordered_json::array();
  for (const PathListing& path : ListPaths(document))
    paths.push_back({{"name", path.name}, {"pointer", path.pointer}});
  return {{"compositions", std::move(compositions)}, {"paths", std::move(paths)}};
}

}  // namespace

ordered_json InspectLottie(const std::filesystem::path& file,
                           const std::optional<std::string>& animation) {
  if (!DotLottiePackage::IsPackage(file)) return Describe(Document::Load(file));
  const DotLottiePackage package = DotLottiePackage::Load(file);
  const std::string chosen = package.Choose(animation);
  ordered_json described = {{"animations", package.AnimationIds()},
                            {"initial", package.Choose(std::nullopt)},
                            {"animation", chosen}};
  // The compositions and paths are merged in beside the package's keys, which come first in the
  // output.
  described.update(Describe(package.Animation(chosen)));
  return described;
}

}  // namespace refhost::lottie
