// The lottie command judged by real parts: each file it writes passes the Lottie
// community's validator; a real player (rlottie) draws the follower, a small disc
// centred on its anchor, within half a pixel of the path's point at whole frames
// (read from the outline it draws); and
// lottie-web, which draws between frames, places the follower's anchor within
// 0.05 px of the path's point and turns its art within 0.1 degree of the path's
// heading at every quarter frame, read from the player's own layer matrices. The
// test works the point and heading out for itself from the path, its group's and
// its layer's transforms and the offset, without the bake.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "disc_road.h"
#include "host/commands.h"
#include "host/lottie_command.h"
#include "lottie_command_run.h"
#include "lottie_geometry.h"
#include "lottie_json.h"
#include "lottie_validator.h"
#include "refhost/output/lottie_player.h"
#include "temp_dir.h"
#include "web_players.h"

namespace {

using json = nlohmann::ordered_json;
using namespace thimbleroute_cli;
using namespace lottie_geometry;

// How far rlottie may draw a follower from the path's point: its outline is read
// exactly, so this is the keys' own stray in the player and its float arithmetic.
constexpr double RLOTTIE_PIXELS = 0.5;

std::filesystem::path DemoFile() {
  return std::filesystem::path(THIMBLEROUTE_SCENES) / "lottie" / "road-and-car.json";
}

json Load(const std::filesystem::path& file) {
  std::ifstream in(file);
  return json::parse(in);
}

void Save(const std::filesystem::path& file, const json& doc) {
  std::ofstream(file) << doc.dump(1);
}

using lottie_json::Linear;
using lottie_json::Static;

using lottie_json::Disc;
using lottie_json::DISC_RADIUS;

// One way of following: the file as edited, the command's options, and the
// frames at which the disc must sit on the path's point. The expected point is
// the path (in its group's space) under the group's and the path layer's
// transforms, the latter at the frame.
struct FollowCase {
  const char* name;
  std::function<void(json&)> edit;
  std::function<void(LottieOptions&)> options;
  std::function<Matrix(double frame)> layer_at;  // the path layer's transform
  Matrix group;                                  // the path's group transform
  const char* shape_pointer;                     // the path's shape value
  std::function<double(double frame)> fraction;  // of the path's length
  std::vector<double> frames;  // whole frames rlottie draws
  double turn = 0;
  double last_frame = 119;  // lottie-web is read at quarter frames from 0 to here
};

// The fraction of the length at a frame for offsets keyed at frames, linear
// between and held outside: per cent on an open path, degrees (laps wrapped) on
// a closed one.
std::function<double(double)> Keyed(std::vector<std::pair<double, double>> keys, bool closed) {
  return [keys, closed](double f) {
    double value = keys.front().second;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (f >= keys[i].first) value = keys[i].second;
      if (i + 1 < keys.size() && f > keys[i].first && f < keys[i + 1].first) {
        const double share = (f - keys[i].first) / (keys[i + 1].first - keys[i].first);
        value = keys[i].second + (keys[i + 1].second - keys[i].second) * share;
      }
    }
    if (!closed) return value / 100.0;
    const double laps = value / 360.0;
    return laps - std::floor(laps);
  };
}

// The road's shape replaced (in its group's space): for the cases that need a
// corner, a tight turn or a loop.
void UseRoadShape(json& doc, json shape) { doc["layers"][1]["shapes"][0]["it"][0]["ks"]["k"] = shape; }

json Shape(bool closed, json v, json in, json out) {
  return {{"c", closed}, {"v", std::move(v)}, {"i", std::move(in)}, {"o", std::move(out)}};
}

// The demo's road, its group turned and scaled unevenly, and its layer moving,
// turning and scaled: what the follower must carry through parenting.
const Matrix ROAD_GROUP = Transform({10, -5}, {0.9, 1.1}, 15, {320, 180});

Matrix MovingRoadLayer(double frame) {
  const double t = frame / 119.0;
  return Transform({320, 180}, {1.1, 1.1}, 10, {320 + 40 * t, 180 + 20 * t});
}

