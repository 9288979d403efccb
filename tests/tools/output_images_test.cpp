// Frames written as PNG and OpenEXR read back as they were, and a write that fails
// leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

#include "refhost/output/atomic_file.h"
#include "refhost/output/exr_io.h"
#include "refhost/output/image_files.h"
#include "refhost/output/png_io.h"
#include "temp_dir.h"

namespace {

using namespace refhost::output;

// Returns the image's pixel vector of type P. std::get throws bad_variant_access if the image
// holds a different pixel type.
template <class P>
std::vector<P>& Px(Image& image) {
  return std::get<std::vector<P>>(image.pixels);
}

TEST(PngFiles, EightBitRoundTripIsExact) {
  TempDir dir;
  Image image = MakeImage(7, 5, Depth::BITS_8);  // odd sizes: no row happens to align
  auto& px = Px<PF_Pixel8>(image);
  for (std::size_t i = 0; i < px.size(); ++i) {
    // The bytes vary with both the pixel and the channel, so swapped channels or shifted rows
    // would not compare equal.
    auto b = [&](std::size_t k) { return static_cast<A_u_char>((i * 37 + k * 91) % 256); };
    px[i] = {b(0), b(1), b(2), b(3)};
  }
  WritePng(dir / "f.png", image, PngBits::BITS_8);
  EXPECT_EQ(ReadPngInfo(dir / "f.png").bit_depth, 8);
  Image back = ReadPng(dir / "f.png");
  ASSERT_EQ(back.depth(), Depth::BITS_8);
  ASSERT_EQ(back.width, 7);
  ASSERT_EQ(back.height, 5);
  auto& got = Px<PF_Pixel8>(back);
  for (std::size_t i = 0; i < px.size(); ++i) {
    // memcmp compares whole pixels, channel order included.
    ASSERT_EQ(std::memcmp(&got[i], &px[i], sizeof(PF_Pixel8)), 0) << "pixel " << i;
  }
}

TEST(PngFiles, SixteenBitRoundTripIsExactForEveryHostValue) {
  TempDir dir;
  // Every value the host's 16-bit channels take, 0 to 32768, in each channel.
  Image image = MakeImage(183, 181, Depth::BITS_16);
  auto& px = Px<PF_Pixel16>(image);
  for (std::size_t i = 0; i < px.size(); ++i) {
    auto v = [&](std::size_t k) { return static_cast<A_u_short>((i + k * 1000) % 32769); };
    px[i] = {v(0), v(1), v(2), v(3)};
  }
  WritePng(dir / "f.png", image, PngBits::BITS_16);
  PngSamples raw = ReadPngSamples(dir / "f.png");
  EXPECT_EQ(raw.info.bit_depth, 16);
  // The file spans the full 16-bit range: 32768 (the host's 1.0) is 65535.
  auto sample_of = [&](std::size_t pixel, int channel) {
    // The samples are interleaved four to a pixel, with alpha at index 3.
    return raw.rgba[4 * pixel + static_cast<std::size_t>(channel)];
  };
  EXPECT_EQ(sample_of(0, 3), 0);          // alpha of pixel 0 is 0
  EXPECT_EQ(sample_of(32768, 3), 65535);  // alpha of pixel 32768 is 32768
  // 16384 × 65535 / 32768 = 32767.5, which rounds to 32768.
  EXPECT_EQ(sample_of(16384, 3), 32768);
  Image back = ReadPng(dir / "f.png");
  ASSERT_EQ(back.depth(), Depth::BITS_16);
  auto& got = Px<PF_Pixel16>(back);
  for (std::size_t i = 0; i < px.size(); ++i) {
    ASSERT_EQ(std::memcmp(&got[i], &px[i], sizeof(PF_Pixel16)), 0) << "pixel " << i;
  }
}

TEST(PngFiles, OtherDepthsAreConvertedAndFloatIsClamped) {
  TempDir dir;
  Image eight = MakeImage(1, 1, Depth::BITS_8);
  // Fields are in alpha, red, green, blue order. Each 8-bit value becomes value × 257 in the file:
  // red 1 gives 257, and alpha 255 gives 65535.
  Px<PF_Pixel8>(eight)[0] = {255, 1, 128, 254};
  WritePng(dir / "e.png", eight, PngBits::BITS_16);
  std::vector<std::uint16_t> expected = {257, 128 * 257, 254 * 257, 65535};
  EXPECT_EQ(ReadPngSamples(dir / "e.png").rgba, expected);

  Image fl = MakeImage(1, 1, Depth::FLOAT_32);
  // Alpha 2 clamps to 255 and red -1 clamps to 0. A NaN green is written as 0. Blue 0.5 × 255 =
  // 127.5 rounds to 128.
  Px<PF_PixelFloat>(fl)[0] = {2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f};
  WritePng(dir / "f.png", fl, PngBits::BITS_8);
  expected = {0, 0, 128, 255};
  EXPECT_EQ(ReadPngSamples(dir / "f.png").rgba, expected);
}

TEST(PngFiles, ChannelScalesAreInversesOnTheHostRange) {
  // Tested over every host value, so no single value is rounded off by the scale to 65535 and
  // back.
  for (unsigned v = 0; v <= 32768; ++v) {
    ASSERT_EQ(FullToChan16(Chan16ToFull(static_cast<std::uint16_t>(v))), v);
  }
  for (unsigned v = 0; v <= 255; ++v) {
    ASSERT_EQ(Chan16To8(Chan8To16(static_cast<std::uint8_t>(v))), v);
  }
  EXPECT_EQ(Chan8To16(255), 32768);
  EXPECT_EQ(Chan16ToFull(40000), 65535);  // beyond the host's range: clamped
}

TEST(ExrFiles, FloatRoundTripIsExactAndHalfKeepsHalfPrecision) {
  TempDir dir;
  Image image = MakeImage(3, 2, Depth::FLOAT_32);
  auto& px = Px<PF_PixelFloat>(image);
  // 65000 lies under half's maximum, but values such as 0.1 and 0.333333 are not exact in half.
  // That is why the half check allows a relative error of 1e-3, plus 1e-7 for zero.
  const float values[] = {0.0f, 1.0f, 0.1f, -0.25f, 4.5f, 1e-3f, 0.333333f, 65000.0f};
  for (std::size_t i = 0; i < px.size(); ++i) {
    px[i] = {values[i % 8], values[(i + 1) % 8], values[(i + 2) % 8], values[(i + 3) % 8]};
  }
  WriteExr(dir / "f.exr", image, ExrPixels::FLOAT);
  Image back = ReadExr(dir / "f.exr");
  ASSERT_EQ(back.width, 3);
  ASSERT_EQ(back.height, 2);
  auto& got = Px<PF_PixelFloat>(back);
  for (std::size_t i = 0; i < px.size(); ++i) {
    EXPECT_EQ(got[i].alpha, px[i].alpha);
    EXPECT_EQ(got[i].red, px[i].red);
    EXPECT_EQ(got[i].green, px[i].green);
    EXPECT_EQ(got[i].blue, px[i].blue);
  }

  WriteExr(dir / "h.exr", image, ExrPixels::HALF);
  Image half = ReadExr(dir / "h.exr");
  auto& h = Px<PF_PixelFloat>(half);
  for (std::size_t i = 0; i < px.size(); ++i) {
    EXPECT_NEAR(h[i].red, px[i].red, std::fabs(px[i].red) * 1e-3 + 1e-7);
  }
  EXPECT_EQ(ReadImageSize(dir / "h.exr").width, 3);
}

TEST(ExrFiles, EightBitFramesAreWrittenAsZeroToOne) {
  TempDir dir;
  Image image = MakeImage(1, 1, Depth::BITS_8);
  // Alpha 255 becomes 1.0, and green 51 becomes 51 / 255 = 0.2.
  Px<PF_Pixel8>(image)[0] = {255, 0, 51, 255};
  WriteExr(dir / "f.exr", image, ExrPixels::FLOAT);
  Image back = ReadImageFile(dir / "f.exr");
  PF_PixelFloat p = Px<PF_PixelFloat>(back)[0];
  EXPECT_FLOAT_EQ(p.alpha, 1.0f);
  EXPECT_FLOAT_EQ(p.green, 0.2f);
}

TEST(Images, RowsWithPaddingAreCopiedWithoutIt) {
  // Three pixels a row, rows 5 pixels apart, as a host world with a wide stride.
  std::vector<PF_Pixel16> world(5 * 2);
  // Each pixel's alpha holds its index in the world. Indices 3 and 4 are row padding, so the copy
  // should read 0, 1, 2, then 5, 6, 7.
  for (std::size_t i = 0; i < world.size(); ++i) world[i] = {static_cast<A_u_short>(i), 0, 0, 0};
  // The last argument is the stride in bytes between row starts, not the width.
  Image image = ImageFromRows(3, 2, Depth::BITS_16, world.data(), 5 * sizeof(PF_Pixel16));
  auto& px = Px<PF_Pixel16>(image);
  std::vector<A_u_short> alphas;
  for (const auto& p : px) alphas.push_back(p.alpha);
  EXPECT_EQ(alphas, (std::vector<A_u_short>{0, 1, 2, 5, 6, 7}));
}

TEST(Images, ShrinkAveragesBlocksByAlphaAndKeepsEdgeRemainders) {
  // 3 × 2 at factor 2: a full 2 × 2 block and a 1 × 2 remainder at the right edge.
  Image image = MakeImage(3, 2, Depth::FLOAT_32);
  auto& px = Px<PF_PixelFloat>(image);
  px[0] = {1, 1, 0, 0};  // opaque red
  px[1] = {0, 0, 1, 0};  // transparent green: adds no colour, halves nothing but alpha
  px[3] = {1, 1, 0, 0};
  px[4] = {0, 0, 1, 0};
  px[2] = {1, 0, 0, 1};  // the remainder column: opaque blue over transparent
  px[5] = {0, 0, 0, 0};
  // A factor of 2 gives a width of ceil(3 / 2) = 2 and a height of 1, in 8-bit pixels. The full
  // block's alphas 1, 0, 1, 0 average 0.5, which becomes 128. Colour is weighted by alpha, so only
  // the opaque reds count and red stays 255.
  Image small = Shrink(image, 2);
  ASSERT_EQ(small.width, 2);
  ASSERT_EQ(small.height, 1);
  auto& got = Px<PF_Pixel8>(small);
  EXPECT_EQ((std::vector<int>{got[0].alpha, got[0].red, got[0].green, got[0].blue}),
            (std::vector<int>{128, 255, 0, 0}));
  EXPECT_EQ((std::vector<int>{got[1].alpha, got[1].red, got[1].green, got[1].blue}),
            (std::vector<int>{128, 0, 0, 255}));
  // A factor of 0 is refused rather than dividing by it.
  EXPECT_THROW(Shrink(image, 0), std::invalid_argument);
}

TEST(AtomicWrites, AFailedWriterLeavesNoFileAndKeepsTheOldOne) {
  TempDir dir;
  // Writes part of a file and then throws. WriteStreamAtomically reports this as an OutputError.
  auto fail_halfway = [](std::FILE* f) {
    std::fputs("half a file", f);
    throw std::runtime_error("interrupted");
  };
  EXPECT_THROW(WriteStreamAtomically(dir / "out" / "a.json", fail_halfway), OutputError);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out"});  // the folder, nothing in it

  WriteTextAtomically(dir / "out" / "a.json", "whole\n");
  // A failing write over an existing file leaves the old content whole and leaves no temporary
  // file beside it.
  EXPECT_THROW(WriteStreamAtomically(dir / "out" / "a.json", fail_halfway), OutputError);
  std::ifstream in(dir / "out" / "a.json");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "whole\n");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out", "out/a.json"}));
}

