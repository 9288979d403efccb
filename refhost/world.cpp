/*
 * Owns the pixel memory of one effect world in 8-bit, 16-bit or float ARGB, and fills the
 * PF_EffectWorld description that points into it. Pixels are read and written through float,
 * clamping and rounding for the integer formats. Two worlds are compared pixel by pixel on their
 * raw bytes. The free helpers turn an 8-bit pixel into the 16-bit and float values that the host
 * would use.
 */
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace refhost {

// An unknown format throws here, so no World can be built with one.
std::size_t BytesPerPixel(PF_PixelFormat format) {
  switch (format) {
    case PF_PixelFormat_ARGB32: return sizeof(PF_Pixel);
    case PF_PixelFormat_ARGB64: return sizeof(PF_Pixel16);
    case PF_PixelFormat_ARGB128: return sizeof(PF_PixelFloat);
    default: throw std::invalid_argument("world of an unknown pixel format");
  }
}

World::World(A_long width, A_long height, PF_PixelFormat format, A_long row_padding)
    : format_(format) {
  if (width < 0 || height < 0 || row_padding < 0) throw std::invalid_argument("negative world size");
  // Row padding counts in rowbytes but not in width. For example, width 10 with padding 2 in
  // ARGB32 gives 12 × 4 = 48 bytes per row.
  const std::size_t rowbytes = (static_cast<std::size_t>(width) + row_padding) * BytesPerPixel(format);
  // At least one byte is allocated, so a 0 × 0 world still has a non-null data pointer.
  const std::size_t size = std::max<std::size_t>(1, rowbytes * static_cast<std::size_t>(height));
  // Exactly the bytes the world spans, zeroed, so an overrun is caught by the sanitizers.
  bytes_ = std::make_unique<std::byte[]>(size);
  def_.data = reinterpret_cast<PF_PixelPtr>(bytes_.get());
  def_.rowbytes = static_cast<A_long>(rowbytes);
  def_.width = width;
  def_.height = height;
  // Every world is writeable. The 16-bit and float worlds are also marked deep.
  def_.world_flags = PF_WorldFlag_WRITEABLE | (format != PF_PixelFormat_ARGB32 ? PF_WorldFlag_DEEP : 0);
  def_.extent_hint = {0, 0, width, height};
  def_.pix_aspect_ratio = {1, 1};
}

PF_PixelFloat World::ReadFloat(A_long x, A_long y) const {
  switch (format_) {
    case PF_PixelFormat_ARGB32: {
      const auto& p = At<PF_Pixel>(x, y);
      // The 8-bit channels map 0–255 onto 0–1; for example, 128 reads as about 0.502.
      return {p.alpha / 255.0f, p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
    }
    case PF_PixelFormat_ARGB64: {
      const auto& p = At<PF_Pixel16>(x, y);
      constexpr float max = PF_MAX_CHAN16;
      return {p.alpha / max, p.red / max, p.green / max, p.blue / max};
    }
    default:
      return At<PF_PixelFloat>(x, y);
  }
}

void World::WriteFloat(A_long x, A_long y, const PF_PixelFloat& pixel) {
  auto to8 = [](float v) {
    // Values are clamped before rounding. So 1.2 writes 255, −0.1 writes 0, and 0.5 becomes
    // lround(127.5), which is 128.
    return static_cast<A_u_char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  auto to16 = [](float v) {
    return static_cast<A_u_short>(std::lround(std::clamp(v, 0.0f, 1.0f) * PF_MAX_CHAN16));
  };
  switch (format_) {
    case PF_PixelFormat_ARGB32:
      At<PF_Pixel>(x, y) = {to8(pixel.alpha), to8(pixel.red), to8(pixel.green), to8(pixel.blue)};
      break;
    case PF_PixelFormat_ARGB64:
      At<PF_Pixel16>(x, y) = {to16(pixel.alpha), to16(pixel.red), to16(pixel.green), to16(pixel.blue)};
      break;
    default:
      At<PF_PixelFloat>(x, y) = pixel;
  }
}

bool World::SamePixels(const World& other) const { return CountDifferences(other) == 0; }

long World::CountDifferences(const World& other) const {
  if (other.format_ != format_ || other.Width() != Width() || other.Height() != Height()) {
    // Worlds that differ in format or size count as Width × Height differences of this world.
    return static_cast<long>(Width()) * Height();
  }
  long differences = 0;
  const std::size_t bytes = PixelBytes();
  for (A_long y = 0; y < Height(); ++y) {
    for (A_long x = 0; x < Width(); ++x) {
      // Whole pixels are compared as raw bytes, and the row padding is never looked at. In float,
      // −0 and +0 count as different, and two NaNs with the same bits count as equal.
      if (std::memcmp(Row(y) + x * bytes, other.Row(y) + x * bytes, bytes) != 0) ++differences;
    }
  }
  return differences;
}

// 0 maps to 0 and 255 to PF_MAX_CHAN16, because (255 × 32768 + 128) / 255 truncates to 32768.
PF_Pixel16 HostPixel8To16(const PF_Pixel& p) {
  // Half of 255 rounded up, as the host rounds: channel 254 becomes 32640.
  auto c = [](A_u_char v) { return static_cast<A_u_short>((v * PF_MAX_CHAN16 + 128) / 255); };
  return {c(p.alpha), c(p.red), c(p.green), c(p.blue)};
}

// There is no rounding here: 255 becomes exactly 1.0 and 0 becomes 0.0.
PF_PixelFloat HostPixel8ToFloat(const PF_Pixel& p) {
  auto c = [](A_u_char v) { return v / 255.0f; };
  return {c(p.alpha), c(p.red), c(p.green), c(p.blue)};
}

}  // namespace refhost