void UseDisc(json& doc) {
  doc["layers"][0]["shapes"] = Disc();
  doc["layers"][1]["shapes"][0]["it"][3] = {{"ty", "tr"},
                                            {"p", Static({320, 180})},
                                            {"a", Static({10, -5})},
                                            {"s", Static({90, 110})},
                                            {"r", Static(15)},
                                            {"o", Static(100)},
                                            {"sk", Static(0)},
                                            {"sa", Static(0)}};
}

double OpenFraction(double frame) { return frame / 119.0; }

// A closed rectangle, from (100, 100) clockwise, as a mask that masks nothing.
json LoopMask() {
  return {{"nm", "Loop"},
          {"mode", "n"},
          {"inv", false},
          {"o", Static(100)},
          {"pt", Static({{"c", true},
                         {"v", {{100, 100}, {540, 100}, {540, 260}, {100, 260}}},
                         {"i", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
                         {"o", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}}})}};
}

void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class LottieFollowPlayer : public ::testing::TestWithParam<FollowCase> {};

TEST_P(LottieFollowPlayer, TheDiscSitsOnThePathsPointAtEveryFrameChecked) {
  const FollowCase& c = GetParam();
  TempDir dir;
  json doc = Load(DemoFile());
  UseDisc(doc);
  c.edit(doc);
  const std::filesystem::path input = dir / "in.json";
  Save(input, doc);

  LottieOptions options;
  options.input = input;
  options.path = "Road/Group 1/Path 1";
  options.followers = {"Car"};
  options.turn = c.turn;
  c.options(options);
  const LottieOutcome outcome = RunLottieCommand(options);
  ASSERT_EQ(outcome.code, EXIT_OK) << outcome.err << outcome.out;
  const std::filesystem::path output = dir / "in-follow.json";
  ASSERT_TRUE(std::filesystem::exists(output));
  EXPECT_EQ(Load(input), doc) << "the input is never written";
  ExpectValidLottie(input, output);

  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  const refhost::output::LottiePlayer player(text.str());
  const json written = json::parse(text.str());
  const json& shape = written[json::json_pointer(c.shape_pointer)];
  const json& rotation = written["layers"][0]["ks"]["r"]["k"];
  for (std::size_t i = 1; i < rotation.size(); ++i) {
    EXPECT_LT(std::abs(rotation[i]["s"][0].get<double>() - rotation[i - 1]["s"][0].get<double>()),
              180.0)
        << "rotation keyframe " << i << " turns the long way round";
  }
  for (double frame : c.frames) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const Curve curve = Curve::FromShape(shape, c.group);
    const auto [point, heading] = curve.At(c.fraction(frame));
    const Point expected = c.layer_at(frame)(point);
    ASSERT_TRUE(expected.x > DISC_RADIUS && expected.x < player.Width() - DISC_RADIUS &&
                expected.y > DISC_RADIUS && expected.y < player.Height() - DISC_RADIUS)
        << "the case checks a frame where the disc is off the picture";
    const Blob disc =
        FindDisc(player.Render(static_cast<std::size_t>(frame), player.Width(), player.Height()));
    ASSERT_GT(disc.weight, 10.0) << "no disc drawn";
    const auto centre = RlottieDiscCentre(player, static_cast<std::size_t>(frame), "Car");
    ASSERT_TRUE(centre) << "no disc outlined";
    EXPECT_NEAR((*centre)[0], expected.x, RLOTTIE_PIXELS);
    EXPECT_NEAR((*centre)[1], expected.y, RLOTTIE_PIXELS);
    // Parenting scales the follower with the path's layer; its scale undoes that.
    EXPECT_NEAR(disc.width, 2 * DISC_RADIUS, 1.5);
    // The rotation is the heading in the layer less the turn, up to whole turns.
    for (const json& key : rotation) {
      if (std::abs(key["t"].get<double>() - frame) > 1e-9) continue;
      const double r = key["s"][0].get<double>() + c.turn;
      EXPECT_NEAR(std::remainder(r - heading, 360.0), 0.0, 0.5);
    }
  }

  // lottie-web between frames: the follower's anchor and the way its art faces,
  // from the player's own matrix of the follower, against the path's point and
  // heading at that instant.
  if (!WebPlayersInstalled()) return;
  char range[64];
  std::snprintf(range, sizeof range, "0:%g:0.25", c.last_frame);
  const PlayerRun run = RunPlayerScript("lottie_web_state.mjs", {output.string(), range, "Car"},
                                        dir / "lottie-web.log");
  ASSERT_EQ(run.status, 0) << run.output;
  const json state = json::parse(run.output);
  ASSERT_TRUE(state["subframes"].get<bool>()) << "lottie-web draws between frames by default";
  const json& anchor_value = written["layers"][0]["ks"]["a"]["k"];
  const Point anchor{anchor_value[0].get<double>(), anchor_value[1].get<double>()};
  const Curve curve = Curve::FromShape(shape, c.group);
  const double art = c.turn * PI / 180;
  double worst_distance = 0, worst_degrees = 0;
  for (const json& at : state["frames"]) {
    const double frame = at["frame"].get<double>();
    const json& m = at["layers"]["Car"];
    const Matrix car{m[0].get<double>(), m[1].get<double>(), m[2].get<double>(),
                     m[3].get<double>(), m[4].get<double>(), m[5].get<double>()};
    const auto [point, heading] = curve.At(c.fraction(frame));
    const Matrix layer = c.layer_at(frame);
    const Point expected = layer(point);
    const Point placed = car(anchor);
    // Directions carried by the matrices' linear parts alone.
    const Point path_way = {layer.a * std::sin(heading * PI / 180) - layer.c * std::cos(heading * PI / 180),
                            layer.b * std::sin(heading * PI / 180) - layer.d * std::cos(heading * PI / 180)};
    const Point art_way = {car.a * std::sin(art) - car.c * std::cos(art),
                           car.b * std::sin(art) - car.d * std::cos(art)};
    // At a corner the heading is either side's: the instant just after counts too.
    const double after = curve.At(c.fraction(frame) + 1e-9).second;
    const Point after_way = {layer.a * std::sin(after * PI / 180) - layer.c * std::cos(after * PI / 180),
                             layer.b * std::sin(after * PI / 180) - layer.d * std::cos(after * PI / 180)};
    auto turned = [&](Point way) {
      return std::remainder(
          (std::atan2(art_way.x, -art_way.y) - std::atan2(way.x, -way.y)) * 180 / PI, 360.0);
    };
    const double off = std::abs(turned(path_way)) <= std::abs(turned(after_way))
                           ? turned(path_way)
                           : turned(after_way);
    const double distance = std::hypot(placed.x - expected.x, placed.y - expected.y);
    EXPECT_LE(distance, 0.05) << "frame " << frame << ": anchor at " << placed.x << ", "
                              << placed.y << ", the path's point " << expected.x << ", "
                              << expected.y;
    EXPECT_LE(std::abs(off), 0.1) << "frame " << frame << ": the art turned " << off
                                  << " degrees from the path's heading";
    worst_distance = std::max(worst_distance, distance);
    worst_degrees = std::max(worst_degrees, std::abs(off));
  }
  std::cout << "[ lottie-web ] " << c.name << ": " << state["frames"].size()
            << " quarter frames, at most " << worst_distance << " px and " << worst_degrees
            << " degrees off\n";
}

