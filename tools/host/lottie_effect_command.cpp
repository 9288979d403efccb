// `thimbleroute-host lottie FILE` without --path: the file as the host's exporter
// wrote it, the effect applied to a layer and other layers linked to its Point
// and Angle by expressions. Each instance's linked layers follow its mask with
// its Offset, one follow run each, every run working on the file the one before
// wrote; the instance's Point and Angle then take the first follower's keys.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "commands.h"
#include "lottie_command.h"
#include "refhost/lottie/dotlottie_package.h"
#include "refhost/lottie/lottie_effects.h"
#include "refhost/lottie/lottie_links.h"
#include "refhost/lottie/lottie_paths.h"
#include "refhost/lottie/lottie_transform.h"
#include "refhost/lottie/lottie_values.h"
#include "working_folder.h"

namespace thimbleroute_cli {

namespace {

namespace lottie = refhost::lottie;
using json = nlohmann::ordered_json;

constexpr double PI = 3.14159265358979323846;
// The host's bake is taken for stale past these: half a pixel, a degree.
constexpr double STALE_PIXELS = 0.5;
constexpr double STALE_DEGREES = 1.0;
// A rotation linked to the Angle that is more than this from the heading on
// screen is worth a word: the user may have meant the one on screen.
constexpr double SCREEN_DEGREES = 1.0;

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// The difference of two angles, in (-180, 180].
double AngleDifference(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

// A parameter's keys (as the file eases them) at a frame of the layer's time.
double KeysAt(const std::vector<lottie::EffectKey>& keys, double frame) {
  if (keys.empty()) return 0;
  if (frame <= keys.front().frame) return keys.front().value;
  if (frame >= keys.back().frame) return keys.back().value;
  std::size_t i = 0;
  while (keys[i + 1].frame <= frame) ++i;
  const double share = (frame - keys[i].frame) / (keys[i + 1].frame - keys[i].frame);
  return keys[i].value + (keys[i + 1].value - keys[i].value) *
                             refhost::EasedProgress(keys[i].ease, keys[i + 1].ease, share);
}

struct BakeRow {
  double seconds = 0;
  double x = 0, y = 0, angle = 0;
};

std::vector<BakeRow> ReadBakeCsv(const std::string& csv) {
  std::vector<BakeRow> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    BakeRow row;
    double time = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf", &time, &row.seconds, &row.x, &row.y,
                    &row.angle) == 5)
      rows.push_back(row);
  }
  return rows;
}

// The composition frame of a bake row: the run's clock starts at the path
// layer's first whole frame.
double RowFrame(const BakeRow& row, const lottie::LayerInfo& layer, double frame_rate) {
  return layer.FirstWholeFrame() + row.seconds * frame_rate;
}

bool WholeFrame(double frame) { return std::abs(frame - std::round(frame)) < 1e-6; }

// Where the file holds the host's own bake, the first whole frame at which it
// is more than half a pixel or a degree from the new one, and by how much.
std::optional<std::string> StaleBake(const lottie::EffectInstance& instance,
                                     const std::vector<BakeRow>& rows, double frame_rate) {
  const bool keyed = instance.point_x.size() > 1 || instance.angle.size() > 1;
  if (!keyed) return std::nullopt;
  for (const BakeRow& row : rows) {
    const double frame = RowFrame(row, instance.layer, frame_rate);
    if (!WholeFrame(frame)) continue;
    const double local = instance.layer.LocalFrame(frame);
    const double dx = KeysAt(instance.point_x, local) - row.x;
    const double dy = KeysAt(instance.point_y, local) - row.y;
    const double pixels = std::hypot(dx, dy);
    const double degrees = std::abs(AngleDifference(KeysAt(instance.angle, local), row.angle));
    if (pixels > STALE_PIXELS || degrees > STALE_DEGREES) {
      return "the host's bake in the file differs from the effect's parameters as they are "
             "from frame " +
             Number(std::round(frame)) + " on (by " + Number(pixels) + " px, " + Number(degrees) +
             " degrees there): it was made before the Offset or the mask last changed; the "
             "follow takes the parameters as they are";
    }
  }
  return std::nullopt;
}

// A chain of layers' transforms at a composition frame, the nearest layer first.
lottie::Affine ChainMatrix(const lottie::Document& document,
                           const std::vector<lottie::LayerInfo>& chain, double frame) {
  lottie::Affine m;
  for (const lottie::LayerInfo& layer : chain) {
    const json& ks = document.Json()[json::json_pointer(layer.pointer)].value("ks", json::object());
    m = m.Then(lottie::TransformAt(ks, layer.LocalFrame(frame)));
  }
  return m;
}

