#include "lottie_follow.h"

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <cstdio>
#include <limits>
#include <algorithm>
#include <optional>
#include <set>

#include "lottie_compositions.h"
#include "lottie_trail.h"
#include "lottie_transform.h"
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

// A property of a layer's transform ("s" scale, "r" rotation), if it has one.
const json* TransformProperty(const Document& document, const LayerInfo& layer, const char* key) {
  const json* ks = Find(document.Json()[json::json_pointer(layer.pointer)], "ks");
  return ks != nullptr ? Find(*ks, key) : nullptr;
}

bool TransformAnimated(const Document& document, const LayerInfo& layer, const char* key) {
  const json* property = TransformProperty(document, layer, key);
  return property != nullptr && IsAnimated(*property);
}

// The property's value at a frame of the layer's composition; empty without one.
std::vector<double> TransformValue(const Document& document, const LayerInfo& layer,
                                   const char* key, double frame) {
  const json* property = TransformProperty(document, layer, key);
  if (property == nullptr) return {};
  return ValueAt(*property, layer.LocalFrame(frame),
                 PropertyPlace{document.File(), layer.pointer + "/ks/" + key});
}

// A layer's own scale (1 = 100 %) at a frame of its composition.
std::array<double, 2> ScaleOf(const Document& document, const LayerInfo& layer, double frame) {
  const std::vector<double> v = TransformValue(document, layer, "s", frame);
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

json HoldKeyframe(double time, json value) {
  return {{"t", time}, {"s", std::move(value)}, {"h", 1}};
}

// A jump in an otherwise linear track: the value just before the instant, held
// from a hair before it, and the value after, from the instant on. Players draw
// nothing in between, at any sub-frame.
struct Jump {
  std::size_t after_sample = 0;  // between this sample and the next
  double time = 0;               // in the layer's own frames
  json before, after;
};
constexpr double JUMP_HAIR = 1e-3;  // frames

// On a grid of hairs, so that every track that jumps there (the rotation, the
// scale's sign) jumps at the very same written time, and kept strictly inside the
// span between the two samples.
double JumpTime(const Jump& jump, const std::vector<double>& times) {
  const std::size_t i = jump.after_sample;
  const double on_grid = std::round(jump.time / JUMP_HAIR) * JUMP_HAIR;
  return std::clamp(on_grid, times[i] + 2 * JUMP_HAIR, times[i + 1]);
}

// Rounding a key's time to what the motion needs would move a jump's hold and
// its landing apart from the other tracks' (or onto each other): they are put
// back at the jump's own times.
template <typename Key>
void KeepJumpTimes(std::vector<Key>& keys, const std::vector<double>& jump_times) {
  for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
    if (!keys[k].hold) continue;
    for (double at : jump_times) {
      if (std::abs(keys[k + 1].time - at) > 0.5) continue;
      keys[k].time = at - JUMP_HAIR;
      keys[k + 1].time = at;
      break;
    }
  }
}
std::vector<double> JumpTimes(const std::vector<Jump>& jumps, const std::vector<double>& times) {
  std::vector<double> out;
  for (const Jump& jump : jumps) {
    if (jump.after_sample + 1 < times.size()) out.push_back(JumpTime(jump, times));
  }
  return out;
}

// One keyframe per sample, linear between them, with the jumps put in (in time
// order).
json TrackKeys(const std::vector<double>& times, const std::vector<json>& values,
               const std::vector<Jump>& jumps) {
  json keys = json::array();
  std::size_t next = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    keys.push_back(Keyframe(times[i], values[i]));
    for (; next < jumps.size() && jumps[next].after_sample == i; ++next) {
      if (i + 1 >= times.size()) continue;
      const double at = JumpTime(jumps[next], times);
      keys.push_back(HoldKeyframe(at - JUMP_HAIR, jumps[next].before));
      if (at < times[i + 1] - JUMP_HAIR / 2) keys.push_back(Keyframe(at, jumps[next].after));
    }
  }
  return keys;
}

