// A frame range as a user runs it: `thimbleroute-host run` rendering 60 frames of a
// 1920x1080 test card at one depth and writing them, against the floor the
// encoders set: the same 60 frames encoded by the same writers (libpng, OpenEXR)
// one after the other on one thread, divided by the number of cores. The host's
// work around the effect (the layer, the copies, the queue) should hide behind
// the encoding. Unlike the other benchmarks this one is timed on the wall clock,
// as the point is the work spread over the cores; the two sides take turns within
// every iteration, but a busy machine slows the command more than the floor.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "refhost/output/exr_io.h"
#include "refhost/output/png_io.h"

namespace {

namespace output = refhost::output;
namespace fs = std::filesystem;

constexpr int FRAMES = 60;
constexpr const char* DEPTHS[] = {"8", "16", "32"};

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An S-curve across the card with the marker running along it over the range, as
// in the demo, so every frame differs where the marker is.
std::string SceneText(int depth_index) {
  return std::string(R"({
  "layer": {"width": 1920, "height": 1080, "pattern": "test-card"},
  "time": {"scale": 30, "step": 1, "duration": )") +
         std::to_string(FRAMES) + R"(},
  "masks": [{"id": 1, "name": "S-curve", "closed": false, "vertices": [
      {"x": 160, "y": 870, "out": [255, 0]},
      {"x": 435, "y": 615, "in": [-135, 135], "out": [135, -135]},
      {"x": 705, "y": 360, "in": [-255, 0]}]}],
  "params": {"path": 1, "guide": true,
             "offset_percent": {"keyframes": [{"time": 0, "value": 0}, {"time": )" +
         std::to_string(FRAMES - 1) + R"(, "value": 100}]}},
  "steps": [{"render": {"range": [0, )" +
         std::to_string(FRAMES) + R"(], "depth": )" + DEPTHS[depth_index] +
         R"(, "name": "sequence"}}]
})";
}

class Folder {
 public:
  Folder() {
    std::random_device seed;
    path_ = fs::temp_directory_path() / ("thimbleroute-bench-" + std::to_string(seed()));
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The program as a user runs it; false when it failed.
bool RunCommand(const fs::path& scene, const fs::path& out) {
  const std::string command = "'" + std::string(THIMBLEROUTE_HOST_PROGRAM) + "' run '" +
                              scene.string() + "' --out '" + out.string() + "' >/dev/null";
  return std::system(command.c_str()) == 0;
}

std::vector<fs::path> FramesIn(const fs::path& dir) {
  std::vector<fs::path> frames;
  for (const auto& entry : fs::directory_iterator(dir / "frames")) frames.push_back(entry.path());
  std::sort(frames.begin(), frames.end());
  return frames;
}

output::Image ReadFrame(const fs::path& file) {
  return file.extension() == ".exr" ? output::ReadExr(file) : output::ReadPng(file);
}

// Encodes one frame as the program writes it at that depth.
void EncodeAsTheProgram(const fs::path& file, const output::Image& image) {
  switch (image.depth()) {
    case output::Depth::BITS_8: output::WritePng(file, image, output::PngBits::BITS_8); break;
    case output::Depth::BITS_16: output::WritePng(file, image, output::PngBits::BITS_16); break;
    case output::Depth::FLOAT_32: output::WriteExr(file, image, output::ExrPixels::FLOAT); break;
  }
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

void BM_Sequence(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  Folder work;
  const fs::path scene = work.Path() / "sequence.json";
  std::ofstream(scene) << SceneText(depth);

  // The frames the floor encodes: the program's own, read back (the writers'
  // formats hold every sample exactly, so encoding them again gives the same
  // bytes, which is checked below).
  const fs::path reference = work.Path() / "reference";
  if (!RunCommand(scene, reference)) {
    state.SkipWithError("the program failed");
    return;
  }
  const std::vector<fs::path> frames = FramesIn(reference);
  if (frames.size() != FRAMES) {
    state.SkipWithError("the program wrote another number of frames");
    return;
  }

  bench::Samples command_time, floor_time;
  bool ok = true;
  bool same = true;
  int turn = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      if ((turn + k) % 2 == 0) {
        const fs::path out = work.Path() / "command";
        const double start = WallSeconds();
        ok &= RunCommand(scene, out);
        command_time.Add(WallSeconds() - start);
        fs::remove_all(out);
      } else {
        const fs::path out = work.Path() / "floor";
        fs::create_directories(out);
        double seconds = 0;
        for (const fs::path& frame : frames) {
          const output::Image image = ReadFrame(frame);
          const fs::path file = out / frame.filename();
          const double start = WallSeconds();
          EncodeAsTheProgram(file, image);
          seconds += WallSeconds() - start;
          if (turn == 0) same &= SameBytes(file, frame);
        }
        floor_time.Add(seconds / cores);
        fs::remove_all(out);
      }
    }
    ++turn;
  }
  if (!ok) state.SkipWithError("the program failed");
  if (!same) state.SkipWithError("the floor's files differ from the program's");
  state.counters["command_s"] = command_time.Median();
  state.counters["floor_s"] = floor_time.Median();
  state.counters["cores"] = cores;
  state.counters["command_per_floor"] = command_time.MedianRatio(floor_time);
}

BENCHMARK(BM_Sequence)
    ->ArgName("depth")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

}  // namespace
