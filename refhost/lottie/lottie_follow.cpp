#include "lottie_follow.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <algorithm>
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

namespace {

// How far a player that moves along a position key by the curve's parameter
// rather than its arc length (rlottie) may leave the path, composition pixels.
constexpr double RLOTTIE_PIXELS = 0.8;

// The whole frames of a motion: every substeps-th sample from the first.
std::vector<FollowSample> WholeFrames(const FollowMotion& motion) {
  const std::size_t every = static_cast<std::size_t>(std::max(motion.substeps, 1));
  std::vector<FollowSample> whole;
  for (std::size_t i = 0; i < motion.samples.size(); i += every) whole.push_back(motion.samples[i]);
  return whole;
}

// A number as short as JSON writes it: a whole one without its ".0".
json Short(double value) {
  if (value == std::round(value) && std::abs(value) < 1e15) return static_cast<long long>(value);
  return value;
}

// Linear timing in the fewest bytes, one easing for every dimension.
const json& LinearOut() {
  static const json out = {{"x", 0}, {"y", 0}};
  return out;
}
const json& LinearIn() {
  static const json in = {{"x", 1}, {"y", 1}};
  return in;
}

json ShortValue(std::initializer_list<double> values) {
  json out = json::array();
  for (double v : values) out.push_back(Short(v));
  return out;
}

json PositionValue(double x, double y, int dimensions, double depth) {
  json value = json::array({x, y});
  if (dimensions == 3) value.push_back(depth);
  return value;
}

// Compact position keys as players read them: linear timing, so that the point
// moves along each key's curve at constant speed; the spatial tangents where the
// motion curves; holds where it jumps.
json PositionKeys(const std::vector<PointKey>& keys, int dimensions, double depth) {
  json out = json::array();
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const PointKey& key = keys[k];
    // A 3D position keeps its depth; its tangents have none.
    auto value = [&](double x, double y, double z) {
      return dimensions == 3 ? ShortValue({x, y, z}) : ShortValue({x, y});
    };
    json written = {{"t", Short(key.time)}, {"s", value(key.x, key.y, depth)}};
    if (k + 1 < keys.size()) {
      if (key.hold) {
        written["h"] = 1;
      } else {
        written["o"] = LinearOut();
        written["i"] = LinearIn();
        if (key.tangents) {
          const auto& t = *key.tangents;
          written["to"] = value(t[0], t[1], 0);
          written["ti"] = value(t[2], t[3], 0);
        }
      }
    }
    out.push_back(std::move(written));
  }
  return out;
}

// Compact keys of any value: linear, eased where the key carries easing, or held
// where it holds; the last without easing.
template <typename Key, typename Value>
json CompactKeys(const std::vector<Key>& keys, Value value) {
  json out = json::array();
  for (std::size_t k = 0; k < keys.size(); ++k) {
    json written = {{"t", Short(keys[k].time)}, {"s", value(keys[k])}};
    if (k + 1 < keys.size()) {
      if (keys[k].hold) {
        written["h"] = 1;
      } else if constexpr (requires { keys[k].easing; }) {
        if (const auto& e = keys[k].easing) {
          written["o"] = {{"x", Short((*e)[0])}, {"y", Short((*e)[1])}};
          written["i"] = {{"x", Short((*e)[2])}, {"y", Short((*e)[3])}};
        } else {
          written["o"] = LinearOut();
          written["i"] = LinearIn();
        }
      } else {
        written["o"] = LinearOut();
        written["i"] = LinearIn();
      }
    }
    out.push_back(std::move(written));
  }
  return out;
}