// Scalar samples with the jumps put in as two samples each: the value before,
// a hair before the instant, and the value after, at it, marked as a jump.
std::vector<ScalarSample> WithJumps(const std::vector<ScalarSample>& samples,
                                    const std::vector<Jump>& jumps) {
  std::vector<double> times;
  for (const ScalarSample& sample : samples) times.push_back(sample.time);
  std::vector<ScalarSample> out;
  std::size_t next = 0;
  bool jump_to_this = false;  // the sample is where a jump lands
  for (std::size_t i = 0; i < samples.size(); ++i) {
    out.push_back(samples[i]);
    if (jump_to_this) out.back().jump = true;
    jump_to_this = false;
    for (; next < jumps.size() && jumps[next].after_sample == i; ++next) {
      if (i + 1 >= samples.size()) continue;
      const double at = JumpTime(jumps[next], times);
      out.push_back({at - JUMP_HAIR, jumps[next].before[0].get<double>(), false});
      if (at < times[i + 1] - JUMP_HAIR / 2) {
        out.push_back({at, jumps[next].after[0].get<double>(), true});
      } else {
        jump_to_this = true;
      }
    }
  }
  return out;
}

// A layer's own rotation (degrees) at a frame of its composition.
double RotationOf(const Document& document, const LayerInfo& layer, double frame) {
  const std::vector<double> v = TransformValue(document, layer, "r", frame);
  return v.empty() ? 0.0 : v[0];
}

double ChainRotation(const Document& document, const std::vector<LayerInfo>& chain, double frame) {
  double sum = 0;
  for (const LayerInfo& layer : chain) sum += RotationOf(document, layer, frame);
  return sum;
}

// The heading, in the terms of a layer under `chain`, that shows as `degrees` on
// screen: the chain's linear part (its turns, mirrors and uneven scales) undone.
double HeadingUnder(const Document& document, const std::vector<LayerInfo>& chain, double frame,
                    double degrees) {
  Affine m;
  for (const LayerInfo& layer : chain) {
    if (const json* ks = Find(document.Json()[json::json_pointer(layer.pointer)], "ks"))
      m = m.Then(TransformAt(*ks, layer.LocalFrame(frame),
                             PropertyPlace{document.File(), layer.pointer + "/ks"}));
  }
  const double radians = degrees * std::numbers::pi / 180;
  const double dx = std::sin(radians), dy = -std::cos(radians);
  const double det = m.a * m.d - m.b * m.c;
  if (det == 0) return degrees;  // a chain scaled to nothing shows no heading
  const double vx = (m.d * dx - m.c * dy) / det;
  const double vy = (-m.b * dx + m.a * dy) / det;
  return std::atan2(vx, -vy) * 180 / std::numbers::pi;
}

// The rotations and mirror switches for samples, as Orientate finds them, with
// the rotation's jumps at the switches (in the follower's frames).
struct Turning {
  Orientation orientation;
  std::vector<Jump> rotation_jumps;
};
Turning TurningOf(const std::vector<FollowSample>& samples, const LayerInfo& follower,
                  const FollowRequest& request) {
  std::vector<double> frames, headings;
  for (const FollowSample& sample : samples) {
    frames.push_back(sample.frame);
    headings.push_back(sample.angle);
  }
  Turning turning{Orientate(frames, headings, request.turn, request.orient), {}};
  const Orientation& o = turning.orientation;
  for (const MirrorSwitch& s : o.switches) {
    const std::size_t i = s.after_sample;
    const double share =
        frames[i + 1] != frames[i] ? (s.frame - frames[i]) / (frames[i + 1] - frames[i]) : 1.0;
    const double jump = s.mirrored ? 2 * request.turn : -2 * request.turn;
    const double before = std::lerp(o.rotations[i], o.rotations[i + 1] - jump, share);
    turning.rotation_jumps.push_back(
        {i, follower.LocalFrame(s.frame), json::array({before}), json::array({before + jump})});
  }
  return turning;
}

