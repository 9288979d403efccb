/*
 * Builds a scene for a follow along a Lottie path, runs it through the reference host in a staging
 * folder, and writes the baked copy beside the input or at --out. In the scene, the path is mask
 * 1, the Offset is keyed on a clock over the path layer's whole frames, and the steps are a bake,
 * optional set-and-bake steps for further followers, and a write_lottie step. MakeLottieScene runs
 * the helpers in a fixed order: LoadInput, FindPath, FollowersOf, CheckedFollowerPointers,
 * CheckFollowable, ParseKeys, ClockFor, TimeOffsets, PlanOffsetSteps. Each helper refuses bad
 * input with CommandError. RunMadeFollow parses that scene with the already loaded document, runs
 * it, reports, reads the written copy back and compares slot ids. LottieCommand checks the target
 * before any run and turns every exception into one refusal line.
 */
#include "lottie_command.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "commands.h"
#include "follow_motion.h"
#include "lottie_preview.h"
#include "refhost/lottie/dotlottie_package.h"
#include "lottie_train.h"
#include "refhost/lottie/lottie_choices.h"
#include "refhost/lottie/lottie_document.h"
#include "refhost/lottie/lottie_follow.h"
#include "refhost/lottie/lottie_paths.h"
#include "refhost/lottie/lottie_trail.h"
#include "refhost/machinery/loaded_code.h"
#include "refhost/output/atomic_file.h"
#include "refhost/scene/lottie_source.h"
#include "refhost/scene/scene.h"
#include "scene_runner.h"
#include "working_folder.h"

