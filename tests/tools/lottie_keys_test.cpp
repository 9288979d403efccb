// Compact keys against the motion they stand for, evaluated as players do: exact
// keys along a path stay on it between keys, laps, reversals, pauses and jumps
// included; simplified keys stay within their tolerance of every sample; and
// rounding keeps to it.
#include "refhost/lottie/lottie_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "disc_road.h"
#include "lottie_geometry.h"
#include "lottie_json.h"
#include "refhost/lottie/rlottie_motion.h"

namespace {

using namespace refhost::lottie;
using lottie_geometry::EasedShare;
using refhost::geometry::MaskGeometry;

constexpr double K = 55.23;  // a circle of radius 100 in four cubics

MaskGeometry Circle() {
  return {true,
          {{0, -100, -K, 0, K, 0},
           {100, 0, 0, -K, 0, K},
           {0, 100, K, 0, -K, 0},
           {-100, 0, 0, K, 0, -K}}};
}

// A circle of radius 200 whose vertices fall, on later laps, a rounding error
// short of where the lap's length puts them.
MaskGeometry WideCircle() {
  constexpr double W = 110.4;
  return {true,
          {{400, 100, -W, 0, W, 0},
           {600, 300, 0, -W, 0, W},
           {400, 500, W, 0, -W, 0},
           {200, 300, 0, W, 0, -W}}};
}

// A corner, a straight run and a curve.
MaskGeometry Road() {
  return {false, {{0, 0, 0, 0, 0, 0}, {200, 0, 0, 0, 80, 0}, {200, 150, 80, 0, 0, 0}}};
}

// The point at a length along the path, by a walk over very fine chords: what the
// keys must reproduce, worked out without them.
struct Walk {
  std::vector<std::array<double, 2>> points;
  std::vector<double> walked{0};
  bool closed = false;
};

Walk WalkOf(const MaskGeometry& path) {
  Walk walk;
  walk.closed = path.closed;
  auto& points = walk.points;
  const auto& v = path.vertices;
  const std::size_t segments = path.closed ? v.size() : v.size() - 1;
  for (std::size_t s = 0; s < segments; ++s) {
    const auto& a = v[s];
    const auto& b = v[(s + 1) % v.size()];
    const double p[4][2] = {{a.x, a.y},
                            {a.x + a.out_x, a.y + a.out_y},
                            {b.x + b.in_x, b.y + b.in_y},
                            {b.x, b.y}};
    for (int i = points.empty() ? 0 : 1; i <= 20000; ++i) {
      const double t = i / 20000.0, u = 1 - t;
      const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
      points.push_back({w[0] * p[0][0] + w[1] * p[1][0] + w[2] * p[2][0] + w[3] * p[3][0],
                        w[0] * p[0][1] + w[1] * p[1][1] + w[2] * p[2][1] + w[3] * p[3][1]});
    }
  }
  for (std::size_t i = 1; i < points.size(); ++i)
    walk.walked.push_back(walk.walked.back() + std::hypot(points[i][0] - points[i - 1][0],
                                                          points[i][1] - points[i - 1][1]));
  return walk;
}

std::array<double, 2> PointAlong(const Walk& walk, double length) {
  const auto& walked = walk.walked;
  const auto& points = walk.points;
  if (walk.closed) length -= std::floor(length / walked.back()) * walked.back();
  const std::size_t i = std::clamp<std::size_t>(
      std::lower_bound(walked.begin(), walked.end(), length) - walked.begin(), 1,
      points.size() - 1);
  const double share = (length - walked[i - 1]) / (walked[i] - walked[i - 1]);
  return {points[i - 1][0] + (points[i][0] - points[i - 1][0]) * share,
          points[i - 1][1] + (points[i][1] - points[i - 1][1]) * share};
}

constexpr std::array<double, 4> EASE_IN_OUT{0.42, 0, 0.58, 1};

struct AlongCase {
  const char* name;
  MaskGeometry path;
  std::vector<PathMotion::Key> keys;  // lengths as shares of the path's length
  std::size_t most_keys;              // the keys it may take
  double split = 0;                   // the motion's tolerance for rlottie's stray
};

void PrintTo(const AlongCase& c, std::ostream* os) { *os << c.name; }

class PathKeysFollow : public ::testing::TestWithParam<AlongCase> {};

TEST_P(PathKeysFollow, ThePathAtEveryInstant) {
  const AlongCase& c = GetParam();
  const double length = PathLength(c.path);
  PathMotion motion{c.path, c.keys, c.split};
  for (PathMotion::Key& key : motion.keys) key.length *= length;
  const std::vector<PointKey> keys = Rounded(PathKeys(motion), 0.05);
  EXPECT_LE(keys.size(), c.most_keys);
  for (std::size_t k = 1; k < keys.size(); ++k) EXPECT_LT(keys[k - 1].time, keys[k].time);
  // The motion itself, linear or eased in time between its keys, a hold jumping
  // at the next.
  auto length_at = [&](double t) {
    const auto& m = motion.keys;
    if (t <= m.front().time) return m.front().length;
    for (std::size_t i = 0; i + 1 < m.size(); ++i) {
      if (t < m[i + 1].time) {
        if (m[i].hold) return m[i].length;
        double share = (t - m[i].time) / (m[i + 1].time - m[i].time);
        if (const auto& e = m[i].easing)
          share = EasedShare((*e)[0], (*e)[1], (*e)[2], (*e)[3], share);
        return m[i].length + (m[i + 1].length - m[i].length) * share;
      }
    }
    return m.back().length;
  };
  const Walk walk = WalkOf(c.path);
  double worst = 0;
  for (double t = c.keys.front().time; t <= c.keys.back().time; t += 1.0 / 16) {
    const auto expected = PointAlong(walk, length_at(t));
    const auto placed = PointAt(keys, t);
    const double off = std::hypot(placed[0] - expected[0], placed[1] - expected[1]);
    EXPECT_LE(off, 0.05) << "at frame " << t;
    worst = std::max(worst, off);
    // Where rlottie puts it, by its own estimate of each key's length: within the
    // split's tolerance, and the rounding's.
    if (c.split > 0) {
      const auto k = static_cast<std::size_t>(
          std::upper_bound(keys.begin(), keys.end(), t,
                           [](double time, const PointKey& key) { return time < key.time; }) -
          keys.begin());
      if (k == 0 || k == keys.size() || !keys[k - 1].tangents) continue;
      const PointKey& a = keys[k - 1];
      const PointKey& b = keys[k];
      const auto& h = *a.tangents;
      double share = (t - a.time) / (b.time - a.time);
      if (const auto& e = a.easing) share = EasedShare((*e)[0], (*e)[1], (*e)[2], (*e)[3], share);
      const auto drawn = RlottiePointAt(
          {a.x, a.y, a.x + h[0], a.y + h[1], b.x + h[2], b.y + h[3], b.x, b.y}, share);
      EXPECT_LE(std::hypot(drawn[0] - expected[0], drawn[1] - expected[1]), c.split + 0.05)
          << "rlottie at frame " << t;
    }
  }
  RecordProperty("worst_px", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathKeysFollow,
    ::testing::Values(
        AlongCase{"OnceAlongACornerAndACurve", Road(), {{0, 0, false, {}}, {30, 1, false, {}}}, 3},
        AlongCase{"ACircleTwoAndAHalfLapsInAFrameAndAHalf",
                  Circle(),
                  {{10, 0, false, {}}, {11.5, 2.5, false, {}}},
                  12},
        AlongCase{
            "ForthAPauseAndBack",
            Road(),
            {{0, 0.1, false, {}}, {10, 0.9, false, {}}, {14, 0.9, false, {}}, {20, 0.2, false, {}}},
            8},
        AlongCase{"BackwardsPastTheStartOfALoop",
                  Circle(),
                  {{0, 0.3, false, {}}, {20, -0.6, false, {}}},
                  6},
        // Each quarter of the circle split into about seven equal parts.
        AlongCase{"ThreeLapsSplitWhereRlottieWouldStray",
                  WideCircle(),
                  {{0, 0, false, {}}, {59, 3, false, {}}},
                  90,
                  0.4},
        AlongCase{"AJumpHeldUntilItHappens",
                  Road(),
                  {{0, 0.2, true, {}}, {5, 0.7, false, {}}, {9, 0.8, false, {}}},
                  5},
        // Eased: each key takes its part of the easing, cut where the point
        // passes a vertex, in as few keys as the linear motion.
        AlongCase{"EasedInAndOutAlongACornerAndACurve",
                  Road(),
                  {{0, 0, false, EASE_IN_OUT}, {30, 1, false, {}}},
                  3},
        AlongCase{"EasedBackwardsAfterAPauseThenLinear",
                  Road(),
                  {{0, 0.9, false, {}},
                   {4, 0.9, false, std::array{0.1, 0.6, 0.3, 1.0}},
                   {20, 0.05, false, {}},
                   {26, 0.4, false, {}}},
                  6},
        AlongCase{"EasedLapsSplitWhereRlottieWouldStray",
                  WideCircle(),
                  {{0, 0, false, EASE_IN_OUT}, {59, 2, false, {}}},
                  70,
                  0.4}),
    [](const ::testing::TestParamInfo<AlongCase>& param_info) {
      return std::string(param_info.param.name);
    });

// The model of rlottie's motion along a position key against rlottie itself: a
// disc whose position is one key along a curve that turns through a half turn
// (where rlottie's estimate of length strays most), drawn at every frame, its
// outline's middle where the model says.
TEST(RlottieMotion, PutsThePointWhereThePlayerDrawsIt) {
  using lottie_json::Static;
  const ControlPoints curve{100, 300, 100, 80, 500, 80, 500, 300};
  nlohmann::ordered_json position = {
      {"a", 1},
      {"k",
       {{{"t", 0},
         {"s", {curve[0], curve[1]}},
         {"o", {{"x", 0}, {"y", 0}}},
         {"i", {{"x", 1}, {"y", 1}}},
         {"to", {curve[2] - curve[0], curve[3] - curve[1]}},
         {"ti", {curve[4] - curve[6], curve[5] - curve[7]}}},
        {{"t", 30}, {"s", {curve[6], curve[7]}}}}}};
  nlohmann::ordered_json dot = lottie_json::Layer(1, 4, "Dot", 31, lottie_json::LayerTransform(position));
  dot["shapes"] = lottie_json::Disc();
  const nlohmann::ordered_json file = {{"v", "5.7.4"}, {"fr", 30}, {"ip", 0}, {"op", 31},
                                       {"w", 600},     {"h", 400}, {"layers", {dot}}};
  const refhost::output::LottiePlayer player(file.dump());
  double worst = 0;
  for (std::size_t frame = 1; frame < 30; ++frame) {
    const auto drawn = RlottieDiscCentre(player, frame, "Dot");
    ASSERT_TRUE(drawn) << "frame " << frame;
    const auto modelled = RlottiePointAt(curve, static_cast<double>(frame) / 30.0);
    const double apart = std::hypot((*drawn)[0] - modelled[0], (*drawn)[1] - modelled[1]);
    EXPECT_LE(apart, 0.01) << "frame " << frame;
    worst = std::max(worst, apart);
  }
  RecordProperty("worst_px", std::to_string(worst));
}

// Scalars: a steady ramp needs its ends only, a curve as many keys as the
// tolerance asks, a jump a hold; every sample stays within the tolerance.
TEST(SimplifiedKeys, StayWithinTheToleranceOfEverySample) {
  struct Case {
    const char* name;
    std::function<double(double)> value;
    std::size_t most_keys;
  };
  for (const Case& c : {Case{"ramp", [](double t) { return 3 * t - 7; }, 2},
                        Case{"sine", [](double t) { return 40 * std::sin(t / 9); }, 60},
                        Case{"step", [](double t) { return t < 20.5 ? 10.0 : 370.0; }, 4}}) {
    SCOPED_TRACE(c.name);
    std::vector<ScalarSample> samples;
    for (int i = 0; i <= 320; ++i) {
      const double t = i / 8.0;
      samples.push_back({t, c.value(t), i > 0 && std::abs(c.value(t) - c.value(t - 0.125)) > 90});
    }
    const std::vector<ScalarKey> keys = Rounded(SimplifiedKeys(samples, 0.08), 0.1);
    EXPECT_LE(keys.size(), c.most_keys);
    EXPECT_LE(DeviationFrom(keys, samples).worst, 0.1);
    if (std::string(c.name) == "step") {
      ASSERT_GE(keys.size(), 2u);
      EXPECT_TRUE(keys[keys.size() - 3].hold) << "the jump is held up to its instant";
      EXPECT_EQ(keys[keys.size() - 2].time, 20.5);
      EXPECT_EQ(ScalarAt(keys, 20.49), 10.0);
    }
  }
}

// Eased keys as players apply their temporal Béziers: a heading that turns ever
// faster takes a few keys where straight ones take many, a steady turn its ends
// only, and a jump is held up to its instant.
TEST(EasedKeys, FewerKeysWithinTheToleranceOfEverySample) {
  struct Case {
    const char* name;
    std::function<double(double)> value;
    std::size_t most_keys;
  };
  for (const Case& c :
       {Case{"steady turn", [](double t) { return 12 * t - 90; }, 2},
        Case{"tightening spiral", [](double t) { return 900 * std::log(1 + t / 10); }, 30},
        Case{"wrap", [](double t) { return t < 20.5 ? 4 * t : 4 * t - 360; }, 4}}) {
    SCOPED_TRACE(c.name);
    std::vector<ScalarSample> samples;
    for (int i = 0; i <= 240; ++i) {
      const double t = i / 4.0;
      samples.push_back({t, c.value(t), i > 0 && std::abs(c.value(t) - c.value(t - 0.25)) > 90});
    }
    const std::vector<ScalarKey> keys = EasedKeys(samples, 0.08);
    EXPECT_LE(keys.size(), c.most_keys);
    EXPECT_LE(DeviationFrom(keys, samples).worst, 0.08);
    const std::size_t straight = Rounded(SimplifiedKeys(samples, 0.08), 0.1).size();
    if (std::string(c.name) == "tightening spiral") {
      EXPECT_LE(keys.size() * 3, straight);
    }
    for (const ScalarKey& key : keys) {
      if (!key.easing) continue;
      EXPECT_GE((*key.easing)[0], 0.0);
      EXPECT_LE((*key.easing)[2], 1.0);
    }
    if (std::string(c.name) == "wrap") {
      ASSERT_EQ(keys.size(), 4u);
      EXPECT_TRUE(keys[1].hold);
      EXPECT_EQ(keys[2].time, 20.5);
      EXPECT_EQ(ScalarAt(keys, 20.49), keys[1].value);
    }
  }
}

TEST(SimplifiedKeys, PointsWithinTheirDistance) {
  std::vector<PointSample> samples;
  for (int i = 0; i <= 240; ++i) {
    const double t = i / 8.0;
    samples.push_back({t, 100 * std::cos(t / 5), 60 * std::sin(t / 5), false});
  }
  const std::vector<PointKey> keys = Rounded(SimplifiedKeys(samples, 0.04), 0.05);
  EXPECT_LT(keys.size(), samples.size() * 2 / 3);
  EXPECT_LE(DeviationFrom(keys, samples).worst, 0.05);
}

TEST(Rounded, NumbersToTheToleranceAndWholeFramesStayWhole) {
  const std::vector<ScalarKey> keys =
      Rounded(std::vector<ScalarKey>{{0, 1.23456, false, std::nullopt},
                                     {10, 20.98765, false, std::nullopt},
                                     {10.333333333, 21.5, false, std::nullopt}},
              0.1);
  EXPECT_EQ(keys[0].value, 1.23);
  EXPECT_EQ(keys[1].time, 10.0);
  EXPECT_EQ(keys[1].value, 20.99);
  EXPECT_NEAR(keys[2].time, 10.333333333, 0.01);
  EXPECT_EQ(DecimalsFor(0.01), 2);
  EXPECT_EQ(DecimalsFor(0.02), 2);
  EXPECT_EQ(DecimalsFor(1), 0);
}

}  // namespace