// Keys made a property: animated, or, where the keys all hold one value (and position keys do not
// loop away from it), static. lottie-web misreads an animated property of
// a single keyframe: it drew such a scale's art with axes 10,000 times their
// length at the layer's in-point, and such a position at the origin; a static
// value is what the keys mean, and is smaller.
json Settled(json keys) {
  json animated = {{"a", 1}, {"k", keys}};
  if (!keys.is_array() || keys.empty()) return animated;
  const json* value = Find(keys.front(), "s");
  if (value == nullptr) return animated;
  for (const json& key : keys) {
    const json* s = Find(key, "s");
    if (s == nullptr || *s != *value) return animated;
    for (const char* tangent : {"to", "ti"}) {
      const json* t = Find(key, tangent);
      if (t == nullptr || !t->is_array()) continue;
      for (const json& v : *t) {
        if (!v.is_number() || v.get<double>() != 0.0) return animated;
      }
    }
  }
  // A scalar (rotation, a trim's end) is a number, not a list of one.
  json settled = value->is_array() && value->size() == 1 ? (*value)[0] : *value;
  return {{"a", 0}, {"k", std::move(settled)}};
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
  if (follower.parent && !child_of_path && !request.reparent && !request.keep_parent) {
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

namespace {

// How far rlottie, which moves along a position key by its own estimate of the
// curve's length, may leave the path, composition pixels. Its stray is modelled
// to a hundredth of a pixel, so 0.4 keeps it within half a pixel with room for
// the keys' rounding; each split costs a key, and 0.25 took the circle and the
// spiral past the bytes of one keyframe a frame.
constexpr double RLOTTIE_PIXELS = 0.4;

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
// moves along each key's curve at constant speed, or the key's easing of its
// progress along the curve; the spatial tangents where the motion curves; holds
// where it jumps.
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
        if (const auto& e = key.easing) {
          written["o"] = {{"x", Short((*e)[0])}, {"y", Short((*e)[1])}};
          written["i"] = {{"x", Short((*e)[2])}, {"y", Short((*e)[3])}};
        }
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
    out.back().easing.reset();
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

// For Orient::NONE: the follower's rotation as it was, offset by what its change
// of parents would turn it, keyed at every frame where any of it is animated.
template <typename Note>
void KeepRotation(const Document& document, const LayerInfo& follower,
                  const std::vector<LayerInfo>& old_chain, const std::vector<LayerInfo>& new_chain,
                  const std::vector<FollowSample>& whole, const json& original, json& ks,
                  Note note) {
  if (original.is_null()) {
    ks.erase("r");
  } else {
    ks["r"] = original;
  }
  const double first = whole.empty() ? follower.in_point : whole.front().frame;
  bool chains_turn = false, chains_animated = false;
  for (const auto* chain : {&old_chain, &new_chain}) {
    for (const LayerInfo& l : *chain) {
      const bool animated_here = TransformAnimated(document, l, "r");
      chains_animated = chains_animated || animated_here;
      chains_turn = chains_turn || animated_here || RotationOf(document, l, first) != 0.0;
    }
  }
  if (!chains_turn) return;
  auto kept = [&](double frame) {
    return RotationOf(document, follower, frame) + ChainRotation(document, old_chain, frame) -
           ChainRotation(document, new_chain, frame);
  };
  if (!whole.empty() && (chains_animated || TransformAnimated(document, follower, "r"))) {
    json keys = json::array();
    for (const FollowSample& sample : whole)
      keys.push_back(Keyframe(follower.LocalFrame(sample.frame), json::array({kept(sample.frame)})));
    ks["r"] = Settled(Keyframes(std::move(keys)));
    note("its rotation was keyed at every frame to stay as it was on screen under its new "
         "parents");
  } else if (std::abs(kept(first) - RotationOf(document, follower, first)) > 1e-12) {
    ks["r"] = {{"a", 0}, {"k", kept(first)}};
    char text[96];
    std::snprintf(text, sizeof text, "its rotation became %g degrees", kept(first));
    note(std::string(text) + " to stay as it was on screen under its new parents");
  }
}

// The path layer's index, which the followers take as their parent.
int ParentIndex(json& root, const LayerInfo& path_layer) {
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
  return path_index;
}

// Writes one follower into `root`, parented to the layer with index `path_index`.
// One follower being written: the file, the layer, what it follows and how, its
// parents before and after, and where its notes go.
struct FollowerWriting {
  FollowerWriting(const Document& in, const LayerInfo& layer, const FollowRequest& asked,
                  std::function<void(const std::string&)> noted)
      : document(in), follower(layer), request(asked), note(std::move(noted)) {}
  const Document& document;
  const LayerInfo& follower;
  const FollowRequest& request;
  std::function<void(const std::string&)> note;
  std::vector<LayerInfo> old_chain, new_chain;
  int dimensions = 2;  // its position's: 3 keeps the depth it had
  double depth = 0.0;
};

// Takes the follower over before any key is written: its parent becomes the
// path's layer (unless it keeps its own), auto-orient goes off, and what its
// position and rotation held is said; a position in 3D keeps its depth.
void TakeOver(json& layer, int path_index, const LayerInfo& path_layer, FollowerWriting& w) {
  const std::optional<LayerInfo> old_parent = ParentOf(w.document, w.follower);
  w.old_chain = old_parent ? ParentChain(w.document, *old_parent) : std::vector<LayerInfo>{};
  // Kept in its own parent's space, the follower's chain stays what it was, and
  // so do its scale and what its parents turn it by.
  w.new_chain = w.request.keep_parent ? w.old_chain : ParentChain(w.document, path_layer);
  if (!w.request.keep_parent) {
    if (w.follower.parent && *w.follower.parent != path_index) {
      w.note("its parent (#" + std::to_string(*w.follower.parent) +
             ") was replaced by the path's layer");
    }
    layer["parent"] = path_index;
  }
  json& ks = layer["ks"];
  if (!ks.is_object()) ks = json::object();
  if (const json* ao = Find(layer, "ao"); ao != nullptr && ao->is_number() && *ao != 0) {
    layer["ao"] = 0;
    w.note(w.request.orient == Orient::NONE
               ? "auto-orient was turned off (the follower keeps its rotation)"
               : "auto-orient was turned off (the baked rotation turns it)");
  }
  // Position: the baked points. A split position becomes one.
  if (const json* p = Find(ks, "p"); p != nullptr) {
    if (const json* split = Find(*p, "s"); split != nullptr && split->is_boolean() && *split) {
      w.note("its split position was replaced");
    } else {
      if (HasExpression(*p)) w.note("the expression on its position was removed");
      if (std::size_t n = KeyframeCount(*p)) {
        w.note("its " + std::to_string(n) + " position keyframe(s) were replaced");
      } else if (const json* k = Find(*p, "k");
                 k != nullptr && k->is_array() && k->size() >= 3 && (*k)[2].is_number()) {
        w.dimensions = 3;
        w.depth = (*k)[2].get<double>();
      }
    }
  }
  if (const json* r = Find(ks, "r"); r != nullptr && w.request.orient != Orient::NONE) {
    if (HasExpression(*r)) w.note("the expression on its rotation was removed");
    if (std::size_t n = KeyframeCount(*r))
      w.note("its " + std::to_string(n) + " rotation keyframe(s) were replaced");
  }
}

// The bake's motion with its headings as the follower's new parents see them,
// where the rotation is to show the Angle as it is on screen: their turn, mirror
// and uneven scale undone.
FollowMotion MotionUnderNewParents(const FollowerWriting& w, const FollowMotion& motion) {
  FollowMotion moved = motion;
  if (!w.request.angle_as_is || w.request.keep_parent) return moved;
  for (FollowSample& sample : moved.samples) {
    sample.angle = HeadingUnder(w.document, w.new_chain, sample.frame,
                                sample.angle + ChainRotation(w.document, w.old_chain, sample.frame));
  }
  return moved;
}

// Scale: a child is scaled by its parents, so the follower's own scale is divided
// by what the path's layer and its parents add, and multiplied by what it had
// from its old parents, axis by axis. Where any of these scales is animated, the
// follower's scale is keyed too.
class ScaleKeeping {
 public:
  explicit ScaleKeeping(const FollowerWriting& w) : w_(w) {
    animated_ = TransformAnimated(w.document, w.follower, "s");
    for (const auto* chain : {&w.old_chain, &w.new_chain}) {
      for (const LayerInfo& l : *chain)
        animated_ = animated_ || TransformAnimated(w.document, l, "s");
    }
  }
  bool Animated() const { return animated_; }

  std::array<double, 2> Compensated(double frame) const {
    const std::array<double, 2> own = ScaleOf(w_.document, w_.follower, frame);
    const std::array<double, 2> before = ChainScale(w_.document, w_.old_chain, frame);
    const std::array<double, 2> after = ChainScale(w_.document, w_.new_chain, frame);
    std::array<double, 2> scale{};
    for (int axis = 0; axis < 2; ++axis) {
      // Under a parent scaled to nothing the follower is not seen at all; its
      // scale is then left as it was rather than made infinite.
      scale[axis] = after[axis] == 0.0 ? own[axis] : own[axis] * before[axis] / after[axis];
    }
    return scale;
  }

  // Mirrored art has its x scale negated, switched where Orientate says.
  static json Value(std::array<double, 2> s, bool mirrored) {
    return json::array({(mirrored ? -s[0] : s[0]) * 100.0, s[1] * 100.0, 100.0});
  }

  std::vector<Jump> Jumps(const std::vector<FollowSample>& from, const Turning& turning) const {
    std::vector<Jump> jumps;
    for (const MirrorSwitch& s : turning.orientation.switches) {
      const std::size_t i = s.after_sample;
      const double span = from[i + 1].frame - from[i].frame;
      const double share = span != 0 ? (s.frame - from[i].frame) / span : 1.0;
      const std::array<double, 2> a = Compensated(from[i].frame), b = Compensated(from[i + 1].frame);
      const std::array<double, 2> at{std::lerp(a[0], b[0], share), std::lerp(a[1], b[1], share)};
      jumps.push_back({i, w_.follower.LocalFrame(s.frame), Value(at, !s.mirrored),
                       Value(at, s.mirrored)});
    }
    return jumps;
  }

 private:
  const FollowerWriting& w_;
  bool animated_ = false;
};

// One linear keyframe a whole frame: the bake as it is.
struct EveryFrameKeys {
  json position, rotation;
  std::optional<json> scale;
  std::size_t Bytes() const {
    return position.dump().size() + rotation.dump().size() + (scale ? scale->dump().size() : 0);
  }
};

EveryFrameKeys EveryFrame(const FollowerWriting& w, const std::vector<FollowSample>& whole,
                          const Turning& turning, const ScaleKeeping& scale) {
  EveryFrameKeys every{{{"a", 0}, {"k", json::array({0.0, 0.0})}}, {{"a", 0}, {"k", -w.request.turn}}, {}};
  if (whole.empty()) return every;
  json keys = json::array();
  std::vector<double> times;
  for (const FollowSample& sample : whole) {
    times.push_back(w.follower.LocalFrame(sample.frame));
    keys.push_back(Keyframe(times.back(), PositionValue(sample.x, sample.y, w.dimensions, w.depth)));
  }
  every.position = Settled(Keyframes(std::move(keys)));
  std::vector<json> rotations, scales;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    rotations.push_back(json::array({turning.orientation.rotations[i]}));
    if (scale.Animated())
      scales.push_back(ScaleKeeping::Value(scale.Compensated(whole[i].frame), turning.orientation.mirrored[i]));
  }
  every.rotation = Settled(Keyframes(TrackKeys(times, rotations, turning.rotation_jumps)));
  if (scale.Animated())
    every.scale = Settled(Keyframes(TrackKeys(times, scales, scale.Jumps(whole, turning))));
  return every;
}

// Compact keys within the tolerance: the position along the path's own curves
// where the bake moves along it (else simplified from the samples), the rotation
// eased, and an animated scale simplified; the worst deviations into `report`.
void WriteCompactKeys(json& ks, const FollowerWriting& w, const FollowMotion& motion,
                      const std::vector<FollowSample>& whole, const std::vector<FollowSample>& samples,
                      const Turning& turning, const ScaleKeeping& scale, FollowReport& report) {
  // A layer pixel is as many composition pixels as the path layer and its
  // parents scale it by, at most.
  double magnification = 0;
  for (const FollowSample& sample : whole) {
    const std::array<double, 2> s = ChainScale(w.document, w.new_chain, sample.frame);
    magnification = std::max({magnification, std::abs(s[0]), std::abs(s[1])});
  }
  if (!(magnification > 0)) magnification = 1;
  const double pixels = w.request.tolerance.pixels / magnification;
  const double degrees = w.request.tolerance.degrees;

  std::vector<PointSample> points;
  std::vector<ScalarSample> turns;
  const std::vector<double>& rotations = turning.orientation.rotations;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = w.follower.LocalFrame(samples[i].frame);
    points.push_back({t, samples[i].x, samples[i].y, false});
    turns.push_back({t, rotations[i], false});
  }
  turns = WithJumps(turns, turning.rotation_jumps);

  std::vector<PointKey> position;
  if (motion.along) {
    PathMotion along = *motion.along;
    for (PathMotion::Key& key : along.keys) key.time = w.follower.LocalFrame(key.time);
    // rlottie's estimate of a key's length: within RLOTTIE_PIXELS for it.
    along.tolerance = RLOTTIE_PIXELS / magnification;
    position = Rounded(PathKeys(along), pixels);
  } else {
    position = Rounded(SimplifiedKeys(points, 0.8 * pixels), pixels);
  }
  Deviation off = DeviationFrom(position, points);
  if (off.worst > pixels) {
    const std::size_t spans = KeyFromSamples(position, points, pixels);
    w.note(std::to_string(spans) + " span(s) of its position left the bake by up to " +
           Number(off.worst * magnification) + " px (at frame " +
           Number(samples[off.sample].frame) + "); the bake's samples key them instead");
    off = DeviationFrom(position, points);
  }
  // A steadily turning heading is a curve in time: eased keys follow it far
  // longer than straight ones.
  std::vector<ScalarKey> rotation = EasedKeys(turns, 0.8 * degrees);
  std::vector<double> sample_times;
  for (const PointSample& point : points) sample_times.push_back(point.time);
  KeepJumpTimes(rotation, JumpTimes(turning.rotation_jumps, sample_times));
  report.worst_pixels = off.worst * magnification;
  report.worst_degrees = DeviationFrom(rotation, turns).worst;
  if (report.worst_pixels > w.request.tolerance.pixels)
    w.note("its position is up to " + Number(report.worst_pixels) + " px from the bake");
  if (report.worst_degrees > degrees)
    w.note("its rotation is up to " + Number(report.worst_degrees) + " degrees from the bake");

  ks["p"] = Settled(PositionKeys(position, w.dimensions, w.depth));
  ks["r"] = Settled(CompactKeys(rotation, [](const ScalarKey& k) { return ShortValue({k.value}); }));
  if (!scale.Animated()) return;
  // Each axis keyed apart would need two tracks; the x and y together as a
  // point, the mirror's jumps put in as for the rotation.
  std::vector<ScalarSample> xs, ys;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const json v = ScaleKeeping::Value(scale.Compensated(samples[i].frame), turning.orientation.mirrored[i]);
    xs.push_back({points[i].time, v[0].get<double>(), false});
    ys.push_back({points[i].time, v[1].get<double>(), false});
  }
  std::vector<Jump> x_jumps = scale.Jumps(samples, turning), y_jumps = x_jumps;
  for (Jump& j : x_jumps) {
    j.before = json::array({j.before[0]});
    j.after = json::array({j.after[0]});
  }
  for (Jump& j : y_jumps) {
    j.before = json::array({j.before[1]});
    j.after = json::array({j.after[1]});
  }
  xs = WithJumps(xs, x_jumps);
  ys = WithJumps(ys, y_jumps);
  std::vector<PointSample> scales;
  for (std::size_t i = 0; i < xs.size(); ++i)
    scales.push_back({xs[i].time, xs[i].value, ys[i].value, xs[i].jump});
  // Scales in per cent, kept to a hundredth of one.
  std::vector<PointKey> scale_keys = Rounded(SimplifiedKeys(scales, 0.008), 0.01);
  KeepJumpTimes(scale_keys, JumpTimes(x_jumps, sample_times));
  ks["s"] = Settled(CompactKeys(scale_keys, [](const PointKey& k) {
    return ShortValue({k.x, k.y, 100.0});
  }));
}

