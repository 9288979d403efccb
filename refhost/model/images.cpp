/*
 * Holds the layer's float picture and turns it into worlds at the depth and downsample a render
 * asks for. SetLayer or SetTestCard replaces the pixels and empties the cache; LayerWorld goes
 * through CachedLayer, which samples the picture once per format and ratio pair and keeps it, then
 * returns a fresh copy with the requested row padding. A separate map from each lent world's
 * PF_EffectWorld lets Find turn a module's pointer back into a World.
 */
#include "images.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace refhost {

// Rounds up by adding den − 1 before the integer division, done in long long rather than A_long;
// for example 1001 at 1/2 gives (1001 + 1) / 2 = 501.
A_long ScaledSize(A_long size, PF_RationalScale scale) {
  if (scale.num <= 0 || scale.den == 0)
    throw std::invalid_argument("downsample ratio must be positive");
  const long long scaled = (static_cast<long long>(size) * scale.num + scale.den - 1) /
                           static_cast<long long>(scale.den);
  return static_cast<A_long>(scaled);
}

// The size check runs before any member changes, so a refused layer leaves the old picture and
// cache as they were; clearing the cache drops every world sampled from the old pixels.
void ImageModel::SetLayer(A_long width, A_long height, std::vector<PF_PixelFloat> pixels) {
  if (width < 0 || height < 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("layer pixels do not match its size");
  }
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
  layer_cache_.clear();
}

void ImageModel::SetTestCard(A_long width, A_long height) {
  static constexpr PF_PixelFloat BARS[] = {
      {1, 0.75f, 0.75f, 0.75f}, {1, 0.75f, 0.75f, 0}, {1, 0, 0.75f, 0.75f}, {1, 0, 0.75f, 0},
      {1, 0.75f, 0, 0.75f},     {1, 0.75f, 0, 0},     {1, 0, 0, 0.75f},
  };
  std::vector<PF_PixelFloat> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  for (A_long y = 0; y < height; ++y) {
    for (A_long x = 0; x < width; ++x) {
      PF_PixelFloat& p = pixels[static_cast<std::size_t>(y) * width + x];
      // The top two thirds hold seven bars and x × 7 / width picks one, so a width of 700 maps x =
      // 699 to bar 6, never 7; max(width, 1) keeps the divisor above zero.
      if (y < height * 2 / 3) {
        p = BARS[static_cast<std::size_t>(x) * 7 / static_cast<std::size_t>(std::max(width, 1))];
      } else {
        const float ramp = width > 1 ? static_cast<float>(x) / static_cast<float>(width - 1) : 0.0f;
        p = {1, ramp, ramp, ramp};
      }
      // A faint grid every 40 pixels, and an alpha ramp along the bottom edge rows.
      if (x % 40 == 0 || y % 40 == 0) p = {1, 0.2f, 0.2f, 0.2f};
      // Applied after the grid, so the last eight rows get the alpha ramp even on grid lines; a
      // card one pixel wide keeps alpha 1.
      if (y >= height - 8)
        p.alpha = width > 1 ? static_cast<float>(x) / static_cast<float>(width - 1) : 1.0f;
    }
  }
  SetLayer(width, height, std::move(pixels));
}

const World& ImageModel::CachedLayer(PF_PixelFormat format, PF_RationalScale downsample_x,
                                     PF_RationalScale downsample_y) const {
  const LayerKey key{format, downsample_x.num, downsample_x.den, downsample_y.num,
                     downsample_y.den};
  // The reference returned stays valid until SetLayer, or a later miss that finds the cache full,
  // clears the map; LayerWorld copies from it at once.
  if (auto it = layer_cache_.find(key); it != layer_cache_.end()) return *it->second;
  const A_long width = ScaledSize(width_, downsample_x);
  const A_long height = ScaledSize(height_, downsample_y);
  auto world = std::make_unique<World>(width, height, format);
  for (A_long y = 0; y < height; ++y) {
    // Nearest sample: output row y reads source row y × den / num, clamped to the last row, so at
    // 1/2 row 250 reads row 500.
    const long long sy = std::min<long long>(
        height_ - 1, static_cast<long long>(y) * downsample_y.den / downsample_y.num);
    for (A_long x = 0; x < width; ++x) {
      const long long sx = std::min<long long>(
          width_ - 1, static_cast<long long>(x) * downsample_x.den / downsample_x.num);
      world->WriteFloat(x, y, pixels_[static_cast<std::size_t>(sy * width_ + sx)]);
    }
  }
  // A run asks for a handful of depths and resolutions; a caller that keeps asking
  // for new ones (a fuzzer) must not make the cache grow without end.
  constexpr std::size_t MAX_CACHED_LAYERS = 6;
  // Clearing every entry rather than one keeps at most six worlds; a dropped depth is sampled
  // again on its next request.
  if (layer_cache_.size() >= MAX_CACHED_LAYERS) layer_cache_.clear();
  return *layer_cache_.emplace(key, std::move(world)).first->second;
}

std::unique_ptr<World> ImageModel::LayerWorld(PF_PixelFormat format, PF_RationalScale downsample_x,
                                              PF_RationalScale downsample_y,
                                              A_long row_padding) const {
  const World& layer = CachedLayer(format, downsample_x, downsample_y);
  auto world = std::make_unique<World>(layer.Width(), layer.Height(), format, row_padding);
  world->CopyFrom(layer, layer.Bounds(), world->Bounds());
  return world;
}

World* ImageModel::Find(const PF_EffectWorld* def) const {
  auto it = lent_.find(def);
  // Null for any pointer not lent at present, including one already taken back.
  return it == lent_.end() ? nullptr : it->second;
}

}  // namespace refhost
