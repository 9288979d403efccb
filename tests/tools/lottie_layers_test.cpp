// Layers: found by name, by "#ind" or by pointer, their sizes, and their own
// time.
#include <gtest/gtest.h>

#include <string>

#include "lottie_fixtures.h"
#include "refhost/lottie/lottie_paths.h"

namespace {

using namespace refhost::lottie;

// Each case is consistent with the local frame being (frame − start) / stretch. For example, start
// 10, stretch 2 and frame 30 give (30 − 10) / 2 = 10. Start −5, stretch 0.5 and frame 5 give 10 /
// 0.5 = 20. A negative stretch gives a negative local frame: 10 / −1 = −10.
TEST(LottieLayers, LocalFrameCountsStartAndStretch) {
  struct Case {
    double start, stretch, frame, local;
  };
  const Case cases[] = {
      {0, 1, 12, 12}, {10, 1, 12, 2}, {10, 2, 30, 10}, {-5, 0.5, 5, 20}, {0, -1, 10, -10},
  };
  for (const Case& c : cases) {
    LayerInfo layer;
    layer.start_time = c.start;
    layer.stretch = c.stretch;
    // The failure message uses the file's own keys, "st" and "sr", so a failing case can be
    // matched to the Lottie fields it models.
    EXPECT_DOUBLE_EQ(layer.LocalFrame(c.frame), c.local)
        << "st " << c.start << ", sr " << c.stretch << ", frame " << c.frame;
  }
}

TEST(LottieLayers, ByNameAndByIndex) {
  const Document document = LottieFixture("road-and-car.json");
  // A plain name is matched against the layers' "nm". The result carries the layer's JSON pointer,
  // its "ind" as index and its "ty" as type.
  const LayerInfo car = FindLayer(document, "/layers", "Car");
  EXPECT_EQ(car.pointer, "/layers/0");
  EXPECT_EQ(car.index, 1);
  EXPECT_EQ(car.type, 4);
  // A leading "#" asks by the layer's "ind" and not by its position. Road sits at /layers/1 but is
  // found as #2.
  const LayerInfo road = FindLayer(document, "/layers", "#2");
  EXPECT_EQ(road.name, "Road");
  EXPECT_EQ(road.composition, "/layers");
  EXPECT_EQ(road.in_point, 0);
  EXPECT_EQ(road.out_point, 60);
  // The parent stays empty when the layer has no "parent" key.
  EXPECT_FALSE(road.parent.has_value());
}

TEST(LottieLayers, TimesAndSizesByKind) {
  const Document fractional = LottieFixture("fractional.json");
  const LayerInfo orbit = FindLayer(fractional, "/layers", "Orbit");
  EXPECT_EQ(orbit.type, 0);
  EXPECT_EQ(orbit.start_time, 10);
  EXPECT_EQ(orbit.width, 200);
  const LayerInfo satellite = FindLayer(fractional, "/assets/0/layers", "Satellite");
  EXPECT_EQ(satellite.pointer, "/assets/0/layers/0");
  // Satellite lives in an asset's composition, yet its pointer is built the same way, with the
  // composition prefix.
  EXPECT_EQ(satellite.width, 200);  // its composition's, which the precomp layer shows

  EXPECT_EQ(FindLayer(LottieFixture("masks.json"), "/layers", "Plate").height, 300);  // a solid's
  EXPECT_EQ(FindLayer(LottieFixture("road-and-car.json"), "/layers", "Car").width, 512);

  // An image layer ("ty" 2) takes its width and height from the asset its "refId" names, here 64
  // by 48. Its "sr" and "parent" are read as written.
  const Document images = LottieWithLayers(
      R"({"ty": 2, "nm": "Photo", "refId": "image_0", "ip": 0, "op": 30, "st": 0, "sr": 1.5,
          "parent": 4})",
      R"({"id": "image_0", "w": 64, "h": 48, "u": "images/", "p": "img_0.png"})");
  const LayerInfo photo = FindLayer(images, "/layers", "Photo");
  EXPECT_EQ(photo.width, 64);
  EXPECT_EQ(photo.height, 48);
  EXPECT_EQ(photo.stretch, 1.5);
  EXPECT_EQ(photo.parent, 4);
  // This layer JSON has no "ind" key, so the index is left empty rather than given a default.
  EXPECT_FALSE(photo.index.has_value());
}

TEST(LottieLayers, ByPointer) {
  EXPECT_EQ(LayerAt(LottieFixture("road-and-car.json"), "/layers/1").name, "Road");
  EXPECT_EQ(LayerAt(LottieFixture("fractional.json"), "/assets/0/layers/1").name, "Ring");
  // A pointer is refused when the index is out of range (2), has a leading zero (01), is empty or
  // missing, or is negative. It is also refused when it lacks the leading slash, or names an asset
  // composition that this file does not have.
  for (const char* pointer : {"/layers/2", "/layers/01", "/layers/", "/layers", "layers/0",
                              "/assets/0/layers/0", "/layers/-1"}) {
    // Every refusal has the same form: the file name, the pointer as given, and the two accepted
    // shapes of a layer pointer.
    EXPECT_EQ(LottieErrorOf([&] { LayerAt(LottieFixture("road-and-car.json"), pointer); }),
              std::string("road-and-car.json: no layer at \"") + pointer +
                  "\"; a layer's pointer is /layers/N or /assets/K/layers/N");
  }
}

TEST(LottieLayers, NoneOrSeveralListWhatThereIs) {
  struct Case {
    const char* file;
    const char* composition;
    const char* asked;
    const char* message;
  };
  // A miss lists the composition's layers with their "#ind". A name shared by several layers lists
  // each one's pointer, name and index. An unknown composition lists the compositions the file
  // does have.
  const Case cases[] = {
      {"road-and-car.json", "/layers", "Truck",
       R"(road-and-car.json: no layer "Truck" in /layers; its layers: Car (#1), Road (#2))"},
      {"road-and-car.json", "/layers", "#7",
       "road-and-car.json: no layer #7 in /layers; its layers: Car (#1), Road (#2)"},
      {"duplicates.json", "/layers", "Road",
       R"(duplicates.json: "Road" names 2 layers in /layers: /layers/1 "Road" (#2), /layers/2 "Road" (#3))"},
      {"road-and-car.json", "/assets/0/layers", "Car",
       R"(road-and-car.json: no composition "/assets/0/layers"; the file's compositions: /layers)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LottieErrorOf([&] { FindLayer(LottieFixture(c.file), c.composition, c.asked); }),
              c.message);
  }
}

}  // namespace
