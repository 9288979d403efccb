// What the reader refuses rather than approximate: each refusal names the
// property at fault by its pointer.
#include <gtest/gtest.h>

#include <string>

#include "lottie_fixtures.h"
#include "refhost/lottie/lottie_paths.h"

namespace {

using namespace refhost::lottie;

// Each entry stands for one layer of refused.json. The test asks for that layer's path twice, once
// by its name and once by its pointer, and expects the same refusal both times.
struct Refusal {
  const char* name;
  // The pointer in the message can differ from this one. It names the property at fault: for the
  // animated group it is it/1/r (the group's transform), while the path itself is it/0.
  const char* pointer;  // of the path
  const char* message;
};

// Entries go in layer order, so the nth entry's pointers all begin /layers/n. The entry count also
// has to match the number of paths ListPaths finds in the fixture.
const Refusal REFUSALS[] = {
    {"Animated Group/Group 1/Path 1", "/layers/0/shapes/0/it/0",
     "/layers/0/shapes/0/it/1/r: the path's group transform is animated"},
    {"Path Expression/Group 1/Path 1", "/layers/1/shapes/0/it/0",
     "/layers/1/shapes/0/it/0/ks: the path has an expression, which Lottie players do not run"},
    {"Group Expression/Group 1/Path 1", "/layers/2/shapes/0/it/0",
     "/layers/2/shapes/0/it/1/p: the path's group transform has an expression"},
    {"Vertex Count/Group 1/Path 1", "/layers/3/shapes/0/it/0",
     "/layers/3/shapes/0/it/0/ks/k/1/s/0: the shape has 4 vertices where the first keyframe's "
     "has 3; a path whose vertex count changes over time is not supported"},
    {"Opens/Group 1/Path 1", "/layers/4/shapes/0/it/0",
     "/layers/4/shapes/0/it/0/ks/k/1/s/0: the shape is open where the first keyframe's is "
     "closed; a path that opens or closes over time is not supported"},
    {"Tangents/Group 1/Path 1", "/layers/5/shapes/0/it/0",
     "/layers/5/shapes/0/it/0/ks/k/i: 2 in-tangents for 3 vertices"},
    {"Outer Animated/Outer/Inner/Path 1", "/layers/6/shapes/0/it/0/it/0",
     "/layers/6/shapes/0/it/1/s: the path's group transform is animated"},
    {"Masked/mask:Mask 1", "/layers/7/masksProperties/0",
     "/layers/7/masksProperties/0/pt: the path has an expression"},
    {"Not A Number/Group 1/Path 1", "/layers/8/shapes/0/it/0",
     "/layers/8/shapes/0/it/0/ks/k/v/1/0: expected a number, found the string \"50\""},
};

// rfind with a start of 0 only checks that the message begins with the file name and the expected
// text. The reader may add more after it without breaking this test.
TEST(LottieRefusals, EachNamesThePropertyByName) {
  const Document document = LottieFixture("refused.json");
  for (const Refusal& r : REFUSALS) {
    for (const char* asked : {r.name, r.pointer}) {
      // The message FindPath refuses with, whether the path was asked for by name or by pointer.
      const std::string message = LottieErrorOf([&] { FindPath(document, asked); });
      EXPECT_EQ(message.rfind(std::string("refused.json: ") + r.message, 0), 0u)
          << asked << "\n  gave: " << message;
    }
  }
}

TEST(LottieRefusals, RefusedPathsAreStillListed) {
  // Listing does not refuse: all nine refused paths still appear, one for each entry in REFUSALS.
  EXPECT_EQ(ListPaths(LottieFixture("refused.json")).size(), std::size(REFUSALS));
}

TEST(LottieRefusals, AnAnimatedOpacityOfAGroupIsNoReasonToRefuse) {
  // animated.json's group fades out while its paths move; opacity moves nothing.
  EXPECT_NO_THROW(FindPath(LottieFixture("animated.json"), "Wave/Group 1/Path 1"));
}

TEST(LottieRefusals, ALayerWithoutTimeOfItsOwn) {
  // A solid layer (ty 1) whose only path is an empty, static mask. Nothing is animated, yet a time
  // stretch of 0 is refused at /layers/0/sr.
  const Document document = LottieWithLayers(
      R"({"ty": 1, "nm": "Still", "ip": 0, "op": 30, "sr": 0, "sw": 10, "sh": 10,
          "masksProperties": [{"nm": "M", "pt": {"a": 0, "k": {"c": true, "v": [], "i": [], "o": []}}}]})");
  EXPECT_EQ(LottieErrorOf([&] { FindPath(document, "Still/mask:M"); }),
            "inline.json: /layers/0/sr: a time stretch of 0 leaves the layer no time of its own");
}

