// The playable preview: --preview writes, beside the contact sheet, a page that
// plays the output in lottie-web with its script copied beside it. Opened in
// headless Chromium with every network request refused, its slider moved to a
// frame, the follower (a magenta disc) must stand within a pixel of where the
// written file keys it then, with the path drawn and play/pause working. The
// input is a .lottie, so the page plays the animation inside the package.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "disc_road.h"
#include "host/commands.h"
#include "host/lottie_command.h"
#include "host/lottie_preview.h"
#include "lottie_command_run.h"
#include "refhost/lottie/dotlottie_package.h"
#include "temp_dir.h"
#include "web_players.h"
#include "zip_fixtures.h"

namespace {

using json = nlohmann::ordered_json;
using namespace thimbleroute_cli;

TEST(LottiePreviewPage, PlaysTheOutputOfflineWithTheFollowerWhereTheFileSays) {
  SKIP_WITHOUT_WEB_PLAYERS();
  ASSERT_TRUE(LottieWebScript()) << "the test build copies lottie-web from the web players";
  TempDir dir;
  MakeZip(dir / "road.lottie", {{"manifest.json", R"({"animations":[{"id":"road"}]})"},
                                {"animations/road.json", DiscOnTheRoad().dump()}});
  LottieOptions options = RoadFollow(dir / "road.lottie");
  options.keys = "every-frame";  // so that the file keys the bake's point at each frame
  options.preview = dir / "preview";
  std::ostringstream out, err;
  ASSERT_EQ(LottieCommand(options, out, err), EXIT_OK) << err.str();
  const std::filesystem::path page = dir / "preview" / "road-follow-preview.html";
  EXPECT_NE(out.str().find("Wrote " + page.string()), std::string::npos) << out.str();
  EXPECT_EQ(dir.Entries(),
            (std::vector<std::string>{
                "preview", "preview/lottie.min.js", "preview/road-follow-preview.html",
                "preview/road-follow-preview.png", "road-follow.lottie", "road.lottie"}));
  EXPECT_EQ(ReadBytes(dir / "preview" / "lottie.min.js"), ReadBytes(*LottieWebScript()));

  const json written = json::parse(
      refhost::lottie::DotLottiePackage::Load(dir / "road-follow.lottie").AnimationText("road"));
  constexpr double FRAME = 61;
  const PlayerRun run =
      RunPlayerScript("preview_page.mjs", {page.string(), "61"}, dir / "page.txt");
  ASSERT_EQ(run.status, 0) << run.output;
  const json state = json::parse(run.output);
  EXPECT_EQ(state["refused"], json::array()) << "the page fetched from the network";
  EXPECT_EQ(state["errors"], json::array());
  EXPECT_EQ(state["button"], json::array({true, false})) << "pause, then play";
  EXPECT_EQ(state["shown"], FRAME);
  EXPECT_EQ(state["slider"], FRAME);
  EXPECT_TRUE(state["paused"]);
  ASSERT_EQ(state["paths"].size(), 1u) << state["paths"];
  EXPECT_EQ(state["paths"][0].get<std::string>().rfind("M", 0), 0u) << state["paths"];
  const json* key = nullptr;
  for (const json& k : written["layers"][0]["ks"]["p"]["k"])
    if (k["t"] == FRAME) key = &k["s"];
  ASSERT_NE(key, nullptr) << "no position key at frame " << FRAME;
  ASSERT_TRUE(state["follower"].is_object()) << run.output;
  EXPECT_NEAR(state["follower"]["x"].get<double>(), (*key)[0].get<double>(), 1.0);
  EXPECT_NEAR(state["follower"]["y"].get<double>(), (*key)[1].get<double>(), 1.0);
}

}  // namespace