namespace thimbleroute_cli {

namespace {

namespace lottie = refhost::lottie;
using nlohmann::json;

// The scene's only mask id; the mask entry, the path param and the write step all name it, and
// FollowedPath looks the mask up by it.
constexpr PF_PathID LOTTIE_MASK_ID = 1;
// A_long's bounds widened to long long, so products on the clock can be checked before they are
// narrowed.
constexpr long long A_LONG_MIN = std::numeric_limits<A_long>::min();
constexpr long long A_LONG_MAX = std::numeric_limits<A_long>::max();
// Name of the first bake; train followers bake as "follow-2", "follow-3" and so on, and
// RunMadeFollow reads bakes/follow.csv.
constexpr const char* BAKE_STEP = "follow";
// Compact keys are found and checked against a bake this many times a frame:
// players draw between frames (a 30 fps file at 60 or 120 Hz), so the keys must
// hold there too, at quarter frames and finer.
constexpr long long SUBSTEPS = 8;

// Raised for refusals of the command's input; LottieCommand catches it together with every other
// std::exception.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file's frame rate as the host's clock: time units per second over units
// per frame, exact for rates given to three decimals (29.97 is 2997 over 100).
std::pair<A_long, A_long> ClockOf(double frame_rate) {
  // For 23.976 fps this gives 23976 over 1000, whose gcd is 8, so the clock is 2997 units a second
  // and 125 a frame; 30 fps gives 30 over 1.
  const auto per_second = static_cast<long long>(std::llround(frame_rate * 1000.0));
  long long per_frame = 1000;
  const long long divisor = std::gcd(per_second, per_frame);
  return {static_cast<A_long>(per_second / divisor), static_cast<A_long>(per_frame / divisor)};
}

// For dir/anim.lottie this gives dir/anim-follow.lottie; for dir/anim.json it gives
// dir/anim-follow.json.
std::filesystem::path DefaultOut(const std::filesystem::path& input, bool package) {
  return input.parent_path() /
         (input.stem().string() + (package ? "-follow.lottie" : "-follow.json"));
}

// Compares the extension, dot included, ignoring case, so "OUT.JSON" matches ".json".
bool NamedLike(const std::filesystem::path& file, const char* extension) {
  std::string name = file.extension().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == extension;
}

// A slot id on the follower's position or rotation lets a theme or a player set
// the property's value, over the baked keyframes if the id stays.
std::vector<std::string> SlotWarnings(const nlohmann::ordered_json& before,
                                      const nlohmann::ordered_json& after) {
  std::vector<std::string> warnings;
  for (const auto& [key, what] : {std::pair{"p", "position"}, std::pair{"r", "rotation"}}) {
    const nlohmann::ordered_json::json_pointer sid("/ks/" + std::string(key) + "/sid");
    // Only a string sid in the input counts; a missing or non-string sid gives no warning.
    if (!before.contains(sid) || !before[sid].is_string()) continue;
    const std::string id = before[sid].get<std::string>();
    // The sid kept unchanged means the theme still wins; a removed or changed sid is reported as
    // lost.
    if (after.contains(sid) && after[sid] == before[sid]) {
      warnings.push_back("the follower's " + std::string(what) + " carries the slot id \"" + id +
                         "\": a theme that sets that slot overrides the baked motion");
    } else {
      warnings.push_back("the follower's " + std::string(what) + " lost the slot id \"" + id +
                         "\": a theme that sets that slot no longer changes it");
    }
  }
  return warnings;
}

// A path has length exactly when some control point of some segment lies apart
// from the others; an open path of fewer than two vertices has no segment at all.
bool HasLength(const lottie::PathShape& shape) {
  // Every vertex and both of its tangent ends are compared with the first vertex; one nonzero
  // difference is enough, so a closed one-vertex path with tangents counts.
  const auto& v = shape.vertices;
  if (v.empty() || (!shape.closed && v.size() < 2)) return false;
  for (const refhost::geometry::MaskVertex& p : v) {
    for (double dx : {p.x - v[0].x, p.x + p.in_x - v[0].x, p.x + p.out_x - v[0].x})
      if (dx != 0) return true;
    for (double dy : {p.y - v[0].y, p.y + p.in_y - v[0].y, p.y + p.out_y - v[0].y})
      if (dy != 0) return true;
  }
  return false;
}

// One --offset or linked key. The frame is whole; exact is set only for linked keys and keeps
// their fractional frame.
struct OffsetKey {
  long long frame;
  double value;
  refhost::KeyEase ease;
  std::optional<double> exact;  // a key of the file's own, which may fall between frames
};

// Each item reads FRAME=VALUE, e.g. "12=50". The frame must be an integer that fills everything
// before '=', and the value a finite number that fills the rest. Open paths take 0 to 100, closed
// ones at most 32767 either way. Frames must rise strictly in the given order. No items give no
// keys.
std::vector<OffsetKey> ParseOffsets(const std::vector<std::string>& items, bool closed) {
  std::vector<OffsetKey> keys;
  for (const std::string& item : items) {
    const std::size_t eq = item.find('=');
    OffsetKey key{0, 0, {}, std::nullopt};
    // Both sides of '=' must be non-empty, so "=5" and "3=" are refused before any parsing.
    bool ok = eq != std::string::npos && eq > 0 && eq + 1 < item.size();
    if (ok) {
      const char* end = item.data() + eq;
      auto [p, ec] = std::from_chars(item.data(), end, key.frame);
      ok = ec == std::errc() && p == end;
    }
    if (ok) {
      const std::string value = item.substr(eq + 1);
      char* end = nullptr;
      // errno is cleared so that an ERANGE from strtod is not mistaken for an earlier one.
      errno = 0;
      key.value = std::strtod(value.c_str(), &end);
      ok = end == value.c_str() + value.size() && errno == 0 && std::isfinite(key.value);
    }
    if (!ok) throw CommandError("--offset " + item + ": write FRAME=VALUE, e.g. 0=0,59=100");
    if (!closed && (key.value < 0 || key.value > 100))
      throw CommandError("--offset " + item + ": " + item.substr(eq + 1) +
                         " is outside 0 to 100 per cent (the path is open)");
    // The same 32767 bound applies to train followers' values in PlanOffsetSteps.
    if (closed && std::abs(key.value) > 32767)
      throw CommandError("--offset " + item + ": the angle does not fit the host's values");
    if (!keys.empty() && key.frame <= keys.back().frame)
      throw CommandError("--offset " + item + ": frames must increase");
    keys.push_back(key);
  }
  return keys;
}

// Compact keys by default, checked to 0.05 px and 0.1 degrees.
struct KeysChoice {
  bool compact = true;
  double pixels = 0.05;
  double degrees = 0.1;
};

// Only "compact" or "every-frame" is accepted. The tolerance is parsed either way, split at the
// first comma, and both parts must be finite and above 0. "0.05" with no comma is refused. "1,2,3"
// is refused too, since strtod stops at the second comma.
KeysChoice ParseKeys(const LottieOptions& options) {
  KeysChoice choice;
  if (options.keys == "every-frame") {
    choice.compact = false;
  } else if (options.keys != "compact") {
    throw CommandError("--keys " + options.keys + ": write compact or every-frame");
  }
  const std::string& text = options.tolerance;
  const std::size_t comma = text.find(',');
  bool ok = comma != std::string::npos;
  double parts[2] = {0, 0};
  for (int i = 0; i < 2 && ok; ++i) {
    const std::string part = i == 0 ? text.substr(0, comma) : text.substr(comma + 1);
    char* end = nullptr;
    errno = 0;
    parts[i] = std::strtod(part.c_str(), &end);
    ok = !part.empty() && end == part.c_str() + part.size() && errno == 0 &&
         std::isfinite(parts[i]) && parts[i] > 0;
  }
  if (!ok)
    throw CommandError("--tolerance " + text +
                       ": write PX,DEG, both above 0, e.g. 0.05,0.1 (pixels, degrees)");
  choice.pixels = parts[0];
  choice.degrees = parts[1];
  return choice;
}

// The scene, and the file as read for it, which the scene's mask then takes
// rather than reading it again.
struct LottieScene {
  // The scene JSON, indented by 2 and ending in a newline; --print-scene prints it as is.
  std::string text;
  std::filesystem::path input;  // absolute
  std::shared_ptr<const lottie::Document> document;
  std::string path_taken;  // which path --path took, when it named a layer
  std::optional<lottie::DotLottiePackage> package;  // when the input is a .lottie
  std::string animation;                            // the package's animation taken
  // JSON pointers to the follower layers, used after the run to compare each layer's slot ids in
  // input and copy.
  std::vector<std::string> follower_pointers;  // each follower's layer
};

// The input read, or for a linked follow the document it carries.
void LoadInput(const LottieOptions& options, const LinkedFollow* linked, LottieScene& made) {
  // Absolute and normalised, since it names the file in the scene and keys the loaded document
  // given to ParseScene.
  made.input = std::filesystem::absolute(options.input).lexically_normal();
  // A package is loaded even for a linked follow, for the animation's name; the linked document
  // then replaces the package's animation.
  if (lottie::DotLottiePackage::IsPackage(made.input)) {
    made.package = lottie::DotLottiePackage::Load(made.input);
    made.animation = made.package->Choose(options.animation);
    made.document = linked != nullptr ? linked->document
                                      : std::make_shared<const lottie::Document>(
                                            made.package->Animation(made.animation));
  } else if (linked != nullptr) {
    made.document = linked->document;
  } else {
    // Choosing an animation only means something in a .lottie package.
    if (options.animation) {
      throw CommandError("--animation: " + made.input.string() +
                         " is a Lottie JSON file, not a .lottie package with animations to choose");
    }
    made.document = std::make_shared<const lottie::Document>(lottie::Document::Load(made.input));
  }
}

// Who follows, turned how: from the options, or from the file's own link.
struct Followers {
  std::vector<std::string> names;
  lottie::Orient orient = lottie::Orient::PATH;
  double turn = 0;
};

// A linked follow takes its one follower, orientation and turn from the link; otherwise they come
// from --follower, --orient and --turn.
Followers FollowersOf(const LottieOptions& options, const LinkedFollow* linked) {
  Followers followers;
  followers.names = linked ? std::vector<std::string>{linked->follower} : options.followers;
  if (followers.names.empty()) throw CommandError("--follower: name the layer that follows");
  // A follower linked only by its Position keeps its rotation, as in the host.
  const std::optional<lottie::Orient> orient =
      linked ? (linked->rotation ? lottie::Orient::PATH : lottie::Orient::NONE)
             : lottie::OrientNamed(options.orient);
  if (!orient) throw CommandError("--orient " + options.orient + ": write path, none or flip");
  followers.orient = *orient;
  followers.turn = linked ? linked->turn : options.turn.value_or(0);
  // Flip needs --turn to be given explicitly, since turn's default of 0 says nothing about which
  // way the art faces.
  if (*orient == lottie::Orient::FLIP && !options.turn) {
    throw CommandError(
        "--orient flip mirrors the art while it travels leftwards, which needs the way the art "
        "faces: give --turn (90 for art drawn facing right)");
  }
  // A train needs spacing to place every follower after the first, and a given spacing must be
  // finite.
  if (followers.names.size() > 1 && !options.spacing) {
    throw CommandError("several followers need --spacing: how far each is behind the one before "
                       "it, in per cent on an open path or degrees on a closed one");
  }
  if (options.spacing && !std::isfinite(*options.spacing))
    throw CommandError("--spacing: give a number");
  return followers;
}

// Each follower's layer, as the file has them; refuses one that cannot follow.
std::vector<std::string> CheckedFollowerPointers(const LottieOptions& options,
                                                 const LinkedFollow* linked,
                                                 const Followers& followers,
                                                 const lottie::Document& document,
                                                 const lottie::LottiePath& path) {
  // One request per follower name, all with the same turn, orientation and reparenting;
  // CheckFollowers judges them against the path's layer.
  std::vector<lottie::FollowRequest> requests;
  for (const std::string& name : followers.names) {
    lottie::FollowRequest follower;
    follower.follower = name;
    follower.turn = followers.turn;
    follower.reparent = options.reparent;
    follower.orient = followers.orient;
    follower.keep_parent = linked && linked->keep_parent;
    requests.push_back(follower);
  }
  std::vector<std::string> pointers;
  // The pointers of the layers CheckFollowers reports are kept for the slot check after the run.
  for (const lottie::LayerInfo& info : lottie::CheckFollowers(document, path.Layer(), requests))
    pointers.push_back(info.pointer);
  return pointers;
}

// The scene's clock over the path layer's whole frames. Compact keys are checked
// between frames too: the clock then ticks SUBSTEPS times a frame, each frame
// still `step` units long.
struct SceneClock {
  double first = 0;      // the layer's first whole frame
  double end = 0;        // and the one past its last
  long long frames = 0;  // end - first
  // scale is units per second, already multiplied by ticks; step is the rate's units per frame
  // before that multiplication.
  A_long scale = 0, step = 0;
  long long ticks = 1;   // clock ticks a frame
  // E.g. 60 frames at 30 fps, compact: scale 240, step 1, ticks 8, so the duration is 480 units,
  // i.e. 2 seconds.
  long long Duration() const { return frames * step * ticks; }
};

// Refuses a path whose layer has no frames, or which has no length when the bake
// starts: at the layer's first frame, whose shape it follows.
void CheckFollowable(const lottie::Document& document, const lottie::LottiePath& path) {
  const lottie::LayerInfo& layer = path.Layer();
  const double first = layer.FirstWholeFrame();
  // An end not past the first whole frame leaves no frame to bake.
  if (layer.EndWholeFrame() <= first) {
    throw CommandError(document.File() + ": the path's layer " + layer.pointer +
                       " has no frames (in-point " + std::to_string(layer.in_point) +
                       ", out-point " + std::to_string(layer.out_point) + ")");
  }
  // The shape is taken at the layer's local time of its first whole frame, where the bake starts.
  if (!HasLength(path.ShapeAt(layer.LocalFrame(first)))) {
    throw CommandError(document.File() + ": the path \"" + path.Name() + "\" (" + path.Pointer() +
                       ") has no length at frame " + std::to_string(static_cast<long long>(first)) +
                       ", so there is nothing to follow");
  }
}

// E.g. 29.97 fps compact: scale 2997×8 = 23976 and step 100, so 300 frames last 300×100×8 = 240000
// units.
SceneClock ClockFor(const lottie::Document& document, const lottie::LottiePath& path, bool compact) {
  SceneClock clock;
  clock.first = path.Layer().FirstWholeFrame();
  clock.end = path.Layer().EndWholeFrame();
  auto [scale, step] = ClockOf(document.FrameRate());
  clock.ticks = compact ? SUBSTEPS : 1;
  clock.frames = static_cast<long long>(clock.end - clock.first);
  // Both products are computed in long long and checked against A_long's maximum before they are
  // narrowed.
  if (clock.frames * step * clock.ticks > A_LONG_MAX || scale * clock.ticks > A_LONG_MAX)
    throw CommandError(document.File() + ": the layer is too long");
  clock.scale = static_cast<A_long>(scale * clock.ticks);
  clock.step = step;
  return clock;
}

// The Offset's keys on the scene's clock, with their easing: --offset's, the
// linked instance's, or the whole path over the layer's frames.
struct TimedOffsets {
  std::vector<TimedOffset> keys;
  std::vector<refhost::KeyEase> eases;
};

// --offset keys come first and linked keys are appended (floored frame, exact frame kept). With
// neither, the path is swept from 0 to 100 per cent (360 degrees if closed) between the first and
// last whole frames. A one-frame layer keeps only the first key.
TimedOffsets TimeOffsets(const LottieOptions& options, const LinkedFollow* linked, bool closed,
                         const SceneClock& clock) {
  std::vector<OffsetKey> offsets = ParseOffsets(options.offsets, closed);
  if (linked) {
    for (const EasedOffset& key : linked->offsets)
      offsets.push_back({static_cast<long long>(std::floor(key.frame)), key.value, key.ease, key.frame});
  } else if (offsets.empty()) {
    offsets = {{static_cast<long long>(clock.first), 0.0, {}, std::nullopt},
               {static_cast<long long>(clock.end) - 1, closed ? 360.0 : 100.0, {}, std::nullopt}};
    if (clock.frames == 1) offsets.pop_back();
  }
  // Units per frame on the scene's clock: 8 at 30 fps compact, 100 at 29.97 fps every-frame.
  const long long per_frame = static_cast<long long>(clock.step) * clock.ticks;
  TimedOffsets timed;
  for (const OffsetKey& key : offsets) {
    // A key between frames (a layer stretched or started off a frame) falls on
    // the nearest tick of the scene's clock.
    const double exact =
        key.exact ? (*key.exact - clock.first) * static_cast<double>(per_frame)
                  : static_cast<double>((key.frame - static_cast<long long>(clock.first)) * per_frame);
    // Written as a negated test so that NaN is refused as well.
    if (!(exact >= static_cast<double>(A_LONG_MIN) && exact <= static_cast<double>(A_LONG_MAX)))
      throw CommandError("--offset: frame " + std::to_string(key.frame) + " is too far away");
    const auto t = static_cast<long long>(std::llround(exact));
    // After rounding, the later of two keys on one tick is dropped with its ease. E.g. 12.01 and
    // 12.02 at 8 units a frame both round to 96; this keeps times strictly rising.
    if (!timed.keys.empty() && t <= timed.keys.back().time) continue;  // two keys within one tick
    timed.keys.push_back({t, key.value});
    timed.eases.push_back(key.ease);
  }
  return timed;
}

// The first follower's Offset keys as scene keyframes, and for a train the steps
// that set and bake each next follower's Offset at the times all share.
struct OffsetSteps {
  json keys = json::array();
  // The set and bake steps for each next follower, appended after the first bake.
  json train_steps = json::array();
  json train = json::array();  // {"follower", "bake"} of each next follower
};

// Only the parts of the ease that differ from a default KeyEase are written, and hold only when it
// is set.
json SceneKey(const TimedOffset& key, const refhost::KeyEase& ease) {
  json scene_key = {{"time", key.time}, {"value", key.value}};
  const refhost::KeyEase linear;
  if (ease.out_x != linear.out_x || ease.out_y != linear.out_y)
    scene_key["ease_out"] = {ease.out_x, ease.out_y};
  if (ease.in_x != linear.in_x || ease.in_y != linear.in_y)
    scene_key["ease_in"] = {ease.in_x, ease.in_y};
  if (ease.hold) scene_key["hold"] = true;
  return scene_key;
}

// One follower takes the timed keys with their eases. A train gets times and per-follower values
// from MakeTrainOffsets; its keys are written without ease fields, and each later follower is set
// at those times and baked.
OffsetSteps PlanOffsetSteps(const TimedOffsets& timed, const std::vector<std::string>& names,
                            std::optional<double> spacing, const SceneClock& clock, bool closed,
                            const char* offset_param) {
  OffsetSteps steps;
  if (names.size() == 1) {
    for (std::size_t i = 0; i < timed.keys.size(); ++i)
      steps.keys.push_back(SceneKey(timed.keys[i], timed.eases[i]));
    return steps;
  }
  // The last scene time, one step before the duration, bounds the train. spacing holds a value
  // here because FollowersOf refuses a train without it.
  const TrainOffsets offsets_of = MakeTrainOffsets(timed.keys, clock.Duration() - clock.step,
                                                   *spacing, names.size(), closed);
  for (std::size_t i = 0; i < offsets_of.times.size(); ++i)
    steps.keys.push_back({{"time", offsets_of.times[i]}, {"value", offsets_of.followers[0][i]}});
  for (std::size_t k = 1; k < names.size(); ++k) {
    for (std::size_t i = 0; i < offsets_of.times.size(); ++i) {
      const double value = offsets_of.followers[k][i];
      if (std::abs(value) > 32767) {
        throw CommandError("--spacing: \"" + names[k] +
                           "\" would be further behind than the host's values hold");
      }
      steps.train_steps.push_back(
          {{"set", {{"param", offset_param}, {"time", offsets_of.times[i]}, {"value", value}}}});
    }
    // Follower k (from 0) bakes as "follow-(k+1)", matching the "bake" name its train entry points
    // to.
    const std::string bake = std::string(BAKE_STEP) + "-" + std::to_string(k + 1);
    steps.train_steps.push_back({{"bake", {{"name", bake}}}});
    steps.train.push_back({{"follower", names[k]}, {"bake", bake}});
  }
  return steps;
}

std::string Description(const std::vector<std::string>& names, const lottie::LottiePath& path,
                        const std::filesystem::path& input) {
  std::string who;
  for (const std::string& name : names) who += (who.empty() ? "\"" : ", \"") + name + "\"";
  // E.g. names a and b on path "route" in x.json read "a", "b" follow "route" in x.json; a single
  // name takes "follows".
  return who + " follow" + (names.size() > 1 ? "" : "s") + " \"" + path.Name() + "\" in " +
         input.filename().string();
}

// CheckFollowable runs before ClockFor, so the clock always has at least one frame when
// TimeOffsets builds its default keys. Each step throws to the caller.
LottieScene MakeLottieScene(const LottieOptions& options, const LinkedFollow* linked = nullptr) {
  LottieScene made;
  LoadInput(options, linked, made);
  const lottie::Document& document = *made.document;
  const lottie::LottiePath path = lottie::FindPath(document, linked ? linked->path : options.path);
  const lottie::LayerInfo& layer = path.Layer();
  const Followers followers = FollowersOf(options, linked);
  made.follower_pointers = CheckedFollowerPointers(options, linked, followers, document, path);
  if (options.trail) lottie::PlanTrail(document, path, options.replace_trim);
  CheckFollowable(document, path);
  const KeysChoice keys_choice = ParseKeys(options);
  const SceneClock clock = ClockFor(document, path, keys_choice.compact);
  // Closed paths key the Offset in degrees and open ones in per cent, and the param's name says
  // which.
  const char* offset_param = path.Closed() ? "offset_angle" : "offset_percent";
  OffsetSteps offsets =
      PlanOffsetSteps(TimeOffsets(options, linked, path.Closed(), clock), followers.names,
                      options.spacing, clock, path.Closed(), offset_param);

  // start is the layer's first whole frame, the frame that scene time 0 stands for.
  json source = {{"file", made.input.string()}, {"path", path.Pointer()}, {"start", clock.first}};
  if (made.package) source["animation"] = made.animation;
  json scene = {
      {"description", Description(followers.names, path, made.input)},
      {"layer",
       {{"width", std::clamp(layer.width, 1, 30000)},
        {"height", std::clamp(layer.height, 1, 30000)},
        {"pattern", "solid"},
        {"color", "#00000000"}}},
      {"time", {{"scale", clock.scale}, {"step", clock.step}, {"duration", clock.Duration()}}},
      {"masks", json::array({{{"id", LOTTIE_MASK_ID}, {"lottie", source}}})},
      {"params", {{"path", LOTTIE_MASK_ID}, {offset_param, {{"keyframes", offsets.keys}}}}},
      {"steps", json::array({{{"bake", {{"name", BAKE_STEP}}}}})}};
  json write = {{"mask", LOTTIE_MASK_ID},
                {"follower", followers.names.front()},
                {"turn", followers.turn},
                {"reparent", options.reparent},
                {"keys", keys_choice.compact ? "compact" : "every-frame"},
                {"tolerance", {keys_choice.pixels, keys_choice.degrees}},
                {"preview", options.preview.has_value()},
                {"name", made.input.stem().string() + "-follow"}};
  // Train steps go after the first bake and before write_lottie, which is pushed last of all.
  if (!offsets.train.empty()) {
    for (json& step : offsets.train_steps) scene["steps"].push_back(std::move(step));
    write["bake"] = BAKE_STEP;
    write["train"] = std::move(offsets.train);
  }
  if (followers.orient != lottie::Orient::PATH) write["orient"] = lottie::OrientName(followers.orient);
  if (linked && linked->keep_parent) write["keep_parent"] = true;
  if (linked && linked->rotation) write["angle_as_is"] = true;
  if (options.trail) write["trail"] = true;
  if (options.replace_trim) write["replace_trim"] = true;
  scene["steps"].push_back({{"write_lottie", std::move(write)}});
  made.text = scene.dump(2) + "\n";
  // Set only when --path named neither the path's name nor its pointer; RunMadeFollow prints it.
  if (!linked && options.path != path.Name() && options.path != path.Pointer())
    made.path_taken = "\"" + path.Name() + "\" (" + path.Pointer() + "), the layer's one path";
  return made;
}

// Reads the whole file as bytes; a file that cannot be opened or read becomes a refusal.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) throw CommandError("cannot read " + file.string());
  return text.str();
}

}  // namespace

