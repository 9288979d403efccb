#include "rlottie_motion.h"

#include <cmath>

namespace refhost::lottie {

namespace {

// Control points, each axis apart: rlottie does the same sums on x and on y.
struct Bezier {
  std::array<float, 4> x, y;
};

// rlottie's estimate of a line's length: no square root.
float LineLength(const Bezier& b, int from, int to) {
  const float dx = std::abs(b.x[to] - b.x[from]), dy = std::abs(b.y[to] - b.y[from]);
  return dx > dy ? dx + 0.375f * dy : dy + 0.375f * dx;
}

void HalveAxis(const std::array<float, 4>& p, std::array<float, 4>& first,
               std::array<float, 4>& second) {
  const float c = (p[1] + p[2]) * 0.5f;
  first[0] = p[0];
  first[1] = (p[0] + p[1]) * 0.5f;
  second[2] = (p[2] + p[3]) * 0.5f;
  second[3] = p[3];
  first[2] = (first[1] + c) * 0.5f;
  second[1] = (second[2] + c) * 0.5f;
  first[3] = second[0] = (first[2] + second[1]) * 0.5f;
}

float Length(const Bezier& b) {
  const float polygon = LineLength(b, 0, 1) + LineLength(b, 1, 2) + LineLength(b, 2, 3);
  const float chord = LineLength(b, 0, 3);
  if (polygon - chord > 0.01f) {
    Bezier first{}, second{};
    HalveAxis(b.x, first.x, second.x);
    HalveAxis(b.y, first.y, second.y);
    return Length(first) + Length(second);
  }
  return polygon;
}

// One axis of the part from the start to t, in rlottie's order of operations.
std::array<float, 4> LeftAxis(std::array<float, 4> p, float t) {
  std::array<float, 4> left{};
  left[0] = p[0];
  left[1] = p[0] + t * (p[1] - p[0]);
  left[2] = p[1] + t * (p[2] - p[1]);
  p[2] = p[2] + t * (p[3] - p[2]);
  p[1] = left[2] + t * (p[2] - left[2]);
  left[2] = left[1] + t * (left[2] - left[1]);
  left[3] = left[2] + t * (p[1] - left[2]);
  return left;
}

// The parameter where the length from the start is `length`: halving until the
// left part's length is within 0.01 of it. rlottie loops until then; a bound
// keeps an estimate that jumps across the goal from looping here.
float ParameterAtLength(const Bezier& b, float length) {
  const float total = Length(b);
  float t = 1.0f;
  if (length > total || std::abs(length - total) < 1e-6f) return t;
  t *= 0.5f;
  float last_bigger = 1.0f;
  for (int i = 0; i < 200; ++i) {
    const float left = Length(Bezier{LeftAxis(b.x, t), LeftAxis(b.y, t)});
    if (std::abs(left - length) < 0.01f) break;
    if (left < length) {
      t += (last_bigger - t) * 0.5f;
    } else {
      last_bigger = t;
      t -= t * 0.5f;
    }
  }
  return t;
}

float AxisAt(const std::array<float, 4>& p, float t) {
  const float m = 1.0f - t;
  float a = p[0] * m + p[1] * t, c = p[1] * m + p[2] * t;
  const float d = p[2] * m + p[3] * t;
  a = a * m + c * t;
  c = c * m + d * t;
  return a * m + c * t;
}

}  // namespace

std::array<double, 2> RlottiePointAt(const ControlPoints& c, double share) {
  const Bezier b{{float(c[0]), float(c[2]), float(c[4]), float(c[6])},
                 {float(c[1]), float(c[3]), float(c[5]), float(c[7])}};
  const float t = ParameterAtLength(b, float(share) * Length(b));
  return {AxisAt(b.x, t), AxisAt(b.y, t)};
}

}  // namespace refhost::lottie
