// Runs one of the player scripts (tests/players/*.mjs, installed beside the web
// players in the build folder) with Node.js and hands back what it printed. The
// players are installed when the build asks for them (./run test does); without
// them the test that needs them is skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct PlayerRun {
  int status = -1;
  std::string output;  // standard output and error together
};

inline bool WebPlayersInstalled() {
#ifdef THIMBLEROUTE_PLAYERS
  return true;
#else
  return false;
#endif
}

// `script` is a file name in the players' folder; the arguments are quoted as they
// are. The output goes through a file so that a long answer is never cut.
inline PlayerRun RunPlayerScript(const std::string& script, const std::vector<std::string>& args,
                                 const std::filesystem::path& log) {
  PlayerRun run;
#ifdef THIMBLEROUTE_PLAYERS
  std::string command = std::string("THIMBLEROUTE_CHROMIUM=\"") + THIMBLEROUTE_CHROMIUM +
                        "\" \"" + THIMBLEROUTE_NODE + "\" \"" + THIMBLEROUTE_PLAYERS + "/" +
                        script + "\"";
  for (const std::string& arg : args) command += " \"" + arg + "\"";
  command += " > \"" + log.string() + "\" 2>&1";
  run.status = std::system(command.c_str());
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
#else
  (void)script;
  (void)args;
  (void)log;
#endif
  return run;
}

#define SKIP_WITHOUT_WEB_PLAYERS()                                                    \
  do {                                                                                \
    if (!WebPlayersInstalled())                                                       \
      GTEST_SKIP() << "the web players are not installed (./run test installs them)"; \
  } while (0)
