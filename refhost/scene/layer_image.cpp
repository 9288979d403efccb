/*
 * Builds the layer's source pixels: an image file when one is named, read and then converted to
 * the requested depth, or else a pattern (test card, solid colour or horizontal gradient) computed
 * per pixel in 32-bit float and converted once at the end. Drawing every pattern in float first
 * means each output depth starts from the same picture.
 */
#include "layer_image.h"

#include <algorithm>
#include <cmath>

#include "refhost/output/image_files.h"

namespace refhost::scene {

namespace {

// Scales 8-bit channels to 0..1 in the alpha, red, green, blue order used by every PF_PixelFloat
// here, e.g. 255 becomes 1.0 and 51 becomes 0.2.
PF_PixelFloat Float(const PF_Pixel& c) {
  return {c.alpha / 255.0f, c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f};
}

// Linear per-channel blend with alpha included: t = 0 gives a, t = 1 gives b, and t = 0.5 the
// midpoint.
PF_PixelFloat Mix(const PF_PixelFloat& a, const PF_PixelFloat& b, float t) {
  return {a.alpha + (b.alpha - a.alpha) * t, a.red + (b.red - a.red) * t,
          a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t};
}

// A test card drawn per pixel so it is exact at every depth: a dark field with a
// grid every 40 pixels (brighter every 200), seven colour bars across the upper
// third, a grey ramp along the bottom, and a ring around the centre.
PF_PixelFloat TestCard(int x, int y, int width, int height) {
  // Samples at pixel centres, so pixel 0 sits at 0.5 and the region tests below never fall exactly
  // on a boundary.
  const float fx = static_cast<float>(x) + 0.5f;
  const float fy = static_cast<float>(y) + 0.5f;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  PF_PixelFloat p{1.0f, 0.16f, 0.17f, 0.19f};
  if (fy > h * 0.15f && fy < h * 0.30f && fx > w * 0.1f && fx < w * 0.9f) {
    static const PF_PixelFloat BARS[7] = {
        {1, 0.75f, 0.75f, 0.75f}, {1, 0.75f, 0.75f, 0}, {1, 0, 0.75f, 0.75f}, {1, 0, 0.75f, 0},
        {1, 0.75f, 0, 0.75f},     {1, 0.75f, 0, 0},     {1, 0, 0, 0.75f}};
    // Bar index from the position across the band from 10% to 90% of the width; at width 700 the
    // band spans 70 to 630, so fx = 629.5 gives 6.99 and bar 6, and the clamp keeps float rounding
    // inside 0..6.
    int bar = std::clamp(static_cast<int>((fx - w * 0.1f) / (w * 0.8f) * 7.0f), 0, 6);
    return BARS[bar];
  }
  if (fy > h * 0.85f && fy < h * 0.92f && fx > w * 0.1f && fx < w * 0.9f) {
    float v = (fx - w * 0.1f) / (w * 0.8f);
    return {1.0f, v, v, v};
  }
  // Grid lines use integer coordinates, and the 200-pixel test comes first because every multiple
  // of 200 is also a multiple of 40.
  if (x % 200 == 0 || y % 200 == 0) return {1.0f, 0.55f, 0.55f, 0.6f};
  if (x % 40 == 0 || y % 40 == 0) return {1.0f, 0.3f, 0.31f, 0.34f};
  // The ring's radius is 20% of the shorter side, and the 1.5 tolerance draws it about three
  // pixels wide.
  float r = std::hypot(fx - w / 2, fy - h / 2);
  float ring = std::min(w, h) * 0.2f;
  if (std::fabs(r - ring) < 1.5f) return {1.0f, 0.9f, 0.9f, 0.9f};
  return p;
}

}  // namespace

output::Image MakeLayerImage(const Layer& layer, Depth depth) {
  if (!layer.source.image.empty())
    return output::ConvertDepth(output::ReadImageFile(layer.source.image), depth);
  output::Image image = output::MakeImage(layer.width, layer.height, Depth::FLOAT_32);
  auto& pixels = std::get<std::vector<PF_PixelFloat>>(image.pixels);
  const PF_PixelFloat from = Float(layer.source.color);
  const PF_PixelFloat to = Float(layer.source.color2);
  for (int y = 0; y < layer.height; ++y) {
    for (int x = 0; x < layer.width; ++x) {
      // Row-major index computed in size_t so that y * width cannot overflow int on large layers.
      PF_PixelFloat& p =
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(layer.width) +
                 static_cast<std::size_t>(x)];
      switch (layer.source.pattern) {
        case Pattern::TEST_CARD: p = TestCard(x, y, layer.width, layer.height); break;
        case Pattern::SOLID: p = from; break;
        case Pattern::GRADIENT:
          // t = x / (width - 1) puts `from` in the first column and `to` in the last; at width 5,
          // x = 2 gives 0.5, and a one-pixel-wide layer uses t = 0 instead of dividing by zero.
          p = Mix(
              from, to,
              layer.width > 1 ? static_cast<float>(x) / static_cast<float>(layer.width - 1) : 0.0f);
          break;
      }
    }
  }
  return output::ConvertDepth(image, depth);
}

}  // namespace refhost::scene
