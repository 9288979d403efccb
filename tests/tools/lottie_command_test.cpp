// The lottie command's refusals: each bad input gets one clear line and nothing
// is written; and what the command tells of the follower it changed.
#include "host/lottie_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "host/commands.h"
#include "lottie_json.h"
#include "lottie_command_run.h"
#include "lottie_validator.h"
#include "temp_dir.h"

namespace {

using json = nlohmann::ordered_json;
using namespace thimbleroute_cli;

// Parses a fresh copy of the demo scene on each call, so every case can edit its own document
// without touching another's. `ordered_json` keeps the file's key order, so `dump()` writes keys
// in the order the file had them.
json Demo() {
  std::ifstream in(std::filesystem::path(THIMBLEROUTE_SCENES) / "lottie" / "road-and-car.json");
  return json::parse(in);
}

using lottie_json::Static;

// One bad input. `file` turns the freshly parsed demo into the input's text, either by editing it
// or by ignoring it. `options` then changes a working follow in one way. `says` must be found in
// the single error line.
struct Refusal {
  const char* name;
  std::function<std::string(json&)> file;  // the input's text, from the demo's file
  std::function<void(LottieOptions&)> options;
  const char* says;  // found in the one line of the error
};

// Writes the demo unchanged. It is used by the cases whose fault lies in the options, not in the
// file.
std::string AsText(const json& doc) { return doc.dump(); }

// Lets gtest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class LottieCommandRefuses : public ::testing::TestWithParam<Refusal> {};

// Each case starts from a follow that works: Car along "Road/Group 1/Path 1" in the demo. The
// case's own edit of the file and of the options is then the only thing wrong with it.
TEST_P(LottieCommandRefuses, WithOneLineAndWritesNothing) {
  const Refusal& r = GetParam();
  TempDir dir;
  json doc = Demo();
  std::ofstream(dir / "in.json") << r.file(doc);
  LottieOptions options;
  options.input = dir / "in.json";
  options.path = "Road/Group 1/Path 1";
  options.followers = {"Car"};
  options.module = THIMBLEROUTE_MODULE_PATH;
  // A preview folder is asked for too, so that a preview written before the refusal would also
  // show up in the folder's entries checked below.
  options.preview = dir / "preview";
  r.options(options);
  ExpectLottieRefusal(options, r.says);
  // Only the input is left in the folder: no output file and no preview were written.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.json"});
}

// The options edit for cases whose fault is in the file alone.
auto Keep = [](LottieOptions&) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, LottieCommandRefuses,
    ::testing::Values(
        Refusal{"NotJson", [](json&) { return std::string("{\"fr\": 30,"); }, Keep, "not JSON"},
        Refusal{"NotLottie", [](json&) { return std::string("{\"hello\": 1}"); }, Keep,
                "not a Lottie file"},
        Refusal{"NoSuchPath", AsText, [](LottieOptions& o) { o.path = "Road/Group 1/Path 9"; },
                "Road/Group 1/Path 1"},
        Refusal{"NoSuchFollower", AsText, [](LottieOptions& o) { o.followers = {"Truck"}; }, "Truck"},
        Refusal{"FollowerIsThePathsLayer", AsText, [](LottieOptions& o) { o.followers = {"Road"}; },
                "is the path's layer"},
        Refusal{"FollowerIsAParentOfThePathsLayer",
                [](json& doc) {
                  // `layers[1]` is the road, the path's layer. Its parent becomes the layer with
                  // index 1, which the expected message shows to be the follower Car.
                  doc["layers"][1]["parent"] = 1;
                  return doc.dump();
                },
                Keep, "is a parent of the path's layer"},
        Refusal{"PathWithNoLength",
                [](json& doc) {
                  // The path's static shape: its four vertices all at (5, 5) with zero tangents,
                  // so the path has no length.
                  json& k = doc["layers"][1]["shapes"][0]["it"][0]["ks"]["k"];
                  k["v"] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
                  k["i"] = k["o"] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
                  return doc.dump();
                },
                Keep, "has no length"},
        Refusal{"AnimatedGroupTransform",
                [](json& doc) {
                  // The group's transform (`it[3]`) gets a rotation keyed from 0 at frame 0 to 90
                  // at frame 60. The refusal names that property by its JSON pointer.
                  doc["layers"][1]["shapes"][0]["it"][3]["r"] = {
                      {"a", 1},
                      {"k",
                       {{{"t", 0},
                         {"s", {0}},
                         {"o", {{"x", {0}}, {"y", {0}}}},
                         {"i", {{"x", {1}}, {"y", {1}}}}},
                        {{"t", 60}, {"s", {90}}}}}};
                  return doc.dump();
                },
                Keep, "/layers/1/shapes/0/it/3/r"},
        Refusal{"ExpressionOnThePath",
                [](json& doc) {
                  // An expression (`x`) on the path's own shape property. The refusal names the
                  // property's pointer, not the path's name.
                  doc["layers"][1]["shapes"][0]["it"][0]["ks"]["x"] = "var $bm_rt = content('x');";
                  return doc.dump();
                },
                Keep, "/layers/1/shapes/0/it/0/ks"},
        Refusal{"FollowerInAnotherComposition",
                [](json& doc) {
                  // Moves the road layer into an asset "roads" and puts a layer that refers to it
                  // in the road's place. The path then lives at `/assets/0/layers/0/...` while Car
                  // stays in the main composition.
                  json road = doc["layers"][1];
                  doc["assets"] = {{{"id", "roads"}, {"layers", {road}}}};
                  json roads = lottie_json::Layer(2, 0, "Roads", 120);
                  roads["refId"] = "roads";
                  roads["w"] = 640;
                  roads["h"] = 360;
                  doc["layers"][1] = roads;
                  return doc.dump();
                },
                [](LottieOptions& o) { o.path = "/assets/0/layers/0/shapes/0/it/0"; },
                "another composition"},
        Refusal{"FollowerWithAnotherParent",
                [](json& doc) {
                  // The follower gets a parent of its own. Without `--reparent` the command
                  // refuses to replace it, and the line says which option to give.
                  doc["layers"][0]["parent"] = 3;
                  return doc.dump();
                },
                Keep, "--reparent"},
        // Several followers, orientation and the trail.
        Refusal{"SameFollowerTwice", AsText,
                [](LottieOptions& o) {
                  // "#1" names by index the same layer as "Car". The spacing is given so that the
                  // train itself is well formed and only the duplicate is wrong.
                  o.followers = {"Car", "#1"};
                  o.spacing = 10;
                },
                "are the same layer"},
        Refusal{"PathsLayerInTheTrain", AsText,
                [](LottieOptions& o) {
                  // The path's layer in a train of followers is refused with the same words as
                  // when it is the only follower.
                  o.followers = {"Car", "Road"};
                  o.spacing = 10;
                },
                "is the path's layer"},
        Refusal{"TrainWithoutSpacing", AsText,
                [](LottieOptions& o) { o.followers = {"Car", "Grass"}; }, "--spacing"},
        Refusal{"FlipWithoutTurn", AsText, [](LottieOptions& o) { o.orient = "flip"; }, "--turn"},
        Refusal{"TrailOnAMask",
                [](json& doc) {
                  // Gives the Grass layer a mask "Loop": three vertices with zero tangents,
                  // closed. The options then follow that mask with a trail.
                  doc["layers"][2]["masksProperties"] = json::array(
                      {{{"nm", "Loop"},
                        {"mode", "n"},
                        {"pt", Static({{"c", true},
                                       {"v", {{100, 100}, {540, 100}, {540, 260}}},
                                       {"i", {{0, 0}, {0, 0}, {0, 0}}},
                                       {"o", {{0, 0}, {0, 0}, {0, 0}}}})}}});
                  return doc.dump();
                },
                [](LottieOptions& o) {
                  o.path = "Grass/mask:Loop";
                  o.trail = true;
                },
                "is a mask"},
        Refusal{"TrailWhereTheGroupIsTrimmed",
                [](json& doc) {
                  // A Trim Paths inside the path's own group, at `it[3]`. A trail there would
                  // clash with it unless `--replace-trim` is given.
                  json& items = doc["layers"][1]["shapes"][0]["it"];
                  items.insert(items.begin() + 3, json{{"ty", "tm"}, {"nm", "Trim"}});
                  return doc.dump();
                },
                [](LottieOptions& o) { o.trail = true; }, "--replace-trim"},
        Refusal{"TrailThatWouldCutAnotherPath",
                [](json& doc) {
                  // A copy of the path named "Kerb" goes in front of it. This pushes the road's
                  // path to `it[1]`, hence the option's pointer. A trail in the shared group would
                  // cut Kerb too, and the refusal names Kerb with its pointer.
                  json& items = doc["layers"][1]["shapes"][0]["it"];
                  json kerb = items[0];
                  kerb["nm"] = "Kerb";
                  items.insert(items.begin(), kerb);
                  return doc.dump();
                },
                [](LottieOptions& o) {
                  o.path = "/layers/1/shapes/0/it/1";
                  o.trail = true;
                },
                "\"Kerb\" (/layers/1/shapes/0/it/0)"},
        Refusal{"ReplacedTrimThatTrimsAnotherPath",
                [](json& doc) {
                  // Order in the group becomes: path, Kerb, Trim, rest. The road's path stays at
                  // `it[0]`. The trim follows both paths, so replacing it would change Kerb as
                  // well.
                  json& items = doc["layers"][1]["shapes"][0]["it"];
                  json kerb = items[0];
                  kerb["nm"] = "Kerb";
                  items.insert(items.begin() + 1, kerb);
                  items.insert(items.begin() + 2, json{{"ty", "tm"}, {"nm", "Trim"}});
                  return doc.dump();
                },
                [](LottieOptions& o) {
                  o.path = "/layers/1/shapes/0/it/0";
                  o.trail = true;
                  o.replace_trim = true;
                },
                "also trims \"Kerb\""},
        Refusal{"TrailTrimmedAtTheLayersLevel",
                [](json& doc) {
                  // A Trim Paths at the layer's level, after the road's group, trims only the
                  // road's path. The trail is refused until `--replace-trim` says to take it out.
                  doc["layers"][1]["shapes"].push_back({{"ty", "tm"}, {"nm", "Trim"}});
                  return doc.dump();
                },
                [](LottieOptions& o) { o.trail = true; },
                "trims this path alone; give --replace-trim"},
        Refusal{"EnclosingTrimThatTrimsAnotherPath",
                [](json& doc) {
                  // A second group "Kerb", a copy of the road's group with its path renamed "Kerb
                  // line", goes after the road's group. A Trim Paths after both trims both paths,
                  // so replacing it is refused outright.
                  json& shapes = doc["layers"][1]["shapes"];
                  json kerb = shapes[0];
                  kerb["nm"] = "Kerb";
                  kerb["it"][0]["nm"] = "Kerb line";
                  shapes.push_back(kerb);
                  shapes.push_back({{"ty", "tm"}, {"nm", "Trim"}});
                  return doc.dump();
                },
                [](LottieOptions& o) {
                  o.trail = true;
                  o.replace_trim = true;
                },
                "also trims \"Kerb line\" (/layers/1/shapes/1/it/0); --replace-trim cannot help"},
        Refusal{"OffsetOutsideThePercentage", AsText,
                [](LottieOptions& o) {
                  // Offsets are FRAME=VALUE in percent. 150 at frame 50 lies past 100.
                  o.offsets = {"0=0", "50=150"};
                },
                "outside 0 to 100"},
        Refusal{"OffsetNotFrameEqualsValue", AsText, [](LottieOptions& o) { o.offsets = {"half"}; },
                "FRAME=VALUE"},
        Refusal{"KeysNeitherCompactNorEveryFrame", AsText,
                [](LottieOptions& o) { o.keys = "some"; }, "write compact or every-frame"},
        Refusal{"ToleranceNotTwoPositiveNumbers", AsText,
                [](LottieOptions& o) { o.tolerance = "0.05"; }, "write PX,DEG"},
        Refusal{"ToleranceOfNothing", AsText, [](LottieOptions& o) { o.tolerance = "0,0.1"; },
                "both above 0"},
        Refusal{"LayerWithSeveralPaths",
                [](json& doc) {
                  json& items = doc["layers"][1]["shapes"][0]["it"];
                  json second = items[0];
                  second["nm"] = "Path 2";
                  items.insert(items.begin() + 1, second);
                  return doc.dump();
                },
                [](LottieOptions& o) { o.path = "Road"; }, "has 2 paths; name one"},
        Refusal{"OutputOverTheInput", AsText,
                [](LottieOptions& o) { o.out = o.input.parent_path() / "." / "in.json"; },
                "is the input"}),
    [](const ::testing::TestParamInfo<Refusal>& param_info) {
      // Names each instance after its case. These names must differ and hold only letters, digits
      // and underscores for gtest.
      return std::string(param_info.param.name);
    });