const Matrix IDENTITY{};

INSTANTIATE_TEST_SUITE_P(
    Cases, LottieFollowPlayer,
    ::testing::Values(
        FollowCase{"StaticLayer",
                   [](json&) {},
                   [](LottieOptions&) {},
                   [](double) { return IDENTITY; },
                   ROAD_GROUP,
                   "/layers/1/shapes/0/it/0/ks/k",
                   OpenFraction,
                   {0, 13, 40, 77, 119},
                   90},
        FollowCase{"MovingTurningScaledLayer",
                   [](json& doc) {
                     json& ks = doc["layers"][1]["ks"];
                     ks["a"] = Static({320, 180, 0});
                     ks["p"] = Linear({320, 180, 0}, {360, 200, 0}, 119);
                     ks["r"] = Static(10);
                     ks["s"] = Static({110, 110, 100});
                   },
                   [](LottieOptions&) {},
                   MovingRoadLayer,
                   ROAD_GROUP,
                   "/layers/1/shapes/0/it/0/ks/k",
                   OpenFraction,
                   {0, 30, 60, 90}},
        FollowCase{"NestedGroupsAndAParentedPathLayer",
                   [](json& doc) {
                     // The road's group inside another, and the road's layer a child
                     // of a moving null layer.
                     json& shapes = doc["layers"][1]["shapes"];
                     shapes = json::array({{{"ty", "gr"},
                                            {"nm", "Outer"},
                                            {"it", json::array({shapes[0],
                                                                {{"ty", "tr"},
                                                                 {"p", Static({15, -10})},
                                                                 {"a", Static({0, 0})},
                                                                 {"s", Static({100, 100})},
                                                                 {"r", Static(-5)},
                                                                 {"o", Static(100)}}})}}});
                     doc["layers"][1]["parent"] = 9;
                     doc["layers"].push_back(lottie_json::Layer(
                         9, 3, "Rig", 120,
                         lottie_json::LayerTransform(Linear({0, 0, 0}, {-30, 25, 0}, 119))));
                   },
                   [](LottieOptions& o) { o.path = "Road/Outer/Group 1/Path 1"; },
                   [](double frame) {
                     const double progress = frame / 119.0;
                     return Transform({0, 0}, {1, 1}, 0, {-30 * progress, 25 * progress});
                   },
                   Compose(ROAD_GROUP, Transform({0, 0}, {1, 1}, -5, {15, -10})),
                   "/layers/1/shapes/0/it/0/it/0/ks/k",
                   OpenFraction,
                   {0, 45, 100}},
        FollowCase{"FractionalRateAndOffsets",
                   [](json& doc) { doc["fr"] = 29.97; },
                   [](LottieOptions& o) {
                     o.offsets = {"10=20", "100=80"};
                   },
                   [](double) { return IDENTITY; },
                   ROAD_GROUP,
                   "/layers/1/shapes/0/it/0/ks/k",
                   [](double f) {
                     return f <= 10 ? 0.2 : f >= 100 ? 0.8 : 0.2 + 0.6 * (f - 10) / 90;
                   },
                   {0, 10, 55, 100, 119}},
        FollowCase{"ClosedMaskOnAnotherLayer",
                   [](json& doc) {
                     doc["layers"][2]["masksProperties"] = json::array({LoopMask()});
                   },
                   [](LottieOptions& o) { o.path = "Grass/mask:Loop"; },
                   [](double) { return IDENTITY; },
                   IDENTITY,
                   "/layers/2/masksProperties/0/pt/k",
                   [](double f) { return std::fmod(f / 119.0, 1.0); },
                   {0, 25, 50, 90, 118}},
        FollowCase{"SharpCorner",
                   [](json& doc) {
                     UseRoadShape(doc, Shape(false, {{-250, 80}, {0, -90}, {250, 80}},
                                             {{0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}}));
                   },
                   [](LottieOptions&) {},
                   [](double) { return IDENTITY; },
                   ROAD_GROUP,
                   "/layers/1/shapes/0/it/0/ks/k",
                   OpenFraction,
                   {0, 40, 59, 61, 119},
                   90},
        FollowCase{"TightTurnWithinAFrame",
                   [](json& doc) {
                     // Along, a hairpin of about 15 px radius, and back; the offset
                     // passes the hairpin between frames 50 and 51.
                     UseRoadShape(doc,
                                  Shape(false, {{-250, 60}, {200, 60}, {200, 30}, {-250, 30}},
                                        {{0, 0}, {0, 0}, {20, 0}, {0, 0}},
                                        {{0, 0}, {20, 0}, {0, 0}, {0, 0}}));
                   },
                   [](LottieOptions& o) { o.offsets = {"0=0", "50=46", "51=54", "119=100"}; },
                   [](double) { return IDENTITY; },
                   ROAD_GROUP,
                   "/layers/1/shapes/0/it/0/ks/k",
                   Keyed({{0, 0}, {50, 46}, {51, 54}, {119, 100}}, false),
                   {0, 50, 51, 119},
                   90},
        FollowCase{"ClosedPathPastAFullTurn",
                   [](json& doc) {
                     constexpr double K = 66.27;  // a circle of radius 120 in four cubics
                     doc["layers"][2]["masksProperties"] = json::array(
                         {{{"nm", "Ring"},
                           {"mode", "n"},
                           {"inv", false},
                           {"o", Static(100)},
                           {"pt", Static(Shape(true, {{320, 60}, {440, 180}, {320, 300}, {200, 180}},
                                               {{-K, 0}, {0, -K}, {K, 0}, {0, K}},
                                               {{K, 0}, {0, K}, {-K, 0}, {0, -K}}))}}});
                   },
                   [](LottieOptions& o) {
                     o.path = "Grass/mask:Ring";
                     o.offsets = {"0=0", "119=900"};
                   },
                   [](double) { return IDENTITY; },
                   IDENTITY,
                   "/layers/2/masksProperties/0/pt/k",
                   Keyed({{0, 0}, {119, 900}}, true),
                   {0, 33, 70, 101, 118},
                   90},
        FollowCase{"OffsetKeysWithAPause",
                   [](json&) {},
                   [](LottieOptions& o) { o.offsets = {"0=0", "30=40", "60=40", "119=100"}; },
                   [](double) { return IDENTITY; },
                   ROAD_GROUP,
                   "/layers/1/shapes/0/it/0/ks/k",
                   Keyed({{0, 0}, {30, 40}, {60, 40}, {119, 100}}, false),
                   {0, 30, 45, 60, 100},
                   90}),
    [](const ::testing::TestParamInfo<FollowCase>& param_info) {
      return std::string(param_info.param.name);
    });

