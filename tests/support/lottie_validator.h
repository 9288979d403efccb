// The Lottie Animation Community's validator on a file a test wrote: no error
// that its input did not already have. The validator is installed with npm when
// the build asks for it (./run test does); without it the test is skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline void ExpectValidLottie(const std::filesystem::path& input,
                              const std::filesystem::path& output) {
#ifdef THIMBLEROUTE_LOTTIE_VALIDATOR
  const std::filesystem::path log = output.string() + ".validator.txt";
  const std::string command = std::string("\"") + THIMBLEROUTE_NODE + "\" \"" +
                              THIMBLEROUTE_LOTTIE_VALIDATOR + "\" \"" + input.string() + "=" +
                              output.string() + "\" > \"" + log.string() + "\" 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(status, 0) << text.str();
#else
  (void)input;
  (void)output;
  GTEST_SKIP() << "the Lottie validator is not installed (./run test installs it)";
#endif
}