// A line drawn on by a Trim Paths at its layer's level, as files often do it:
// with --replace-trim that trim gives way to the trail in the path's group, and
// the report says so.
TEST(LottieCommand, ReplaceTrimTakesOutTheLayersTrimOfThisPathAlone) {
  TempDir dir;
  json doc = Demo();
  // Appends a Trim Paths "Draw on" after the road's group, with start 0, end 100 and offset 0. It
  // becomes `/layers/1/shapes/1`, the pointer the report must name.
  doc["layers"][1]["shapes"].push_back({{"ty", "tm"},
                                        {"nm", "Draw on"},
                                        {"s", Static(0)},
                                        {"e", Static(100)},
                                        {"o", Static(0)},
                                        {"m", 1}});
  std::ofstream(dir / "in.json") << doc.dump();
  LottieOptions options = RoadFollow(dir / "in.json");
  options.trail = true;
  options.replace_trim = true;
  std::ostringstream out, err;
  // On failure the command's error text is shown with the assertion.
  ASSERT_EQ(LottieCommand(options, out, err), EXIT_OK) << err.str();
  EXPECT_NE(out.str().find("the Trim Paths /layers/1/shapes/1 of an enclosing group, which "
                           "trimmed the path alone, was taken out"),
            std::string::npos)
      << out.str();
  // With no output given, the result is written beside the input as "in-follow.json".
  std::ifstream in(dir / "in-follow.json");
  const json written = json::parse(in);
  const json& shapes = written["layers"][1]["shapes"];
  // The layer's Trim Paths is gone, leaving only the road's group. The trail sits in that group
  // right after the path at `it[0]`.
  ASSERT_EQ(shapes.size(), 1u) << shapes.dump();
  EXPECT_EQ(shapes[0]["it"][1]["nm"], "Trail");
  ExpectValidLottie(dir / "in.json", dir / "in-follow.json");
}

