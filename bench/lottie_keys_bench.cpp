// What compact keys save: the program's lottie command run as a user runs it, on
// the demo's file and on a generated set of paths (curves, corners, a loop run
// several laps, a spiral) over 60 and 600 frames, once with compact keys and once
// with one keyframe a frame. Prints keys and bytes per follower for each, how far
// rlottie draws the compact keys' follower from the every-frame keys' at whole
// frames, and times the compact runs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_support.h"
#include "lottie_cases.h"
#include "refhost/output/lottie_player.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using bench::Case;
using bench::Cases;
using bench::FileWith;
using bench::Offsets;

struct Written {
  std::size_t position_keys = 0, rotation_keys = 0, bytes = 0;
  // Where rlottie draws the follower at each whole frame: the mean of the points
  // of its outlines, which moves with the layer as one rigid point does.
  std::vector<std::array<double, 2>> drawn;
  bool ok = false;
};

std::vector<std::array<double, 2>> DrawnByRlottie(const std::string& text,
                                                  const std::string& layer) {
  const refhost::output::LottiePlayer player(text);
  std::vector<std::array<double, 2>> drawn;
  for (std::size_t frame = 0; frame < player.TotalFrames(); ++frame) {
    double x = 0, y = 0, count = 0;
    for (const auto& outline : player.Outlines(frame)) {
      if (outline.layer != layer) continue;
      for (const auto& p : outline.points) x += p[0], y += p[1], ++count;
    }
    drawn.push_back(count > 0 ? std::array<double, 2>{x / count, y / count}
                              : std::array<double, 2>{NAN, NAN});
  }
  return drawn;
}

// The farthest rlottie draws the compact keys' follower from the every-frame
// keys', which are the bake itself at whole frames.
double WorstApart(const Written& compact, const Written& every) {
  double worst = 0;
  for (std::size_t f = 0; f < std::min(compact.drawn.size(), every.drawn.size()); ++f) {
    const double d = std::hypot(compact.drawn[f][0] - every.drawn[f][0],
                                compact.drawn[f][1] - every.drawn[f][1]);
    worst = std::isnan(d) ? INFINITY : std::max(worst, d);
    if (std::isinf(worst)) break;
  }
  return worst;
}

// The follower's position and rotation in the file the program wrote.
Written Follow(const fs::path& input, const fs::path& out, const std::string& path,
               const std::string& follower, const std::string& offsets, const char* keys) {
  std::string command = "'" + std::string(THIMBLEROUTE_HOST_PROGRAM) + "' lottie '" +
                        input.string() + "' --path '" + path + "' --follower '" + follower +
                        "' --turn 90 --keys " + keys + " --out '" + out.string() + "'";
  if (!offsets.empty()) command += " --offset " + offsets;
  command += " >/dev/null";
  Written written;
  if (std::system(command.c_str()) != 0) return written;
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const json file = json::parse(text);
  written.drawn = DrawnByRlottie(text, follower);
  for (const json& layer : file["layers"]) {
    if (layer.value("nm", "") != follower) continue;
    written.position_keys = layer["ks"]["p"]["k"].size();
    written.rotation_keys = layer["ks"]["r"]["k"].size();
    written.bytes = layer["ks"]["p"].dump().size() + layer["ks"]["r"].dump().size();
    written.ok = true;
  }
  return written;
}


void BM_LottieKeys(benchmark::State& state) {
  const fs::path work =
      fs::temp_directory_path() / ("thimbleroute-keys-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  std::vector<double> byte_shares;        // compact over every frame, 60 frames
  double added_position_keys = 0;          // most position keys 600 frames add over 60
  double rlottie_worst = 0;                // px, compact against every frame, in rlottie
  bench::Samples compact_time;
  bool printed = false, ok = true;
  for (auto _ : state) {
    std::vector<std::string> lines;
    byte_shares.clear();
    added_position_keys = 0;
    rlottie_worst = 0;
    for (const Case& c : Cases()) {
      std::size_t position_keys_60 = 0;
      for (int frames : {60, 600}) {
        fs::path input = work / "in.json";
        std::string path = "Path/Line", follower = "Dot";
        if (c.shape.is_null()) {
          if (frames != 60) continue;
          input = THIMBLEROUTE_DEMO_LOTTIE_FILE;
          path = "Road/Group 1/Path 1";
          follower = "Car";
        } else {
          std::ofstream(input) << FileWith(c.shape, frames).dump();
        }
        const std::string offsets = Offsets(c.offsets, frames);
        const auto start = std::chrono::steady_clock::now();
        const Written compact = Follow(input, work / "compact.json", path, follower, offsets, "compact");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const Written every =
            Follow(input, work / "every.json", path, follower, offsets, "every-frame");
        if (!compact.ok || !every.ok) {
          ok = false;
          continue;
        }
        compact_time.Add(seconds);
        const int shown = c.shape.is_null() ? 120 : frames;
        if (frames == 60 || c.shape.is_null())
          byte_shares.push_back(double(compact.bytes) / double(every.bytes));
        if (frames == 60) position_keys_60 = compact.position_keys;
        if (frames == 600 && compact.position_keys > position_keys_60)
          added_position_keys = std::max(added_position_keys,
                                         double(compact.position_keys - position_keys_60));
        const double apart = WorstApart(compact, every);
        rlottie_worst = std::max(rlottie_worst, apart);
        char line[256];
        std::snprintf(line, sizeof line,
                      "  %-36s %4d  %5zu %5zu %8zu   %5zu %5zu %8zu  %5.1f %%  %6.3f px  %6.3f s",
                      c.name.c_str(), shown, compact.position_keys, compact.rotation_keys,
                      compact.bytes, every.position_keys, every.rotation_keys, every.bytes,
                      100.0 * double(compact.bytes) / double(every.bytes), apart, seconds);
        lines.push_back(line);
      }
    }
    if (!printed) {
      std::printf("\nLottie follower keys, compact against every frame (position, rotation, bytes)\n");
      std::printf("  %-36s %4s  %5s %5s %8s   %5s %5s %8s  %7s  %9s  %8s\n", "case", "frms",
                  "pos", "rot", "bytes", "pos", "rot", "bytes", "share", "rlottie", "compact");
      for (const std::string& line : lines) std::printf("%s\n", line.c_str());
      printed = true;
    }
  }
  fs::remove_all(work);
  if (!ok) {
    state.SkipWithError("the program failed");
    return;
  }
  state.counters["compact_bytes_share_60"] = bench::Samples::MedianOf(byte_shares);
  state.counters["added_position_keys_10x"] = added_position_keys;
  state.counters["rlottie_worst_px"] = rlottie_worst;
  state.counters["compact_s"] = compact_time.Median();
}
BENCHMARK(BM_LottieKeys)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
