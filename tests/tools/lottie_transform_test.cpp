// Transforms composed as players compose them: anchor, scale, skew, rotation,
// position, each checked on the point (3, 4) against numbers worked out by hand.
#include "refhost/lottie/lottie_transform.h"

#include <gtest/gtest.h>

#include <string>

#include "lottie_fixtures.h"

namespace {

using namespace refhost::lottie;
using json = nlohmann::ordered_json;

// Each case is evaluated at frame 0 and applied to (3, 4). The expected points follow the order
// anchor, scale, skew, rotation, position.
TEST(LottieTransform, EachComponentAndAllTogetherOnAPoint) {
  struct Case {
    const char* what;
    std::string transform;
    double x, y;
  };
  // Worked numbers: anchor (1, 2) gives (3-1, 4-2) = (2, 2); scale (200%, 50%) gives (6, 2);
  // position adds (10, 20). In "r before rz" the point is left unturned, so r takes precedence
  // over rz. The opacity in "all together" does not move the point.
  const Case cases[] = {
      {"nothing", "{}", 3, 4},
      {"anchor", R"({"a": {"a": 0, "k": [1, 2, 0]}})", 2, 2},
      {"position", R"({"p": {"a": 0, "k": [10, 20, 0]}})", 13, 24},
      {"split position", R"({"p": {"s": true, "x": {"a": 0, "k": 10}, "y": {"a": 0, "k": 20}}})",
       13, 24},
      {"scale", R"({"s": {"a": 0, "k": [200, 50, 100]}})", 6, 2},
      // Clockwise on a y-down screen: (x, y) -> (x cos r - y sin r, x sin r + y cos r).
      {"quarter turn", R"({"r": {"a": 0, "k": 90}})", -4, 3},
      {"30 degrees", R"({"r": {"a": 0, "k": 30}})", 3 * 0.8660254037844386 - 4 * 0.5,
       3 * 0.5 + 4 * 0.8660254037844386},
      {"a 3D layer's rz", R"({"rz": {"a": 0, "k": 90}})", -4, 3},
      {"r before rz", R"({"r": {"a": 0, "k": 0}, "rz": {"a": 0, "k": 90}})", 3, 4},
      // Skew 45° along the x axis: x' = x - tan(45°)·y.
      {"skew", R"({"sk": {"a": 0, "k": 45}})", -1, 4},
      // Along the y axis: turned by 90° to (-4, 3), sheared to (-7, 3), turned back.
      {"skew along another axis", R"({"sk": {"a": 0, "k": 45}, "sa": {"a": 0, "k": 90}})", 3, 7},
      // (3, 4) - anchor (1, 2) = (2, 2); scaled (4, 1); skewed (3, 1); turned (-1, 3);
      // moved by (10, 20).
      {"all together", R"({"a": {"a": 0, "k": [1, 2]}, "s": {"a": 0, "k": [200, 50]},
          "sk": {"a": 0, "k": 45}, "r": {"a": 0, "k": 90}, "p": {"a": 0, "k": [10, 20]},
          "o": {"a": 0, "k": 50}})",
       9, 23},
  };
  for (const Case& c : cases) {
    double x = 0, y = 0;
    // Apply writes its result through the x and y out-parameters.
    TransformAt(json::parse(c.transform), 0).Apply(3, 4, x, y);
    EXPECT_NEAR(x, c.x, 1e-12) << c.what;
    EXPECT_NEAR(y, c.y, 1e-12) << c.what;
  }
}

// At frame 10 the rotation is 90 and the position is (10, 20). (3, 4) turns to (-4, 3), then moves
// to (6, 23). At frame 0 both are 0, so the point is unchanged.
TEST(LottieTransform, AnimatedComponentsAtTheirFrame) {
  const json transform = json::parse(
      R"({"r": {"a": 1, "k": [{"t": 0, "s": [0]}, {"t": 10, "s": [90]}]},
          "p": {"a": 1, "k": [{"t": 0, "s": [0, 0]}, {"t": 10, "s": [10, 20]}]}})");
  double x = 0, y = 0;
  TransformAt(transform, 10).Apply(3, 4, x, y);
  EXPECT_NEAR(x, 6, 1e-12);
  EXPECT_NEAR(y, 23, 1e-12);
  TransformAt(transform, 0).Apply(3, 4, x, y);
  EXPECT_NEAR(x, 3, 1e-12);
  EXPECT_NEAR(y, 4, 1e-12);
}

TEST(LottieTransform, ThenAppliesThisFirstAndVectorsIgnoreTranslation) {
  // {1, 0, 0, 1, 1, 0} moves x by 1, and {2, 0, 0, 2, 0, 0} doubles. move.Then(twice) sends the
  // origin to (1, 0) and then to (2, 0); twice.Then(move) doubles 0 and then moves it to 1.
  const Affine move{1, 0, 0, 1, 1, 0};
  const Affine twice{2, 0, 0, 2, 0, 0};
  double x = 0, y = 0;
  move.Then(twice).Apply(0, 0, x, y);
  EXPECT_EQ(x, 2);
  twice.Then(move).Apply(0, 0, x, y);
  EXPECT_EQ(x, 1);
  // ApplyVector drops the translation, so (1, 1) is only doubled, to (2, 2).
  move.Then(twice).ApplyVector(1, 1, x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
}

// The file name and pointer passed to TransformAt become the message's prefix, and the faulty
// component (/s) is appended. Without them the prefix is "a Lottie property".
TEST(LottieTransform, ErrorsNameTheComponent) {
  EXPECT_EQ(
      LottieErrorOf([] {
        TransformAt(json::parse(R"({"s": {"a": 0, "k": 100}})"), 0, {"f.json", "/layers/2/ks"});
      }),
      "f.json: /layers/2/ks/s: expected at least 2 values, found 1");
  EXPECT_EQ(LottieErrorOf([] {
              // A scale of 1e300% times an anchor of 1e300 overflows the double range. The refusal
              // names the whole transform rather than one component.
              TransformAt(json::parse(R"({"s": {"a": 0, "k": [1e300, 1e300]},
                                          "a": {"a": 0, "k": [1e300, 0]}})"),
                          0, {"f.json", "/layers/2/ks"});
            }),
            "f.json: /layers/2/ks: its matrix at frame 0 is not finite (its numbers are too "
            "large to compute with)");
  EXPECT_EQ(LottieErrorOf([] { TransformAt(json::parse("[]"), 0); }),
            "a Lottie property: expected a transform (an object), found an array");
}

}  // namespace