// What never changes is written static ("a": 0), in both kinds of keys: a
// property keyed once or with one value throughout is misread by lottie-web.
struct StillCase {
  // `still` lists the properties that must come out static, as (layer name, key under "ks").
  // `trail_still` also asks for the trail's end `e` to be static.
  const char* name;
  std::function<void(json&)> edit;
  std::function<void(LottieOptions&)> options;
  std::vector<std::pair<std::string, std::string>> still;  // layer name, "ks" property
  bool trail_still = false;
};

void PrintTo(const StillCase& c, std::ostream* os) { *os << c.name; }

class LottieCommandStill
    : public ::testing::TestWithParam<std::tuple<StillCase, const char*>> {};

TEST_P(LottieCommandStill, WritesWhatNeverChangesStatic) {
  const auto& [c, keys] = GetParam();
  TempDir dir;
  json doc = Demo();
  // A second follower layer "Dot 2" with a disc is added in every case, so the train case has two
  // followers. Other cases simply leave it alone.
  doc["layers"].push_back(lottie_json::Layer(11, 4, "Dot 2", 120));
  doc["layers"].back()["shapes"] = lottie_json::Disc();
  c.edit(doc);
  std::ofstream(dir / "in.json") << doc.dump();
  LottieOptions options = RoadFollow(dir / "in.json");
  options.keys = keys;
  c.options(options);
  std::ostringstream out, err;
  ASSERT_EQ(LottieCommand(options, out, err), EXIT_OK) << err.str();
  std::ifstream in(dir / "in-follow.json");
  const json written = json::parse(in);
  // Looks a layer up by name and throws when there is none, so a missing layer fails the test with
  // its name.
  auto layer = [&](const std::string& name) -> const json& {
    for (const json& l : written["layers"])
      if (l["nm"] == name) return l;
    throw std::runtime_error("no layer " + name);
  };
  // Static means `a` is 0 and `k` is not a list of keyframe objects. A static point such as `[x,
  // y]` is an array of numbers, so `k[0].is_object()` tells the two forms apart.
  for (const auto& [name, key] : c.still) {
    const json& property = layer(name)["ks"][key];
    EXPECT_EQ(property["a"], 0) << name << " " << key << ": " << property.dump();
    EXPECT_FALSE(property["k"].is_array() && !property["k"].empty() &&
                 property["k"][0].is_object())
        << name << " " << key << ": " << property.dump();
  }
  if (c.trail_still) {
    // The trail is expected in the road's group at `it[1]`, directly after the path.
    const json& trail = layer("Road")["shapes"][0]["it"][1];
    ASSERT_EQ(trail["nm"], "Trail");
    EXPECT_EQ(trail["e"]["a"], 0) << trail.dump();
  }
  ExpectValidLottie(dir / "in.json", dir / "in-follow.json");
}

