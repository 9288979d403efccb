// The parts of several followers, orientation and the trail that are plain
// arithmetic: the Offsets of a train, the mirror's switches, and where the trail's
// Trim Paths goes in a group.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/lottie_train.h"
#include "lottie_json.h"
#include "refhost/lottie/lottie_orient.h"
#include "refhost/lottie/lottie_trail.h"

namespace {

using thimbleroute_cli::MakeTrainOffsets;
using thimbleroute_cli::TimedOffset;
using thimbleroute_cli::TrainOffsets;

struct TrainCase {
  const char* name;
  std::vector<TimedOffset> first;
  long long last;
  double spacing;
  bool closed;
  std::vector<long long> times;
  std::vector<std::vector<double>> values;  // per follower
};

class TrainOffsetsCases : public ::testing::TestWithParam<TrainCase> {};

TEST_P(TrainOffsetsCases, ShareTimesAndHoldOrWrap) {
  const TrainCase& c = GetParam();
  const TrainOffsets train = MakeTrainOffsets(c.first, c.last, c.spacing, c.values.size(), c.closed);
  EXPECT_EQ(train.times, c.times);
  ASSERT_EQ(train.followers.size(), c.values.size());
  for (std::size_t k = 0; k < c.values.size(); ++k) {
    ASSERT_EQ(train.followers[k].size(), c.values[k].size()) << k;
    for (std::size_t i = 0; i < c.values[k].size(); ++i)
      EXPECT_NEAR(train.followers[k][i], c.values[k][i], 1e-9) << "follower " << k << ", key " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrainOffsetsCases,
    ::testing::Values(
        // 0 to 100 over 100 units, 25 apart: the second leaves the start at 25, the
        // third at 50; both then run as the first did.
        TrainCase{"OpenHeldAtTheStart",
                  {{0, 0}, {100, 100}},
                  100,
                  25,
                  false,
                  {0, 25, 50, 100},
                  {{0, 25, 50, 100}, {0, 0, 25, 75}, {0, 0, 0, 50}}},
        // Ahead of the first (a negative spacing), held at the end; a crossing
        // between two units is keyed on both sides of it.
        TrainCase{"OpenHeldAtTheEndBetweenUnits",
                  {{0, 0}, {30, 100}},
                  30,
                  -7,
                  false,
                  {0, 27, 28, 30},
                  {{0, 90, 280.0 / 3, 100}, {7, 97, 100, 100}}},
        // Keys outside the layer are replaced by the values at its ends.
        TrainCase{"ClosedRunsOnPast360",
                  {{-10, 0}, {110, 720}},
                  100,
                  90,
                  true,
                  {0, 100},
                  {{60, 660}, {-30, 570}, {-120, 480}}}),
    [](const auto& test) { return std::string(test.param.name); });

struct OrientCase {
  const char* name;
  std::vector<double> headings;  // at frames 0, 1, 2...
  refhost::lottie::Orient orient;
  std::vector<bool> mirrored;
  std::vector<double> switch_frames;
  std::vector<double> rotations;
};

class OrientCases : public ::testing::TestWithParam<OrientCase> {};

TEST_P(OrientCases, MirrorsWhileTravellingLeftAndSwitchesWhereTheHeadingIsVertical) {
  const OrientCase& c = GetParam();
  std::vector<double> frames;
  for (std::size_t i = 0; i < c.headings.size(); ++i) frames.push_back(static_cast<double>(i));
  const refhost::lottie::Orientation o = refhost::lottie::Orientate(frames, c.headings, 90, c.orient);
  EXPECT_EQ(o.mirrored, c.mirrored);
  ASSERT_EQ(o.switches.size(), c.switch_frames.size());
  for (std::size_t i = 0; i < c.switch_frames.size(); ++i) {
    EXPECT_NEAR(o.switches[i].frame, c.switch_frames[i], 1e-9);
    EXPECT_EQ(o.switches[i].mirrored, o.mirrored[o.switches[i].after_sample + 1]);
  }
  ASSERT_EQ(o.rotations.size(), c.rotations.size());
  for (std::size_t i = 0; i < c.rotations.size(); ++i) EXPECT_NEAR(o.rotations[i], c.rotations[i], 1e-9);
}

using refhost::lottie::Orient;
INSTANTIATE_TEST_SUITE_P(
    Cases, OrientCases,
    ::testing::Values(
        // Rightwards, then leftwards: mirrored from where the heading passes 180
        // (a quarter of the way from 135 to 315), turned by the heading plus the turn.
        OrientCase{"FlipAcrossDown", {90, 135, 315}, Orient::FLIP, {false, false, true}, {1.25},
                   {0, 45, 405}},
        // Straight down for two frames: the art keeps the state it came with and
        // switches only when it leaves the vertical heading leftwards.
        OrientCase{"FlipKeepsItsStateOnAVerticalStretch",
                   {90, 180, 180, 270},
                   Orient::FLIP,
                   {false, false, false, true},
                   {2},
                   {0, 90, 90, 360}},
        // A whole loop and more: the heading unwrapped past 360 switches at every
        // half turn.
        OrientCase{"FlipPast360",
                   {45, 225, 45 + 360, 225 + 360},
                   Orient::FLIP,
                   {false, true, false, true},
                   {0.75, 1.75, 2.75},
                   {-45, 315, 315, 675}},
        // Starting straight up: the first heading that is not vertical decides.
        OrientCase{"FlipStartingVertical", {0, 0, 300}, Orient::FLIP, {true, true, true}, {},
                   {90, 90, 30}},
        OrientCase{"PathNeverMirrors", {90, 270}, Orient::PATH, {false, false}, {}, {0, 180}}),
    [](const auto& test) { return std::string(test.param.name); });

// The trail's place: right after the path, the group's own Trim Paths gone when
// replaced, and nothing else in the group moved.
TEST(LottieTrail, ReplacingTakesTheGroupsTrimAndPutsTheTrailAfterThePath) {
  using lottie_json::Static;
  nlohmann::ordered_json doc = {
      {"v", "5.7.0"}, {"fr", 30}, {"ip", 0}, {"op", 60}, {"w", 100}, {"h", 100},
      {"layers", {lottie_json::Layer(1, 4, "Road", 60)}}};
  const nlohmann::ordered_json path = {
      {"ty", "sh"},
      {"nm", "Path 1"},
      {"ks", Static({{"c", false}, {"v", {{0, 0}, {50, 0}}}, {"i", {{0, 0}, {0, 0}}},
                     {"o", {{0, 0}, {0, 0}}}})}};
  doc["layers"][0]["shapes"] = {
      {{"ty", "gr"},
       {"nm", "Group 1"},
       {"it",
        {path, {{"ty", "st"}, {"nm", "Line"}}, {{"ty", "tm"}, {"nm", "Old"}}, {{"ty", "tr"}}}}}};
  const refhost::lottie::Document document = refhost::lottie::Document::Parse(doc.dump(), "t.json");
  const refhost::lottie::LottiePath found = refhost::lottie::FindPath(document, "Road/Group 1/Path 1");
  EXPECT_THROW(refhost::lottie::PlanTrail(document, found, false), refhost::lottie::LottieError);
  const refhost::lottie::TrailSite site = refhost::lottie::PlanTrail(document, found, true);
  nlohmann::ordered_json copy = document.Json();
  refhost::lottie::InsertTrail(copy, site, Static(50));
  std::vector<std::string> names;
  for (const auto& item : copy["layers"][0]["shapes"][0]["it"])
    names.push_back(item.value("nm", std::string(item["ty"])));
  EXPECT_EQ(names, (std::vector<std::string>{"Path 1", "Trail", "Line", "tr"}));
}

// Trim Paths that enclose the path's group, in a group around it and at the
// layer's level: taken out with `replace` when they trim the path alone, and
// refused, naming the other path, when they trim another one too.
TEST(LottieTrail, EnclosingTrimsOfThePathAloneGoAndOnesOfOtherPathsAreRefused) {
  using lottie_json::Static;
  using refhost::lottie::LottieError;
  nlohmann::ordered_json doc = {
      {"v", "5.7.0"}, {"fr", 30}, {"ip", 0}, {"op", 60}, {"w", 100}, {"h", 100},
      {"layers", {lottie_json::Layer(1, 4, "Road", 60)}}};
  auto path = [](const char* name) {
    return nlohmann::ordered_json{
        {"ty", "sh"},
        {"nm", name},
        {"ks", Static({{"c", false}, {"v", {{0, 0}, {50, 0}}}, {"i", {{0, 0}, {0, 0}}},
                       {"o", {{0, 0}, {0, 0}}}})}};
  };
  auto group = [](const char* name, nlohmann::ordered_json items) {
    items.push_back({{"ty", "tr"}});
    return nlohmann::ordered_json{{"ty", "gr"}, {"nm", name}, {"it", std::move(items)}};
  };
  const nlohmann::ordered_json inner =
      group("Group 1", {path("Path 1"), {{"ty", "st"}, {"nm", "Line"}}});
  doc["layers"][0]["shapes"] = {group("Outer", {inner, {{"ty", "tm"}, {"nm", "Outer trim"}}}),
                                {{"ty", "tm"}, {"nm", "Layer trim"}}};
  auto plan = [](const nlohmann::ordered_json& file, bool replace) {
    const auto document = refhost::lottie::Document::Parse(file.dump(), "t.json");
    const auto found = refhost::lottie::FindPath(document, "Road/Outer/Group 1/Path 1");
    return refhost::lottie::PlanTrail(document, found, replace);
  };
  EXPECT_THROW(plan(doc, false), LottieError);
  const refhost::lottie::TrailSite site = plan(doc, true);
  ASSERT_EQ(site.enclosing.size(), 2u);
  nlohmann::ordered_json copy = doc;
  refhost::lottie::InsertTrail(copy, site, Static(50));
  auto names = [](const nlohmann::ordered_json& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.value("nm", std::string(item["ty"])));
    return out;
  };
  const auto& shapes = copy["layers"][0]["shapes"];
  EXPECT_EQ(names(shapes), std::vector<std::string>{"Outer"});
  EXPECT_EQ(names(shapes[0]["it"]), (std::vector<std::string>{"Group 1", "tr"}));
  EXPECT_EQ(names(shapes[0]["it"][0]["it"]),
            (std::vector<std::string>{"Path 1", "Trail", "Line", "tr"}));

  // A second path in the outer group: the outer trim trims it as well.
  doc["layers"][0]["shapes"][0]["it"].insert(doc["layers"][0]["shapes"][0]["it"].begin() + 1,
                                             group("Kerb", {path("Kerb line")}));
  try {
    plan(doc, true);
    ADD_FAILURE() << "an enclosing trim of another path was taken out";
  } catch (const LottieError& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find("\"Kerb line\" (/layers/0/shapes/0/it/1/it/0)"), std::string::npos) << what;
    EXPECT_NE(what.find("--replace-trim cannot help"), std::string::npos) << what;
  }
}

}  // namespace
