// The one-dimensional temporal ease that the host's keyframes and Lottie players
// share: a cubic from (0, 0) to (1, 1) whose x is time and whose y is progress,
// its inner control points the out-handle of the key a span leaves and the
// in-handle of the key it reaches. A parameter's eased keys and a Lottie file's
// `o`/`i` easing are evaluated by this one function, so they agree.
#pragma once

#include <algorithm>
#include <cmath>

namespace refhost {

namespace temporal_ease_detail {

// One coordinate of the cubic with end points 0 and 1 and control points p1, p2.
inline double Bezier(double p1, double p2, double t) {
  const double u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

inline double BezierSlope(double p1, double p2, double t) {
  const double u = 1 - t;
  return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

// The t at which the x coordinate reaches x. With both x handles in [0, 1] the x
// coordinate only grows with t, so there is one answer: Newton's steps find it
// quickly on most curves; bisection, which cannot fail, takes over where a flat
// stretch would send them astray.
inline double SolveForT(double x1, double x2, double x) {
  double t = x;
  for (int i = 0; i < 8; ++i) {
    const double error = Bezier(x1, x2, t) - x;
    if (std::abs(error) < 1e-12) return t;
    const double slope = BezierSlope(x1, x2, t);
    if (std::abs(slope) < 1e-9) break;
    t -= error / slope;
    if (!(t >= 0 && t <= 1)) break;
  }
  double lo = 0;
  double hi = 1;
  for (int i = 0; i < 64 && hi - lo > 1e-15; ++i) {
    const double mid = (lo + hi) / 2;
    if (Bezier(x1, x2, mid) < x) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2;
}

}  // namespace temporal_ease_detail

// The eased progress (0..1, or beyond for overshooting curves) of a bezier ease
// with out-handle (ox, oy) and in-handle (ix, iy) at linear progress x.
inline double EaseProgress(double ox, double oy, double ix, double iy, double x) {
  using namespace temporal_ease_detail;
  if (ox == oy && ix == iy) return x;  // both handles on the diagonal: linear
  x = std::clamp(x, 0.0, 1.0);
  // Players clamp the time handles, so that time never runs backwards; the
  // progress handles may leave [0, 1], for an ease that overshoots.
  const double x1 = std::clamp(ox, 0.0, 1.0);
  const double x2 = std::clamp(ix, 0.0, 1.0);
  return Bezier(oy, iy, SolveForT(x1, x2, x));
}

// A keyframe's temporal handles: `out` shapes the span that leaves it, `in` the
// span that reaches it, both in the span's (time, progress) square as a Lottie
// file writes `o` and `i`. The defaults lie on the diagonal: linear. A key that
// holds keeps its value up to the next key.
struct KeyEase {
  double out_x = 0, out_y = 0;
  double in_x = 1, in_y = 1;
  bool hold = false;

  bool Linear() const { return !hold && out_x == out_y && in_x == in_y; }
  // Time handles within the span, so that time never runs backwards; progress
  // handles anywhere finite, for an ease that overshoots.
  bool Valid() const {
    auto within = [](double x) { return x >= 0 && x <= 1; };
    return within(out_x) && within(in_x) && std::isfinite(out_y) && std::isfinite(in_y);
  }
  bool operator==(const KeyEase&) const = default;
};

// The progress at linear progress x of the span from a key eased `from` to one
// eased `to`: 0 throughout a hold.
inline double EasedProgress(const KeyEase& from, const KeyEase& to, double x) {
  if (from.hold) return 0;
  return EaseProgress(from.out_x, from.out_y, to.in_x, to.in_y, x);
}

}  // namespace refhost