// The demo's road drawn the other way: it runs leftwards all the way.
void ReverseRoad(json& doc) {
  // Reverses the vertices. The tangents swap sides as well: walked backwards, a vertex's
  // out-tangent (toward its old next vertex) now points to its new previous one, so the reversed
  // `o` becomes `i` and the reversed `i` becomes `o`.
  json& shape = doc["layers"][1]["shapes"][0]["it"][0]["ks"]["k"];
  json v = shape["v"], in = shape["i"], out = shape["o"];
  std::reverse(v.begin(), v.end());
  std::reverse(in.begin(), in.end());
  std::reverse(out.begin(), out.end());
  shape["v"] = v;
  shape["i"] = out;
  shape["o"] = in;
}

// `Combine` runs each case with both key kinds, four tests in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, LottieCommandStill,
    ::testing::Combine(
        ::testing::Values(
            // Mirrored from the first frame and never switched back: its scale.
            StillCase{"FlipLeftwardsAllTheWay", ReverseRoad,
                      [](LottieOptions& o) { o.orient = "flip"; },
                      {{"Car", "s"}}},
            // Offset keys that hold a train still: every follower's position and
            // rotation, and the trail's end.
            StillCase{"TrainHeldStillWithTheTrail", [](json&) {},
                      [](LottieOptions& o) {
                        // The offset is 60 % at frame 0 and at frame 119, so the train never
                        // moves. Every follower's position and rotation stay the same, and so does
                        // the trail's end.
                        o.followers = {"Car", "Dot 2"};
                        o.spacing = 25;
                        o.offsets = {"0=60", "119=60"};
                        o.trail = true;
                      },
                      {{"Car", "p"}, {"Car", "r"}, {"Dot 2", "p"}, {"Dot 2", "r"}},
                      true}),
        ::testing::Values("compact", "every-frame")),
    [](const ::testing::TestParamInfo<std::tuple<StillCase, const char*>>& param_info) {
      // Test names drop the '-', since gtest names cannot hold one: "every-frame" gives e.g.
      // "TrainHeldStillWithTheTrail_everyframe".
      std::string keys = std::get<1>(param_info.param);
      keys.erase(std::remove(keys.begin(), keys.end(), '-'), keys.end());
      return std::string(std::get<0>(param_info.param).name) + "_" + keys;
    });

