// A lottie command that must refuse: it fails with one line that starts as the
// program's errors do and says `says`.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/commands.h"
#include "host/lottie_command.h"

inline void ExpectLottieRefusal(const thimbleroute_cli::LottieOptions& options,
                                const std::string& says) {
  std::ostringstream out, err;
  EXPECT_EQ(thimbleroute_cli::LottieCommand(options, out, err), thimbleroute_cli::EXIT_FAILED);
  const std::string line = err.str();
  EXPECT_EQ(line.rfind("thimbleroute-host: error: ", 0), 0u) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
  EXPECT_NE(line.find(says), std::string::npos) << line;
}