// ---- Several followers, their orientation and the trail ----
//
// Followers are discs of their own colours (the first magenta, then cyan, then
// blue), checked where rlottie draws them and where lottie-web puts their
// layers. With --trail the road must be drawn behind the first follower and not
// ahead of it (rlottie's pixels), and its drawn end must meet the follower
// (lottie-web's outline). With flip the first follower carries a blue dot on its
// roof, which must never be below it. Where something the follow writes never
// changes (a follower held still or mirrored throughout), lottie-web is read at
// every quarter frame and the dotLottie player draws the first follower too.

constexpr std::array<std::array<int, 3>, 3> HUES{{{1, 0, 1}, {0, 1, 1}, {0, 0, 1}}};
constexpr std::array<int, 3> ROOF_HUE{0, 0, 1};

json HueColour(std::array<int, 3> hue) { return {hue[0], hue[1], hue[2], 1}; }

// The road's asphalt and centre line are grey; the grass is not.
bool IsRoad(const refhost::output::Image& image, Point at) {
  const auto& pixels = std::get<std::vector<PF_Pixel8>>(image.pixels);
  const auto x = static_cast<int>(at.x), y = static_cast<int>(at.y);
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  const PF_Pixel8& p = pixels[static_cast<std::size_t>(y) * image.width + x];
  return std::abs(p.red - p.green) < 12 && std::abs(p.blue - p.green) < 20;
}