TEST(LottieCommand, ReparentsOnRequestAndSaysWhatItReplaced) {
  TempDir dir;
  json doc = Demo();
  json& car = doc["layers"][0];
  // Gives the follower four things the command must replace and report: a parent, auto-orient, a
  // split position (`s` with separate `x` and `y`) and an expression on its rotation.
  car["parent"] = 3;
  car["ao"] = 1;
  car["ks"]["p"] = {{"s", true}, {"x", Static(10)}, {"y", Static(20)}};
  car["ks"]["r"] = {{"a", 0}, {"k", 0}, {"x", "time * 90"}};
  std::ofstream(dir / "in.json") << doc.dump();
  LottieOptions options;
  options.input = dir / "in.json";
  options.path = "Road/Group 1/Path 1";
  // The follower is named by index rather than by name.
  options.followers = {"#1"};
  options.reparent = true;
  // Every-frame keys make the counts exact: one position and one rotation keyframe for each of the
  // 120 frames the report names.
  options.keys = "every-frame";
  options.out = dir / "out" / "car.json";
  options.module = THIMBLEROUTE_MODULE_PATH;
  std::ostringstream out, err;
  ASSERT_EQ(LottieCommand(options, out, err), EXIT_OK) << err.str();
  for (const char* said :
       {"parent (#3) was replaced", "auto-orient was turned off", "split position was replaced",
        "expression on its rotation was removed",
        "120 position and 120 rotation keyframes"}) {
    EXPECT_NE(out.str().find(said), std::string::npos) << said << " in:\n" << out.str();
  }
  std::ifstream in(dir / "out" / "car.json");
  const json written = json::parse(in);
  const json& follower = written["layers"][0];
  // The replaced parent 3 becomes 2.
  EXPECT_EQ(follower["parent"], 2);
  EXPECT_EQ(follower["ao"], 0);
  EXPECT_EQ(follower["ks"]["p"]["k"].size(), 120u);
  EXPECT_FALSE(follower["ks"]["r"].contains("x"));
  // The follow rewrites only the follower; the road's layer must equal the input's.
  EXPECT_EQ(written["layers"][1], doc["layers"][1]) << "the path's layer is left as it was";
  ExpectValidLottie(dir / "in.json", dir / "out" / "car.json");
}