// Builds the scene without running it; refusals reach the caller as CommandError, a
// std::runtime_error.
std::string LottieSceneText(const LottieOptions& options) { return MakeLottieScene(options).text; }

namespace {

// Runs a follow's scene in a folder of its own and takes the copy it wrote.
FollowRun RunMadeFollow(const LottieScene& made, const LottieOptions& options,
                        const std::filesystem::path& dir, std::ostream& out,
                        lottie::LottieFollowResult* given) {
  FollowRun run;
  try {
    // The loaded document is passed in under the input's key, so the Lottie mask uses it instead
    // of reading the file again.
    run.scene = refhost::scene::ParseScene(
        made.text, "the lottie command's scene", std::filesystem::current_path(),
        {{refhost::scene::LottieDocumentKey(
              made.input, made.package ? std::optional(made.animation) : std::nullopt),
          made.document}});
  } catch (const refhost::scene::SceneError& e) {
    throw CommandError(e.Message());
  }
  std::error_code exists_ec;
  // A module path is checked only when it is not the compiled-in module.
  if (options.module != refhost::COMPILED_IN_MODULE &&
      !std::filesystem::is_regular_file(options.module, exists_ec))
    throw CommandError("module not found: " + options.module.string() +
                       " (build it, or give --module PATH)");
  out << run.scene.description << "\n";
  if (!made.path_taken.empty()) out << "  path: " << made.path_taken << "\n";
  RunSettings settings;
  settings.module = options.module;
  settings.out_dir = dir;
  settings.progress = options.progress ? &out : nullptr;
  std::ostringstream log;
  // RunScene's log goes to a local stream; only its result and summaries are reported here.
  RunResult result = RunScene(run.scene, settings, log);
  if (!result.ok) throw CommandError(result.failure);
  // The first Lottie and bake summaries are the scene's only ones; at() throws if they are
  // missing, which LottieCommand reports as a refusal.
  const LottieSummary& summary = result.lotties.at(0);
  const BakeSummary& bake = result.bakes.at(0);
  out << "  baked " << BakeSummaryText(bake) << "\n";
  for (const std::string& note : summary.notes) out << "  follower: " << note << "\n";
  for (const LottieSummary::Follower& follower : summary.followers)
    out << "  \"" << follower.name << "\": " << FollowKeysText(follower.report) << "\n";
  if (given != nullptr) {
    given->notes.insert(given->notes.end(), summary.notes.begin(), summary.notes.end());
    for (const LottieSummary::Follower& follower : summary.followers)
      given->followers.push_back({follower.name, follower.report});
  }
  // The copy and the first bake's CSV are read back from the run's folder.
  run.written = ReadText(dir / summary.file);
  run.bake_csv = ReadText(dir / "bakes" / (std::string(BAKE_STEP) + ".csv"));
  if (!summary.preview.empty()) run.preview = dir / summary.preview;
  // ordered_json keeps key order, so each follower's properties are compared at the same pointer
  // in input and copy.
  const nlohmann::ordered_json after = nlohmann::ordered_json::parse(run.written);
  for (const std::string& pointer : made.follower_pointers) {
    const nlohmann::ordered_json::json_pointer follower(pointer);
    for (const std::string& warning : SlotWarnings(made.document->Json()[follower], after[follower])) {
      out << "  warning: " << warning << "\n";
      if (given != nullptr) given->warnings.push_back(warning);
    }
  }
  return run;
}

}  // namespace

