/*
 * Pixel buffers in the host's three ARGB formats (8-bit, 16-bit, float), each a record def_ over a
 * zeroed byte array the World owns. Rectangle copies and fills check that both rectangles lie
 * inside their worlds and then write whole rows. Per-pixel float reads and writes convert to and
 * from the stored channel type. Comparison counts differing pixels byte for byte.
 */
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace refhost {

// Any format other than the three ARGB ones throws, so a World can only be built in one of these
// three formats.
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
  if (width < 0 || height < 0 || row_padding < 0)
    throw std::invalid_argument("negative world size");
  // Each row spans row_padding pixels past the visible width; for example, width 10, padding 2 and
  // ARGB64 give 12 × 8 = 96 bytes.
  const std::size_t rowbytes =
      (static_cast<std::size_t>(width) + row_padding) * BytesPerPixel(format);
  // At least one byte, so an empty world still gets a real data pointer.
  const std::size_t size = std::max<std::size_t>(1, rowbytes * static_cast<std::size_t>(height));
  // Exactly the bytes the world spans, zeroed, so an overrun is caught by the sanitizers.
  bytes_ = std::make_unique<std::byte[]>(size);
  def_.data = reinterpret_cast<PF_PixelPtr>(bytes_.get());
  def_.rowbytes = static_cast<A_long>(rowbytes);
  def_.width = width;
  def_.height = height;
  // Every world is writeable; the 16-bit and float worlds are also flagged deep.
  def_.world_flags =
      PF_WorldFlag_WRITEABLE | (format != PF_PixelFormat_ARGB32 ? PF_WorldFlag_DEEP : 0);
  def_.extent_hint = {0, 0, width, height};
  def_.pix_aspect_ratio = {1, 1};
}

// Right and bottom are exclusive, so an empty rectangle (left == right) at the world's edge is
// still held.
bool World::Holds(const PF_Rect& rect) const {
  return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
         rect.right <= Width() && rect.bottom <= Height();
}

void World::CopyFrom(const World& from, const PF_Rect& from_rect, const PF_Rect& to_rect) {
  if (from.format_ != format_)
    throw std::invalid_argument("copy between worlds of different formats");
  if (!from.Holds(from_rect) || !Holds(to_rect))
    throw std::invalid_argument("copy of a rectangle outside its world");
  // Only the overlap is copied, anchored at each rectangle's top-left corner; for example, a 4×3
  // source into a 2×5 target copies 2×3 pixels.
  const A_long width = std::min(from_rect.right - from_rect.left, to_rect.right - to_rect.left);
  const A_long height = std::min(from_rect.bottom - from_rect.top, to_rect.bottom - to_rect.top);
  const std::size_t bytes = PixelBytes();
  // The copy goes row by row because padding can make rows lie further apart than their pixels
  // span.
  for (A_long y = 0; y < height; ++y) {
    std::memcpy(Row(to_rect.top + y) + to_rect.left * bytes,
                from.Row(from_rect.top + y) + from_rect.left * bytes,
                static_cast<std::size_t>(width) * bytes);
  }
}

namespace {

// The caller must pick the Pixel type that matches the world's format, because rows are
// reinterpreted as that type.
template <class Pixel>
void FillRows(World& world, const PF_Rect& r, Pixel value) {
  for (A_long y = r.top; y < r.bottom; ++y) {
    Pixel* row = reinterpret_cast<Pixel*>(world.Row(y));
    std::fill(row + r.left, row + r.right, value);
  }
}

}  // namespace

void World::Fill(const PF_Rect& rect, const PF_Pixel& color) {
  if (!Holds(rect)) throw std::invalid_argument("fill of a rectangle outside its world");
  switch (format_) {
    case PF_PixelFormat_ARGB32: FillRows(*this, rect, color); break;
    // The 8-bit colour is raised with the host's rounding, so that a filled deep world matches the
    // host's own output.
    case PF_PixelFormat_ARGB64: FillRows(*this, rect, HostPixel8To16(color)); break;
    // Float is the only format besides the two integer ones that the constructor accepts.
    default: FillRows(*this, rect, HostPixel8ToFloat(color)); break;
  }
}

// Integer channels are scaled to 0..1; float pixels are returned as stored, so values outside that
// range come back unchanged.
PF_PixelFloat World::ReadFloat(A_long x, A_long y) const {
  switch (format_) {
    case PF_PixelFormat_ARGB32: {
      const auto& p = At<PF_Pixel>(x, y);
      return {p.alpha / 255.0f, p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
    }
    case PF_PixelFormat_ARGB64: {
      const auto& p = At<PF_Pixel16>(x, y);
      constexpr float max = PF_MAX_CHAN16;
      return {p.alpha / max, p.red / max, p.green / max, p.blue / max};
    }
    default: return At<PF_PixelFloat>(x, y);
  }
}

// For the integer formats, each channel is clamped to 0..1 and then rounded to the nearest step,
// so 0.5 becomes 128 in 8-bit; float pixels are stored unclamped.
void World::WriteFloat(A_long x, A_long y, const PF_PixelFloat& pixel) {
  auto to8 = [](float v) {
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
      At<PF_Pixel16>(x, y) = {to16(pixel.alpha), to16(pixel.red), to16(pixel.green),
                              to16(pixel.blue)};
      break;
    default: At<PF_PixelFloat>(x, y) = pixel;
  }
}

bool World::SamePixels(const World& other) const { return CountDifferences(other) == 0; }

// A world of a different format or size counts every pixel of this world as different. Pixels are
// compared by bytes, so for float worlds +0 and −0 differ, and NaNs with the same bits match.
long World::CountDifferences(const World& other) const {
  if (other.format_ != format_ || other.Width() != Width() || other.Height() != Height()) {
    return static_cast<long>(Width()) * Height();
  }
  long differences = 0;
  const std::size_t bytes = PixelBytes();
  for (A_long y = 0; y < Height(); ++y) {
    for (A_long x = 0; x < Width(); ++x) {
      if (std::memcmp(Row(y) + x * bytes, other.Row(y) + x * bytes, bytes) != 0) ++differences;
    }
  }
  return differences;
}

// Full 8-bit 255 becomes (255 × 32768 + 128) / 255 = 32768, the 16-bit maximum.
PF_Pixel16 HostPixel8To16(const PF_Pixel& p) {
  // Half of 255 rounded up, as the host rounds: channel 254 becomes 32640.
  auto c = [](A_u_char v) { return static_cast<A_u_short>((v * PF_MAX_CHAN16 + 128) / 255); };
  return {c(p.alpha), c(p.red), c(p.green), c(p.blue)};
}

// No rounding is needed here, since the float keeps the exact quotient.
PF_PixelFloat HostPixel8ToFloat(const PF_Pixel& p) {
  auto c = [](A_u_char v) { return v / 255.0f; };
  return {c(p.alpha), c(p.red), c(p.green), c(p.blue)};
}

}  // namespace refhost
