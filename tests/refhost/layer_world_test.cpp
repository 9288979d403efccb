// The layer as each frame's input: converted and sampled once per depth and
// resolution, yet every frame gets a world of its own that the module may write
// into, and a new layer replaces what was kept of the old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "refhost/model/images.h"

namespace {

using refhost::ImageModel;
using refhost::World;

// Every channel a different value, some outside 0..1, so a wrong sample or
// conversion shows.
std::vector<PF_PixelFloat> Pixels(A_long width, A_long height, float shift) {
  std::vector<PF_PixelFloat> pixels;
  for (A_long i = 0; i < width * height; ++i) {
    const float v = static_cast<float>(i) / static_cast<float>(width * height);
    pixels.push_back({v + shift, 1.2f - v, v * 0.5f, shift - 0.1f + v});
  }
  return pixels;
}

// The layer as the host made it for every frame before it kept one: each pixel
// sampled and converted on its own.
std::unique_ptr<World> Expected(const ImageModel& images, PF_PixelFormat format,
                                PF_RationalScale sx, PF_RationalScale sy, A_long padding) {
  const A_long width = refhost::ScaledSize(images.LayerWidth(), sx);
  const A_long height = refhost::ScaledSize(images.LayerHeight(), sy);
  auto world = std::make_unique<World>(width, height, format, padding);
  for (A_long y = 0; y < height; ++y) {
    const A_long ly = std::min<A_long>(
        images.LayerHeight() - 1, static_cast<A_long>(y * static_cast<A_long>(sy.den) / sy.num));
    for (A_long x = 0; x < width; ++x) {
      const A_long lx = std::min<A_long>(
          images.LayerWidth() - 1, static_cast<A_long>(x * static_cast<A_long>(sx.den) / sx.num));
      world->WriteFloat(
          x, y, images.LayerPixels()[static_cast<std::size_t>(ly * images.LayerWidth() + lx)]);
    }
  }
  return world;
}

bool SameBytes(const World& a, const World& b) {
  return a.Def().rowbytes == b.Def().rowbytes &&
         std::memcmp(a.Row(0), b.Row(0),
                     static_cast<std::size_t>(a.Def().rowbytes) *
                         static_cast<std::size_t>(a.Height())) == 0;
}

TEST(LayerWorld, IsTheLayerSampledAndConvertedAtEveryDepthResolutionAndPadding) {
  ImageModel images;
  images.SetLayer(13, 9, Pixels(13, 9, 0.0f));
  const PF_RationalScale full{1, 1}, half{1, 2}, third{1, 3};
  const PF_RationalScale scales[][2] = {{full, full}, {half, half}, {third, full}, {full, half}};
  for (PF_PixelFormat format :
       {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
    for (const auto& scale : scales) {
      for (A_long padding : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "format " << format << ", 1/" << scale[0].den << " x 1/"
                                        << scale[1].den << ", padding " << padding);
        // Twice: made, then from what was kept.
        for (int again = 0; again < 2; ++again) {
          const auto world = images.LayerWorld(format, scale[0], scale[1], padding);
          EXPECT_TRUE(SameBytes(*world, *Expected(images, format, scale[0], scale[1], padding)));
        }
      }
    }
  }
}

TEST(LayerWorld, EveryFrameGetsAFreshCopyAndANewLayerReplacesTheKeptOne) {
  ImageModel images;
  images.SetLayer(8, 6, Pixels(8, 6, 0.0f));
  const PF_RationalScale full{1, 1};
  auto first = images.LayerWorld(PF_PixelFormat_ARGB64, full, full, 0);
  // A module that writes into its input spoils only its own frame.
  std::memset(first->Row(0), 0x7F, static_cast<std::size_t>(first->Def().rowbytes) * 6);
  auto second = images.LayerWorld(PF_PixelFormat_ARGB64, full, full, 0);
  EXPECT_TRUE(SameBytes(*second, *Expected(images, PF_PixelFormat_ARGB64, full, full, 0)));
  EXPECT_NE(first->Row(0), second->Row(0));

  images.SetLayer(8, 6, Pixels(8, 6, 0.25f));
  auto third = images.LayerWorld(PF_PixelFormat_ARGB64, full, full, 0);
  EXPECT_TRUE(SameBytes(*third, *Expected(images, PF_PixelFormat_ARGB64, full, full, 0)));
  EXPECT_FALSE(SameBytes(*third, *second));

  images.SetLayer(4, 4, Pixels(4, 4, 0.5f));
  auto smaller = images.LayerWorld(PF_PixelFormat_ARGB64, full, full, 0);
  EXPECT_EQ(smaller->Width(), 4);
  EXPECT_TRUE(SameBytes(*smaller, *Expected(images, PF_PixelFormat_ARGB64, full, full, 0)));
}

}  // namespace
