#include "lottie_follow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

#include "refhost/lottie/lottie_compositions.h"
#include "refhost/lottie/lottie_trail.h"
#include "refhost/lottie/lottie_values.h"

namespace refhost::output {

namespace {

using json = nlohmann::ordered_json;
using lottie::Document;
using lottie::LayerInfo;
using lottie::LottieError;

std::string Describe(const LayerInfo& layer) {
  std::string text = layer.name.empty() ? "layer" : "\"" + layer.name + "\"";
  if (layer.index) text += " (#" + std::to_string(*layer.index) + ")";
  return text + " at " + layer.pointer;
}

std::optional<LayerInfo> LayerIfAny(const Document& document, const std::string& composition,
                                    const std::string& name) {
  try {
    return lottie::FindLayer(document, composition, name);
  } catch (const LottieError&) {
    return std::nullopt;
  }
}

// The layer's parent as players find it; none where the file names none there.
std::optional<LayerInfo> ParentOf(const Document& document, const LayerInfo& layer) {
  const std::vector<LayerInfo> chain = lottie::ParentChain(document, layer);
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
  return s != nullptr && lottie::IsAnimated(*s);
}

// A layer's own scale (1 = 100 %) at a frame of its composition.
std::array<double, 2> ScaleOf(const Document& document, const LayerInfo& layer, double frame) {
  const json* s = ScaleProperty(document, layer);
  if (s == nullptr) return {1.0, 1.0};
  const std::string pointer = layer.pointer + "/ks/s";
  const std::vector<double> v =
      lottie::ValueAt(*s, layer.LocalFrame(frame), lottie::PropertyPlace{document.File(), pointer});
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

json HoldKeyframe(double time, json value) {
  return {{"t", time}, {"s", std::move(value)}, {"h", 1}};
}

// A jump in an otherwise linear track: the value just before the instant, held
// from a hair before it, and the value after, from the instant on. Players draw
// nothing in between, at any sub-frame.
struct Jump {
  std::size_t after_sample = 0;  // between this sample and the next
  double time = 0;               // in the follower's own frames
  json before, after;
};
constexpr double JUMP_HAIR = 1e-3;  // frames

// One keyframe per sample, linear between them (or all held), with the jumps put
// in (in time order).
json TrackKeys(const std::vector<double>& times, const std::vector<json>& values,
               const std::vector<Jump>& jumps, bool held) {
  json keys = json::array();
  std::size_t next = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    keys.push_back(held ? HoldKeyframe(times[i], values[i]) : Keyframe(times[i], values[i]));
    for (; next < jumps.size() && jumps[next].after_sample == i; ++next) {
      const Jump& jump = jumps[next];
      if (i + 1 >= times.size()) continue;
      // Kept strictly inside the span between the two samples.
      const double at = std::clamp(jump.time, times[i] + 2 * JUMP_HAIR, times[i + 1]);
      if (!held) keys.push_back(HoldKeyframe(at - JUMP_HAIR, jump.before));
      if (at < times[i + 1] - JUMP_HAIR / 2) {
        keys.push_back(held ? HoldKeyframe(at, jump.after) : Keyframe(at, jump.after));
      }
    }
  }
  return keys;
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
  return lottie::IsAnimated(property) && property["k"].is_array() ? property["k"].size() : 0;
}

// The follower in the path's composition. One that is only in another
// composition cannot be parented to the path's layer, and is refused as such.
LayerInfo FollowerIn(const Document& document, const LayerInfo& path_layer,
                     const std::string& follower) {
  if (auto found = LayerIfAny(document, path_layer.composition, follower)) return *found;
  for (const lottie::Composition& composition : lottie::Compositions(document)) {
    if (composition.pointer == path_layer.composition) continue;
    if (auto elsewhere = LayerIfAny(document, composition.pointer, follower)) {
      throw LottieError(document.File() + ": the follower " + Describe(*elsewhere) +
                        " is in another composition than the path's layer (" +
                        path_layer.composition +
                        "); a layer can follow only a path of its own composition");
    }
  }
  // Not anywhere: the reader's own message lists the layers there are.
  return lottie::FindLayer(document, path_layer.composition, follower);
}

}  // namespace

LayerInfo CheckFollower(const Document& document, const LayerInfo& path_layer,
                        const FollowRequest& request) {
  const LayerInfo follower = FollowerIn(document, path_layer, request.follower);
  const std::string at = document.File() + ": the follower " + Describe(follower);
  if (follower.pointer == path_layer.pointer) throw LottieError(at + " is the path's layer");
  for (const LayerInfo& parent : lottie::ParentChain(document, path_layer)) {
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

// A layer's own rotation (degrees) at a frame of its composition.
double RotationOf(const Document& document, const LayerInfo& layer, double frame) {
  const json* ks = Find(document.Json()[json::json_pointer(layer.pointer)], "ks");
  const json* r = ks != nullptr ? Find(*ks, "r") : nullptr;
  if (r == nullptr) return 0.0;
  const std::vector<double> v = lottie::ValueAt(
      *r, layer.LocalFrame(frame), lottie::PropertyPlace{document.File(), layer.pointer + "/ks/r"});
  return v.empty() ? 0.0 : v[0];
}

bool RotationAnimated(const Document& document, const LayerInfo& layer) {
  const json* ks = Find(document.Json()[json::json_pointer(layer.pointer)], "ks");
  const json* r = ks != nullptr ? Find(*ks, "r") : nullptr;
  return r != nullptr && lottie::IsAnimated(*r);
}

double ChainRotation(const Document& document, const std::vector<LayerInfo>& chain, double frame) {
  double sum = 0;
  for (const LayerInfo& layer : chain) sum += RotationOf(document, layer, frame);
  return sum;
}

// Writes one follower into `root`, parented to the layer with index `path_index`.
std::size_t WriteOne(json& root, const Document& document, const LayerInfo& path_layer,
                     int path_index, const LayerInfo& follower, const FollowRequest& request,
                     const std::vector<FollowSample>& samples, std::vector<std::string>& notes,
                     const std::string& prefix) {
  json& layer = root[json::json_pointer(follower.pointer)];
  auto note = [&](const std::string& text) { notes.push_back(prefix + text); };

  if (follower.parent && *follower.parent != path_index) {
    note("its parent (#" + std::to_string(*follower.parent) + ") was replaced by the path's layer");
  }
  const std::optional<LayerInfo> old_parent = ParentOf(document, follower);
  const std::vector<LayerInfo> old_chain =
      old_parent ? lottie::ParentChain(document, *old_parent) : std::vector<LayerInfo>{};
  const std::vector<LayerInfo> new_chain = lottie::ParentChain(document, path_layer);
  layer["parent"] = path_index;

  json& ks = layer["ks"];
  if (!ks.is_object()) ks = json::object();
  if (const json* ao = Find(layer, "ao"); ao != nullptr && ao->is_number() && *ao != 0) {
    layer["ao"] = 0;
    note(request.orient == lottie::Orient::NONE
             ? "auto-orient was turned off (the follower keeps its rotation)"
             : "auto-orient was turned off (the baked rotation turns it)");
  }
  std::vector<double> times;
  times.reserve(samples.size());
  for (const FollowSample& sample : samples) times.push_back(follower.LocalFrame(sample.frame));

  // Position: the baked points. A split position becomes one.
  json position = json::object();
  int dimensions = 2;
  double depth = 0.0;
  if (const json* p = Find(ks, "p"); p != nullptr) {
    if (const json* split = Find(*p, "s"); split != nullptr && split->is_boolean() && *split) {
      note("its split position was replaced");
    } else {
      if (lottie::HasExpression(*p)) note("the expression on its position was removed");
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
    for (std::size_t i = 0; i < samples.size(); ++i) {
      json value = json::array({samples[i].x, samples[i].y});
      if (dimensions == 3) value.push_back(depth);
      keys.push_back(Keyframe(times[i], std::move(value)));
    }
    position = {{"a", 1}, {"k", Keyframes(std::move(keys))}};
  } else {
    position = {{"a", 0}, {"k", json::array({0.0, 0.0})}};
  }
  ks["p"] = std::move(position);

  // Rotation: the headings less the turn, unwrapped, or mirrored art's turned the
  // other way; for NONE, the follower's own, offset by what the change of parents
  // would turn it.
  std::vector<double> frames, headings;
  for (const FollowSample& sample : samples) {
    frames.push_back(sample.frame);
    headings.push_back(sample.angle);
  }
  const lottie::Orientation orientation =
      lottie::Orientate(frames, headings, request.turn, request.orient);
  std::vector<Jump> rotation_jumps;
  for (const lottie::MirrorSwitch& s : orientation.switches) {
    const std::size_t i = s.after_sample;
    const double share = frames[i + 1] != frames[i] ? (s.frame - frames[i]) / (frames[i + 1] - frames[i]) : 1.0;
    const double jump = s.mirrored ? 2 * request.turn : -2 * request.turn;
    const double before =
        std::lerp(orientation.rotations[i], orientation.rotations[i + 1] - jump, share);
    rotation_jumps.push_back({i, follower.LocalFrame(s.frame), json::array({before}),
                              json::array({before + jump})});
  }
  if (request.orient == lottie::Orient::NONE) {
    // The parents, old and new, that turn the follower at all.
    const double first = samples.empty() ? path_layer.in_point : samples.front().frame;
    bool chains_turn = false, chains_animated = false;
    for (const auto* chain : {&old_chain, &new_chain}) {
      for (const LayerInfo& l : *chain) {
        const bool animated_here = RotationAnimated(document, l);
        chains_animated = chains_animated || animated_here;
        chains_turn = chains_turn || animated_here || RotationOf(document, l, first) != 0.0;
      }
    }
    auto kept = [&](double frame) {
      return RotationOf(document, follower, frame) + ChainRotation(document, old_chain, frame) -
             ChainRotation(document, new_chain, frame);
    };
    if (chains_turn && !samples.empty() &&
        (chains_animated || RotationAnimated(document, follower))) {
      json keys = json::array();
      for (std::size_t i = 0; i < samples.size(); ++i)
        keys.push_back(Keyframe(times[i], json::array({kept(samples[i].frame)})));
      ks["r"] = {{"a", 1}, {"k", Keyframes(std::move(keys))}};
      note("its rotation was keyed at every frame to stay as it was on screen under its new "
           "parents");
    } else if (chains_turn && std::abs(kept(first) - RotationOf(document, follower, first)) > 1e-12) {
      ks["r"] = {{"a", 0}, {"k", kept(first)}};
      char text[96];
      std::snprintf(text, sizeof text, "its rotation became %g degrees", kept(first));
      note(std::string(text) + " to stay as it was on screen under its new parents");
    }
  } else {
    if (const json* r = Find(ks, "r"); r != nullptr) {
      if (lottie::HasExpression(*r)) note("the expression on its rotation was removed");
      if (std::size_t n = KeyframeCount(*r))
        note("its " + std::to_string(n) + " rotation keyframe(s) were replaced");
    }
    json rotation = {{"a", 0}, {"k", -request.turn}};
    if (!samples.empty()) {
      std::vector<json> values;
      for (double r : orientation.rotations) values.push_back(json::array({r}));
      rotation = {{"a", 1}, {"k", Keyframes(TrackKeys(times, values, rotation_jumps, false))}};
    }
    ks["r"] = std::move(rotation);
  }

  // Scale: a child is scaled by its parents, so the follower's own scale is divided
  // by what the path's layer and its parents add, and multiplied by what it had
  // from its old parents, axis by axis. Where any of these scales is animated, the
  // follower's scale is keyed at every sample too. Mirrored art has its x negated.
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
  auto scale_value = [](std::array<double, 2> s, bool mirrored) {
    return json::array({(mirrored ? -s[0] : s[0]) * 100.0, s[1] * 100.0, 100.0});
  };
  const double first_frame = samples.empty() ? path_layer.in_point : samples.front().frame;
  const std::array<double, 2> own = ScaleOf(document, follower, first_frame);
  const std::array<double, 2> kept = compensated(first_frame);
  const bool mirrors = std::find(orientation.mirrored.begin(), orientation.mirrored.end(), true) !=
                       orientation.mirrored.end();
  std::vector<Jump> scale_jumps;
  for (const lottie::MirrorSwitch& s : orientation.switches) {
    const std::size_t i = s.after_sample;
    const double share = frames[i + 1] != frames[i] ? (s.frame - frames[i]) / (frames[i + 1] - frames[i]) : 1.0;
    const std::array<double, 2> a = compensated(frames[i]), b = compensated(frames[i + 1]);
    const std::array<double, 2> at{std::lerp(a[0], b[0], share), std::lerp(a[1], b[1], share)};
    scale_jumps.push_back({i, follower.LocalFrame(s.frame), scale_value(at, !s.mirrored),
                           scale_value(at, s.mirrored)});
  }
  if (animated && !samples.empty()) {
    std::vector<json> values;
    for (std::size_t i = 0; i < samples.size(); ++i)
      values.push_back(scale_value(compensated(samples[i].frame), orientation.mirrored[i]));
    ks["s"] = {{"a", 1}, {"k", Keyframes(TrackKeys(times, values, scale_jumps, false))}};
    note(
        "its scale was keyed at every frame to keep its size on screen under the path's "
        "animated scale");
  } else if (mirrors) {
    // The same scale throughout, its x sign held between the switches.
    json keys = json::array({HoldKeyframe(times.front(), scale_value(kept, orientation.mirrored[0]))});
    for (const Jump& jump : scale_jumps) {
      const std::size_t i = jump.after_sample;
      keys.push_back(HoldKeyframe(std::clamp(jump.time, times[i] + 2 * JUMP_HAIR, times[i + 1]),
                                  jump.after));
    }
    ks["s"] = {{"a", 1}, {"k", Keyframes(std::move(keys))}};
    note("its scale's x sign mirrors it while it travels leftwards (" +
         std::to_string(scale_jumps.size()) + " switch(es))");
  } else if (std::abs(kept[0] - own[0]) > 1e-12 || std::abs(kept[1] - own[1]) > 1e-12) {
    ks["s"] = {{"a", 0}, {"k", json::array({kept[0] * 100.0, kept[1] * 100.0, 100.0})}};
    char text[96];
    std::snprintf(text, sizeof text, "its scale became %g %% x %g %%", kept[0] * 100.0,
                  kept[1] * 100.0);
    note(std::string(text) + " to keep its size on screen under the path layer's scale");
  }
  return samples.size();
}

// The trail's end: per cent of the path's length, at each of the first follower's
// samples, with a jump where a closed path's lap begins again.
json TrailEnd(const LayerInfo& path_layer, const lottie::LottiePath& path,
              const std::vector<FollowSample>& samples) {
  if (samples.empty()) return {{"a", 0}, {"k", 100}};
  const bool closed = path.Closed();
  std::vector<double> layer_shares, laps;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double along = samples[i].along;
    double lap = closed ? std::floor(along) : 0.0;
    // A lap ended exactly at a sample shows the whole path, not none of it.
    if (closed && lap == along && i > 0 && samples[i - 1].along < along) lap -= 1;
    laps.push_back(lap);
    layer_shares.push_back(closed ? along - lap : std::clamp(along, 0.0, 1.0));
  }
  const double local = path_layer.LocalFrame(path_layer.FirstWholeFrame());
  const std::vector<double> shares = lottie::TrimShares(path, local, layer_shares);
  std::vector<double> times;
  std::vector<json> values;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    times.push_back(path_layer.LocalFrame(samples[i].frame));  // the trim is the path layer's
    values.push_back(json::array({shares[i] * 100.0}));
  }
  std::vector<Jump> jumps;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    if (laps[i] == laps[i + 1]) continue;
    const bool forward = laps[i + 1] > laps[i];
    const double edge = forward ? laps[i] + 1 : laps[i];
    const double a = samples[i].along, b = samples[i + 1].along;
    const double share = b != a ? std::clamp((edge - a) / (b - a), 0.0, 1.0) : 1.0;
    jumps.push_back({i, std::lerp(times[i], times[i + 1], share),
                     json::array({forward ? 100.0 : 0.0}), json::array({forward ? 0.0 : 100.0})});
  }
  return {{"a", 1}, {"k", Keyframes(TrackKeys(times, values, jumps, false))}};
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
                         const FollowRequest& request, const std::vector<FollowSample>& samples) {
  return WriteFollowers(document, path_layer, {{request, samples}}, {});
}

FollowResult WriteFollowers(const Document& document, const LayerInfo& path_layer,
                            const std::vector<FollowerMotion>& motions, const TrailRequest& trail) {
  std::vector<FollowRequest> requests;
  for (const FollowerMotion& motion : motions) requests.push_back(motion.request);
  const std::vector<LayerInfo> followers = CheckFollowers(document, path_layer, requests);
  std::optional<lottie::LottiePath> trail_path;
  lottie::TrailSite trail_site;
  if (trail.draw) {
    trail_path = lottie::FindPath(document, trail.path);
    trail_site = lottie::PlanTrail(document, *trail_path, trail.replace);
  }
  FollowResult result{document.Json(), {}, {}};
  json& root = result.animation;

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
  for (std::size_t i = 0; i < motions.size(); ++i) {
    const std::string prefix =
        motions.size() > 1 ? "\"" + motions[i].request.follower + "\": " : std::string();
    result.keyframes.push_back(WriteOne(root, document, path_layer, path_index, followers[i],
                                        motions[i].request, motions[i].samples, result.notes,
                                        prefix));
  }
  if (trail.draw && !motions.empty()) {
    lottie::InsertTrail(root, trail_site,
                        TrailEnd(path_layer, *trail_path, motions.front().samples));
    result.notes.push_back("the path is drawn up to \"" + motions.front().request.follower +
                           "\" by a Trim Paths at " + trail_site.items + "/" +
                           std::to_string(trail_site.path_index + 1) +
                           (trail_site.replaced.empty() ? "" : ", in place of the group's own"));
  }
  return result;
}

}  // namespace refhost::output