double ChainTurn(const lottie::Document& document, const std::vector<lottie::LayerInfo>& chain,
                 double frame) {
  double sum = 0;
  for (const lottie::LayerInfo& layer : chain) {
    const json& ks = document.Json()[json::json_pointer(layer.pointer)].value("ks", json::object());
    if (ks.contains("r")) sum += lottie::ValueAt(ks["r"], layer.LocalFrame(frame)).at(0);
  }
  return sum;
}

// How far the rotation the link shows is from the heading on screen: the
// Angle is the heading in the path layer's own terms, and the layers between it
// and the screen may turn, mirror or stretch it.
std::optional<std::string> ScreenHeadingNote(const lottie::Document& document,
                                             const lottie::EffectInstance& instance,
                                             const lottie::Follower& follower,
                                             const std::vector<BakeRow>& rows) {
  if (!follower.rotation) return std::nullopt;
  // Through toComp the point is the path layer's; without it, the follower's
  // own parents carry it.
  std::vector<lottie::LayerInfo> path_chain = lottie::ParentChain(document, instance.layer);
  std::vector<lottie::LayerInfo> parents;
  if (follower.layer.parent) {
    const std::vector<lottie::LayerInfo> own = lottie::ParentChain(document, follower.layer);
    parents.assign(own.begin() + 1, own.end());
  }
  const std::vector<lottie::LayerInfo>& chain = follower.to_comp ? path_chain : parents;
  double worst = 0, at = 0;
  for (const BakeRow& row : rows) {
    const double frame = RowFrame(row, instance.layer, document.FrameRate());
    if (!WholeFrame(frame)) continue;
    double vx = 0, vy = 0;
    ChainMatrix(document, chain, frame)
        .ApplyVector(std::sin(row.angle * PI / 180), -std::cos(row.angle * PI / 180), vx, vy);
    const double screen = std::atan2(vx, -vy) * 180 / PI;
    const double shown = row.angle + ChainTurn(document, parents, frame);
    const double off = std::abs(AngleDifference(shown, screen));
    if (off > worst) {
      worst = off;
      at = frame;
    }
  }
  if (worst <= SCREEN_DEGREES) return std::nullopt;
  return "its rotation shows the effect's Angle, the heading in the path layer's own terms, "
         "as in the host; the path runs up to " +
         Number(worst) + " degrees otherwise on screen (frame " + Number(std::round(at)) +
         "), since the path's layer or its parents turn, mirror or stretch it";
}

// The instance's Offset for its mask, at frames of the composition.
std::vector<EasedOffset> OffsetOf(const lottie::EffectInstance& instance, bool closed) {
  std::vector<EasedOffset> keys;
  for (const lottie::EffectKey& key : instance.OffsetInComposition(closed))
    keys.push_back({key.frame, key.value, key.ease});
  return keys;
}

// The layer as --follower names it: by name where that finds it alone, else
// by its `ind`.
std::string LayerName(const lottie::Document& document, const lottie::LayerInfo& layer) {
  try {
    if (lottie::FindLayer(document, layer.composition, layer.name).pointer == layer.pointer)
      return layer.name;
  } catch (const lottie::LottieError&) {
  }
  return "#" + std::to_string(layer.index.value_or(0));
}

std::string OffsetText(const std::vector<EasedOffset>& keys, bool closed) {
  std::string text;
  for (const EasedOffset& key : keys) {
    if (!text.empty()) text += ", ";
    text += Number(key.value) + (closed ? "°" : " %") + " at " + Number(key.frame);
    if (key.ease.hold) text += " (hold)";
    else if (!key.ease.Linear()) text += " (eased)";
  }
  return keys.size() == 1 && keys[0].ease.Linear() ? Number(keys[0].value) + (closed ? "°" : " %")
                                                   : text;
}

// Moves a property's keyframe times from one layer's time into another's.
void Retime(json& property, const lottie::LayerInfo& from, const lottie::LayerInfo& to) {
  if (!property.contains("k") || !property["k"].is_array()) return;
  for (json& key : property["k"]) {
    if (!key.is_object() || !key.contains("t") || !key["t"].is_number()) continue;
    const double composition = from.start_time + key["t"].get<double>() * from.stretch;
    key["t"] = to.LocalFrame(composition);
  }
}

