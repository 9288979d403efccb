#include "lottie_follow.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

#include "lottie_compositions.h"
#include "lottie_values.h"

namespace refhost::lottie {

namespace {

using json = nlohmann::ordered_json;

std::string Describe(const LayerInfo& layer) {
  std::string text = layer.name.empty() ? "layer" : "\"" + layer.name + "\"";
  if (layer.index) text += " (#" + std::to_string(*layer.index) + ")";
  return text + " at " + layer.pointer;
}

std::optional<LayerInfo> LayerIfAny(const Document& document, const std::string& composition,
                                    const std::string& name) {
  try {
    return FindLayer(document, composition, name);
  } catch (const LottieError&) {
    return std::nullopt;
  }
}

// The layer's parent as players find it; none where the file names none there.
std::optional<LayerInfo> ParentOf(const Document& document, const LayerInfo& layer) {
  const std::vector<LayerInfo> chain = ParentChain(document, layer);
  if (chain.size() < 2) return std::nullopt;
  return chain[1];
}

const json* Find(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A layer's scale property, if it has one.
const json* ScaleProperty(const Document& document, const LayerInfo& layer) {
  const json* ks = Find(document.Json()[json::json_pointer(layer.pointer)], "ks");
  return ks != nullptr ? Find(*ks, "s") : nullptr;
}

bool ScaleAnimated(const Document& document, const LayerInfo& layer) {
  const json* s = ScaleProperty(document, layer);
  return s != nullptr && IsAnimated(*s);
}

// A layer's own scale (1 = 100 %) at a frame of its composition.
std::array<double, 2> ScaleOf(const Document& document, const LayerInfo& layer, double frame) {
  const json* s = ScaleProperty(document, layer);
  if (s == nullptr) return {1.0, 1.0};
  const std::string pointer = layer.pointer + "/ks/s";
  const std::vector<double> v =
      ValueAt(*s, layer.LocalFrame(frame), PropertyPlace{document.File(), pointer});
  if (v.empty()) return {1.0, 1.0};
  return {v[0] / 100.0, (v.size() > 1 ? v[1] : v[0]) / 100.0};
}

std::array<double, 2> ChainScale(const Document& document, const std::vector<LayerInfo>& chain,
                                 double frame) {
  std::array<double, 2> scale{1.0, 1.0};
  for (const LayerInfo& layer : chain) {
    const std::array<double, 2> own = ScaleOf(document, layer, frame);
    scale[0] *= own[0];
    scale[1] *= own[1];
  }
  return scale;
}

// Linear keyframes of a position, rotation or scale: players draw straight
// between them, and every frame has its own.
json Keyframe(double time, json value) {
  return {{"t", time},
          {"s", std::move(value)},
          {"o", {{"x", json::array({0.0})}, {"y", json::array({0.0})}}},
          {"i", {{"x", json::array({1.0})}, {"y", json::array({1.0})}}}};
}

// The last keyframe has no easing to the next, and is written without any, as
// exporters write it: a player (rlottie) that finds easing there takes the
// property for broken and draws the layer untransformed.
json Keyframes(json keys) {
  if (!keys.empty()) {
    keys.back().erase("o");
    keys.back().erase("i");
  }
  return keys;
}

std::size_t KeyframeCount(const json& property) {
  return IsAnimated(property) && property["k"].is_array() ? property["k"].size() : 0;
}

// The follower in the path's composition. One that is only in another
// composition cannot be parented to the path's layer, and is refused as such.
LayerInfo FollowerIn(const Document& document, const LayerInfo& path_layer,
                     const std::string& follower) {
  if (auto found = LayerIfAny(document, path_layer.composition, follower)) return *found;
  for (const Composition& composition : Compositions(document)) {
    if (composition.pointer == path_layer.composition) continue;
    if (auto elsewhere = LayerIfAny(document, composition.pointer, follower)) {
      throw LottieError(document.File() + ": the follower " + Describe(*elsewhere) +
                        " is in another composition than the path's layer (" +
                        path_layer.composition +
                        "); a layer can follow only a path of its own composition");
    }
  }
  // Not anywhere: the reader's own message lists the layers there are.
  return FindLayer(document, path_layer.composition, follower);
}

}  // namespace

LayerInfo CheckFollower(const Document& document, const LayerInfo& path_layer,
                        const FollowRequest& request) {
  const LayerInfo follower = FollowerIn(document, path_layer, request.follower);
  const std::string at = document.File() + ": the follower " + Describe(follower);
  if (follower.pointer == path_layer.pointer) throw LottieError(at + " is the path's layer");
  for (const LayerInfo& parent : ParentChain(document, path_layer)) {
    if (parent.pointer == follower.pointer)
      throw LottieError(at + " is a parent of the path's layer, which cannot then follow it");
  }
  const bool child_of_path =
      follower.parent && path_layer.index && *follower.parent == *path_layer.index;
  if (follower.parent && !child_of_path && !request.reparent) {
    const std::optional<LayerInfo> parent = ParentOf(document, follower);
    throw LottieError(at + " has a parent" + (parent ? ", " + Describe(*parent) : "") +
                      "; it follows the path only as a child of the path's layer "
                      "(give --reparent to let it change parents)");
  }
  const json& layer = document.Json()[json::json_pointer(follower.pointer)];
  if (const json* ddd = Find(layer, "ddd"); ddd != nullptr && ddd->is_number() && *ddd != 0)
    throw LottieError(at + " is a 3D layer; only a 2D layer can follow a path");
  return follower;
}

std::vector<double> UnwrappedRotations(const std::vector<FollowSample>& samples, double turn) {
  std::vector<double> rotations;
  rotations.reserve(samples.size());
  for (const FollowSample& sample : samples) {
    double rotation = sample.angle - turn;
    if (!rotations.empty()) {
      // The same direction, moved by whole turns to within half a turn of the last.
      const double previous = rotations.back();
      rotation = previous + std::remainder(rotation - previous, 360.0);
    }
    rotations.push_back(rotation);
  }
  return rotations;
}

FollowResult WriteFollow(const Document& document, const LayerInfo& path_layer,
                         const FollowRequest& request, const std::vector<FollowSample>& samples) {
  const LayerInfo follower = CheckFollower(document, path_layer, request);
  FollowResult result{document.Json(), {}};
  json& root = result.animation;
  json& layer = root[json::json_pointer(follower.pointer)];
  auto note = [&](const std::string& text) { result.notes.push_back(text); };

  // Parenting makes the path layer's own transform, animated or not, carry the
  // follower: the baked points are in that layer's space.
  int path_index = 0;
  if (path_layer.index) {
    path_index = *path_layer.index;
  } else {
    // A layer without an index cannot be a parent; it gets the next free one.
    std::set<int> used;
    for (const json& other : root[json::json_pointer(path_layer.composition)]) {
      if (const json* ind = Find(other, "ind"); ind != nullptr && ind->is_number_integer())
        used.insert(ind->get<int>());
    }
    path_index = used.empty() ? 1 : *used.rbegin() + 1;
    root[json::json_pointer(path_layer.pointer)]["ind"] = path_index;
  }
  if (follower.parent && *follower.parent != path_index) {
    note("its parent (#" + std::to_string(*follower.parent) + ") was replaced by the path's layer");
  }
  const std::optional<LayerInfo> old_parent = ParentOf(document, follower);
  const std::vector<LayerInfo> old_chain =
      old_parent ? ParentChain(document, *old_parent) : std::vector<LayerInfo>{};
  const std::vector<LayerInfo> new_chain = ParentChain(document, path_layer);
  layer["parent"] = path_index;

  json& ks = layer["ks"];
  if (!ks.is_object()) ks = json::object();
  if (const json* ao = Find(layer, "ao"); ao != nullptr && ao->is_number() && *ao != 0) {
    layer["ao"] = 0;
    note("auto-orient was turned off (the baked rotation turns it)");
  }

  // Position: the baked points. A split position becomes one.
  json position = json::object();
  int dimensions = 2;
  double depth = 0.0;
  if (const json* p = Find(ks, "p"); p != nullptr) {
    if (const json* split = Find(*p, "s"); split != nullptr && split->is_boolean() && *split) {
      note("its split position was replaced");
    } else {
      if (HasExpression(*p)) note("the expression on its position was removed");
      if (std::size_t n = KeyframeCount(*p)) {
        note("its " + std::to_string(n) + " position keyframe(s) were replaced");
      } else if (const json* k = Find(*p, "k");
                 k != nullptr && k->is_array() && k->size() >= 3 && (*k)[2].is_number()) {
        dimensions = 3;
        depth = (*k)[2].get<double>();
      }
    }
  }
  if (!samples.empty()) {
    json keys = json::array();
    for (const FollowSample& sample : samples) {
      json value = json::array({sample.x, sample.y});
      if (dimensions == 3) value.push_back(depth);
      keys.push_back(Keyframe(follower.LocalFrame(sample.frame), std::move(value)));
    }
    position = {{"a", 1}, {"k", Keyframes(std::move(keys))}};
  } else {
    position = {{"a", 0}, {"k", json::array({0.0, 0.0})}};
  }
  ks["p"] = std::move(position);

  // Rotation: the headings less the turn, unwrapped.
  if (const json* r = Find(ks, "r"); r != nullptr) {
    if (HasExpression(*r)) note("the expression on its rotation was removed");
    if (std::size_t n = KeyframeCount(*r))
      note("its " + std::to_string(n) + " rotation keyframe(s) were replaced");
  }
  json rotation = {{"a", 0}, {"k", -request.turn}};
  if (!samples.empty()) {
    const std::vector<double> rotations = UnwrappedRotations(samples, request.turn);
    json keys = json::array();
    for (std::size_t i = 0; i < samples.size(); ++i) {
      keys.push_back(Keyframe(follower.LocalFrame(samples[i].frame), json::array({rotations[i]})));
    }
    rotation = {{"a", 1}, {"k", Keyframes(std::move(keys))}};
  }
  ks["r"] = std::move(rotation);

  // Scale: a child is scaled by its parents, so the follower's own scale is divided
  // by what the path's layer and its parents add, and multiplied by what it had
  // from its old parents, axis by axis. Where any of these scales is animated, the
  // follower's scale is keyed at every sample too.
  bool animated = ScaleAnimated(document, follower);
  for (const auto* chain : {&old_chain, &new_chain}) {
    for (const LayerInfo& l : *chain) animated = animated || ScaleAnimated(document, l);
  }
  auto compensated = [&](double frame) -> std::array<double, 2> {
    const std::array<double, 2> own = ScaleOf(document, follower, frame);
    const std::array<double, 2> before = ChainScale(document, old_chain, frame);
    const std::array<double, 2> after = ChainScale(document, new_chain, frame);
    std::array<double, 2> scale{};
    for (int axis = 0; axis < 2; ++axis) {
      // Under a parent scaled to nothing the follower is not seen at all; its
      // scale is then left as it was rather than made infinite.
      scale[axis] = after[axis] == 0.0 ? own[axis] : own[axis] * before[axis] / after[axis];
    }
    return scale;
  };
  const double first_frame = samples.empty() ? path_layer.in_point : samples.front().frame;
  const std::array<double, 2> own = ScaleOf(document, follower, first_frame);
  const std::array<double, 2> kept = compensated(first_frame);
  if (animated && !samples.empty()) {
    json keys = json::array();
    for (const FollowSample& sample : samples) {
      const std::array<double, 2> s = compensated(sample.frame);
      keys.push_back(Keyframe(follower.LocalFrame(sample.frame),
                              json::array({s[0] * 100.0, s[1] * 100.0, 100.0})));
    }
    ks["s"] = {{"a", 1}, {"k", Keyframes(std::move(keys))}};
    note(
        "its scale was keyed at every frame to keep its size on screen under the path's "
        "animated scale");
  } else if (std::abs(kept[0] - own[0]) > 1e-12 || std::abs(kept[1] - own[1]) > 1e-12) {
    ks["s"] = {{"a", 0}, {"k", json::array({kept[0] * 100.0, kept[1] * 100.0, 100.0})}};
    char text[96];
    std::snprintf(text, sizeof text, "its scale became %g %% x %g %%", kept[0] * 100.0,
                  kept[1] * 100.0);
    note(std::string(text) + " to keep its size on screen under the path layer's scale");
  }
  return result;
}

}  // namespace refhost::lottie
