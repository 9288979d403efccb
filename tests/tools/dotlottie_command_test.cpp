// The lottie command on .lottie packages: the follow written into the package's
// animation with every other entry kept, a new package from a JSON file on
// request, a warning where a slot could override the bake, and each refusal in
// one line with nothing written.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "host/commands.h"
#include "host/lottie_command.h"
#include "host/lottie_train_demo.h"
#include "lottie_command_run.h"
#include "lottie_validator.h"
#include "refhost/lottie/dotlottie_package.h"
#include "temp_dir.h"
#include "zip_fixtures.h"

namespace {

using json = nlohmann::ordered_json;
using refhost::lottie::DotLottiePackage;
using namespace thimbleroute_cli;

std::string Road() {
  return ReadBytes(std::filesystem::path(THIMBLEROUTE_SCENES) / "lottie" / "road-and-car.json");
}

// A version 1 package of the road, another animation and a picture, as an
// exporter that names the road its active animation writes it.
std::vector<ZipEntry> RoadPackageV1(const std::string& road = Road()) {
  return {
      {"manifest.json",
       R"({"version":"1.0","activeAnimationId":"road","animations":[{"id":"intro"},{"id":"road"}]})"},
      {"animations/intro.json", Road(), ZIP_CM_STORE},
      {"images/img_0.png", std::string("\x89PNG\r\n\x1a\n", 8), ZIP_CM_STORE},
      {"animations/road.json", road}};
}

TEST(DotLottieCommand, WritesTheFollowIntoThePackageAndKeepsEveryOtherEntry) {
  TempDir dir;
  MakeZip(dir / "road.lottie", RoadPackageV1());
  std::ostringstream out, err;
  ASSERT_EQ(LottieCommand(RoadFollow(dir / "road.lottie"), out, err), EXIT_OK) << err.str();
  EXPECT_NE(out.str().find("Wrote " + (dir / "road-follow.lottie").string()), std::string::npos)
      << out.str();

  const std::vector<RawEntry> before = RawEntries(dir / "road.lottie");
  const std::vector<RawEntry> after = RawEntries(dir / "road-follow.lottie");
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].name, before[i].name);
    if (after[i].name == "animations/road.json") {
      EXPECT_NE(after[i].compressed, before[i].compressed);
    } else {
      EXPECT_EQ(after[i].compressed, before[i].compressed) << after[i].name;
    }
  }
  const DotLottiePackage written = DotLottiePackage::Load(dir / "road-follow.lottie");
  const json road = json::parse(written.AnimationText("road"));
  EXPECT_EQ(road["layers"][0]["ks"]["p"]["a"], 1) << "the car's position is keyed";
  WriteBytes(dir / "road-follow.json", written.AnimationText("road"));
  WriteBytes(dir / "road.json", Road());
  ExpectValidLottie(dir / "road.json", dir / "road-follow.json");
}

// The file as the host's exporter writes it, inside a package: with no option
// the effect's own instance is followed in the package's animation, which comes
// out as the same animation, to the byte, as the JSON file would, the package's
// other entries as they were.
TEST(DotLottieCommand, FollowsTheEffectsOwnInstanceInsideAPackageAsInJson) {
  TempDir dir;
  const std::string exported = ReadBytes(std::filesystem::path(THIMBLEROUTE_SCENES) / "lottie" /
                                         "road-and-car-exported.json");
  MakeZip(dir / "road.lottie", RoadPackageV1(exported));
  WriteBytes(dir / "road.json", exported);
  for (const char* input : {"road.lottie", "road.json"}) {
    LottieOptions options;
    options.input = dir / input;
    const LottieOutcome outcome = RunLottieCommand(options);
    ASSERT_EQ(outcome.code, EXIT_OK) << outcome.err << outcome.out;
    EXPECT_NE(outcome.out.find("its Point and Angle took \"Car\"'s keys"), std::string::npos)
        << outcome.out;
  }
  const DotLottiePackage written = DotLottiePackage::Load(dir / "road-follow.lottie");
  EXPECT_EQ(written.AnimationText("road"), ReadBytes(dir / "road-follow.json"));
  const json road = json::parse(written.AnimationText("road"));
  EXPECT_FALSE(road["layers"][0]["ks"]["p"].contains("x")) << "the link's expression is gone";
  const std::vector<RawEntry> before = RawEntries(dir / "road.lottie");
  const std::vector<RawEntry> after = RawEntries(dir / "road-follow.lottie");
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].name, before[i].name);
    if (after[i].name != "animations/road.json") {
      EXPECT_EQ(after[i].compressed, before[i].compressed) << after[i].name;
    }
  }
}

