// A render step's frames go through the writer's workers: every file is byte for
// byte what the serial writers make of the same frame, the progress counts frames
// written on the thread that renders, and the first frame that cannot be written
// stops the step, names the frame and its file, and leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/commands.h"
#include "host/frame_writer.h"
#include "host/scene_runner.h"
#include "plugin/params/param_index.h"
#include "refhost/machinery/frame.h"
#include "refhost/machinery/module.h"
#include "refhost/output/atomic_file.h"
#include "refhost/output/exr_io.h"
#include "refhost/output/png_io.h"
#include "refhost/scene/layer_image.h"
#include "refhost/scene/plan.h"
#include "refhost/scene/scene.h"
#include "temp_dir.h"

namespace {

using namespace thimbleroute_cli;
namespace output = refhost::output;
namespace scene = refhost::scene;
namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small image whose every pixel differs, at a depth.
output::Image Ramp(int width, int height, output::Depth depth, int seed) {
  output::Image image = output::MakeImage(width, height, output::Depth::FLOAT_32);
  auto& pixels = std::get<std::vector<PF_PixelFloat>>(image.pixels);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const float v = static_cast<float>((i * 7 + static_cast<std::size_t>(seed) * 13) % 101) / 100;
    pixels[i] = {1.0f - v / 2, v, 1.0f - v, v * v};
  }
  return output::ConvertDepth(image, depth);
}

// A marker running along a line over a small test card, a range at each depth
// (the first with a contact sheet, whose cells the workers fill).
constexpr char RANGES_SCENE[] = R"({
  "layer": {"width": 48, "height": 32, "pattern": "test-card"},
  "time": {"scale": 30, "step": 1, "duration": 30},
  "masks": [{"id": 1, "vertices": [[6, 16], [42, 16]]}],
  "params": {"path": 1, "guide": true,
             "offset_percent": {"keyframes": [{"time": 0, "value": 0}, {"time": 5, "value": 100}]}},
  "steps": [
    {"render": {"range": [0, 6], "sheet": true, "name": "r8"}},
    {"render": {"range": [0, 6], "depth": 16, "name": "r16"}},
    {"render": {"range": [0, 6], "depth": 32, "name": "rf"}}
  ]
})";

TEST(FramePipeline, EveryFrameIsByteForByteWhatTheSerialWritersMakeOfIt) {
  TempDir dir;
  const scene::Scene s = scene::ParseScene(RANGES_SCENE, "s.json", ".");
  RunSettings settings;
  settings.module = THIMBLEROUTE_MODULE_PATH;
  settings.out_dir = dir / "out";
  std::ostringstream out;
  const RunResult result = RunScene(s, settings, out);
  ASSERT_TRUE(result.ok) << result.failure;

  // The same frames rendered by a host of the test's own, one by one, and written
  // on this thread by the writers themselves.
  refhost::Module module(THIMBLEROUTE_MODULE_PATH);
  refhost::Host host(module.Entry());
  output::Image layer = scene::MakeLayerImage(s.layer, output::Depth::FLOAT_32);
  host.SetLayer(layer.width, layer.height,
                std::move(std::get<std::vector<PF_PixelFloat>>(layer.pixels)));
  host.Time().time_step = 1;
  host.Time().total_time = 30;
  host.Time().time_scale = 30;
  host.masks.Add(1, false, {{{6, 16}, {0, 0}, {0, 0}}, {{42, 16}, {0, 0}, {0, 0}}});
  ASSERT_EQ(host.GlobalSetup(), PF_Err_NONE);
  ASSERT_EQ(host.ParamsSetup(), PF_Err_NONE);
  ASSERT_TRUE(host.params.SetValue(PARAM_PATH, 1.0));
  ASSERT_TRUE(host.params.SetValue(PARAM_GUIDE, 1.0));
  ASSERT_TRUE(host.params.SetKeyframes(
      PARAM_OFFSET_PERCENT,
      {{A_Time{0, 30}, refhost::OneDValue(0)}, {A_Time{5, 30}, refhost::OneDValue(100)}}));
  ASSERT_EQ(host.SequenceSetup(), PF_Err_NONE);
  ASSERT_EQ(host.UpdateParamsUI(), PF_Err_NONE);

  // The serial writers as they were: OpenEXR without threads of its own.
  const int exr_threads = output::ExrThreads();
  output::SetExrThreads(0);
  int compared = 0;
  for (const scene::Step& step : s.steps) {
    const auto& render = std::get<scene::RenderStep>(step.action);
    for (A_long time : render.Times(1)) {
      refhost::FrameRequest request;
      request.time = time;
      request.format = render.depth == output::Depth::BITS_8    ? PF_PixelFormat_ARGB32
                       : render.depth == output::Depth::BITS_16 ? PF_PixelFormat_ARGB64
                                                                : PF_PixelFormat_ARGB128;
      const refhost::FrameResult frame = refhost::RenderFrame(host, request);
      ASSERT_EQ(frame.Result(), PF_Err_NONE);
      const output::Image image = output::ImageFromRows(
          frame.output->Width(), frame.output->Height(), render.depth, frame.output->Row(0),
          static_cast<std::size_t>(frame.output->Def().rowbytes));
      const fs::path name = scene::FramePath(s, step, time, render.depth);
      const fs::path serial = dir / "serial" / name;
      if (render.depth == output::Depth::FLOAT_32) {
        output::WriteExr(serial, image, output::ExrPixels::FLOAT);
      } else {
        output::WritePng(serial, image,
                         render.depth == output::Depth::BITS_8 ? output::PngBits::BITS_8
                                                               : output::PngBits::BITS_16);
      }
      SCOPED_TRACE(name);
      const std::string written = Bytes(dir / "out" / name);
      EXPECT_FALSE(written.empty());
      EXPECT_TRUE(written == Bytes(serial));
      ++compared;
    }
  }
  output::SetExrThreads(exr_threads);
  EXPECT_EQ(compared, 18);
  // The workers filled the contact sheet's cells: six frames in two rows of cells
  // as tall as a 48 x 32 frame at the cell width of 320.
  const output::PngInfo sheet = output::ReadPngInfo(dir / "out" / scene::SheetPath(s.steps[0]));
  EXPECT_GT(sheet.width, 5 * 320);
  EXPECT_GT(sheet.height, 2 * 320 * 32 / 48);
}

