// The marker's two patterns, its clipping, and the colour conversions.
#include "plugin/render/guide_marker.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "plugin/render/render_info.h"

namespace {

using Runs = std::vector<std::pair<int, int>>;  // painted column ranges, both ends included

// Row by row, the columns each pattern paints, dy from -7 to 7.
const std::vector<Runs> MARKER_8_ROWS = {
    {{-3, 3}},
    {{-5, 5}},
    {{-6, -4}, {-1, 1}, {4, 6}},
    {{-6, -5}, {-1, 1}, {5, 6}},
    {{-7, -6}, {-1, 1}, {6, 7}},
    {{-7, -6}, {-1, 1}, {6, 7}},
    {{-8, 8}},
    {{-8, 8}},
    {{-8, 8}},
    {{-7, -6}, {-1, 1}, {6, 7}},
    {{-7, -6}, {-1, 1}, {6, 7}},
    {{-6, -5}, {-1, 1}, {5, 6}},
    {{-6, -4}, {-1, 1}, {4, 6}},
    {{-5, 5}},
    {{-3, 3}},
};
// Same layout as the eight-bit table, indexed by dy + 7, but with narrower runs; its run widths
// sum to 133.
const std::vector<Runs> MARKER_DEEP_ROWS = {
    {{-1, 1}},
    {{-3, 3}},
    {{-4, 4}},
    {{-5, -3}, {-1, 1}, {3, 5}},
    {{-6, -4}, {-1, 1}, {4, 6}},
    {{-6, -5}, {-1, 1}, {5, 6}},
    {{-7, 7}},
    {{-7, 7}},
    {{-7, 7}},
    {{-6, -5}, {-1, 1}, {5, 6}},
    {{-6, -4}, {-1, 1}, {4, 6}},
    {{-5, -3}, {-1, 1}, {3, 5}},
    {{-4, 4}},
    {{-3, 3}},
    {{-1, 1}},
};

// A linear scan of inclusive ranges. It is true when dx falls in any run, so an empty Runs gives
// false.
bool InRuns(const Runs& runs, int dx) {
  for (auto [from, to] : runs) {
    if (dx >= from && dx <= to) return true;
  }
  return false;
}

// One pattern with its row table, its total painted count when fully inside, and its count when
// centred on pixel (0,0).
struct PatternCase {
  const char* name;
  MarkerPattern pattern;
  const std::vector<Runs>* rows;
  int painted;
  int painted_at_corner;
};

class MarkerPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(MarkerPatternTest, PaintsExactlyTheRowTableAroundTheCentre) {
  const PatternCase& c = GetParam();
  // STRIDE exceeds W, so x = 40..44 scans padding past the width. With CX 20 that is dx 20..24,
  // outside every run (widest reach 8), so any write past the width fails the check.
  constexpr A_long W = 40, H = 30, STRIDE = 45, CX = 20, CY = 15;
  std::vector<int> pixels(STRIDE * H, 0);
  PaintMarker(pixels.data(), STRIDE, W, H, CX, CY, c.pattern, 7);
  int painted = 0;
  for (A_long y = 0; y < H; ++y) {
    for (A_long x = 0; x < STRIDE; ++x) {
      const int dx = x - CX, dy = y - CY;
      // Rows with dy outside -7..7 expect nothing painted.
      const bool expected = dy >= -7 && dy <= 7 && InRuns((*c.rows)[dy + 7], dx);
      EXPECT_EQ(pixels[y * STRIDE + x] == 7, expected) << "dx " << dx << " dy " << dy;
      painted += pixels[y * STRIDE + x] == 7;
    }
  }
  // Summing run widths gives the total. For eight-bit: 7+11+9+7+7+7+17+17+17+7+7+7+9+11+7 = 147.
  EXPECT_EQ(painted, c.painted);
}

// Only dx >= 0 and dy >= 0 stay inside. For eight-bit, rows dy 0..7 give 9+9+4+4+4+5+6+4 = 45. The
// 20x20 field clips nothing on the right or bottom.
TEST_P(MarkerPatternTest, ClipsToTheLowerRightQuarterAtTheCorner) {
  const PatternCase& c = GetParam();
  constexpr A_long W = 20, H = 20;
  std::vector<int> pixels(W * H, 0);
  PaintMarker(pixels.data(), W, W, H, 0, 0, c.pattern, 7);
  int painted = 0;
  for (int v : pixels) painted += v == 7;
  EXPECT_EQ(painted, c.painted_at_corner);
}

INSTANTIATE_TEST_SUITE_P(
    BothPatterns, MarkerPatternTest,
    ::testing::Values(PatternCase{"eight_bit", MARKER_8_PATTERN, &MARKER_8_ROWS, 147, 45},
                      PatternCase{"deep", MARKER_DEEP_PATTERN, &MARKER_DEEP_ROWS, 133, 41}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(MarkerClipping, CentreFarOutsideOrStraddlingTheEdgePaintsOnlyInside) {
  constexpr A_long W = 10, H = 10;
  std::vector<int> pixels(W * H, 0);
  // Value 1 lets the later sum count painted pixels directly. Centres far off either side must
  // leave every pixel at 0.
  PaintMarker(pixels.data(), W, W, H, -1000000, 5, MARKER_8_PATTERN, 1);
  PaintMarker(pixels.data(), W, W, H, 5, 2147483600, MARKER_8_PATTERN, 1);
  for (int v : pixels) EXPECT_EQ(v, 0);
  // A centre left of the world (column -3) paints only its columns 0 and beyond.
  PaintMarker(pixels.data(), W, W, H, -3, 5, MARKER_DEEP_PATTERN, 1);
  int painted = 0;
  for (A_long y = 0; y < H; ++y) {
    for (A_long x = 0; x < W; ++x) painted += pixels[y * W + x];
  }
  // The expected count reapplies the same in-bounds test to the row table.
  int expected = 0;
  for (int dy = -7; dy <= 7; ++dy) {
    for (int dx = -7; dx <= 7; ++dx) {
      const int c = -3 + dx, r = 5 + dy;
      expected += c >= 0 && c < W && r >= 0 && r < H && InRuns(MARKER_DEEP_ROWS[dy + 7], dx);
    }
  }
  EXPECT_EQ(painted, expected);
  EXPECT_GT(painted, 0);
}

TEST(ColourConversion, EightBitToSixteenAndFloat) {
  const struct {
    A_u_char in;
    A_u_short sixteen;
    float fl;
  } cases[] = {{0, 0, 0.0f},
               {1, 129, 0.0039215689f},
               {2, 257, 2 / 255.0f},
               {128, 16448, 0.50196081f},
               {255, 32768, 1.0f},
               // The one channel where adding half of 255 rounds differently with 128
               // (the host's rounding, half up) and with 127.
               {254, 32640, 254 / 255.0f}};
  // All four channels carry the same input, so one channel per output format is checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.in));
    const PF_Pixel p = {c.in, c.in, c.in, c.in};
    EXPECT_EQ(Pixel8To16(p).red, c.sixteen);
    EXPECT_FLOAT_EQ(Pixel8ToFloat(p).blue, c.fl);
  }
  // The default guide colour, channel order alpha, red, green, blue.
  const PF_Pixel guide = {255, 86, 118, 255};
  const PF_Pixel16 deep = Pixel8To16(guide);
  EXPECT_EQ(deep.alpha, 32768);
  // 86 gives (2818048 + 128)/255 = 11051.67, so 11051. Green 118 gives 15163 the same way.
  EXPECT_EQ(deep.red, 11051);
  EXPECT_EQ(deep.green, 15163);
  EXPECT_EQ(deep.blue, 32768);
  const PF_PixelFloat fl = Pixel8ToFloat(guide);
  // Exact equality, not EXPECT_FLOAT_EQ, so each float must match its literal bit for bit.
  EXPECT_EQ(fl.alpha, 1.0f);
  EXPECT_EQ(fl.red, 0.33725491f);
  EXPECT_EQ(fl.green, 0.4627451f);
  EXPECT_EQ(fl.blue, 1.0f);
}

TEST(AccumulateRect, EmptyDestinationTakesSourceValueForValue) {
  const struct {
    PF_LRect src, dst, expected;
  } cases[] = {
      {{1, 2, 30, 40}, {0, 0, 0, 0}, {1, 2, 30, 40}},      // empty dst copies src
      {{5, 0, 5, 10}, {0, 0, 0, 0}, {5, 0, 5, 10}},        // even an empty src
      {{5, 0, 5, 10}, {1, 1, 4, 4}, {1, 1, 4, 4}},         // empty src changes nothing
      {{10, -5, 20, 3}, {0, 0, 12, 12}, {0, -5, 20, 12}},  // bounding box of both
      {{0, 0, 8, 8}, {9, 9, 9, 20}, {0, 0, 8, 8}},         // dst empty by its width
  };
  for (const auto& c : cases) {
    PF_LRect dst = c.dst;
    AccumulateRect(c.src, dst);
    EXPECT_EQ(dst.left, c.expected.left);
    EXPECT_EQ(dst.top, c.expected.top);
    EXPECT_EQ(dst.right, c.expected.right);
    EXPECT_EQ(dst.bottom, c.expected.bottom);
  }
}

}  // namespace