// A scale that is not animated: the same throughout, its x sign held between a
// flip's switches, or the one compensated value; said in a note.
void WriteSteadyScale(json& ks, const FollowerWriting& w, double first_frame, bool keyed,
                      const std::vector<FollowSample>& samples, const Turning& turning,
                      const ScaleKeeping& scale, FollowReport& report) {
  const std::array<double, 2> own = ScaleOf(w.document, w.follower, first_frame);
  const std::array<double, 2> kept = scale.Compensated(first_frame);
  const bool mirrors = !turning.orientation.switches.empty() ||
                       (!turning.orientation.mirrored.empty() && turning.orientation.mirrored[0]);
  if (mirrors && keyed) {
    std::vector<double> times;
    for (const FollowSample& sample : samples) times.push_back(w.follower.LocalFrame(sample.frame));
    json keys = json::array(
        {HoldKeyframe(times.front(), ScaleKeeping::Value(kept, turning.orientation.mirrored[0]))});
    for (const Jump& jump : scale.Jumps(samples, turning))
      keys.push_back(HoldKeyframe(JumpTime(jump, times), ScaleKeeping::Value(kept, jump.after[0] < 0)));
    ks["s"] = Settled(Keyframes(std::move(keys)));
    report.scale_keys = KeyframeCount(ks["s"]);
    w.note("its scale's x sign mirrors it while it travels leftwards (" +
           std::to_string(turning.orientation.switches.size()) + " switch(es))");
  } else if (std::abs(kept[0] - own[0]) > 1e-12 || std::abs(kept[1] - own[1]) > 1e-12) {
    ks["s"] = {{"a", 0}, {"k", json::array({kept[0] * 100.0, kept[1] * 100.0, 100.0})}};
    char text[96];
    std::snprintf(text, sizeof text, "its scale became %g %% x %g %%", kept[0] * 100.0,
                  kept[1] * 100.0);
    w.note(std::string(text) + " to keep its size on screen under the path layer's scale");
  }
}

