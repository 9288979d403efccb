// The Lottie bridge's reading and writing against the JSON library alone: a large
// file (hundreds of shape layers, groups and paths, 10 s at 60 fps) read, its path
// found, the follow written into a copy and the copy dumped, side by side with
// parsing and dumping the same text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_support.h"
#include "refhost/lottie/lottie_document.h"
#include "refhost/lottie/lottie_paths.h"
#include "refhost/lottie/lottie_follow.h"

namespace {

using json = nlohmann::ordered_json;

constexpr int LAYERS = 400;
constexpr int FRAMES = 600;  // 10 s at 60 fps

json Static(json k) { return {{"a", 0}, {"k", std::move(k)}}; }

json Shape(int seed, int vertices) {
  json v = json::array(), in = json::array(), out = json::array();
  for (int i = 0; i < vertices; ++i) {
    const double a = (seed * 7 + i) * 0.37;
    v.push_back({200 + 150 * std::cos(a) + i, 200 + 150 * std::sin(a)});
    in.push_back({-20.5 * std::sin(a), 20.5 * std::cos(a)});
    out.push_back({20.5 * std::sin(a), -20.5 * std::cos(a)});
  }
  return {{"c", seed % 2 == 0}, {"v", v}, {"i", in}, {"o", out}};
}

json Transform() {
  return {{"ty", "tr"},          {"p", Static({10, 20})},
          {"a", Static({0, 0})}, {"s", Static({100, 100})},
          {"r", Static(5)},      {"o", Static(100)}};
}

// An exporter's output in miniature, many times over: shape layers of groups of
// paths (every third one keyframed), strokes and fills, and a few MB in all.
std::string LargeFile() {
  json layers = json::array();
  for (int l = 0; l < LAYERS; ++l) {
    json groups = json::array();
    for (int g = 0; g < 3; ++g) {
      json path;
      if ((l + g) % 3 == 0) {
        json keys = json::array();
        for (int k = 0; k < 4; ++k) {
          keys.push_back({{"t", k * 150},
                          {"s", json::array({Shape(l + k, 12)})},
                          {"o", {{"x", 0.33}, {"y", 0}}},
                          {"i", {{"x", 0.67}, {"y", 1}}}});
        }
        path = {{"a", 1}, {"k", keys}};
      } else {
        path = Static(Shape(l * 3 + g, 12));
      }
      groups.push_back(
          {{"ty", "gr"},
           {"nm", "Group " + std::to_string(g + 1)},
           {"it",
            json::array({{{"ty", "sh"}, {"nm", "Path 1"}, {"ks", path}},
                         {{"ty", "st"},
                          {"c", Static({0.2, 0.3, 0.4, 1})},
                          {"o", Static(100)},
                          {"w", Static(4)},
                          {"lc", 2},
                          {"lj", 2}},
                         {{"ty", "fl"}, {"c", Static({0.9, 0.5, 0.1, 1})}, {"o", Static(100)}},
                         Transform()})}});
    }
    layers.push_back({{"ddd", 0},
                      {"ind", l + 1},
                      {"ty", 4},
                      {"nm", "Layer " + std::to_string(l + 1)},
                      {"sr", 1},
                      {"ks",
                       {{"o", Static(100)},
                        {"r", Static(0)},
                        {"p", Static({0, 0, 0})},
                        {"a", Static({0, 0, 0})},
                        {"s", Static({100, 100, 100})}}},
                      {"ao", 0},
                      {"ip", 0},
                      {"op", FRAMES},
                      {"st", 0},
                      {"bm", 0},
                      {"shapes", groups}});
  }
  return json{{"v", "5.7.4"},    {"fr", 60},  {"ip", 0},
              {"op", FRAMES},    {"w", 1920}, {"h", 1080},
              {"nm", "Large"},   {"ddd", 0},  {"assets", json::array()},
              {"layers", layers}}
      .dump();
}

// Reading and writing the bridge's way over parsing and dumping with the library
// alone, each iteration doing both on the same text. The library keeps the keys in
// the file's order, as the bridge must for the players that read them in order;
// its sorted objects are timed too, for reference.
void BM_LottieReadWrite(benchmark::State& state) {
  const std::string text = LargeFile();
  std::vector<refhost::lottie::FollowSample> samples;
  for (int f = 0; f < FRAMES; ++f)
    samples.push_back({double(f), 100.0 + f, 200.0 + 0.5 * f, std::fmod(f * 1.7, 360.0)});
  const refhost::lottie::FollowRequest follow{
      "Layer 1", 90, false, refhost::lottie::KeyMode::EVERY_FRAME, {}};
  const refhost::lottie::FollowMotion motion{samples, 1, std::nullopt};
  bench::Samples bridge, library, sorted;
  std::size_t written = 0;
  for (auto _ : state) {
    sorted.Time([&] {
      const nlohmann::json parsed = nlohmann::json::parse(text);
      const std::string out = parsed.dump();
      benchmark::DoNotOptimize(out.data());
    });
    library.Time([&] {
      const json parsed = json::parse(text);
      const std::string out = parsed.dump();
      benchmark::DoNotOptimize(out.data());
    });
    bridge.Time([&] {
      const refhost::lottie::Document document =
          refhost::lottie::Document::Parse(text, "large.json");
      const refhost::lottie::LottiePath path =
          refhost::lottie::FindPath(document, "Layer 200/Group 2/Path 1");
      const refhost::lottie::FollowResult result =
          refhost::lottie::WriteFollow(document, path.Layer(), follow, motion);
      const std::string out = result.animation.dump();
      written = out.size();
      benchmark::DoNotOptimize(out.data());
    });
  }
  state.counters["file_mb"] = static_cast<double>(text.size()) / 1e6;
  state.counters["written_mb"] = static_cast<double>(written) / 1e6;
  state.counters["library_ms"] = library.Median() * 1e3;
  state.counters["bridge_ms"] = bridge.Median() * 1e3;
  state.counters["bridge_per_library"] = bridge.MedianRatio(library);
  state.counters["bridge_per_sorted_library"] = bridge.MedianRatio(sorted);
}
BENCHMARK(BM_LottieReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