struct TrainCase {
  const char* name;
  std::function<void(json&)> edit;  // after the follower became a disc
  std::function<void(LottieOptions&)> options;
  std::vector<std::string> followers;  // the first is "Car"; the others are added
  Matrix group;
  const char* shape_pointer;
  std::function<double(double frame, std::size_t k)> fraction;  // follower k's share
  std::vector<double> frames;
  bool trail = false;
  bool flip = false;
  // Something the follow writes never changes (it is written static): lottie-web
  // is read at every quarter frame, and the dotLottie player draws it too.
  bool still = false;
};

void PrintTo(const TrainCase& c, std::ostream* os) { *os << c.name; }

class LottieTrainPlayer : public ::testing::TestWithParam<TrainCase> {};

TEST_P(LottieTrainPlayer, EachFollowerOnItsPlaceUprightWithTheTrailReachingTheFirst) {
  const TrainCase& c = GetParam();
  TempDir dir;
  json doc = Load(DemoFile());
  UseDisc(doc);
  if (c.flip) {
    json roof = Disc(HueColour(ROOF_HUE));
    roof[0]["it"][0]["p"] = Static({0, -12});
    roof[0]["it"][0]["s"] = Static({6, 6});
    doc["layers"][0]["shapes"].push_back(roof[0]);
  }
  for (std::size_t k = 1; k < c.followers.size(); ++k) {
    json layer = lottie_json::Layer(static_cast<int>(10 + k), 4, c.followers[k], 120);
    layer["shapes"] = Disc(HueColour(HUES[k]));
    doc["layers"].insert(doc["layers"].begin() + static_cast<std::ptrdiff_t>(k), layer);
  }
  c.edit(doc);
  const std::filesystem::path input = dir / "in.json";
  Save(input, doc);

  LottieOptions options;
  options.input = input;
  options.path = "Road/Group 1/Path 1";
  options.followers = c.followers;
  options.trail = c.trail;
  c.options(options);
  const LottieOutcome outcome = RunLottieCommand(options);
  ASSERT_EQ(outcome.code, EXIT_OK) << outcome.err << outcome.out;
  for (const std::string& name : c.followers)
    EXPECT_NE(outcome.out.find("  \"" + name + "\": "), std::string::npos) << outcome.out;
  const std::filesystem::path output = dir / "in-follow.json";
  ExpectValidLottie(input, output);
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  const refhost::output::LottiePlayer player(text.str());
  const json written = json::parse(text.str());
  const Curve curve = Curve::FromShape(written[json::json_pointer(c.shape_pointer)], c.group);
  auto wrap = [](double f) { return f - std::floor(f); };
  const bool closed = written[json::json_pointer(c.shape_pointer)]["c"].get<bool>();

  for (double frame : c.frames) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const refhost::output::Image image =
        player.Render(static_cast<std::size_t>(frame), player.Width(), player.Height());
    for (std::size_t k = 0; k < c.followers.size(); ++k) {
      SCOPED_TRACE(c.followers[k]);
      const auto [expected, heading] = curve.At(closed ? wrap(c.fraction(frame, k)) : c.fraction(frame, k));
      const Blob disc = FindDisc(image, HUES[k]);
      ASSERT_GT(disc.weight, 10.0) << "no disc drawn";
      const auto centre =
          RlottieDiscCentre(player, static_cast<std::size_t>(frame), c.followers[k], HUES[k]);
      ASSERT_TRUE(centre) << "no disc outlined";
      EXPECT_NEAR((*centre)[0], expected.x, RLOTTIE_PIXELS);
      EXPECT_NEAR((*centre)[1], expected.y, RLOTTIE_PIXELS);
      if (c.flip && k == 0 && std::abs(std::sin(heading * PI / 180)) > 0.2) {
        const Blob roof = FindDisc(image, ROOF_HUE);
        EXPECT_LT(roof.centre.y, disc.centre.y - 5) << "upside down, heading " << heading;
      }
    }
    if (c.trail) {
      const double f = c.fraction(frame, 0);
      const double behind = f - 0.04, ahead = f + 0.04;
      if (closed ? wrap(f) > 0.04 : behind > 0) {
        EXPECT_TRUE(IsRoad(image, curve.At(wrap(behind)).first)) << "no trail behind";
      }
      if (closed ? wrap(ahead) > 0.04 : ahead < 1) {
        EXPECT_FALSE(IsRoad(image, curve.At(closed ? wrap(ahead) : ahead).first)) << "road ahead";
      }
    }
  }

  if (!WebPlayersInstalled()) return;
  // lottie-web at the frames checked, and for flip and still cases at every
  // quarter frame.
  std::vector<double> frames = c.frames;
  if (c.flip || c.still) {
    for (double f = 0; f <= 119; f += 0.25) frames.push_back(f);
  }
  std::string frame_list, layer_list;
  for (double f : frames) frame_list += (frame_list.empty() ? "" : ",") + std::to_string(f);
  for (const std::string& name : c.followers) layer_list += (layer_list.empty() ? "" : ",") + name;
  const PlayerRun run = RunPlayerScript(
      "follow_state.mjs", {output.string(), frame_list, layer_list, c.trail ? "Road" : ""},
      dir / "state.log");
  ASSERT_EQ(run.status, 0) << run.output;
  std::istringstream lines(run.output);
  std::size_t seen = 0;
  for (std::string line; std::getline(lines, line);) {
    const json state = json::parse(line);
    const double frame = state["frame"].get<double>();
    const bool whole = seen++ < c.frames.size();
    SCOPED_TRACE("lottie-web, frame " + std::to_string(frame));
    for (std::size_t k = 0; k < c.followers.size(); ++k) {
      const json& m = state["layers"][c.followers[k]];
      ASSERT_TRUE(m.is_array()) << c.followers[k];
      const double a = m[0], b = m[1], cc = m[2], d = m[3], e = m[4], f = m[5];
      // In still cases between frames too (every-frame keys cut a corner passed
      // between frames), the follower is where its offset puts it.
      const auto [expected, heading] =
          curve.At(closed ? wrap(c.fraction(frame, k)) : c.fraction(frame, k));
      if (whole || c.still) {
        EXPECT_NEAR(e, expected.x, 1.0) << c.followers[k];
        EXPECT_NEAR(f, expected.y, 1.0) << c.followers[k];
      }
      if (whole) {
        if (c.flip) {
          // The art faces right: its x axis is the heading.
          EXPECT_NEAR(std::remainder(std::atan2(a, -b) * 180 / PI - heading, 360.0), 0.0, 1.0);
        }
        if (c.trail && k == 0) {
          ASSERT_FALSE(state["ends"].empty()) << "no trail drawn";
          for (const json& end : state["ends"]) {
            EXPECT_NEAR(end[0].get<double>(), expected.x, 1.0);
            EXPECT_NEAR(end[1].get<double>(), expected.y, 1.0);
          }
        }
      }
      if (c.flip && k == 0) {
        // Mirrored or not, never squashed on the way (no half-mirrored frame),
        // and the roof never points down.
        EXPECT_NEAR(std::abs(a * d - b * cc), 1.0, 0.02);
        EXPECT_LT(-d, 0.05) << "the roof points down";
      }
    }
  }
  EXPECT_EQ(seen, frames.size());
  if (!c.still) return;

  // The dotLottie player at whole frames: the first follower, the magenta disc.
  const std::filesystem::path package = dir / "follow.lottie";
  const PlayerRun made = RunPlayerScript(
      "dotlottie_make.mjs", {package.string(), "v2", "road=" + output.string()}, dir / "make.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  std::string whole_list;
  for (double f : c.frames) whole_list += (whole_list.empty() ? "" : ",") + std::to_string(int(f));
  const PlayerRun played = RunPlayerScript(
      "dotlottie_play.mjs", {package.string(), "road", "--frames", whole_list}, dir / "play.txt");
  ASSERT_EQ(played.status, 0) << played.output;
  const json result = json::parse(played.output);
  ASSERT_EQ(result["frames"].size(), c.frames.size()) << played.output;
  for (const json& drawn : result["frames"]) {
    const double frame = drawn["frame"].get<double>();
    SCOPED_TRACE("dotLottie player, frame " + std::to_string(frame));
    const Point expected = curve.At(closed ? wrap(c.fraction(frame, 0)) : c.fraction(frame, 0)).first;
    ASSERT_GT(drawn["pixels"].get<int>(), 50) << "the disc is not drawn";
    EXPECT_NEAR(drawn["x"].get<double>(), expected.x, 1.0);
    EXPECT_NEAR(drawn["y"].get<double>(), expected.y, 1.0);
  }
}