// Files as exporters write them: a mask of a solid, a keyframed path (the bake
// follows its shape at the layer's first frame, as the host bakes), and a path in
// a precomposition at 29.97 fps with a follower there too.
struct Fixture {
  const char* file;
  const char* path;
  const char* follower;
};

class LottieCommandFollows : public ::testing::TestWithParam<Fixture> {};

// Each fixture is copied unchanged into a temporary folder, so the output and preview land there.
// The test data folder holds the fixtures, not the scenes folder `Demo` reads.
TEST_P(LottieCommandFollows, ExportedFilesAndWritesValidOnes) {
  const Fixture& f = GetParam();
  TempDir dir;
  const std::filesystem::path input = dir / "in.json";
  std::filesystem::copy_file(std::filesystem::path(THIMBLEROUTE_TEST_DATA) / "lottie" / f.file,
                             input);
  LottieOptions options;
  options.input = input;
  options.path = f.path;
  options.followers = {f.follower};
  options.preview = dir / "preview";
  options.module = THIMBLEROUTE_MODULE_PATH;
  std::ostringstream out, err;
  ASSERT_EQ(LottieCommand(options, out, err), EXIT_OK) << err.str();
  // The preview's name is the output's name, "in-follow", with "-preview.png".
  EXPECT_TRUE(std::filesystem::exists(dir / "preview" / "in-follow-preview.png"));
  ExpectValidLottie(input, dir / "in-follow.json");
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LottieCommandFollows,
    ::testing::Values(Fixture{"masks.json", "Plate/mask:Mask 1", "Dot"},
                      Fixture{"animated.json", "Wave/Group 1/Path 1", "Ball"},
                      Fixture{"fractional.json", "Ring/Circle/Path 1", "Satellite"},
                      Fixture{"road-and-car.json", "Road/Group 1/Path 1", "#1"}),
    [](const ::testing::TestParamInfo<Fixture>& param_info) {
      // The instance's name is the file name up to its first '.', without '-'. For example
      // "road-and-car.json" becomes "roadandcar".
      std::string name = param_info.param.file;
      name = name.substr(0, name.find('.'));
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name;
    });

