// The players' bezier ease: a cubic from (0, 0) to (1, 1) whose x is time and
// whose y is progress.
#include <algorithm>
#include <cmath>

#include "lottie_values.h"

namespace refhost::lottie {

namespace {

// One coordinate of the cubic with end points 0 and 1 and control points p1, p2.
double Bezier(double p1, double p2, double t) {
  const double u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double BezierSlope(double p1, double p2, double t) {
  const double u = 1 - t;
  return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

// The t at which the x coordinate reaches x. With both x handles in [0, 1] the x
// coordinate only grows with t, so there is one answer: Newton's steps find it
// quickly on most curves; bisection, which cannot fail, takes over where a flat
// stretch would send them astray.
double SolveForT(double x1, double x2, double x) {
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

}  // namespace

double EaseProgress(double ox, double oy, double ix, double iy, double x) {
  if (ox == oy && ix == iy) return x;  // both handles on the diagonal: linear
  x = std::clamp(x, 0.0, 1.0);
  // Players clamp the time handles, so that time never runs backwards; the
  // progress handles may leave [0, 1], for an ease that overshoots.
  const double x1 = std::clamp(ox, 0.0, 1.0);
  const double x2 = std::clamp(ix, 0.0, 1.0);
  return Bezier(oy, iy, SolveForT(x1, x2, x));
}

}  // namespace refhost::lottie
