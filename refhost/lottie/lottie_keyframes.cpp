/*
 * Reads what a keyframe node carries for easing (its out and in handles and its hold flag) and
 * measures linear progress through a span, clamped to [0, 1].
 */
#include "lottie_keyframes.h"

#include <algorithm>
#include <cmath>

#include "lottie_values.h"

namespace refhost::lottie {

namespace {

double HandleComponent(const Node& keyframe, const char* handle, const char* axis, std::size_t dim,
                       std::size_t dims) {
  const Node value = keyframe.Required(handle).Required(axis);
  // A bare number serves every dimension.
  if (!value.IsArray()) return value.Number();
  const std::size_t size = value.ArraySize(1);
  return value.Element(size == dims ? dim : 0).Number();
}

}  // namespace

double SpanProgress(double start, double end, double frame) {
  double into = frame - start;
  double length = end - start;
  // Two huge times of opposite sign can overflow their difference. For start -1e308 and end 1e308
  // the length is infinite, but their halves give 1e308, and the ratio is unchanged.
  if (!std::isfinite(length)) {
    into = frame / 2 - start / 2;
    length = end / 2 - start / 2;
  }
  const double progress = into / length;
  // A frame before the start, or a NaN ratio, fails the test and counts as 0.
  return progress >= 0 ? std::min(progress, 1.0) : 0.0;
}

double Ease::Progress(double linear) const {
  return EaseProgress(out_x, out_y, in_x, in_y, linear);
}

Ease ReadEase(const Node& keyframe, std::size_t dim, std::size_t dims) {
  Ease ease;
  if (keyframe.Has("o")) {
    ease.out_x = HandleComponent(keyframe, "o", "x", dim, dims);
    ease.out_y = HandleComponent(keyframe, "o", "y", dim, dims);
  }
  if (keyframe.Has("i")) {
    ease.in_x = HandleComponent(keyframe, "i", "x", dim, dims);
    ease.in_y = HandleComponent(keyframe, "i", "y", dim, dims);
  }
  return ease;
}

bool IsHold(const Node& keyframe) {
  const std::optional<Node> hold = keyframe.Optional("h");
  // A keyframe without "h" never holds.
  return hold && hold->Flag();
}

}  // namespace refhost::lottie
