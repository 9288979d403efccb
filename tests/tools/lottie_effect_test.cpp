// `thimbleroute-host lottie FILE` on files as the host's exporter writes them,
// the effect applied to the road's layer and the car linked to its Point and
// Angle by expressions: the command follows them with no other option. Each
// output plays where the host's effect puts the car at every quarter frame: in
// rlottie, its disc as rlottie outlines it, within 0.05 px on straight lines and
// half a pixel on curves (see RLOTTIE_ON_CURVES), and in lottie-web, its anchor
// within 0.05 px and its art within 0.1 degree. The test works that
// place out on its own: the Offset's easing solved here, the mask's length
// measured by dense sampling, the road layer's transform composed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "disc_road.h"
#include "host/commands.h"
#include "host/lottie_command.h"
#include "host/lottie_preview.h"
#include "lottie_command_run.h"
#include "lottie_geometry.h"
#include "lottie_json.h"
#include "lottie_validator.h"
#include "refhost/output/lottie_player.h"
#include "temp_dir.h"
#include "web_players.h"

namespace {

using namespace thimbleroute_cli;
using namespace lottie_geometry;
using lottie_json::Static;

// How far rlottie may draw the car from the host's place. On a curve, rlottie
// moves along a position key by its own estimate of the curve's length, not the
// length itself; the writer splits keys until that strays less than 0.4 px
// (more splits cost more keys than a key a frame on tight curves), which with
// the keys' rounding is half a pixel. Straight keys it draws exactly.
constexpr double RLOTTIE_ON_CURVES = 0.5;
constexpr double RLOTTIE_ON_LINES = 0.05;

constexpr const char* POINT = "thisComp.layer('Road').effect('Thimbleroute')('Point')";

std::string Expression(const std::string& value) { return "var $bm_rt;\n$bm_rt = " + value + ";"; }

json ExportedDemo() {
  std::ifstream in(std::filesystem::path(THIMBLEROUTE_SCENES) / "lottie" /
                   "road-and-car-exported.json");
  return json::parse(in);
}

json& Car(json& doc) { return doc["layers"][0]; }
json& Road(json& doc) { return doc["layers"][1]; }
json& Effect(json& doc) { return Road(doc)["ef"][0]; }
json& Param(json& doc, int index) { return Effect(doc)["ef"][index - 1]["v"]; }

LottieOutcome Follow(const std::filesystem::path& input,
                     std::function<void(LottieOptions&)> edit = {}) {
  LottieOptions options;
  options.input = input;
  if (edit) edit(options);
  return RunLottieCommand(options);
}

// ---- The host's place, worked out apart from the command ----

// A keyframe of a one-dimensional property as the file writes it.
struct Key {
  double frame, value;
  double ox = 0, oy = 0, ix = 1, iy = 1;
  bool hold = false;
};

double Eased(const Key& k, double x) { return EasedShare(k.ox, k.oy, k.ix, k.iy, x); }

double ValueAt(const std::vector<Key>& keys, double frame) {
  if (frame <= keys.front().frame) return keys.front().value;
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    if (frame >= b.frame) continue;
    if (a.hold) return a.value;
    return a.value + (b.value - a.value) * Eased(a, (frame - a.frame) / (b.frame - a.frame));
  }
  return keys.back().value;
}

json Keyed(const std::vector<Key>& keys) {
  json k = json::array();
  for (const Key& key : keys) {
    json one = {{"t", key.frame}, {"s", {key.value}}};
    if (key.hold) one["h"] = 1;
    else one.update({{"o", {{"x", {key.ox}}, {"y", {key.oy}}}}, {"i", {{"x", {key.ix}}, {"y", {key.iy}}}}});
    k.push_back(one);
  }
  return {{"a", 1}, {"k", k}};
}