// The instance's Point and Angle take the follower's keys (in the path layer's
// time), so that an expression elsewhere that reads them agrees in lottie-web.
// The Point is the follower's position where that is in the path layer's
// space; the Angle its rotation plus the turn, where no parent turns it.
void RewriteInstance(json& root, const lottie::Document& before,
                     const lottie::EffectInstance& instance, const lottie::Follower& follower,
                     const std::vector<BakeRow>& rows) {
  const json ks = root[json::json_pointer(follower.layer.pointer)]["ks"];
  if (!instance.point_pointer.empty() && ks.contains("p")) {
    json point = ks["p"];
    Retime(point, follower.layer, instance.layer);
    root[json::json_pointer(instance.point_pointer)] = point;
  }
  if (instance.angle_pointer.empty()) return;
  const bool turned =
      !follower.to_comp ? false : [&] {
        for (const lottie::LayerInfo& l : lottie::ParentChain(before, instance.layer)) {
          const json& lks = before.Json()[json::json_pointer(l.pointer)].value("ks", json::object());
          if (lks.contains("r") && (lks["r"].value("a", 0) != 0 || lks["r"].value("k", json(0)) != 0))
            return true;
        }
        return false;
      }();
  if (follower.rotation && !turned && ks.contains("r")) {
    json angle = ks["r"];
    Retime(angle, follower.layer, instance.layer);
    for (json& key : angle["k"]) {
      if (key.is_object() && key.contains("s") && key["s"].is_array() && !key["s"].empty())
        key["s"][0] = key["s"][0].get<double>() - follower.turn;
    }
    root[json::json_pointer(instance.angle_pointer)] = angle;
    return;
  }
  // Otherwise the bake itself, a key a whole frame.
  json keys = json::array();
  for (const BakeRow& row : rows) {
    const double frame = RowFrame(row, instance.layer, before.FrameRate());
    if (!WholeFrame(frame)) continue;
    keys.push_back({{"t", instance.layer.LocalFrame(std::round(frame))},
                    {"s", json::array({row.angle})},
                    {"o", {{"x", json::array({0.0})}, {"y", json::array({0.0})}}},
                    {"i", {{"x", json::array({1.0})}, {"y", json::array({1.0})}}}});
  }
  root[json::json_pointer(instance.angle_pointer)] = {{"a", 1}, {"k", std::move(keys)}};
}

std::shared_ptr<const lottie::Document> LoadInput(const LottieOptions& options) {
  if (lottie::DotLottiePackage::IsPackage(options.input)) {
    const lottie::DotLottiePackage package = lottie::DotLottiePackage::Load(options.input);
    return std::make_shared<const lottie::Document>(
        package.Animation(package.Choose(options.animation)));
  }
  if (options.animation) {
    throw std::runtime_error("--animation: " + options.input.string() +
                             " is a Lottie JSON file, not a .lottie package");
  }
  return std::make_shared<const lottie::Document>(lottie::Document::Load(options.input));
}

struct Plan {
  lottie::EffectInstance instance;
  std::vector<lottie::Follower> followers;
};