FollowReport WriteOne(json& root, int path_index, const Document& document,
                      const LayerInfo& path_layer, const LayerInfo& follower,
                      const FollowRequest& request, const FollowMotion& motion,
                      std::vector<std::string>& notes, const std::string& prefix) {
  json& layer = root[json::json_pointer(follower.pointer)];
  const json original_rotation = layer.contains("ks") && layer["ks"].is_object() &&
                                         layer["ks"].contains("r")
                                     ? layer["ks"]["r"]
                                     : json();
  FollowerWriting w{document, follower, request,
                    [&](const std::string& text) { notes.push_back(prefix + text); }};
  TakeOver(layer, path_index, path_layer, w);
  json& ks = layer["ks"];
  const FollowMotion moved = MotionUnderNewParents(w, motion);
  const std::vector<FollowSample> whole = WholeFrames(moved);
  const bool compact = request.keys == KeyMode::COMPACT && !moved.samples.empty();
  const std::vector<FollowSample>& samples = compact ? moved.samples : whole;
  const ScaleKeeping scale(w);
  const bool scale_keyed = scale.Animated() && !whole.empty();

  const Turning whole_turning = TurningOf(whole, follower, request);
  const Turning turning = compact ? TurningOf(samples, follower, request) : whole_turning;
  EveryFrameKeys every = EveryFrame(w, whole, whole_turning, scale);
  FollowReport report;
  report.every_frame_keys = whole.size();
  report.every_frame_bytes = every.Bytes();
  if (compact) {
    WriteCompactKeys(ks, w, motion, whole, samples, turning, scale, report);
  } else {
    ks["p"] = std::move(every.position);
    ks["r"] = std::move(every.rotation);
    if (every.scale) ks["s"] = std::move(*every.scale);
  }
  if (request.orient == Orient::NONE)
    KeepRotation(document, follower, w.old_chain, w.new_chain, whole, original_rotation, ks, w.note);
  // The keys as written: none on a property that never changes.
  report.position_keys = KeyframeCount(ks["p"]);
  report.rotation_keys = ks.contains("r") ? KeyframeCount(ks["r"]) : 0;
  report.scale_keys = scale_keyed ? KeyframeCount(ks["s"]) : 0;
  report.bytes = ks["p"].dump().size() + (ks.contains("r") ? ks["r"].dump().size() : 0) +
                 (scale_keyed ? ks["s"].dump().size() : 0);

  if (scale_keyed) {
    w.note("its scale was keyed " + std::string(compact ? "" : "at every frame ") +
           "to keep its size on screen under the path's animated scale");
  } else {
    const double first_frame = whole.empty() ? path_layer.in_point : whole.front().frame;
    WriteSteadyScale(ks, w, first_frame, !whole.empty(), samples, turning, scale, report);
  }
  return report;
}

