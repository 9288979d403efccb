#include "lottie_orient.h"

#include <algorithm>
#include <cmath>

namespace refhost::lottie {

namespace {

// +1 rightwards, -1 leftwards, 0 straight up or down. The heading's x component
// is sin(heading); headings within a hair of vertical count as vertical, so that
// the dust of an unwrapped sum does not flip the art on a vertical stretch.
int Side(double heading) {
  const double x = std::sin(heading * M_PI / 180.0);
  if (std::abs(x) < 1e-9) return 0;
  return x > 0 ? 1 : -1;
}

}  // namespace

std::optional<Orient> OrientNamed(std::string_view name) {
  if (name == "path") return Orient::PATH;
  if (name == "none") return Orient::NONE;
  if (name == "flip") return Orient::FLIP;
  return std::nullopt;
}

const char* OrientName(Orient orient) {
  switch (orient) {
    case Orient::PATH: return "path";
    case Orient::NONE: return "none";
    case Orient::FLIP: return "flip";
  }
  return "path";
}

Orientation Orientate(std::span<const double> frames, std::span<const double> headings, double turn,
                      Orient orient) {
  Orientation result;
  const std::size_t n = headings.size();
  // The headings unwrapped: the same direction, moved by whole turns to within
  // half a turn of the one before.
  std::vector<double> unwrapped;
  unwrapped.reserve(n);
  for (double heading : headings) {
    if (!unwrapped.empty())
      heading = unwrapped.back() + std::remainder(heading - unwrapped.back(), 360.0);
    unwrapped.push_back(heading);
  }
  result.mirrored.assign(n, false);
  if (orient == Orient::FLIP) {
    int side = 0;
    for (double heading : unwrapped) {
      if ((side = Side(heading)) != 0) break;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (const int now = Side(unwrapped[i]); now != 0) side = now;
      result.mirrored[i] = side < 0;
    }
  }
  // Mirrored art faces -turn, so it is turned by the heading plus the turn.
  result.rotations.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    result.rotations.push_back(unwrapped[i] + (result.mirrored[i] ? turn : -turn));
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (result.mirrored[i] == result.mirrored[i + 1]) continue;
    // The last multiple of 180 degrees between the two headings: where the
    // heading, linear between them, was last vertical.
    const double a = unwrapped[i], b = unwrapped[i + 1];
    const double vertical = b > a ? std::floor(b / 180.0) * 180.0 : std::ceil(b / 180.0) * 180.0;
    const double share = b != a ? std::clamp((vertical - a) / (b - a), 0.0, 1.0) : 1.0;
    result.switches.push_back(
        {i, frames[i] + share * (frames[i + 1] - frames[i]), result.mirrored[i + 1]});
  }
  return result;
}

}  // namespace refhost::lottie
