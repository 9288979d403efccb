// Masks taken from a Lottie file's paths, and the step that writes a bake back:
// what a scene reads from the file, and what it refuses, where.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "lottie_fixtures.h"
#include "refhost/lottie/lottie_paths.h"
#include "refhost/scene/scene.h"

namespace {

using nlohmann::json;
using refhost::scene::ParseScene;
using refhost::scene::Scene;
using refhost::scene::SceneError;

// A minimal scene around one mask: 100x100, 60 units at 30 a second. The path parameter is 1, so
// the mask must have id 1. The default steps are a single bake, which some cases extend.
json SceneWith(json mask, json steps = json::array({{{"bake", json::object()}}})) {
  return {{"layer", {{"width", 100}, {"height", 100}, {"pattern", "solid"}, {"color", "#000000"}}},
          {"time", {{"scale", 30}, {"step", 1}, {"duration", 60}}},
          {"masks", json::array({std::move(mask)})},
          {"params", {{"path", 1}}},
          {"steps", std::move(steps)}};
}

// A mask with id 1 whose shape comes from a path in a Lottie file, in place of vertices or shapes.
json LottieMask(const char* file, const char* path) {
  return {{"id", 1}, {"lottie", {{"file", file}, {"path", path}}}};
}

// Lottie file names resolve against the test data's lottie folder, the base given here.
Scene Parse(const json& scene) {
  return ParseScene(scene.dump(), "lottie-scene.json",
                    std::string(THIMBLEROUTE_TEST_DATA) + "/lottie");
}

// The host interpolates linearly between a mask's keyframes; the file eases. A
// shape at every frame where the file's path moves keeps the two the same at
// every frame, and outside that span the host's holding does the rest.
TEST(SceneLottie, AnimatedPathIsKeyedAtEveryFrameItMoves) {
  // Each shape the scene made must match the file's own ShapeAt at that same time: the vertex
  // count, and then each vertex's y and in tangent.
  const Scene scene = Parse(SceneWith(LottieMask("animated.json", "Wave/Group 1/Path 1")));
  const refhost::scene::Mask& mask = scene.masks.at(0);
  ASSERT_TRUE(mask.keyframed);
  ASSERT_TRUE(mask.lottie);
  EXPECT_EQ(mask.name, "Wave/Group 1/Path 1");
  const refhost::lottie::Document document = LottieFixture("animated.json");
  const refhost::lottie::LottiePath path =
      refhost::lottie::FindPath(document, "Wave/Group 1/Path 1");
  // Keys run from frame 0 to the path's last keyframe, with the host holding the shape outside
  // that span.
  EXPECT_EQ(mask.shapes.front().time, 0);
  EXPECT_EQ(mask.shapes.back().time, static_cast<A_long>(path.LastKeyFrame()));
  for (const refhost::scene::MaskShape& shape : mask.shapes) {
    const refhost::lottie::PathShape expected = path.ShapeAt(shape.time);
    ASSERT_EQ(shape.vertices.size(), expected.vertices.size());
    for (std::size_t i = 0; i < expected.vertices.size(); ++i) {
      EXPECT_EQ(shape.vertices[i].y, expected.vertices[i].y) << "time " << shape.time;
      EXPECT_EQ(shape.vertices[i].in_x, expected.vertices[i].in_x) << "time " << shape.time;
    }
  }
}

// With start 10, scene time t is file frame t + 10. So if the file's last key were at 40, the last
// shape would be at 30, and the shape at scene time 0 is the file's frame 10.
TEST(SceneLottie, StartShiftsTheFileAgainstTheScenesClock) {
  json mask = LottieMask("animated.json", "Wave/Group 1/Path 1");
  mask["lottie"]["start"] = 10;
  const Scene scene = Parse(SceneWith(mask));
  const refhost::lottie::Document document = LottieFixture("animated.json");
  const refhost::lottie::LottiePath path =
      refhost::lottie::FindPath(document, "Wave/Group 1/Path 1");
  // Scene time 0 is the file's frame 10, so the file's last key comes 10 earlier.
  EXPECT_EQ(scene.masks[0].shapes.back().time, static_cast<A_long>(path.LastKeyFrame()) - 10);
  EXPECT_EQ(scene.masks[0].shapes.front().vertices[1].y, path.ShapeAt(10).vertices[1].y);
}

TEST(SceneLottie, StaticMaskOfASolidIsOneShapeAndClosed) {
  // Here the path is a pointer into the file's JSON rather than a layer/group/path name. An
  // unanimated mask gives one shape and is not keyframed.
  const Scene scene = Parse(SceneWith(LottieMask("masks.json", "/layers/1/masksProperties/0")));
  EXPECT_FALSE(scene.masks[0].keyframed);
  EXPECT_EQ(scene.masks[0].shapes.size(), 1u);
  // closed must equal the file's own closed flag, at pt.k.c of that mask.
  EXPECT_EQ(scene.masks[0].closed,
            scene.masks[0]
                .lottie->document->Json()["layers"][1]["masksProperties"][0]["pt"]["k"]["c"]
                .get<bool>());
}

// scene builds the whole scene for each case, since some cases change more than the mask.
struct Refusal {
  const char* what;
  std::function<json()> scene;
  const char* where;
  const char* message;
};

// Each case is checked for the JSON Pointer of the refused value and for a substring of the
// message.
const Refusal REFUSALS[] = {
    {"shape given as well",
     [] {
       json mask = LottieMask("road-and-car.json", "Road/Group 1/Path 1");
       mask["vertices"] = json::array();
       return SceneWith(mask);
     },
     "/masks/0/vertices", "comes from the Lottie file"},
    {"no such file", [] { return SceneWith(LottieMask("missing.json", "Road")); },
     "/masks/0/lottie/file", "missing.json"},
    {"no such path", [] { return SceneWith(LottieMask("road-and-car.json", "Road/Path 9")); },
     "/masks/0/lottie/path", "no path"},
    {"nothing to write back into",
     [] {
       json scene = SceneWith(LottieMask("road-and-car.json", "Road/Group 1/Path 1"));
       // Replaces the Lottie mask with plain vertices, so write_lottie has no file to write into.
       scene["masks"][0] = {{"id", 1}, {"vertices", {{0, 0}, {9, 9}}}};
       scene["steps"].push_back({{"write_lottie", {{"follower", "Car"}}}});
       return scene;
     },
     "/steps/1/write_lottie", "no mask from a Lottie file"},
    {"follower is the path's layer",
     [] {
       json scene = SceneWith(LottieMask("road-and-car.json", "Road/Group 1/Path 1"));
       // "Road" is the layer that holds the path itself, which cannot be its own follower.
       scene["steps"].push_back({{"write_lottie", {{"follower", "Road"}}}});
       return scene;
     },
     "/steps/1/write_lottie/follower", "is the path's layer"},
    {"keys of no known kind",
     [] {
       json scene = SceneWith(LottieMask("road-and-car.json", "Road/Group 1/Path 1"));
       scene["steps"].push_back({{"write_lottie", {{"follower", "Car"}, {"keys", "few"}}}});
       return scene;
     },
     "/steps/1/write_lottie/keys", "\"compact\" or \"every-frame\""},
    {"a tolerance of nothing",
     [] {
       json scene = SceneWith(LottieMask("road-and-car.json", "Road/Group 1/Path 1"));
       // The second tolerance is 0, and the error points at element 1.
       scene["steps"].push_back(
           {{"write_lottie", {{"follower", "Car"}, {"tolerance", {0.05, 0}}}}});
       return scene;
     },
     "/steps/1/write_lottie/tolerance/1", "above 0"},
};

// The cases run in one test. SCOPED_TRACE labels any failure with the case's description, and a
// scene that parses is recorded as a failure.
TEST(SceneLottie, RefusesWhereTheProblemIs) {
  for (const Refusal& r : REFUSALS) {
    SCOPED_TRACE(r.what);
    try {
      Parse(r.scene());
      ADD_FAILURE() << "accepted";
    } catch (const SceneError& e) {
      EXPECT_EQ(e.Where(), r.where);
      EXPECT_NE(e.Message().find(r.message), std::string::npos) << e.Message();
    }
  }
}

}  // namespace