// A modifier reshapes what comes before it in its group, nested groups included;
// what comes after it is drawn as written.
TEST(LottieRefusals, APathThatAModifierReshapes) {
  // An open, two-vertex, static line, used twice: inside Inner, and again at the layer's top
  // level.
  const char* path = R"({"ty": "sh", "nm": "P", "ks": {"a": 0, "k": {"c": false,
      "v": [[0, 0], [10, 0]], "i": [[0, 0], [0, 0]], "o": [[0, 0], [0, 0]]}}})";
  const std::string round = R"({"ty": "rd", "nm": "Round", "r": {"a": 0, "k": 5}})";
  // The shapes are [Outer{Inner{P}, Round}, P]. Round comes after Inner inside Outer, so it
  // reshapes the nested P. The top-level P comes after Outer, so Round does not reach it.
  const Document document =
      LottieWithLayers(std::string(R"({"ty": 4, "nm": "L", "ip": 0, "op": 30, "shapes": [)") +
                       R"({"ty": "gr", "nm": "Outer", "it": [{"ty": "gr", "nm": "Inner", "it": [)" +
                       path + "]}, " + round + "]}, " + path + "]}");
  // The pointer /layers/0/shapes/0/it/1 is Round itself, not the path it reshapes.
  EXPECT_EQ(LottieErrorOf([&] { FindPath(document, "L/Outer/Inner/P"); }),
            "inline.json: /layers/0/shapes/0/it/1: a round corners modifier reshapes the path "
            "as players draw it, which a follower of the path as written would not follow; "
            "apply or remove it first");
  // The second P, outside Outer, is found without a refusal.
  EXPECT_NO_THROW(FindPath(document, "L/P"));
}

// Merge Paths in its "merge" mode only gathers paths into one shape; its boolean
// modes cut and join outlines, and a mode the file does not give is not assumed.
TEST(LottieRefusals, MergePathsOnlyInItsBooleanModes) {
  const char* path = R"({"ty": "sh", "nm": "P", "ks": {"a": 0, "k": {"c": false,
      "v": [[0, 0], [10, 0]], "i": [[0, 0], [0, 0]], "o": [[0, 0], [0, 0]]}}})";
  // "null" is spliced in as JSON null, so the file gives no mode. Only mode 1 is accepted; every
  // other mode, null included, is refused at shapes/1, the mm item.
  for (const char* mode : {"1", "2", "3", "4", "5", "null"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    const Document document = LottieWithLayers(
        std::string(R"({"ty": 4, "nm": "L", "ip": 0, "op": 30, "shapes": [)") + path +
        R"(, {"ty": "mm", "nm": "Merge", "mm": )" + mode + "}]}");
    if (std::string(mode) == "1") {
      EXPECT_NO_THROW(FindPath(document, "L/P"));
    } else {
      EXPECT_EQ(LottieErrorOf([&] { FindPath(document, "L/P"); }),
                "inline.json: /layers/0/shapes/1: a merge paths modifier reshapes the path as "
                "players draw it, which a follower of the path as written would not follow; "
                "apply or remove it first");
    }
  }
}

}  // namespace