// The trail's end: per cent of the path's length as Trim Paths measures it, at
// the first follower's samples, with a jump where a closed path's lap begins
// again. The follower's place comes from the bake's Offset as lengths along the
// path.
json TrailEnd(const LayerInfo& path_layer, const LottiePath& path, const FollowRequest& request,
              const FollowMotion& motion) {
  if (!motion.along)
    throw LottieError("the trail needs the bake's Offset along the path, which this bake lacks");
  const std::vector<FollowSample> whole = WholeFrames(motion);
  const bool compact = request.keys == KeyMode::COMPACT && !motion.samples.empty();
  const std::vector<FollowSample>& samples = compact ? motion.samples : whole;
  if (samples.empty()) return {{"a", 0}, {"k", 100}};
  const PathMotion& along = *motion.along;
  const double length = PathLength(along.path);
  auto length_at = [&](double frame) { return MotionLength(along, frame); };
  const bool closed = path.Closed();
  std::vector<double> shares, laps, laps_along;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double share = length > 0 ? length_at(samples[i].frame) / length : 0.0;
    double lap = closed ? std::floor(share) : 0.0;
    // A lap ended exactly at a sample shows the whole path, not none of it.
    if (closed && lap == share && i > 0 && laps_along.back() < share) lap -= 1;
    laps.push_back(lap);
    laps_along.push_back(share);
    shares.push_back(closed ? share - lap : std::clamp(share, 0.0, 1.0));
  }
  const std::vector<double> trimmed =
      TrimShares(path, path_layer.LocalFrame(path_layer.FirstWholeFrame()), shares);
  std::vector<double> times;
  std::vector<json> values;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    times.push_back(path_layer.LocalFrame(samples[i].frame));  // the trim is the path layer's
    values.push_back(json::array({trimmed[i] * 100.0}));
  }
  std::vector<Jump> jumps;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    if (laps[i] == laps[i + 1]) continue;
    const bool forward = laps[i + 1] > laps[i];
    const double edge = forward ? laps[i] + 1 : laps[i];
    const double a = laps_along[i], b = laps_along[i + 1];
    const double share = b != a ? std::clamp((edge - a) / (b - a), 0.0, 1.0) : 1.0;
    jumps.push_back({i, std::lerp(times[i], times[i + 1], share),
                     json::array({forward ? 100.0 : 0.0}), json::array({forward ? 0.0 : 100.0})});
  }
  if (!compact) return Settled(Keyframes(TrackKeys(times, values, jumps)));
  // Per cent of the path for the position's tolerance in its pixels.
  const double tolerance = length > 0 ? 100.0 * request.tolerance.pixels / length : 0.01;
  std::vector<ScalarSample> ends;
  for (std::size_t i = 0; i < times.size(); ++i) ends.push_back({times[i], values[i][0], false});
  std::vector<ScalarKey> keys =
      Rounded(SimplifiedKeys(WithJumps(ends, jumps), 0.8 * tolerance), tolerance);
  KeepJumpTimes(keys, JumpTimes(jumps, times));
  return Settled(CompactKeys(keys, [](const ScalarKey& k) { return ShortValue({k.value}); }));
}

}  // namespace