// The instances to follow and their followers: every instance and the layers
// its links name, or, with --follower, those layers on the one instance
// --effect names (or the file's only one).
std::vector<Plan> PlanFollows(const lottie::Document& document, const LottieOptions& options) {
  std::vector<lottie::EffectInstance> instances = lottie::FindEffectInstances(document);
  if (instances.empty()) {
    throw std::runtime_error(document.File() +
                             ": the file holds no instance of the effect (none of its layers' "
                             "effects has the match name \"Thimbleroute by Durvasket\"): give "
                             "--path and --follower");
  }
  if (options.effect) {
    std::vector<lottie::EffectInstance> named;
    std::string names;
    for (const lottie::EffectInstance& instance : instances) {
      if (instance.name == *options.effect) named.push_back(instance);
      names += (names.empty() ? "\"" : ", \"") + instance.name + "\" on \"" + instance.layer.name +
               "\"";
    }
    if (named.empty())
      throw std::runtime_error("--effect " + *options.effect + ": no instance has that name (" +
                               names + ")");
    if (named.size() > 1)
      throw std::runtime_error("--effect " + *options.effect +
                               ": several instances have that name; rename one in the host");
    instances = named;
  }
  if (!options.followers.empty() && instances.size() > 1) {
    throw std::runtime_error(
        "--follower: the file holds several instances of the effect; say which with --effect NAME");
  }
  std::vector<Plan> plans;
  for (const lottie::EffectInstance& instance : instances) {
    Plan plan{instance, {}};
    if (options.followers.empty()) {
      plan.followers = lottie::FindFollowers(document, instance);
    } else {
      // The layers named, as an expression would link them: placed in the
      // composition through the path's layer, and turned with the Angle.
      for (const std::string& name : options.followers) {
        lottie::Follower follower;
        follower.layer = lottie::FindLayer(document, instance.layer.composition, name);
        follower.position = follower.rotation = follower.to_comp = true;
        follower.turn = -options.turn.value_or(0);
        plan.followers.push_back(follower);
      }
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

void List(const lottie::Document& document, const std::vector<Plan>& plans, std::ostream& out) {
  for (const Plan& plan : plans) {
    const lottie::EffectInstance& instance = plan.instance;
    out << "\"" << instance.name << "\" (effect " << instance.stack_index << ") on the layer \""
        << instance.layer.name << "\" (" << instance.layer.pointer << ")"
        << (instance.enabled ? "" : ", switched off") << "\n";
    std::string mask;
    bool closed = false;
    try {
      const lottie::LottiePath path = lottie::FindPath(document, instance.MaskPointer(document));
      closed = path.Closed();
      mask = "\"" + path.Name() + "\" (mask " + std::to_string(instance.mask_index) + ", " +
             (closed ? "closed" : "open") + ")";
    } catch (const lottie::LottieError& e) {
      mask = std::string("cannot be followed: ") + e.what();
    }
    out << "  path: " << mask << "\n";
    out << "  offset: " << OffsetText(OffsetOf(instance, closed), closed) << "\n";
    if (plan.followers.empty()) out << "  linked: no layer\n";
    for (const lottie::Follower& f : plan.followers) {
      out << "  linked: \"" << f.layer.name << "\"";
      if (f.position) out << ", position" << (f.to_comp ? " (toComp)" : " (layer space)");
      if (f.rotation) {
        out << ", rotation (Angle"
            << (f.turn == 0 ? "" : (f.turn > 0 ? " + " : " - ") + Number(std::abs(f.turn))) << ")";
      }
      out << "\n";
    }
  }
}

}  // namespace

int LottieEffectsCommand(const LottieOptions& options, std::ostream& out, std::ostream& err,
                         lottie::LottieFollowResult* given) {
  try {
    std::shared_ptr<const lottie::Document> document = LoadInput(options);
    const std::vector<Plan> plans = PlanFollows(*document, options);
    if (options.list) {
      List(*document, plans, out);
      return EXIT_OK;
    }
    FollowTarget(options);
    // Every refusal before anything runs: the masks.
    for (const Plan& plan : plans) {
      if (!plan.followers.empty()) lottie::FindPath(*document, plan.instance.MaskPointer(*document));
    }
    const WorkingFolder staging("thimbleroute-lottie");
    std::optional<FollowRun> last;
    // Each instance's path, once, for the preview to outline them all.
    std::vector<refhost::scene::LottieMaskSource> paths;
    int runs = 0;
    const lottie::Document original = *document;
    for (const Plan& plan : plans) {
      const lottie::EffectInstance& instance = plan.instance;
      out << instance.Describe() << ":\n";
      if (plan.followers.empty()) {
        out << "  no layer's expression reads its Point or Angle: left alone (name one with "
               "--effect \""
            << instance.name << "\" --follower LAYER)\n";
        continue;
      }
      if (!instance.enabled) {
        const std::string note = instance.Describe() +
                                 ": the effect is switched off, but the host's expressions still "
                                 "read its Point and Angle: followed";
        out << "  note: " << note.substr(instance.Describe().size() + 2) << "\n";
        if (given != nullptr) given->notes.push_back(note);
      }
      const std::string mask = instance.MaskPointer(original);
      const bool closed = lottie::FindPath(original, mask).Closed();
      bool first = true;
      for (const lottie::Follower& follower : plan.followers) {
        LinkedFollow linked;
        linked.document = document;
        linked.path = mask;
        linked.follower = LayerName(*document, follower.layer);
        linked.offsets = OffsetOf(instance, closed);
        linked.rotation = follower.rotation;
        linked.turn = -follower.turn;
        linked.keep_parent = follower.position && !follower.to_comp;
        out << "  ";
        FollowRun run = RunLinkedFollow(options, linked, staging.Path() / ("run-" + std::to_string(++runs)), out, given);
        const std::vector<BakeRow> rows = ReadBakeCsv(run.bake_csv);
        if (auto note = ScreenHeadingNote(original, instance, follower, rows)) {
          out << "  \"" << follower.layer.name << "\": " << *note << "\n";
          if (given != nullptr) given->notes.push_back("\"" + follower.layer.name + "\": " + *note);
        }
        json root = json::parse(run.written);
        if (first) {
          paths.push_back(FollowedPath(run));
          if (auto stale = StaleBake(instance, rows, original.FrameRate())) {
            out << "  warning: " << *stale << "\n";
            if (given != nullptr) given->warnings.push_back(*stale);
          }
          RewriteInstance(root, original, instance, follower, rows);
          out << "  its Point and Angle took \"" << follower.layer.name << "\"'s keys\n";
          first = false;
        }
        run.written = root.dump();
        document = std::make_shared<const lottie::Document>(
            lottie::Document::Parse(run.written, original.File()));
        last = std::move(run);
      }
    }
    if (!last) {
      throw std::runtime_error(original.File() +
                               ": no layer is linked to the effect, so nothing follows; name one "
                               "with --effect NAME --follower LAYER");
    }
    WriteFollowCopy(options, last->written, *last, paths, out);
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