TEST(AtomicWrites, WritersThatFailLeaveNothing) {
  TempDir dir;
  // Images with a zero side are refused, and no file is created for them.
  EXPECT_THROW(WritePng(dir / "empty.png", MakeImage(0, 0, Depth::BITS_8), PngBits::BITS_8),
               OutputError);
  EXPECT_THROW(WriteExr(dir / "empty.exr", MakeImage(4, 0, Depth::FLOAT_32), ExrPixels::FLOAT),
               OutputError);
  // A folder in the way of the file: the temporary file is made, the rename fails.
  std::filesystem::create_directories(dir / "taken.png" / "x");
  EXPECT_THROW(WritePng(dir / "taken.png", MakeImage(2, 2, Depth::BITS_8), PngBits::BITS_8),
               OutputError);
  // A file in the way of the folder.
  std::ofstream(dir / "plain") << "x";
  try {
    // The parent is a plain file, so the folder cannot be made. The error's File() names the
    // target that was asked for.
    WriteTextAtomically(dir / "plain" / "k.json", "{}");
    FAIL();
  } catch (const OutputError& e) {
    EXPECT_EQ(e.File(), dir / "plain" / "k.json");
  }
  // Only what the test itself made is left: no temporary files remain from any of the failed
  // writes.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"plain", "taken.png", "taken.png/x"}));
}

// Files are written by several threads at once (a render step's workers): each
// gets the ordinary permissions under the user's umask, which stays as it was.
TEST(AtomicWrites, FilesWrittenFromManyThreadsGetTheUmasksPermissions) {
  TempDir dir;
  // umask returns the previous mask. Restoring it with before yields the mask in force during the
  // writes, which must still be 022.
  const mode_t before = ::umask(022);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&dir, t] {
      for (int i = 0; i < 40; ++i) {
        WriteTextAtomically(dir / ("t" + std::to_string(t) + "-" + std::to_string(i)), "x");
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  const mode_t after = ::umask(before);
  EXPECT_EQ(after, 022);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    struct stat info {};
    ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
    // 0666 with the 022 umask cleared gives 0644.
    EXPECT_EQ(info.st_mode & 0777, 0644u) << entry.path();
    ++files;
  }
  // 4 threads × 40 distinct names gives 160 files, so no write was lost.
  EXPECT_EQ(files, 160);
}

}  // namespace