std::vector<LayerInfo> CheckFollowers(const Document& document, const LayerInfo& path_layer,
                                      const std::vector<FollowRequest>& requests) {
  std::vector<LayerInfo> followers;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    followers.push_back(CheckFollower(document, path_layer, requests[i]));
    for (std::size_t j = 0; j < i; ++j) {
      if (followers[j].pointer == followers[i].pointer) {
        throw LottieError(document.File() + ": the followers \"" + requests[j].follower +
                          "\" and \"" + requests[i].follower + "\" are the same layer, " +
                          Describe(followers[i]) + "; each layer can follow once");
      }
    }
  }
  return followers;
}

FollowResult WriteFollow(const Document& document, const LayerInfo& path_layer,
                         const FollowRequest& request, const FollowMotion& motion) {
  return WriteFollowers(document, path_layer, {{request, motion}}, {});
}

FollowResult WriteFollowers(const Document& document, const LayerInfo& path_layer,
                            const std::vector<FollowerMotion>& motions, const TrailRequest& trail) {
  std::vector<FollowRequest> requests;
  for (const FollowerMotion& motion : motions) requests.push_back(motion.request);
  const std::vector<LayerInfo> followers = CheckFollowers(document, path_layer, requests);
  std::optional<LottiePath> trail_path;
  TrailSite trail_site;
  if (trail.draw) {
    trail_path = FindPath(document, trail.path);
    trail_site = PlanTrail(document, *trail_path, trail.replace);
  }
  FollowResult result{document.Json(), {}, {}, {}};
  json& root = result.animation;
  const int path_index = ParentIndex(root, path_layer);
  for (std::size_t i = 0; i < motions.size(); ++i) {
    const std::string prefix =
        motions.size() > 1 ? "\"" + motions[i].request.follower + "\": " : std::string();
    result.reports.push_back(WriteOne(root, path_index, document, path_layer, followers[i],
                                      motions[i].request, motions[i].motion, result.notes, prefix));
  }
  if (!result.reports.empty()) result.report = result.reports.front();
  if (trail.draw && !motions.empty()) {
    InsertTrail(root, trail_site,
                TrailEnd(path_layer, *trail_path, motions.front().request, motions.front().motion));
    result.notes.push_back("the path is drawn up to \"" + motions.front().request.follower +
                           "\" by a Trim Paths at " + trail_site.items + "/" +
                           std::to_string(trail_site.path_index + 1) +
                           (trail_site.replaced.empty() ? "" : ", in place of the group's own"));
    for (const TrimPlace& trim : trail_site.enclosing) {
      result.notes.push_back("the Trim Paths " + trim.items + "/" + std::to_string(trim.index) +
                             " of an enclosing group, which trimmed the path alone, was taken "
                             "out for the trail");
    }
  }
  return result;
}

}  // namespace refhost::lottie
