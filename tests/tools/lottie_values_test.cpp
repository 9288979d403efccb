// Animated values as players evaluate them: the bezier ease, hold keyframes,
// both keyframe forms, easing per dimension, and the values held outside the
// keyframes.
#include "refhost/lottie/lottie_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lottie_fixtures.h"

namespace {

using namespace refhost::lottie;
using json = nlohmann::ordered_json;

constexpr double THIRD = 1.0 / 3;

TEST(LottieEase, ProgressOfTheBezierEase) {
  struct Case {
    const char* what;
    double ox, oy, ix, iy, x, expected;
  };
  // With time handles at 1/3 and 2/3 the curve's x is t itself, so the progress
  // is the cubic in y with the given handles: 3(1-t)²t·oy + 3(1-t)t²·iy + t³.
  const Case cases[] = {
      {"linear", 0, 0, 1, 1, 0.3, 0.3},
      {"handles on the diagonal", 0.167, 0.167, 0.833, 0.833, 0.3, 0.3},
      {"smooth step at a quarter", THIRD, 0, 2 * THIRD, 1, 0.25, 0.15625},
      {"smooth step at three quarters", THIRD, 0, 2 * THIRD, 1, 0.75, 0.84375},
      {"overshoot below 0", THIRD, -0.5, 2 * THIRD, 1, 0.25, -0.0546875},
      // The inverse: x is the smooth step 3t² - 2t³ and y is t, so x = 0.15625
      // is reached at t = 0.25 (a slope of 0 at the start, where Newton's steps
      // alone would stall).
      {"time eased, progress linear", 0, THIRD, 1, 2 * THIRD, 0.15625, 0.25},
      {"symmetric ease in and out at half", 0.42, 0, 0.58, 1, 0.5, 0.5},
      // Time handles clamped to [0, 1]: (1.5, 0) acts as (1, 0), whose curve is
      // at x = 0.875 when t = 0.5, where y = 3t² - 2t³ = 0.5.
      {"time handle past 1 clamped", 1.5, 0, 1, 1, 0.875, 0.5},
      {"start", 0.42, 0, 0.58, 1, 0, 0},
      {"end", 0.42, 0, 0.58, 1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(EaseProgress(c.ox, c.oy, c.ix, c.iy, c.x), c.expected, 1e-9) << c.what;
  }
}

TEST(LottieEase, EaseInAndOutIsSlowAtTheEndsAndSymmetric) {
  const double quarter = EaseProgress(0.42, 0, 0.58, 1, 0.25);
  EXPECT_LT(quarter, 0.25);
  EXPECT_NEAR(EaseProgress(0.42, 0, 0.58, 1, 0.75), 1 - quarter, 1e-9);
}

// A key's part of an easing, cut out between two parameters of its cubic and
// written as an easing of its own, runs over its own span as the whole easing
// runs over that stretch of time and progress: what lets keys split where a
// motion passes a vertex keep the motion's easing exactly.
TEST(LottieEase, APieceOfAnEaseIsTheWholeOverItsOwnSpan) {
  struct Case {
    const char* what;
    refhost::Easing ease;
    double u0, u1;
  };
  const Case cases[] = {
      {"ease in and out, its middle", {0.42, 0, 0.58, 1}, 0.3, 0.7},
      {"ease in and out, from its start", {0.42, 0, 0.58, 1}, 0, 0.2},
      {"ease in and out, to its end", {0.42, 0, 0.58, 1}, 0.85, 1},
      {"time eased, progress linear", {0, THIRD, 1, 2 * THIRD}, 0.1, 0.6},
      {"a steep start", {0.1, 0.9, 0.7, 1}, 0.05, 0.5},
  };
  for (const Case& c : cases) {
    const auto piece = refhost::EasePiece(c.ease, c.u0, c.u1);
    ASSERT_TRUE(piece) << c.what;
    const auto& e = c.ease;
    const double x0 = refhost::TimeAtParameter(e, c.u0), x1 = refhost::TimeAtParameter(e, c.u1);
    const double y0 = EaseProgress(e[0], e[1], e[2], e[3], x0);
    const double y1 = EaseProgress(e[0], e[1], e[2], e[3], x1);
    for (double x = 0; x <= 1; x += 1.0 / 32) {
      const double whole = EaseProgress(e[0], e[1], e[2], e[3], x0 + x * (x1 - x0));
      const auto& p = *piece;
      EXPECT_NEAR(EaseProgress(p[0], p[1], p[2], p[3], x), (whole - y0) / (y1 - y0), 1e-9)
          << c.what << " at " << x;
    }
  }
  // The parameter at which the progress reaches a share: where the cut falls.
  const refhost::Easing in_out{0.42, 0, 0.58, 1};
  for (double share : {0.0, 0.1, 0.5, 0.93, 1.0}) {
    const double x = refhost::TimeAtParameter(in_out, refhost::ParameterAtProgress(in_out, share));
    EXPECT_NEAR(EaseProgress(0.42, 0, 0.58, 1, x), share, 1e-9) << share;
  }
}

TEST(LottieValue, StaticAndKeyframedValuesAtFrames) {
  const std::string linear =
      R"({"a": 1, "k": [{"t": 0, "s": [0, 10]}, {"t": 10, "s": [100, 20]}]})";
  const std::string e_form = R"({"a": 1, "k": [{"t": 0, "s": [0], "e": [100]}, {"t": 10}]})";
  const std::string hold = R"({"a": 1, "k": [{"t": 0, "s": [0], "h": 1}, {"t": 10, "s": [100]}]})";
  const std::string per_dimension =
      R"({"a": 1, "k": [{"t": 0, "o": {"x": [0.3333333333333333, 0], "y": [0, 0]},
          "i": {"x": [0.6666666666666666, 1], "y": [1, 1]}, "s": [0, 0]}, {"t": 10, "s": [100, 100]}]})";
  const std::string one_for_all =
      R"({"a": 1, "k": [{"t": 0, "o": {"x": [0.3333333333333333], "y": [0]},
          "i": {"x": [0.6666666666666666], "y": [1]}, "s": [0, 0]}, {"t": 10, "s": [100, 200]}]})";
  const std::string scalar_handles =
      R"({"a": 1, "k": [{"t": 0, "o": {"x": 0.3333333333333333, "y": 0},
          "i": {"x": 0.6666666666666666, "y": 1}, "s": [0]}, {"t": 10, "s": [100]}]})";
  struct Case {
    const char* what;
    std::string property;
    double frame;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"static scalar", R"({"a": 0, "k": 5})", 3, {5}},
      {"static array", R"({"a": 0, "k": [1, 2, 3]})", 3, {1, 2, 3}},
      {"linear between", linear, 2.5, {25, 12.5}},
      {"first held before", linear, -5, {0, 10}},
      {"at the last", linear, 10, {100, 20}},
      {"last held after", linear, 99, {100, 20}},
      {"end from e", e_form, 5, {50}},
      {"after an e-form's last, the end of the one before", e_form, 20, {100}},
      {"hold until the next", hold, 9.99, {0}},
      {"hold ends at the next", hold, 10, {100}},
      {"ease per dimension", per_dimension, 2.5, {15.625, 25}},
      {"one ease for every dimension", one_for_all, 2.5, {15.625, 31.25}},
      {"handles written as numbers", scalar_handles, 2.5, {15.625}},
      {"keyframes without a", R"({"k": [{"t": 0, "s": [0]}, {"t": 10, "s": [10]}]})", 5, {5}},
      {"one keyframe", R"({"a": 1, "k": [{"t": 4, "s": [7]}]})", 0, {7}},
  };
  for (const Case& c : cases) {
    const std::vector<double> value = ValueAt(json::parse(c.property), c.frame);
    ASSERT_EQ(value.size(), c.expected.size()) << c.what;
    for (std::size_t d = 0; d < value.size(); ++d) {
      EXPECT_NEAR(value[d], c.expected[d], 1e-9) << c.what << ", dimension " << d;
    }
  }
}

