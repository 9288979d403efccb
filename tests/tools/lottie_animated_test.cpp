// Keyframed paths: the shape between keyframes with the file's easing, hold
// keyframes, both keyframe forms, and the first and last shapes held outside.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lottie_fixtures.h"
#include "refhost/lottie/lottie_paths.h"

namespace {

using namespace refhost::lottie;

// The wave's middle vertex rises from y 0 to -100 over frames 0 to 20 (eased in
// and out), holds there until 30, jumps to 100 and falls linearly to 0 at 45,
// while its in-tangent goes from -50 to -80 from 30 to 45. Its group moves it
// down by 10.
TEST(LottieAnimatedPath, TheMiddleVertexThroughTheKeyframes) {
  struct Case {
    double frame;
    double y;
    double in_x;
  };
  const Case cases[] = {
      {-5, 10, -50},     // before the first keyframe: the first shape
      {0, 10, -50},      //
      {10, -40, -50},    // half way with a symmetric ease: half the rise
      {20, -90, -50},    // the held shape
      {25, -90, -50},    //
      {29.9, -90, -50},  //
      {30, 110, -50},    // the hold ends at the next keyframe
      {37.5, 60, -65},   // linear half way
      {45, 10, -80},     // the last shape
      {100, 10, -80},    // and after it
  };
  const Document document = LottieFixture("animated.json");
  for (const char* name : {"Wave/Group 1/Path 1", "Wave/Group 1/Path 2"}) {
    const LottiePath path = FindPath(document, name);
    for (const Case& c : cases) {
      const PathShape shape = path.ShapeAt(c.frame);
      ASSERT_EQ(shape.vertices.size(), 3u);
      EXPECT_NEAR(shape.vertices[1].y, c.y, 1e-9) << name << " at " << c.frame;
      EXPECT_NEAR(shape.vertices[1].in_x, c.in_x, 1e-9) << name << " at " << c.frame;
      EXPECT_NEAR(shape.vertices[0].x, -150, 1e-9) << name << " at " << c.frame;
    }
  }
}

TEST(LottieAnimatedPath, EasedInAndOutSlowAtBothEnds) {
  const LottiePath path = FindPath(LottieFixture("animated.json"), "Wave/Group 1/Path 1");
  const double quarter = path.ShapeAt(5).vertices[1].y - 10;
  const double three_quarters = path.ShapeAt(15).vertices[1].y - 10;
  EXPECT_GT(quarter, -25);  // less than a quarter of the rise
  EXPECT_NEAR(quarter + three_quarters, -100, 1e-9);
}

// The older form ends each keyframe with its end shape `e` and closes with a
// keyframe of its time alone; it must read exactly as the newer form.
TEST(LottieAnimatedPath, BothKeyframeFormsGiveTheSameShapes) {
  const Document document = LottieFixture("animated.json");
  const LottiePath newer = FindPath(document, "Wave/Group 1/Path 1");
  const LottiePath older = FindPath(document, "Wave/Group 1/Path 2");
  for (double frame = -2; frame <= 50; frame += 0.25) {
    const PathShape a = newer.ShapeAt(frame);
    const PathShape b = older.ShapeAt(frame);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (std::size_t k = 0; k < a.vertices.size(); ++k) {
      EXPECT_NEAR(a.vertices[k].y, b.vertices[k].y, 1e-9) << frame;
      EXPECT_NEAR(a.vertices[k].out_x, b.vertices[k].out_x, 1e-9) << frame;
    }
  }
}

TEST(LottieAnimatedPath, KnowsItsKeyframeSpan) {
  const Document document = LottieFixture("animated.json");
  for (const char* name : {"Wave/Group 1/Path 1", "Wave/Group 1/Path 2"}) {
    const LottiePath path = FindPath(document, name);
    EXPECT_TRUE(path.Animated()) << name;
    EXPECT_FALSE(path.Closed()) << name;
    EXPECT_EQ(path.FirstKeyFrame(), 0) << name;
    EXPECT_EQ(path.LastKeyFrame(), 45) << name;
  }
  const LottiePath road = FindPath(LottieFixture("road-and-car.json"), "Road/Group 1/Path 1");
  EXPECT_EQ(road.FirstKeyFrame(), 0);
  EXPECT_EQ(road.LastKeyFrame(), 0);
}

}  // namespace