TEST(DotLottieCommand, PacksAJsonFileOnRequestAndWritesJsonFromAPackageOnRequest) {
  TempDir dir;
  WriteBytes(dir / "road.json", Road());
  LottieOptions options = RoadFollow(dir / "road.json");
  options.out = dir / "packed.lottie";
  std::ostringstream out, err;
  ASSERT_EQ(LottieCommand(options, out, err), EXIT_OK) << err.str();
  const DotLottiePackage packed = DotLottiePackage::Load(dir / "packed.lottie");
  EXPECT_EQ(packed.Choose(std::nullopt), "road");

  options = RoadFollow(dir / "packed.lottie");
  options.out = dir / "again.json";
  ASSERT_EQ(LottieCommand(options, out, err), EXIT_OK) << err.str();
  EXPECT_EQ(json::parse(ReadBytes(dir / "again.json"))["layers"][0]["ks"]["p"]["a"], 1);
}

// Every option of the follow works inside a package as in the JSON itself: the
// demo's train (three cars, a trail, flip past a full turn) written into a
// package is the same animation, to the byte, as written into the JSON file.
TEST(DotLottieCommand, FollowsATrainWithATrailAndFlipInsideAPackageAsInJson) {
  TempDir dir;
  std::ostringstream out, err;
  ASSERT_EQ(LottieTrainDemo(dir.Path(), THIMBLEROUTE_MODULE_PATH, false, out, err), EXIT_OK)
      << err.str();
  DotLottiePackage::WriteNew("cars", ReadBytes(dir / "road-and-cars.json"), dir / "cars.lottie");

  LottieOptions options = RoadFollow(dir / "cars.lottie");
  options.followers = {"Car", "Car 2", "Car 3"};
  options.spacing = 30;
  options.offsets = {"0=0", "119=540"};
  options.orient = "flip";
  options.trail = true;
  ASSERT_EQ(LottieCommand(options, out, err), EXIT_OK) << err.str();
  const DotLottiePackage written = DotLottiePackage::Load(dir / "cars-follow.lottie");
  EXPECT_EQ(written.AnimationText("cars"), ReadBytes(dir / "road-and-cars-follow.json"));
}

TEST(DotLottieCommand, WarnsWhereASlotCouldOverrideTheBakedMotion) {
  TempDir dir;
  json road = json::parse(Road());
  road["layers"][0]["ks"]["p"]["sid"] = "car_place";
  MakeZip(dir / "road.lottie", RoadPackageV1(road.dump()));
  std::ostringstream out, err;
  ASSERT_EQ(LottieCommand(RoadFollow(dir / "road.lottie"), out, err), EXIT_OK) << err.str();
  EXPECT_NE(out.str().find("warning: the follower's position "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\"car_place\""), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("warning: the follower's rotation"), std::string::npos) << out.str();
}

struct Refusal {
  const char* name;
  std::function<void(const TempDir&)> make;  // writes in.lottie (or in.json)
  std::function<void(LottieOptions&)> options;
  const char* says;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class DotLottieCommandRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(DotLottieCommandRefuses, WithOneLineAndWritesNothing) {
  const Refusal& r = GetParam();
  TempDir dir;
  r.make(dir);
  const std::vector<std::string> made = dir.Entries();
  LottieOptions options = RoadFollow(dir / made.at(0));
  options.preview = dir / "preview";
  r.options(options);
  ExpectLottieRefusal(options, r.says);
  EXPECT_EQ(dir.Entries(), made);
}

auto Keep = [](LottieOptions&) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, DotLottieCommandRefuses,
    ::testing::Values(
        Refusal{"NoSuchAnimation", [](auto& d) { MakeZip(d / "in.lottie", RoadPackageV1()); },
                [](LottieOptions& o) { o.animation = "outro"; },
                "no animation \"outro\"; the package has \"intro\", \"road\""},
        Refusal{"BrokenZip",
                [](auto& d) {
                  MakeZip(d / "in.lottie", RoadPackageV1());
                  const std::string bytes = ReadBytes(d / "in.lottie");
                  WriteBytes(d / "in.lottie", bytes.substr(0, bytes.size() / 2));
                },
                Keep, "zip archive"},
        Refusal{"ManifestNotJson",
                [](auto& d) {
                  MakeZip(d / "in.lottie", {{"manifest.json", "animations: [road]"},
                                            {"animations/road.json", Road()}});
                },
                Keep, "manifest.json is not JSON"},
        Refusal{"ManifestNamesAMissingEntry",
                [](auto& d) {
                  MakeZip(d / "in.lottie", {{"manifest.json", R"({"animations":[{"id":"road"}]})"},
                                            {"a/road.json", Road()}});
                },
                Keep,
                "names the animation \"road\", but the package has no entry animations/road.json"},
        Refusal{"AnimationOfAJsonFile", [](auto& d) { WriteBytes(d / "in.json", Road()); },
                [](LottieOptions& o) { o.animation = "road"; },
                "is a Lottie JSON file, not a .lottie package"}));

}  // namespace