TEST(LottieValue, IsAnimatedByItsFlagOrItsKeyframes) {
  EXPECT_TRUE(IsAnimated(json::parse(R"({"a": 1, "k": [{"t": 0, "s": [1]}]})")));
  EXPECT_TRUE(IsAnimated(json::parse(R"({"k": [{"t": 0, "s": [1]}]})")));
  EXPECT_FALSE(IsAnimated(json::parse(R"({"a": 0, "k": [1, 2]})")));
  EXPECT_FALSE(IsAnimated(json::parse(R"({"k": [1, 2]})")));
  EXPECT_FALSE(IsAnimated(json::parse("[1, 2]")));
}

TEST(LottieValue, ErrorsNameTheFaultyPlace) {
  const json bad_value = json::parse(R"({"a": 1, "k": [{"t": 0, "s": ["x"]}]})");
  EXPECT_EQ(LottieErrorOf([&] {
              ValueAt(bad_value, 0, {"f.json", "/layers/0/ks/r"});
            }),
            R"(f.json: /layers/0/ks/r/k/0/s/0: expected a number, found the string "x")");
  EXPECT_EQ(LottieErrorOf([&] { ValueAt(bad_value, 0); }),
            R"(a Lottie property at /k/0/s/0: expected a number, found the string "x")");
  struct Case {
    std::string property;
    std::string message;
  };
  const Case cases[] = {
      {"12", "a Lottie property: expected a property (an object with \"k\"), found 12"},
      {R"({"a": 0})", R"(a Lottie property: missing "k")"},
      {R"({"a": 1, "k": []})", "a Lottie property at /k: expected at least 1 element, found 0"},
      {R"({"a": 1, "k": [{"s": [1]}]})", R"(a Lottie property at /k/0: missing "t")"},
      {R"({"a": 1, "k": [{"t": 0, "s": [1]}, {"t": 10, "s": [1, 2]}]})",
       "a Lottie property at /k/1/s: has 2 values where the keyframe's start has 1"},
      {R"({"a": 1, "k": [{"t": 0, "s": [1]}, {"t": 10}]})",
       R"(a Lottie property at /k/1: missing "s")"},
      {R"({"a": 1, "k": [{"t": 0, "s": [-1e308], "o": {"x": 0.5, "y": -1e308}, "i": {"x": 0.5, "y": 1}},
                         {"t": 10, "s": [1e308]}]})",
       "a Lottie property: its value at frame 5 is not a finite number (its numbers are too "
       "large to compute with)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LottieErrorOf([&] { ValueAt(json::parse(c.property), 5); }), c.message) << c.property;
  }
}

}  // namespace