TEST(LottieCommand, PrintsTheSceneItRuns) {
  TempDir dir;
  std::ofstream(dir / "in.json") << Demo().dump();
  LottieOptions options;
  options.input = dir / "in.json";
  options.path = "Road/Group 1/Path 1";
  options.followers = {"Car"};
  // `print_scene` prints the scene instead of running it; no module is set and nothing is written.
  options.print_scene = true;
  std::ostringstream out, err;
  ASSERT_EQ(LottieCommand(options, out, err), EXIT_OK) << err.str();
  const nlohmann::json scene = nlohmann::json::parse(out.str());
  // Compact keys are checked against a bake eight times a frame.
  EXPECT_EQ(scene["time"], nlohmann::json({{"scale", 240}, {"step", 1}, {"duration", 960}}));
  EXPECT_EQ(scene["masks"][0]["lottie"]["path"], "/layers/1/shapes/0/it/0");
  EXPECT_EQ(scene["params"]["offset_percent"]["keyframes"],
            nlohmann::json::parse(R"([{"time": 0, "value": 0.0}, {"time": 952, "value": 100.0}])"));
  EXPECT_EQ(scene["steps"][1]["write_lottie"]["follower"], "Car");
  EXPECT_EQ(scene["steps"][1]["write_lottie"]["keys"], "compact");
  EXPECT_EQ(scene["steps"][1]["write_lottie"]["tolerance"], nlohmann::json::parse("[0.05, 0.1]"));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.json"});
}

}  // namespace

namespace {

// The same follow written both ways: compact keys take a fraction of the bytes,
// every-frame keys are one linear keyframe a whole frame, and the command says
// what each cost. The path is named by its layer alone, which has one path.
TEST(LottieCommand, CompactAndEveryFrameKeys) {
  TempDir dir;
  std::ofstream(dir / "in.json") << Demo().dump();
  std::map<std::string, json> written;
  std::map<std::string, std::string> said;
  for (const char* keys : {"compact", "every-frame"}) {
    LottieOptions options;
    options.input = dir / "in.json";
    // The path is named by its layer alone; this works because the layer holds one path.
    options.path = "Road";
    options.followers = {"Car"};
    options.turn = 90;
    options.keys = keys;
    options.out = dir / (std::string(keys) + ".json");
    options.module = THIMBLEROUTE_MODULE_PATH;
    std::ostringstream out, err;
    ASSERT_EQ(LottieCommand(options, out, err), EXIT_OK) << err.str();
    std::ifstream in(*options.out);
    written[keys] = json::parse(in);
    said[keys] = out.str();
    EXPECT_NE(out.str().find("path: \"Road/Group 1/Path 1\" (/layers/1/shapes/0/it/0), the "
                             "layer's one path"),
              std::string::npos)
        << out.str();
    ExpectValidLottie(dir / "in.json", *options.out);
  }
  EXPECT_NE(said["every-frame"].find("\"Car\": 120 position and 120 rotation keyframes, "),
            std::string::npos)
      << said["every-frame"];
  // The compact report also states what every-frame keys would have cost, for comparison.
  EXPECT_NE(said["compact"].find("(every frame: 120 each, "), std::string::npos) << said["compact"];

  const json& every = written["every-frame"]["layers"][0]["ks"];
  ASSERT_EQ(every["p"]["k"].size(), 120u);
  // Every-frame keys sit at whole frames 0 to 119 and carry no spatial tangents (`to`).
  for (std::size_t f = 0; f < 120; ++f) {
    const json& key = every["p"]["k"][f];
    EXPECT_EQ(key["t"].get<double>(), double(f));
    EXPECT_FALSE(key.contains("to")) << "every-frame keys are straight";
    // Each key but the last eases out with `o` at (0, 0); the last key ends the animation, so its
    // easing is not checked.
    if (f + 1 < 120) {
      EXPECT_EQ(key["o"], json::parse(R"({"x": [0.0], "y": [0.0]})"));
    }
  }
  const json& compact = written["compact"]["layers"][0]["ks"];
  // A key at each of the road's vertices, and between them where rlottie, which
  // measures a key's curve by its own estimate of length, would stray; curves as
  // tangents.
  EXPECT_LT(compact["p"]["k"].size(), 30u);
  EXPECT_TRUE(compact["p"]["k"][0].contains("to"));
  EXPECT_LT(compact["r"]["k"].size(), 120u);
  // Both forms start the car at the same place.
  EXPECT_EQ(compact["p"]["k"][0]["s"], every["p"]["k"][0]["s"]);
  const std::size_t compact_bytes = compact["p"].dump().size() + compact["r"].dump().size();
  const std::size_t every_bytes = every["p"].dump().size() + every["r"].dump().size();
  // The compact keys must take less than a third of the every-frame keys' bytes.
  EXPECT_LT(compact_bytes * 3, every_bytes);
}

}  // namespace