// Mask 1 is the mask in every scene MakeLottieScene builds.
const refhost::scene::LottieMaskSource& FollowedPath(const FollowRun& run) {
  return *run.scene.FindMask(LOTTIE_MASK_ID)->lottie;
}

FollowRun RunLinkedFollow(const LottieOptions& options, const LinkedFollow& linked,
                          const std::filesystem::path& dir, std::ostream& out,
                          lottie::LottieFollowResult* given) {
  return RunMadeFollow(MakeLottieScene(options, &linked), options, dir, out, given);
}

// With the error_code form, a target that does not exist yet is not equivalent to the input and
// passes.
std::filesystem::path FollowTarget(const LottieOptions& options) {
  const bool package = lottie::DotLottiePackage::IsPackage(options.input);
  const std::filesystem::path target = options.out ? *options.out : DefaultOut(options.input, package);
  std::error_code ec;
  if (std::filesystem::equivalent(target, options.input, ec))
    throw CommandError(target.string() + " is the input; the follow is written to a copy (--out)");
  return target;
}

// The target and the package are worked out again from the options. A package input stays a
// package unless the target ends in .json. A JSON input is packed anew when the target ends in
// .lottie. Otherwise the text is written as is. Each write goes through WriteFileAtomically's
// temporary path.
void WriteFollowCopy(const LottieOptions& options, const std::string& written, const FollowRun& run,
                     const std::vector<refhost::scene::LottieMaskSource>& paths,
                     std::ostream& out) {
  const std::filesystem::path target = FollowTarget(options);
  const std::filesystem::path input = std::filesystem::absolute(options.input).lexically_normal();
  std::optional<lottie::DotLottiePackage> package;
  std::string animation;
  if (lottie::DotLottiePackage::IsPackage(input)) {
    package = lottie::DotLottiePackage::Load(input);
    animation = package->Choose(options.animation);
  }
  auto copy = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
    refhost::output::WriteFileAtomically(to, [&](const std::filesystem::path& temp) {
      std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing);
    });
  };
  std::filesystem::path preview, page;
  // A preview needs --preview and a picture from the run. A single path reuses the run's sheet;
  // several are drawn anew from the copy.
  if (options.preview && !run.preview.empty()) {
    preview = *options.preview / (options.input.stem().string() + "-follow-preview.png");
    if (paths.size() == 1) {
      copy(run.preview, preview);
    } else {
      DrawLottiePreview(preview, written, paths);
    }
    // The HTML page is written only when a lottie-web script is available.
    if (const std::optional<std::filesystem::path> script = LottieWebScript()) {
      page = *options.preview / (options.input.stem().string() + "-follow-preview.html");
      WriteLottiePreviewPage(page, written, paths, *script);
    }
  }
  std::string where;
  if (package && !NamedLike(target, ".json")) {
    refhost::output::WriteFileAtomically(target, [&](const std::filesystem::path& temp) {
      package->WriteWithAnimation(animation, written, temp);
    });
    where = ": the follow in " + package->EntryName(animation) +
            ", the package's other entries as they were";
  } else if (!package && NamedLike(target, ".lottie")) {
    refhost::output::WriteFileAtomically(target, [&](const std::filesystem::path& temp) {
      lottie::DotLottiePackage::WriteNew(options.input.stem().string(), written, temp);
    });
    where = ": packed as a/" + options.input.stem().string() + ".json";
  } else {
    refhost::output::WriteFileAtomically(target, [&](const std::filesystem::path& temp) {
      std::ofstream(temp, std::ios::binary) << written;
    });
  }
  out << "Wrote " << target.string() << where << "\n";
  if (!preview.empty()) out << "Wrote " << preview.string() << ": what a player shows\n";
  if (!page.empty()) {
    out << "Wrote " << page.string() << ": the animation playing in lottie-web, the path over it\n";
  } else if (!preview.empty()) {
    out << "  no playable page: this program was built without lottie-web "
           "(configure with -DTHIMBLEROUTE_PREVIEW_PLAYER=ON)\n";
  }
}

