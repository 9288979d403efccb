// The npm package (the same C++ compiled to WebAssembly) against the native
// program, side by side in one run on the Lottie benchmark's cases: each case's
// compact follow timed through the native command, the package's command (Node
// starting and the core compiling included, as a user runs it) and the package's
// follow() in a Node process that has made its core already (goal: at most twice
// the native command's time). Also the web page's bytes
// on the wire (gzip, as a static host serves them), with and without lottie-web.
// Needs ./run web's output; skipped without it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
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

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

constexpr int FRAMES = 60;

struct Job {
  std::string name;
  fs::path input;
  std::string path, follower, offsets;
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string FollowArguments(const Job& job, const fs::path& out) {
  std::string args = Quoted(job.input.string()) + " --path " + Quoted(job.path) + " --follower " +
                     Quoted(job.follower) + " --turn 90 --out " + Quoted(out.string());
  if (!job.offsets.empty()) args += " --offset " + job.offsets;
  return args + " >/dev/null 2>&1";
}

// The median of three runs of a shell command, in seconds; negative when it fails.
double TimedCommand(const std::string& command) {
  std::vector<double> times;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return bench::Samples::MedianOf(times);
}

// What a command printed on its standard output, parsed as JSON; null when it failed.
json JsonOf(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    if (::pclose(pipe) != 0) return nullptr;
  }
  return json::parse(text, nullptr, false);
}

void BM_PackageFollow(benchmark::State& state) {
  const fs::path package = THIMBLEROUTE_PACKAGE_DIR;
  if (!fs::exists(package / "core.cjs")) {
    state.SkipWithError("no package: ./run web builds it");
    return;
  }
  const fs::path work =
      fs::temp_directory_path() / ("thimbleroute-package-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  std::vector<Job> jobs;
  json requests = json::array();
  for (const bench::Case& c : bench::Cases()) {
    Job job{c.name, work / ("case-" + std::to_string(jobs.size()) + ".json"), "Path/Line", "Dot",
            bench::Offsets(c.offsets, FRAMES)};
    if (c.shape.is_null()) {
      job.input = THIMBLEROUTE_DEMO_LOTTIE_FILE;
      job.path = "Road/Group 1/Path 1";
      job.follower = "Car";
    } else {
      std::ofstream(job.input) << bench::FileWith(c.shape, FRAMES).dump();
    }
    json options = {{"path", job.path}, {"followers", {job.follower}}, {"turn", 90}};
    if (!job.offsets.empty()) options["offset"] = job.offsets;
    requests.push_back({{"input", job.input.string()}, {"options", options}});
    jobs.push_back(job);
  }
  std::ofstream(work / "jobs.json") << requests.dump();
  const std::string node = "node " + Quoted(THIMBLEROUTE_PACKAGE_TIMER) + " ";
  std::vector<double> ratios;
  for (auto _ : state) {
    const json warm = JsonOf(node + "follow " + Quoted(package.string()) + " " +
                             Quoted((work / "jobs.json").string()));
    if (warm.is_discarded() || warm.is_null()) {
      state.SkipWithError("the package's follow failed");
      break;
    }
    std::printf("\nThe package against the native program (compact keys, %d frames; seconds, "
                "median of 3)\n  core made in %.3f s\n", FRAMES, warm["load"].get<double>());
    std::printf("  %-36s %8s %8s %8s  %s\n", "case", "native", "package", "follow()",
                "follow()/native  package/native");
    ratios.clear();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      const Job& job = jobs[i];
      const double native = TimedCommand(Quoted(THIMBLEROUTE_HOST_PROGRAM) + " lottie " +
                                         FollowArguments(job, work / "native.json"));
      const double packaged =
          TimedCommand("node " + Quoted((package / "bin" / "thimbleroute-lottie.js").string()) +
                       " " + FollowArguments(job, work / "package.json"));
      const double inside = warm["seconds"][i].get<double>();
      if (native <= 0 || packaged <= 0) {
        state.SkipWithError("a follow failed");
        break;
      }
      ratios.push_back(inside / native);
      std::printf("  %-36s %8.3f %8.3f %8.3f  %15.2f  %14.2f\n", job.name.c_str(), native, packaged,
                  inside, inside / native, packaged / native);
    }
  }
  fs::remove_all(work);
  // The goal's figure: the package's follow() against the native command. A run of
  // the package's command adds Node's start and the core's first, slow calls
  // (V8 runs new WebAssembly code unoptimized until it is hot), printed above.
  state.counters["follow_over_native"] = bench::Samples::MedianOf(ratios);
  const json page = JsonOf(node + "page " + Quoted(THIMBLEROUTE_WEB_DIR));
  if (fs::exists(THIMBLEROUTE_WEB_DIR) && page.is_object()) {
    const double gzip = page["gzip"].get<double>(), player = page["player"].get<double>();
    std::printf("  the page on the wire (gzip): %.0f KB in all, %.0f KB without lottie-web\n",
                gzip / 1024, (gzip - player) / 1024);
    state.counters["page_gzip_kb"] = gzip / 1024;
  }
}
BENCHMARK(BM_PackageFollow)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
