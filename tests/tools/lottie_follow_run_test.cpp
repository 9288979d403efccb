// A follow request run into bytes (the npm package's and the page's way in) gives
// what the lottie command writes, refuses with its words, and writes nothing
// beside the input.
#include "host/lottie_follow_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lottie_command_run.h"
#include "temp_dir.h"

namespace {

using refhost::lottie::LottieFollowRequest;
using refhost::lottie::LottieFollowResult;
using thimbleroute_cli::RunLottieFollow;

// Copies the road-and-car scene into the temporary directory as road.json, so the run reads a
// fresh copy and the directory's listing can show anything written beside it.
std::filesystem::path DemoCopy(const TempDir& dir) {
  const std::filesystem::path input = dir / "road.json";
  std::filesystem::copy_file(std::filesystem::path(THIMBLEROUTE_SCENES) / "lottie" / "road-and-car.json",
                             input);
  return input;
}

// Follows "Road/Group 1/Path 1" with the one follower "Car" and a turn of 90; each refusal case
// starts from this request and changes a single field.
LottieFollowRequest RoadRequest() {
  LottieFollowRequest request;
  request.path = "Road/Group 1/Path 1";
  request.followers = {"Car"};
  request.turn = 90;
  return request;
}

// Reads the whole file in binary mode, so it can be compared byte for byte with the run's output.
std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LottieFollowRun, GivesTheCommandsFileAndReportsAndWritesNothingBesideTheInput) {
  TempDir dir;
  const std::filesystem::path input = DemoCopy(dir);
  const LottieFollowResult result = RunLottieFollow(RoadRequest(), input, THIMBLEROUTE_MODULE_PATH);
  ASSERT_EQ(result.refusal, "");
  // Checked before the command runs: at this point the directory should hold only the input, so
  // any file the run wrote shows up here.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"road.json"});
  EXPECT_EQ(result.format, "json");
  ASSERT_EQ(result.followers.size(), 1u);
  EXPECT_EQ(result.followers[0].name, "Car");
  EXPECT_GT(result.followers[0].report.position_keys, 0u);

  // The command, given the same input, writes road-follow.json beside it; that file must match the
  // bytes the run returned.
  std::ostringstream out, err;
  ASSERT_EQ(thimbleroute_cli::LottieCommand(RoadFollow(input), out, err), thimbleroute_cli::EXIT_OK)
      << err.str();
  EXPECT_EQ(result.output, Bytes(dir / "road-follow.json"));
}

TEST(LottieFollowRun, RefusesInTheCommandsWords) {
  TempDir dir;
  const std::filesystem::path input = DemoCopy(dir);
  struct Case {
    const char* name;
    // Captureless lambdas convert to this plain function pointer.
    void (*change)(LottieFollowRequest&);
  };
  for (const Case& c : {Case{"no such path", [](LottieFollowRequest& r) { r.path = "Nowhere"; }},
                        Case{"bad offsets", [](LottieFollowRequest& r) { r.offsets = {"9=1", "3=2"}; }},
                        Case{"bad keys", [](LottieFollowRequest& r) { r.keys = "some"; }}}) {
    SCOPED_TRACE(c.name);
    LottieFollowRequest request = RoadRequest();
    c.change(request);
    const LottieFollowResult result = RunLottieFollow(request, input, THIMBLEROUTE_MODULE_PATH);
    // The command gets the same changed path, offsets and keys, so both should refuse for the same
    // reason.
    thimbleroute_cli::LottieOptions options = RoadFollow(input);
    options.path = request.path;
    options.offsets = request.offsets;
    options.keys = request.keys;
    std::ostringstream out, err;
    ASSERT_EQ(thimbleroute_cli::LottieCommand(options, out, err), thimbleroute_cli::EXIT_FAILED);
    // The run's refusal is the command's stderr line without its prefix and trailing newline.
    EXPECT_EQ("thimbleroute-host: error: " + result.refusal + "\n", err.str());
    EXPECT_TRUE(result.output.empty());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"road.json"});
  }
  // The svg case is checked on the run alone, whose refusal names the formats it writes.
  LottieFollowRequest request = RoadRequest();
  request.format = "svg";
  EXPECT_EQ(RunLottieFollow(request, input, THIMBLEROUTE_MODULE_PATH).refusal,
            "format svg: write json or lottie");
}

}  // namespace