// Order: --inspect, then no --path (the file's own effects), then building the scene,
// --print-scene, the target check, and only then a run. Any exception becomes one refusal line and
// EXIT_FAILED.
int LottieCommand(const LottieOptions& options, std::ostream& out, std::ostream& err,
                  lottie::LottieFollowResult* given) {
  try {
    if (options.inspect) {
      out << lottie::LottieChoices(options.input, options.animation).dump(2) << "\n";
      return EXIT_OK;
    }
    if (options.path.empty() && !options.print_scene)
      return LottieEffectsCommand(options, out, err, given);
    const LottieScene made = MakeLottieScene(options);
    if (options.print_scene) {
      out << made.text;
      return EXIT_OK;
    }
    // Called for its refusal alone, so an output that is the input is refused before any run;
    // WriteFollowCopy works the target out again.
    FollowTarget(options);
    // The run writes under a staging folder's "run" subfolder; only WriteFollowCopy writes beside
    // the input.
    const WorkingFolder staging("thimbleroute-lottie");
    const FollowRun run = RunMadeFollow(made, options, staging.Path() / "run", out, given);
    WriteFollowCopy(options, run.written, run, {FollowedPath(run)}, out);
  } catch (const std::exception& e) {
    if (given != nullptr) {
      *given = {};
      given->refusal = e.what();
    }
    err << "thimbleroute-host: error: " << e.what() << "\n";
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

}  // namespace thimbleroute_cli