// A closed rectangle as a mask that masks nothing, from (100, 100) clockwise.
json LoopMask() {
  return {{"inv", false}, {"mode", "n"},
          {"pt", Static({{"i", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
                         {"o", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
                         {"v", {{100, 100}, {540, 100}, {540, 260}, {100, 260}}},
                         {"c", true}})},
          {"o", Static(100)}, {"x", Static(0)}, {"nm", "Loop"}};
}

// The road layer moving, turning and scaled unevenly over the frames.
json MovingRoadTransform() {
  return {{"o", Static(100)},
          {"r", lottie_json::Linear({-6}, {14}, 119)},
          {"p", lottie_json::Linear({320, 180, 0}, {350, 200, 0}, 119)},
          {"a", Static({320, 180, 0})},
          {"s", Static({110, 90, 100})}};
}

Matrix MovingRoad(double frame) {
  const double t = std::clamp(frame / 119.0, 0.0, 1.0);
  return Transform({320, 180}, {1.1, 0.9}, -6 + 20 * t, {320 + 30 * t, 180 + 20 * t});
}

struct PlayerCase {
  const char* name;
  std::function<void(json&)> edit;
  std::vector<Key> offset;  // as edited in; the place is worked out from these
  bool closed = false;
  // Where the point lands on screen: the road layer's matrix through toComp,
  // none (the point's layer coordinates as they are) without it.
  std::function<Matrix(double)> screen;
  double art_turn = 90;  // the car's art faces right: rotation = Angle - 90
  double rlottie_pixels = RLOTTIE_ON_CURVES;
};

void PrintTo(const PlayerCase& c, std::ostream* os) { *os << c.name; }

const std::vector<Key> DEMO_OFFSET = {{0, 0, 0.42, 0, 0.58, 1}, {119, 100}};
const std::vector<Key> OVERSHOOT = {{0, 10, 0.3, -0.4, 0.7, 1.3}, {119, 90}};

class LottieEffectPlayers : public ::testing::TestWithParam<PlayerCase> {};

TEST_P(LottieEffectPlayers, TheCarIsWhereTheHostsEffectPutsItAtEveryInstant) {
  const PlayerCase& c = GetParam();
  TempDir dir;
  json doc = ExportedDemo();
  Car(doc)["shapes"] = lottie_json::Disc();
  c.edit(doc);
  const std::filesystem::path input = dir / "exported.json";
  std::ofstream(input) << doc.dump(1);

  const LottieOutcome outcome = Follow(input);
  ASSERT_EQ(outcome.code, EXIT_OK) << outcome.err << outcome.out;
  const std::filesystem::path output = dir / "exported-follow.json";
  ExpectValidLottie(input, output);
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  const json written = json::parse(text.str());
  const json& car = written["layers"][0];
  EXPECT_FALSE(car["ks"]["p"].contains("x")) << "the position's expression is gone";
  EXPECT_FALSE(car["ks"]["r"].contains("x")) << "the rotation's expression is gone";

  const json& mask = written["layers"][1]["masksProperties"][static_cast<std::size_t>(
      written["layers"][1]["ef"][0]["ef"][0]["v"]["k"].get<int>() - 1)]["pt"]["k"];
  const Curve curve = Curve::FromShape(mask, Matrix{});
  auto fraction = [&](double frame) {
    const double value = ValueAt(c.offset, frame);
    if (!c.closed) return std::clamp(value, 0.0, 100.0) / 100.0;
    return std::fmod(std::fmod(value, 360.0) + 360.0, 360.0) / 360.0;
  };

  // rlottie at every quarter frame, read from the outline it draws, in a copy
  // whose whole frames are the quarter frames.
  const refhost::output::LottiePlayer quarters(QuarterFrames(written).dump());
  double rlottie_worst = 0;
  for (std::size_t quarter = 0; quarter <= 4 * 119; ++quarter) {
    const double frame = static_cast<double>(quarter) / 4;
    const Point expected = c.screen(frame)(curve.At(fraction(frame)).first);
    const auto centre = RlottieDiscCentre(quarters, quarter, "Car");
    ASSERT_TRUE(centre) << "rlottie outlines no disc at frame " << frame;
    const double distance = std::hypot((*centre)[0] - expected.x, (*centre)[1] - expected.y);
    EXPECT_LE(distance, c.rlottie_pixels)
        << "rlottie, frame " << frame << ": at " << (*centre)[0] << ", " << (*centre)[1]
        << ", the host's place " << expected.x << ", " << expected.y;
    rlottie_worst = std::max(rlottie_worst, distance);
  }
  std::cout << "[ rlottie ] " << c.name << ": " << 4 * 119 + 1 << " quarter frames, at most "
            << rlottie_worst << " px off\n";

  if (!WebPlayersInstalled()) return;
  const PlayerRun run =
      RunPlayerScript("lottie_web_state.mjs", {output.string(), "0:119:0.25", "Car"}, dir / "web.log");
  ASSERT_EQ(run.status, 0) << run.output;
  const json state = json::parse(run.output);
  const json& anchor_value = car["ks"]["a"]["k"];
  const Point anchor{anchor_value[0].get<double>(), anchor_value[1].get<double>()};
  double worst_distance = 0, worst_degrees = 0;
  for (const json& at : state["frames"]) {
    const double frame = at["frame"].get<double>();
    const json& m = at["layers"]["Car"];
    const Matrix placed_by{m[0].get<double>(), m[1].get<double>(), m[2].get<double>(),
                           m[3].get<double>(), m[4].get<double>(), m[5].get<double>()};
    const double share = fraction(frame);
    const Point expected = c.screen(frame)(curve.At(share).first);
    const Point placed = placed_by(anchor);
    // The rotation shows the Angle: the heading in the road layer's own terms,
    // either side's at a corner.
    const double art = c.art_turn * PI / 180;
    const double faces = std::atan2(placed_by.a * std::sin(art) - placed_by.c * std::cos(art),
                                    -(placed_by.b * std::sin(art) - placed_by.d * std::cos(art))) *
                         180 / PI;
    const double off = std::min(std::abs(std::remainder(faces - curve.At(share).second, 360.0)),
                                std::abs(std::remainder(faces - curve.At(share + 1e-9).second, 360.0)));
    const double distance = std::hypot(placed.x - expected.x, placed.y - expected.y);
    EXPECT_LE(distance, 0.05) << "frame " << frame << ": at " << placed.x << ", " << placed.y
                              << ", the host's place " << expected.x << ", " << expected.y;
    EXPECT_LE(off, 0.1) << "frame " << frame;
    worst_distance = std::max(worst_distance, distance);
    worst_degrees = std::max(worst_degrees, off);
  }
  std::cout << "[ lottie-web ] " << c.name << ": " << state["frames"].size()
            << " quarter frames, at most " << worst_distance << " px and " << worst_degrees
            << " degrees off\n";
}

INSTANTIATE_TEST_SUITE_P(
    Exported, LottieEffectPlayers,
    ::testing::Values(
        // The demo as exported: an eased Offset, the position through toComp.
        PlayerCase{"EasedOffsetThroughToComp", [](json&) {}, DEMO_OFFSET, false,
                   [](double) { return Matrix{}; }},
        // toComp on a road layer that moves, turns and is scaled unevenly: the
        // point on screen, and the rotation the Angle as the host shows it.
        PlayerCase{"ToCompOnAMovingTurnedScaledLayer",
                   [](json& doc) { Road(doc)["ks"] = MovingRoadTransform(); }, DEMO_OFFSET, false,
                   MovingRoad},
        // Without toComp the point's layer coordinates go to the car as they are,
        // whatever the road layer does; the effect referred to by index, the
        // parameters by index and match name, the constant written `- 90`.
        PlayerCase{"LayerSpaceByIndexOnAMovingLayer",
                   [](json& doc) {
                     Road(doc)["ks"] = MovingRoadTransform();
                     Car(doc)["ks"]["p"]["x"] =
                         Expression("thisComp.layer(2).effect(1)(4)");
                     Car(doc)["ks"]["r"]["x"] = Expression(
                         "thisComp.layer(\"Road\").effect(\"Thimbleroute by Durvasket\")"
                         "(\"Thimbleroute by Durvasket-0005\") - 90");
                   },
                   DEMO_OFFSET, false, [](double) { return Matrix{}; }},
        // An easing that overshoots: the car runs back along the road before
        // it settles, each way a key with its piece of the easing.
        PlayerCase{"OvershootingOffsetTurnsBackAlongTheRoad",
                   [](json& doc) { Param(doc, 2) = Keyed(OVERSHOOT); }, OVERSHOOT, false,
                   [](double) { return Matrix{}; }},
        // A closed mask: the angle Offset with linear and hold keys, past 360
        // degrees and below 0; the instance renamed.
        PlayerCase{"ClosedMaskHoldAndLinearPast360",
                   [](json& doc) {
                     Road(doc)["masksProperties"].push_back(LoopMask());
                     Effect(doc)["nm"] = "Loop follower";
                     Param(doc, 1)["k"] = 2;
                     Param(doc, 3) = Keyed({{0, -30}, {50, 200, 0, 0, 1, 1, true}, {70, 300}, {119, 520}});
                     Car(doc)["ks"]["p"]["x"] = Expression(
                         "thisComp.layer('Road').toComp(thisComp.layer('Road')"
                         ".effect('Loop follower')('Point'))");
                     Car(doc)["ks"]["r"]["x"] = Expression(
                         "$bm_sub(thisComp.layer('Road').effect('Loop follower')('Angle'), 90)");
                   },
                   {{0, -30}, {50, 200, 0, 0, 1, 1, true}, {70, 300}, {119, 520}},
                   true,
                   [](double) { return Matrix{}; },
                   90,
                   RLOTTIE_ON_LINES}),
    [](const ::testing::TestParamInfo<PlayerCase>& param) { return param.param.name; });

// The demo's file, in the form the host's exporter writes it, needs nothing but
// the file: the link's expressions go, the Point and Angle take the car's keys,
// and the report says so.
TEST(LottieEffectCommand, TheExportedDemoNeedsNoOption) {
  TempDir dir;
  const std::filesystem::path input = dir / "road-and-car-exported.json";
  std::ofstream(input) << ExportedDemo().dump(1);
  const LottieOutcome outcome = Follow(input);
  ASSERT_EQ(outcome.code, EXIT_OK) << outcome.err << outcome.out;
  for (const char* says :
       {"the effect \"Thimbleroute\" on the layer \"Road\" (/layers/1/ef/0):",
        "the expression on its position was removed", "the expression on its rotation was removed",
        "its Point and Angle took \"Car\"'s keys", "road-and-car-exported-follow.json"}) {
    EXPECT_NE(outcome.out.find(says), std::string::npos) << says << "\n" << outcome.out;
  }
  std::ifstream in(dir / "road-and-car-exported-follow.json");
  const json written = json::parse(in);
  const json& point = written["layers"][1]["ef"][0]["ef"][3]["v"];
  const json& angle = written["layers"][1]["ef"][0]["ef"][4]["v"];
  EXPECT_EQ(point, written["layers"][0]["ks"]["p"]) << "Point keyed as the car's position";
  ASSERT_EQ(angle["a"], 1);
  const json& rotation = written["layers"][0]["ks"]["r"]["k"];
  ASSERT_EQ(angle["k"].size(), rotation.size());
  for (std::size_t i = 0; i < rotation.size(); ++i)
    EXPECT_DOUBLE_EQ(angle["k"][i]["s"][0].get<double>(), rotation[i]["s"][0].get<double>() + 90);
}

TEST(LottieEffectCommand, ListNamesEachInstanceItsMaskOffsetAndLinks) {
  TempDir dir;
  json doc = ExportedDemo();
  // A second instance on another layer, switched off, linked to nothing.
  json grass = Effect(doc);
  grass["en"] = 0;
  grass["ef"][0]["v"]["k"] = 0;
  doc["layers"][2]["ef"] = {grass};
  const std::filesystem::path input = dir / "in.json";
  std::ofstream(input) << doc.dump();
  const LottieOutcome outcome = Follow(input, [](LottieOptions& o) { o.list = true; });
  ASSERT_EQ(outcome.code, EXIT_OK) << outcome.err;
  EXPECT_EQ(outcome.out,
            "\"Thimbleroute\" (effect 1) on the layer \"Road\" (/layers/1)\n"
            "  path: \"Road/mask:Mask 1\" (mask 1, open)\n"
            "  offset: 0 % at 0 (eased), 100 % at 119 (eased)\n"
            "  linked: \"Car\", position (toComp), rotation (Angle - 90)\n"
            "\"Thimbleroute\" (effect 1) on the layer \"Grass\" (/layers/2), switched off\n"
            "  path: cannot be followed: " + input.string() +
                ": the effect \"Thimbleroute\" on the layer \"Grass\" (/layers/2/ef/0) has no "
                "mask chosen as its Path: choose the mask in the host and export again, or give "
                "--path\n"
                "  offset: 0 % at 0 (eased), 100 % at 119 (eased)\n"
                "  linked: no layer\n");
}

// A bake the host made before the Offset last changed: the file's Point and
// Angle keys are not where the effect now puts the car.
TEST(LottieEffectCommand, AStaleHostBakeIsWarnedOfWithItsFirstFrameAndSize) {
  TempDir dir;
  json doc = ExportedDemo();
  json point = {{"a", 1}, {"k", json::array()}};
  json angle = {{"a", 1}, {"k", json::array()}};
  for (int frame = 0; frame < 120; ++frame) {
    // The car baked on another road, 20 px below this one's start.
    point["k"].push_back({{"t", frame}, {"s", {50.0, 300.0}}});
    angle["k"].push_back({{"t", frame}, {"s", {90.0}}});
  }
  Param(doc, 4) = point;
  Param(doc, 5) = angle;
  const std::filesystem::path input = dir / "in.json";
  std::ofstream(input) << doc.dump();
  const LottieOutcome outcome = Follow(input);
  ASSERT_EQ(outcome.code, EXIT_OK) << outcome.err;
  EXPECT_NE(outcome.out.find("warning: the host's bake in the file differs from the effect's "
                             "parameters as they are from frame 0 on (by 20 px, 0 degrees there)"),
            std::string::npos)
      << outcome.out;
}

// Two instances on two layers, each with its own follower; a disabled one is
// followed with a note; a layer nothing links is reported and left alone. The
// preview outlines both followed paths.
TEST(LottieEffectCommand, EveryInstanceFollowsWithItsOwnFollowers) {
  TempDir dir;
  json doc = ExportedDemo();
  json& grass = doc["layers"][2];
  grass["masksProperties"] = {LoopMask()};
  json loop = Effect(doc);
  loop["nm"] = "Loop";
  loop["en"] = 0;
  // Its angle Offset turns a whole lap, so Dot moves and is keyed.
  loop["ef"][2]["v"] = Keyed({{0, 0}, {119, 360}});
  grass["ef"] = {loop};
  json dot = Car(doc);
  dot["nm"] = "Dot";
  dot["ind"] = 4;
  dot["ks"]["p"]["x"] = Expression("thisComp.layer(3).effect('Loop')('Point')");
  dot["ks"]["r"].erase("x");
  doc["layers"].push_back(dot);
  json idle = Effect(doc);
  idle["nm"] = "Idle";
  idle["ix"] = 2;
  Road(doc)["ef"].push_back(idle);
  const std::filesystem::path input = dir / "in.json";
  std::ofstream(input) << doc.dump();
  const LottieOutcome outcome =
      Follow(input, [&](LottieOptions& options) { options.preview = dir / "preview"; });
  ASSERT_EQ(outcome.code, EXIT_OK) << outcome.err << outcome.out;
  for (const char* says :
       {"the effect \"Idle\" on the layer \"Road\" (/layers/1/ef/1):\n  no layer's expression "
        "reads its Point or Angle: left alone",
        "the effect \"Loop\" on the layer \"Grass\" (/layers/2/ef/0):\n  note: the effect is "
        "switched off"}) {
    EXPECT_NE(outcome.out.find(says), std::string::npos) << says << "\n" << outcome.out;
  }
  std::ifstream in(dir / "in-follow.json");
  const json written = json::parse(in);
  for (std::size_t layer : {0u, 3u}) {
    EXPECT_EQ(written["layers"][layer]["ks"]["p"]["a"], 1) << layer;
    EXPECT_FALSE(written["layers"][layer]["ks"]["p"].contains("x")) << layer;
  }
  EXPECT_EQ(written["layers"][3]["ks"]["r"], dot["ks"]["r"]) << "Dot keeps its rotation";
  EXPECT_FALSE(written["layers"][3].contains("parent"))
      << "without toComp Dot keeps its parent (none)";
  EXPECT_EQ(written["layers"][0]["parent"], 2) << "through toComp the car is parented to Road";

  EXPECT_TRUE(std::filesystem::exists(dir / "preview" / "in-follow-preview.png"));
  if (!LottieWebScript()) return;
  // The page's outlines, one a path: the road's open mask and the grass's loop.
  std::ifstream page_in(dir / "preview" / "in-follow-preview.html");
  std::stringstream page;
  page << page_in.rdbuf();
  const std::string open = "<script id=\"outline\" type=\"application/json\">";
  const std::size_t from = page.str().find(open);
  ASSERT_NE(from, std::string::npos);
  const std::size_t to = page.str().find("</script>", from);
  const json outlines = json::parse(page.str().substr(from + open.size(), to - from - open.size()));
  ASSERT_EQ(outlines.size(), 2u) << outlines;
  for (const json& outline : outlines) {
    ASSERT_EQ(outline["d"].size(), 1u) << "a still path is drawn once";
    EXPECT_EQ(outline["d"][0].get<std::string>().rfind("M", 0), 0u) << outline;
  }
  EXPECT_NE(outlines[0]["d"][0].get<std::string>().back(), 'Z') << "the road is open";
  EXPECT_EQ(outlines[1]["d"][0].get<std::string>().back(), 'Z') << "the loop is closed";
}

struct Refusal {
  const char* what;
  std::function<void(json&)> edit;
  const char* says;
};

TEST(LottieEffectCommand, RefusalsNameTheInstanceItsLayerAndWhatToDo) {
  const Refusal cases[] = {
      {"no mask chosen", [](json& doc) { Param(doc, 1)["k"] = 0; },
       "the effect \"Thimbleroute\" on the layer \"Road\" (/layers/1/ef/0) has no mask chosen as "
       "its Path: choose the mask in the host and export again, or give --path"},
      {"an index past the masks", [](json& doc) { Param(doc, 1)["k"] = 3; },
       "the effect \"Thimbleroute\" on the layer \"Road\" (/layers/1/ef/0) chooses mask 3 as its "
       "Path, but the layer has 1 masks in the file"},
      {"an expression that does more",
       [](json& doc) { Car(doc)["ks"]["p"]["x"] = Expression(std::string("$bm_mul(") + POINT + ", 2)"); },
       "the layer \"Car\" (/layers/0)'s position expression \"var $bm_rt; $bm_rt = "
       "$bm_mul(thisComp.layer('Road').effect('Thimbleroute')('Point'), 2);\" reads the effect "
       "\"Thimbleroute\" on the layer \"Road\" (/layers/1/ef/0), but \"$bm_mul\" is not followed"},
      {"an instance on a layer of another composition",
       [](json& doc) {
         Car(doc)["ks"]["r"]["x"] =
             Expression("comp('Scene').layer('Road').effect('Thimbleroute')('Angle')");
       },
       "rotation expression \"var $bm_rt; $bm_rt = comp('Scene')"},
      {"a rotation given the Point",
       [](json& doc) { Car(doc)["ks"]["r"]["x"] = Expression(POINT); },
       "but it gives the rotation the Point"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    json doc = ExportedDemo();
    c.edit(doc);
    const std::filesystem::path input = dir / "in.json";
    std::ofstream(input) << doc.dump();
    LottieOptions options;
    options.input = input;
    options.module = THIMBLEROUTE_MODULE_PATH;
    ExpectLottieRefusal(options, c.says);
    EXPECT_FALSE(std::filesystem::exists(dir / "in-follow.json"));
  }
}

}  // namespace