// Where the keys leave the tolerance of the samples between two keys, those keys
// are joined by straight keys simplified from the samples there instead; the
// number of spans so replaced.
std::size_t KeyFromSamples(std::vector<PointKey>& keys, const std::vector<PointSample>& samples,
                           double tolerance) {
  std::vector<PointKey> out;
  std::size_t replaced = 0;
  std::size_t next = 0;  // the first sample not yet looked at
  for (std::size_t k = 0; k < keys.size(); ++k) {
    out.push_back(keys[k]);
    const bool last = k + 1 == keys.size();
    const double end = last ? std::numeric_limits<double>::infinity() : keys[k + 1].time;
    std::vector<PointSample> inside{{keys[k].time, keys[k].x, keys[k].y, false}};
    bool off = false;
    for (; next < samples.size() && samples[next].time < end; ++next) {
      if (samples[next].time < keys[k].time) continue;
      if (samples[next].time > keys[k].time) inside.push_back(samples[next]);
      const auto p = PointAt(keys, samples[next].time);
      off = off || std::hypot(p[0] - samples[next].x, p[1] - samples[next].y) > tolerance;
    }
    if (!off) continue;
    ++replaced;
    if (!last) inside.push_back({keys[k + 1].time, keys[k + 1].x, keys[k + 1].y, false});
    std::vector<PointKey> straight = Rounded(SimplifiedKeys(inside, 0.8 * tolerance), tolerance);
    out.back().tangents.reset();
    out.back().hold = false;
    const std::size_t stop = last ? straight.size() : straight.size() - 1;
    for (std::size_t j = 1; j < stop; ++j) out.push_back(straight[j]);
  }
  keys = std::move(out);
  return replaced;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

}  // namespace

