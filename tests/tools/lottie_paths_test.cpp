// Finding a Lottie file's paths by name or pointer, in their layer's space: masks
// as written, shape paths through their groups' transforms.
#include "refhost/lottie/lottie_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lottie_fixtures.h"

namespace {

using namespace refhost::lottie;

// Each of the six numbers is compared within 1e-9. `what` labels which vertex failed.
void ExpectVertex(const refhost::geometry::MaskVertex& v, double x, double y, double in_x,
                  double in_y, double out_x, double out_y, const std::string& what) {
  EXPECT_NEAR(v.x, x, 1e-9) << what;
  EXPECT_NEAR(v.y, y, 1e-9) << what;
  EXPECT_NEAR(v.in_x, in_x, 1e-9) << what;
  EXPECT_NEAR(v.in_y, in_y, 1e-9) << what;
  EXPECT_NEAR(v.out_x, out_x, 1e-9) << what;
  EXPECT_NEAR(v.out_y, out_y, 1e-9) << what;
}

TEST(LottiePaths, ListsEveryMaskAndShapePathOfEveryComposition) {
  struct Case {
    const char* file;
    // Each entry pairs the listed name with the JSON pointer. A shape path's name is
    // layer/group/…/path, and a mask's is layer/mask:name. Asset compositions are listed too.
    std::vector<std::pair<std::string, std::string>> paths;
  };
  const Case cases[] = {
      {"road-and-car.json", {{"Road/Group 1/Path 1", "/layers/1/shapes/0/it/0"}}},
      {"masks.json",
       {{"Plate/mask:Mask 1", "/layers/1/masksProperties/0"},
        {"Plate/mask:Mask 2", "/layers/1/masksProperties/1"}}},
      {"animated.json",
       {{"Wave/Group 1/Path 1", "/layers/1/shapes/0/it/0"},
        {"Wave/Group 1/Path 2", "/layers/1/shapes/0/it/1"}}},
      {"fractional.json", {{"Ring/Circle/Path 1", "/assets/0/layers/1/shapes/0/it/0"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> listed;
    // Only name and pointer are compared, in the order ListPaths returns them.
    for (const PathListing& line : ListPaths(LottieFixture(c.file))) {
      listed.emplace_back(line.name, line.pointer);
    }
    EXPECT_EQ(listed, c.paths) << c.file;
  }
}

TEST(LottiePaths, ByNameAndByPointerTheSamePath) {
  struct Case {
    const char* file;
    const char* name;
    const char* pointer;
    const char* layer;
    bool is_mask;
  };
  const Case cases[] = {
      {"road-and-car.json", "Road/Group 1/Path 1", "/layers/1/shapes/0/it/0", "/layers/1", false},
      {"masks.json", "Plate/mask:Mask 2", "/layers/1/masksProperties/1", "/layers/1", true},
      {"fractional.json", "Ring/Circle/Path 1", "/assets/0/layers/1/shapes/0/it/0",
       "/assets/0/layers/1", false},
  };
  for (const Case& c : cases) {
    const Document document = LottieFixture(c.file);
    // Looking up by name and by pointer must give the same path, with the same layer and the same
    // mask/shape kind.
    for (const char* asked : {c.name, c.pointer}) {
      const LottiePath path = FindPath(document, asked);
      EXPECT_EQ(path.Name(), c.name) << asked;
      EXPECT_EQ(path.Pointer(), c.pointer) << asked;
      EXPECT_EQ(path.Layer().pointer, c.layer) << asked;
      EXPECT_EQ(path.IsMask(), c.is_mask) << asked;
    }
  }
}

// The road's group turns by 90°, scales by 125 % about its anchor (10, 0) and
// moves by (0, 20): (x, y) -> (-1.25 y, 1.25 (x - 10) + 20), and a tangent
// (x, y) -> (-1.25 y, 1.25 x).
TEST(LottiePaths, AShapePathIsFoldedThroughItsGroupsTransform) {
  const LottiePath road = FindPath(LottieFixture("road-and-car.json"), "Road/Group 1/Path 1");
  EXPECT_FALSE(road.Closed());
  EXPECT_FALSE(road.Animated());
  // By the mapping above, the first vertex (−200, 40) comes from a written (26, 160): −1.25 · 160
  // = −200 and 1.25 · (26 − 10) + 20 = 40. Its out tangent (50, 0) comes from (0, −40), because
  // tangents skip the anchor and the move.
  const PathShape shape = road.ShapeAt(0);
  ASSERT_EQ(shape.vertices.size(), 4u);
  ExpectVertex(shape.vertices[0], -200, 40, 0, 0, 50, 0, "first");
  ExpectVertex(shape.vertices[1], -80, -30, -40, 0, 40, 0, "second");
  ExpectVertex(shape.vertices[2], 80, 50, -40, 0, 40, 0, "third");
  ExpectVertex(shape.vertices[3], 200, -40, -50, 0, 0, 0, "last");
}

// Inner group: scale (200 %, 100 %) then a quarter turn; outer group: moved by
// (100, 0). The vertex (1, 1) goes to (2, 1), (-1, 2), (99, 2); its tangent (1, 0)
// to (2, 0), (0, 2). Folding the outer group first would give (-1, 202).
TEST(LottiePaths, NestedGroupsFoldInnermostFirst) {
  const Document document = LottieWithLayers(ShapeLayerJson("Nest", R"(
      {"ty": "gr", "nm": "Outer", "it": [
        {"ty": "gr", "nm": "Inner", "it": [
          {"ty": "sh", "nm": "Path", "ks": {"a": 0, "k": {"c": true, "v": [[1, 1]], "i": [[0, 0]], "o": [[1, 0]]}}},
          {"ty": "tr", "s": {"a": 0, "k": [200, 100]}, "r": {"a": 0, "k": 90}}]},
        {"ty": "tr", "p": {"a": 0, "k": [100, 0]}}]})"));
  const LottiePath path = FindPath(document, "Nest/Outer/Inner/Path");
  // The pointer steps through both groups' "it" arrays to reach the path.
  EXPECT_EQ(path.Pointer(), "/layers/0/shapes/0/it/0/it/0");
  EXPECT_TRUE(path.Closed());
  // The in tangent (0, 0) stays zero under the linear part of both transforms. The out tangent (1,
  // 0) gets the scale and the turn but never the move.
  ExpectVertex(path.ShapeAt(0).vertices.at(0), 99, 2, 0, 0, 0, 2, "vertex");
}

TEST(LottiePaths, AMaskIsInItsLayersSpaceAsWritten) {
  const LottiePath mask = FindPath(LottieFixture("masks.json"), "Plate/mask:Mask 1");
  EXPECT_TRUE(mask.Closed());
  const PathShape shape = mask.ShapeAt(0);
  ASSERT_EQ(shape.vertices.size(), 4u);
  // A mask is returned untransformed, exactly as written in its layer's space.
  ExpectVertex(shape.vertices[1], 320, 150, 0, -49.71, 0, 49.71, "right");
  EXPECT_EQ(mask.Layer().name, "Plate");
  // The layer is a solid ("ty" 1), and its size is the solid's own 400 by 300.
  EXPECT_EQ(mask.Layer().type, 1);
  EXPECT_EQ(mask.Layer().width, 400);
  EXPECT_EQ(mask.Layer().height, 300);
}

TEST(LottiePaths, APrecompsPathKeepsItsCompositionAndSize) {
  const LottiePath ring = FindPath(LottieFixture("fractional.json"), "Ring/Circle/Path 1");
  // The layer keeps the asset composition's pointer prefix, /assets/0/layers, rather than that of
  // the precomp layer showing it.
  EXPECT_EQ(ring.Layer().composition, "/assets/0/layers");
  EXPECT_EQ(ring.Layer().width, 200);  // the precomp layer's that shows it
  EXPECT_EQ(ring.Layer().height, 200);
  ExpectVertex(ring.ShapeAt(0).vertices.at(0), 100, 40, -33.137, 0, 33.137, 0, "top");
}

TEST(LottiePaths, ANameOfTwoPathsListsTheirPointers) {
  // A name shared by two paths is refused, listing every matching pointer so one can be given
  // instead.
  EXPECT_EQ(
      LottieErrorOf([] { FindPath(LottieFixture("duplicates.json"), "Road/Group 1/Path 1"); }),
      "duplicates.json: \"Road/Group 1/Path 1\" names 2 paths: /layers/1/shapes/0/it/0, "
      "/layers/2/shapes/0/it/0; give one of these pointers instead");
  const LottiePath second = FindPath(LottieFixture("duplicates.json"), "/layers/2/shapes/0/it/0");
  // Asking by pointer reaches the second, same-named path, whose first vertex has y 20.
  EXPECT_EQ(second.ShapeAt(0).vertices.at(0).y, 20);
}

TEST(LottiePaths, NoSuchPathListsThePathsByName) {
  EXPECT_EQ(LottieErrorOf([] { FindPath(LottieFixture("masks.json"), "Plate/mask:Mask 3"); }),
            "masks.json: no path \"Plate/mask:Mask 3\"; the file's paths: Plate/mask:Mask 1, "
            "Plate/mask:Mask 2");
  // A file with nothing to find gets a message saying so instead of an empty list.
  EXPECT_EQ(LottieErrorOf([] { FindPath(LottieWithLayers(""), "Road"); }),
            "inline.json: no path \"Road\"; the file has no masks and no shape paths");

  std::string masks;
  // This builds 25 masks, M1 to M25, with ", " before every mask but the first. All have empty
  // shapes.
  for (int i = 1; i <= 25; ++i) {
    masks += std::string(i > 1 ? ", " : "") + R"({"nm": "M)" + std::to_string(i) +
             R"(", "pt": {"a": 0, "k": {"c": true, "v": [], "i": [], "o": []}}})";
  }
  const std::string many = LottieErrorOf([&] {
    FindPath(LottieWithLayers(R"({"ty": 3, "nm": "N", "ip": 0, "op": 1, "masksProperties": [)" +
                              masks + "]}"),
             "M");
  });
  // Asking for "M" matches nothing, since names need the layer prefix. The list names the first 20
  // paths, then "... (25 in all)", so M21 and later never appear.
  EXPECT_NE(many.find("N/mask:M20, ... (25 in all)"), std::string::npos) << many;
  EXPECT_EQ(many.find("N/mask:M21"), std::string::npos) << many;
}

TEST(LottiePaths, APointerAtSomethingElseSaysWhatIsThere) {
  const Document document = LottieFixture("road-and-car.json");
  struct Case {
    const char* pointer;
    const char* message;
  };
  // An object with "ty" is described by its "ty" and "nm"; one without is just "an object". An
  // index past the end and the token "~2", which is no array index, both get "nothing is there".
  const Case cases[] = {
      {"/layers/1/shapes/0",
       R"(road-and-car.json: no path at "/layers/1/shapes/0": it holds an object with "ty": "gr" named "Group 1", not a mask or a shape path ("ty": "sh") of a shape layer)"},
      {"/layers/1",
       R"(road-and-car.json: no path at "/layers/1": it holds an object with "ty": 4 named "Road", not a mask or a shape path ("ty": "sh") of a shape layer)"},
      {"/layers/1/shapes/0/it/0/ks",
       R"(road-and-car.json: no path at "/layers/1/shapes/0/it/0/ks": it holds an object, not a mask or a shape path ("ty": "sh") of a shape layer)"},
      {"/layers/9", R"(road-and-car.json: no path at "/layers/9": nothing is there)"},
      {"/layers/~2", R"(road-and-car.json: no path at "/layers/~2": nothing is there)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LottieErrorOf([&] { FindPath(document, c.pointer); }), c.message);
  }
}

TEST(LottiePaths, OnlyAShapeLayersShapesAreItsPaths) {
  // This layer has "ty" 3, not a shape layer, so its "sh" item is not listed as a path.
  const Document document = LottieWithLayers(
      R"({"ty": 3, "nm": "Null", "ip": 0, "op": 1, "shapes": [
          {"ty": "sh", "nm": "P", "ks": {"a": 0, "k": {"c": false, "v": [], "i": [], "o": []}}}]})");
  EXPECT_TRUE(ListPaths(document).empty());
}

TEST(LottiePaths, NumbersTooLargeToFoldAreRefusedNotReturned) {
  // A scale of 10000 % multiplies by 100, so the written x of 1e307 would become 1e309. That is
  // past the largest double, about 1.8e308.
  const Document document = LottieWithLayers(ShapeLayerJson("Far", R"(
      {"ty": "gr", "nm": "G", "it": [
        {"ty": "sh", "nm": "P", "ks": {"a": 0, "k": {"c": false, "v": [[1e307, 0]], "i": [[0, 0]], "o": [[0, 0]]}}},
        {"ty": "tr", "s": {"a": 0, "k": [10000, 10000]}}]})"));
  const LottiePath path = FindPath(document, "Far/G/P");
  // The overflow is found when the shape is computed at a frame, not when the path is found. The
  // error names the path's pointer and the frame.
  EXPECT_EQ(LottieErrorOf([&] { path.ShapeAt(0); }),
            "inline.json: /layers/0/shapes/0/it/0: the path's shape at frame 0 has numbers too "
            "large to compute with");
}

}  // namespace
