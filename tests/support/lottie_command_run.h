// The lottie command as the tests run it: the demo road's options, and a run
// that must refuse.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "host/commands.h"
#include "host/lottie_command.h"

// The car follows the road of the demo's file (or a copy of it) at `input`.
inline thimbleroute_cli::LottieOptions RoadFollow(const std::filesystem::path& input) {
  thimbleroute_cli::LottieOptions options;
  options.input = input;
  options.path = "Road/Group 1/Path 1";
  options.followers = {"Car"};
  options.turn = 90;  // the car is drawn facing right
  options.module = THIMBLEROUTE_MODULE_PATH;
  return options;
}

// What one run of the command printed and gave back.
struct LottieOutcome {
  int code = 0;
  std::string out, err;
};

// Runs the command with the module this build made.
inline LottieOutcome RunLottieCommand(thimbleroute_cli::LottieOptions options) {
  options.module = THIMBLEROUTE_MODULE_PATH;
  std::ostringstream out, err;
  LottieOutcome outcome;
  outcome.code = thimbleroute_cli::LottieCommand(options, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// It fails with one line that starts as the program's errors do and says `says`.
inline void ExpectLottieRefusal(const thimbleroute_cli::LottieOptions& options,
                                const std::string& says) {
  std::ostringstream out, err;
  EXPECT_EQ(thimbleroute_cli::LottieCommand(options, out, err), thimbleroute_cli::EXIT_FAILED);
  const std::string line = err.str();
  EXPECT_EQ(line.rfind("thimbleroute-host: error: ", 0), 0u) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
  EXPECT_NE(line.find(says), std::string::npos) << line;
}