FollowResult WriteFollow(const Document& document, const LayerInfo& path_layer,
                         const FollowRequest& request, const FollowMotion& motion) {
  const LayerInfo follower = CheckFollower(document, path_layer, request);
  FollowResult result{document.Json(), {}, {}};
  json& root = result.animation;
  json& layer = root[json::json_pointer(follower.pointer)];
  auto note = [&](const std::string& text) { result.notes.push_back(text); };
  const std::vector<FollowSample> whole = WholeFrames(motion);
  const bool compact = request.keys == KeyMode::COMPACT && !motion.samples.empty();
  const std::vector<FollowSample>& samples = compact ? motion.samples : whole;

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
  if (const json* r = Find(ks, "r"); r != nullptr) {
    if (HasExpression(*r)) note("the expression on its rotation was removed");
    if (std::size_t n = KeyframeCount(*r))
      note("its " + std::to_string(n) + " rotation keyframe(s) were replaced");
  }

  // One linear keyframe a whole frame: the bake as it is.
  json every_position = {{"a", 0}, {"k", json::array({0.0, 0.0})}};
  json every_rotation = {{"a", 0}, {"k", -request.turn}};
  if (!whole.empty()) {
    json keys = json::array();
    for (const FollowSample& sample : whole) {
      keys.push_back(Keyframe(follower.LocalFrame(sample.frame),
                              PositionValue(sample.x, sample.y, dimensions, depth)));
    }
    every_position = {{"a", 1}, {"k", Keyframes(std::move(keys))}};
    const std::vector<double> rotations = UnwrappedRotations(whole, request.turn);
    keys = json::array();
    for (std::size_t i = 0; i < whole.size(); ++i) {
      keys.push_back(Keyframe(follower.LocalFrame(whole[i].frame), json::array({rotations[i]})));
    }
    every_rotation = {{"a", 1}, {"k", Keyframes(std::move(keys))}};
  }

  // Scale: a child is scaled by its parents, so the follower's own scale is divided
  // by what the path's layer and its parents add, and multiplied by what it had
  // from its old parents, axis by axis. Where any of these scales is animated, the
  // follower's scale is keyed too.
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
  std::optional<json> every_scale;
  if (animated && !whole.empty()) {
    json keys = json::array();
    for (const FollowSample& sample : whole) {
      const std::array<double, 2> s = compensated(sample.frame);
      keys.push_back(Keyframe(follower.LocalFrame(sample.frame),
                              json::array({s[0] * 100.0, s[1] * 100.0, 100.0})));
    }
    every_scale = json{{"a", 1}, {"k", Keyframes(std::move(keys))}};
  }

  FollowReport& report = result.report;
  report.every_frame_keys = whole.size();
  report.every_frame_bytes = every_position.dump().size() + every_rotation.dump().size() +
                             (every_scale ? every_scale->dump().size() : 0);
  if (!compact) {
    ks["p"] = std::move(every_position);
    ks["r"] = std::move(every_rotation);
    report.position_keys = report.rotation_keys = whole.size();
    if (every_scale) {
      report.scale_keys = whole.size();
      ks["s"] = std::move(*every_scale);
    }
  } else {
    // A layer pixel is as many composition pixels as the path layer and its
    // parents scale it by, at most.
    double magnification = 0;
    for (const FollowSample& sample : whole) {
      const std::array<double, 2> s = ChainScale(document, new_chain, sample.frame);
      magnification = std::max({magnification, std::abs(s[0]), std::abs(s[1])});
    }
    if (!(magnification > 0)) magnification = 1;
    const double pixels = request.tolerance.pixels / magnification;
    const double degrees = request.tolerance.degrees;

    std::vector<PointSample> points;
    std::vector<ScalarSample> turns;
    const std::vector<double> rotations = UnwrappedRotations(samples, request.turn);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double t = follower.LocalFrame(samples[i].frame);
      points.push_back({t, samples[i].x, samples[i].y, false});
      turns.push_back({t, rotations[i], false});
    }

    std::vector<PointKey> position;
    if (motion.along) {
      PathMotion along = *motion.along;
      for (PathMotion::Key& key : along.keys) key.time = follower.LocalFrame(key.time);
      // rlottie moves along a key by its curve's parameter: within a pixel for it.
      along.tolerance = RLOTTIE_PIXELS / magnification;
      position = Rounded(PathKeys(along), pixels);
    } else {
      position = Rounded(SimplifiedKeys(points, 0.8 * pixels), pixels);
    }
    const Deviation off = DeviationFrom(position, points);
    if (off.worst > pixels) {
      const std::size_t spans = KeyFromSamples(position, points, pixels);
      note(std::to_string(spans) + " span(s) of its position left the bake by up to " +
           Number(off.worst * magnification) + " px (at frame " +
           Number(samples[off.sample].frame) + "); the bake's samples key them instead");
    }
    // A steadily turning heading is a curve in time: eased keys follow it far
    // longer than straight ones.
    const std::vector<ScalarKey> rotation = EasedKeys(turns, 0.8 * degrees);
    report.worst_pixels = DeviationFrom(position, points).worst * magnification;
    report.worst_degrees = DeviationFrom(rotation, turns).worst;
    if (report.worst_pixels > request.tolerance.pixels)
      note("its position is up to " + Number(report.worst_pixels) + " px from the bake");
    if (report.worst_degrees > degrees)
      note("its rotation is up to " + Number(report.worst_degrees) + " degrees from the bake");

    ks["p"] = {{"a", 1}, {"k", PositionKeys(position, dimensions, depth)}};
    ks["r"] = {{"a", 1},
               {"k", CompactKeys(rotation, [](const ScalarKey& k) { return ShortValue({k.value}); })}};
    report.position_keys = position.size();
    report.rotation_keys = rotation.size();
    if (animated) {
      std::vector<PointSample> scales;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::array<double, 2> s = compensated(samples[i].frame);
        scales.push_back({points[i].time, s[0] * 100.0, s[1] * 100.0, false});
      }
      // Scales in per cent, kept to a hundredth of one.
      const std::vector<PointKey> scale = Rounded(SimplifiedKeys(scales, 0.008), 0.01);
      ks["s"] = {{"a", 1}, {"k", CompactKeys(scale, [](const PointKey& k) {
                              return ShortValue({k.x, k.y, 100.0});
                            })}};
      report.scale_keys = scale.size();
    }
  }
  report.bytes = ks["p"].dump().size() + ks["r"].dump().size() +
                 (animated && !whole.empty() ? ks["s"].dump().size() : 0);

  const double first_frame = whole.empty() ? path_layer.in_point : whole.front().frame;
  const std::array<double, 2> own = ScaleOf(document, follower, first_frame);
  const std::array<double, 2> kept = compensated(first_frame);
  if (animated && !whole.empty()) {
    note("its scale was keyed " + std::string(compact ? "" : "at every frame ") +
         "to keep its size on screen under the path's animated scale");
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