// The folder the run stages its files in, inside the output folder.
fs::path StagingFolder(const fs::path& out_dir) {
  for (const auto& entry : fs::directory_iterator(out_dir)) {
    if (entry.path().filename().string().rfind(".thimbleroute-run-", 0) == 0) return entry.path();
  }
  ADD_FAILURE() << "no staging folder in " << out_dir;
  return out_dir;
}

TEST(FramePipeline, AFrameThatCannotBeWrittenFailsTheStepNamingItAndNothingIsCommitted) {
  TempDir dir;
  const std::string text = R"({
    "layer": {"width": 32, "height": 24},
    "time": {"scale": 30, "step": 1, "duration": 30},
    "masks": [{"id": 1, "vertices": [[4, 4], [28, 4]]}],
    "params": {"path": 1},
    "steps": [
      {"render": {"time": 0, "name": "before"}},
      {"render": {"range": [0, 12], "name": "range"}},
      {"render": {"time": 0, "name": "after"}}
    ]
  })";
  std::ofstream(dir / "s.json") << text;
  const scene::Scene s = scene::LoadScene(dir / "s.json");
  const fs::path blocked = scene::FramePath(s, s.steps[1], 3, output::Depth::BITS_8);
  ASSERT_EQ(blocked, "frames/range-t03-8bit.png");
  RunSettings settings;
  settings.module = THIMBLEROUTE_MODULE_PATH;
  settings.out_dir = dir / "out";
  // A folder where the frame at time 3 is to go: its file is written beside it,
  // then cannot take its place (a failure that no permissions can avoid, so it
  // holds for root too).
  settings.prepare = [&](refhost::Host&) {
    fs::create_directories(StagingFolder(settings.out_dir) / blocked / "in-the-way");
  };
  std::ostringstream out;
  const RunResult result = RunScene(s, settings, out);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failure, (dir / "s.json").string() +
                                ": /steps/1: writing frames/range-t03-8bit.png (the frame at time "
                                "3): cannot put the file in place: Is a directory");
  // Neither the frames before it nor the earlier step's frame were put in place.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"s.json"});
  EXPECT_EQ(out.str().find("  3. "), std::string::npos) << out.str();
}

TEST(FramePipeline, AnEffectErrorWhileFramesAreQueuedStopsTheWritersAndNothingIsCommitted) {
  TempDir dir;
  std::ofstream(dir / "s.json") << R"({
    "layer": {"width": 320, "height": 240},
    "time": {"scale": 30, "step": 1, "duration": 30},
    "masks": [{"id": 1, "vertices": [[4, 4], [300, 200]]}],
    "params": {"path": 1},
    "steps": [
      {"fail_call": {"call": "PF_CheckoutPath", "nth": 9}},
      {"render": {"range": [0, 30], "depth": 16, "name": "range"}}
    ]
  })";
  RunSettings settings;
  settings.module = THIMBLEROUTE_MODULE_PATH;
  settings.out_dir = dir / "out";
  std::ostringstream out;
  const RunResult result = RunScene(scene::LoadScene(dir / "s.json"), settings, out);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failure, (dir / "s.json").string() +
                                ": /steps/1: PF_Cmd_SMART_RENDER at time 8 failed with error 512");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"s.json"});
}