// The closed rectangle that replaces the road for the loops: its sides are
// vertical, where flip keeps the art as it came.
void UseRectangleRoad(json& doc) {
  json& group = doc["layers"][doc["layers"].size() - 2]["shapes"][0]["it"];
  group[0]["ks"] = Static({{"c", true},
                           {"v", {{-200, -80}, {200, -80}, {200, 80}, {-200, 80}}},
                           {"i", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
                           {"o", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}}});
  group[3]["p"] = Static({320, 180});
  group[3]["a"] = Static({0, 0});
  group[3]["s"] = Static({100, 100});
  group[3]["r"] = Static(0);
}

// Flip for art that faces right, the first follower's offset keyed as given.
std::function<void(LottieOptions&)> Flip(std::vector<std::string> offsets,
                                         std::optional<double> spacing = std::nullopt,
                                         const char* keys = "compact") {
  return [offsets, spacing, keys](LottieOptions& o) {
    o.orient = "flip";
    o.turn = 90;
    o.offsets = offsets;
    o.spacing = spacing;
    o.keys = keys;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LottieTrainPlayer,
    ::testing::Values(
        TrainCase{"OpenTrainHeldAtTheStartWithTheTrail",
                  [](json&) {},
                  [](LottieOptions& o) { o.spacing = 25; },
                  {"Car", "Dot 2", "Dot 3"},
                  ROAD_GROUP,
                  "/layers/3/shapes/0/it/0/ks/k",
                  [](double f, std::size_t k) { return std::clamp(f / 119 - 0.25 * static_cast<double>(k), 0.0, 1.0); },
                  {40, 70, 100, 119},
                  true},
        TrainCase{"ClosedMaskTrainWrapsPast360",
                  [](json& doc) {
                    doc["layers"][4]["masksProperties"] = json::array({LoopMask()});
                  },
                  [](LottieOptions& o) {
                    o.path = "Grass/mask:Loop";
                    o.spacing = 90;
                    o.offsets = {"0=0", "119=540"};
                  },
                  {"Car", "Dot 2", "Dot 3"},
                  IDENTITY,
                  "/layers/4/masksProperties/0/pt/k",
                  [](double f, std::size_t k) { return 1.5 * f / 119 - 0.25 * static_cast<double>(k); },
                  {0, 30, 70, 100, 118}},
        TrainCase{"FlipOnALoopPast360WithTheTrail",
                  UseRectangleRoad,
                  Flip({"0=0", "119=540"}),
                  {"Car"},
                  Transform({0, 0}, {1, 1}, 0, {320, 180}),
                  "/layers/1/shapes/0/it/0/ks/k",
                  [](double f, std::size_t) { return 1.5 * f / 119; },
                  {10, 30, 55, 70, 90, 100},
                  true,
                  true},
        // The same, a train of two, one keyframe a frame.
        TrainCase{"FlipTrainWithEveryFrameKeys",
                  UseRectangleRoad,
                  Flip({"0=0", "119=540"}, 40, "every-frame"),
                  {"Car", "Dot 2"},
                  Transform({0, 0}, {1, 1}, 0, {320, 180}),
                  "/layers/2/shapes/0/it/0/ks/k",
                  [](double f, std::size_t k) { return 1.5 * f / 119 - static_cast<double>(k) / 9.0; },
                  {10, 30, 55, 70, 90, 100},
                  true,
                  true},
        // Along the rectangle's lower side, leftwards all the way: the art is
        // mirrored from the first frame and never switches, so its scale never
        // changes.
        TrainCase{"FlipTrainLeftwardsAllTheWay",
                  UseRectangleRoad,
                  Flip({"0=190", "119=300"}, 8),
                  {"Car", "Dot 2"},
                  Transform({0, 0}, {1, 1}, 0, {320, 180}),
                  "/layers/2/shapes/0/it/0/ks/k",
                  [](double f, std::size_t k) {
                    return (190 + 110 * f / 119 - 8.0 * static_cast<double>(k)) / 360;
                  },
                  {0, 30, 60, 90, 119},
                  false,
                  true,
                  true},
        // The same on a path layer that comes in at frame 30: the follower's keys
        // start there.
        TrainCase{"FlipLeftwardsOnAPathLayerThatComesInLate",
                  [](json& doc) {
                    UseRectangleRoad(doc);
                    doc["layers"][doc["layers"].size() - 2]["ip"] = 30;
                  },
                  Flip({"30=190", "119=300"}),
                  {"Car"},
                  Transform({0, 0}, {1, 1}, 0, {320, 180}),
                  "/layers/1/shapes/0/it/0/ks/k",
                  [](double f, std::size_t) {
                    return (190 + 110 * std::max(f - 30, 0.0) / 89) / 360;
                  },
                  {30, 31, 60, 119},
                  false,
                  true,
                  true},
        // Offset keys that hold the train still: position, rotation and the
        // trail's end never change.
        TrainCase{"TrainHeldStillByItsOffsetKeysWithTheTrail",
                  [](json&) {},
                  [](LottieOptions& o) {
                    o.spacing = 25;
                    o.offsets = {"0=60", "119=60"};
                  },
                  {"Car", "Dot 2"},
                  ROAD_GROUP,
                  "/layers/2/shapes/0/it/0/ks/k",
                  [](double, std::size_t k) { return 0.6 - 0.25 * static_cast<double>(k); },
                  {0, 60, 119},
                  true,
                  false,
                  true}),
    [](const ::testing::TestParamInfo<TrainCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
