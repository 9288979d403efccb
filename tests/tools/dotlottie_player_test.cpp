// .lottie packages as players take them: fixtures made by dotlottie-js from our
// own JSON when the test runs (versions 1 and 2, with a picture, with a theme and
// a second animation), followed by the command in its default keys, read back by
// dotlottie-js and played by the dotLottie player in headless Chromium. The
// follower, a magenta disc centred on its anchor, must stand within a pixel of
// where rlottie draws it at whole frames, and every entry but the animation's must
// come back as it was, in its place.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "disc_road.h"
#include "host/commands.h"
#include "host/lottie_command.h"
#include "lottie_command_run.h"
#include "lottie_validator.h"
#include "temp_dir.h"
#include "web_players.h"
#include "zip_fixtures.h"

namespace {

using json = nlohmann::ordered_json;
using namespace thimbleroute_cli;

struct Package {
  const char* name;
  std::vector<std::string> make;  // dotlottie_make.mjs's version and flags
  const char* theme;              // applied in the player, or ""
};
void PrintTo(const Package& p, std::ostream* os) { *os << p.name; }

class DotLottiePlayer : public ::testing::TestWithParam<Package> {};

TEST_P(DotLottiePlayer, ShowsTheFollowerWhereItsKeysSayAndKeepsTheRest) {
  SKIP_WITHOUT_WEB_PLAYERS();
  const Package& p = GetParam();
  TempDir dir;
  WriteBytes(dir / "road.json", DiscOnTheRoad().dump());
  WriteBytes(dir / "other.json",
             ReadBytes(std::filesystem::path(THIMBLEROUTE_TEST_DATA) / "lottie" / "masks.json"));
  std::vector<std::string> make = {(dir / "in.lottie").string(), p.make[0],
                                   "road=" + (dir / "road.json").string()};
  for (std::size_t i = 1; i < p.make.size(); ++i)
    make.push_back(p.make[i] == "other" ? "other=" + (dir / "other.json").string() : p.make[i]);
  const PlayerRun made = RunPlayerScript("dotlottie_make.mjs", make, dir / "make.txt");
  ASSERT_EQ(made.status, 0) << made.output;

  LottieOptions options = RoadFollow(dir / "in.lottie");
  std::ostringstream out, err;
  ASSERT_EQ(LottieCommand(options, out, err), EXIT_OK) << err.str();

  std::vector<std::string> play = {
      (dir / "in-follow.lottie").string(), "road", "--frames", "0,29,61,119", "--compare",
      (dir / "in.lottie").string()};
  if (*p.theme) play.insert(play.end(), {"--theme", p.theme});
  const PlayerRun run = RunPlayerScript("dotlottie_play.mjs", play, dir / "play.txt");
  ASSERT_EQ(run.status, 0) << run.output;
  const json result = json::parse(run.output);

  const std::string animation = result["version"] == "2" ? "a/road.json" : "animations/road.json";
  ASSERT_EQ(result["entries"].size(), result["original"].size()) << run.output;
  for (std::size_t i = 0; i < result["entries"].size(); ++i) {
    const json& now = result["entries"][i];
    const json& was = result["original"][i];
    EXPECT_EQ(now["name"], was["name"]);
    if (now["name"] != animation) {
      EXPECT_EQ(now["sha256"], was["sha256"]) << now["name"];
    }
  }
  if (*p.theme) {
    EXPECT_EQ(result["theme"], p.theme);
  }

  const std::string written = result["json"].dump();
  for (const json& frame : result["frames"]) {
    const auto f = frame["frame"].get<std::size_t>();
    const auto expected = RlottieDiscAt(written, f);
    ASSERT_TRUE(expected) << "rlottie draws no disc at frame " << f;
    ASSERT_GT(frame["pixels"].get<int>(), 50) << "the disc is not drawn at frame " << f;
    EXPECT_NEAR(frame["x"].get<double>(), (*expected)[0], 1.0) << "frame " << f;
    EXPECT_NEAR(frame["y"].get<double>(), (*expected)[1], 1.0) << "frame " << f;
  }

  WriteBytes(dir / "road-follow.json", result["json"].dump());
  ExpectValidLottie(dir / "road.json", dir / "road-follow.json");
}

INSTANTIATE_TEST_SUITE_P(Packages, DotLottiePlayer,
                         ::testing::Values(Package{"Version2", {"v2"}, ""},
                                           Package{"Version2WithAPictureAThemeAndAnotherAnimation",
                                                   {"v2", "other", "--image", "--theme"},
                                                   "night"},
                                           Package{"Version1WithAPicture", {"v1", "--image"}, ""}));

}  // namespace