TEST(FrameWriter, TheFirstFailureDropsTheFramesQueuedAfterIt) {
  TempDir dir;
  std::ofstream(dir / "file") << "a file where a folder should be";
  // One worker and room for every job, so all are queued before the second fails.
  FrameWriter writer(1, 8);
  auto job = [&](int i, const fs::path& file) {
    FrameJob j;
    j.image = Ramp(5, 3, output::Depth::BITS_8, i);
    j.file = file;
    j.encoding = FrameEncoding::PNG_8;
    j.name = file.filename().string();
    j.time = i;
    return j;
  };
  EXPECT_TRUE(writer.Submit(job(0, dir / "a" / "f0.png")));
  (void)writer.Submit(job(1, dir / "file" / "f1.png"));
  for (int i = 2; i < 6; ++i)
    (void)writer.Submit(job(i, dir / "a" / ("f" + std::to_string(i) + ".png")));
  EXPECT_FALSE(writer.Finish());
  EXPECT_EQ(writer.Failure().rfind("writing f1.png (the frame at time 1): cannot create its "
                                   "directory: ",
                                   0),
            0u)
      << writer.Failure();
  EXPECT_FALSE(writer.Submit(job(6, dir / "a" / "f6.png")));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a", "a/f0.png", "file"}));
}

TEST(FrameWriter, ProgressCountsFramesWrittenOnTheSubmittingThread) {
  TempDir dir;
  const std::thread::id submitter = std::this_thread::get_id();
  std::vector<std::size_t> counts;
  bool elsewhere = false;
  {
    FrameWriter writer(3, 2, [&](std::size_t written) {
      elsewhere |= std::this_thread::get_id() != submitter;
      counts.push_back(written);
    });
    for (int i = 0; i < 12; ++i) {
      FrameJob j;
      j.image = Ramp(40, 30, output::Depth::BITS_16, i);
      j.file = dir / ("f" + std::to_string(i) + ".png");
      j.encoding = FrameEncoding::PNG_16;
      j.name = j.file.filename().string();
      j.time = i;
      ASSERT_TRUE(writer.Submit(std::move(j)));
    }
    ASSERT_TRUE(writer.Finish()) << writer.Failure();
    EXPECT_EQ(writer.Failure(), "");
  }
  EXPECT_FALSE(elsewhere);
  ASSERT_FALSE(counts.empty());
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_EQ(counts.back(), 12u);
  for (int i = 0; i < 12; ++i) {
    const fs::path file = dir / ("f" + std::to_string(i) + ".png");
    EXPECT_EQ(output::ReadPngInfo(file).bit_depth, 16) << file;
  }
}

TEST(FrameWriter, SheetCellsAreFilledInTheFramesOrderAndEveryEncodingMatchesTheSerialOne) {
  TempDir dir;
  const output::Depth depths[] = {output::Depth::BITS_8, output::Depth::BITS_16,
                                  output::Depth::FLOAT_32};
  std::vector<output::Image> cells(9);
  {
    FrameWriter writer(4, 3);
    for (int i = 0; i < 9; ++i) {
      const output::Depth depth = depths[i % 3];
      FrameJob j;
      j.image = Ramp(17, 11, depth, i);
      j.file = dir / "pool" / ("f" + std::to_string(i));
      j.encoding = EncodingOf(depth);
      j.name = j.file.filename().string();
      j.sheet_image = &cells[static_cast<std::size_t>(i)];
      j.shrink = 2;
      ASSERT_TRUE(writer.Submit(std::move(j)));
    }
    ASSERT_TRUE(writer.Finish()) << writer.Failure();
  }
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const output::Image image = Ramp(17, 11, depths[i % 3], i);
    const fs::path serial = dir / "serial" / ("f" + std::to_string(i));
    EncodeFrame(serial, image, EncodingOf(depths[i % 3]));
    EXPECT_TRUE(Bytes(dir / "pool" / serial.filename()) == Bytes(serial));
    const output::Image shrunk = output::Shrink(image, 2);
    const auto& expected = std::get<std::vector<PF_Pixel8>>(shrunk.pixels);
    const output::Image& cell = cells[static_cast<std::size_t>(i)];
    EXPECT_EQ(cell.width, 9);
    ASSERT_EQ(cell.depth(), output::Depth::BITS_8);
    const auto& got = std::get<std::vector<PF_Pixel8>>(cell.pixels);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(PF_Pixel8)), 0);
  }
}

}  // namespace
