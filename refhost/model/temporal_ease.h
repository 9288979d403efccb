// The one-dimensional temporal ease that the host's keyframes and Lottie players
// share: a cubic from (0, 0) to (1, 1) whose x is time and whose y is progress,
// its inner control points the out-handle of the key a span leaves and the
// in-handle of the key it reaches. A parameter's eased keys and a Lottie file's
// `o`/`i` easing are evaluated by this one function, so they agree.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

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

// An ease as a Lottie key writes it: out x, out y, in x, in y.
using Easing = std::array<double, 4>;

inline double EaseProgress(const Easing& e, double x) { return EaseProgress(e[0], e[1], e[2], e[3], x); }

// The cubic's parameter at which an ease reaches `progress` (0..1). Defined where
// the progress only grows along the cubic, which progress handles within [0, 1]
// make sure of.
inline double ParameterAtProgress(const Easing& e, double progress) {
  using temporal_ease_detail::Bezier;
  if (progress <= 0) return 0;
  if (progress >= 1) return 1;
  double lo = 0, hi = 1;
  for (int i = 0; i < 64 && hi - lo > 1e-15; ++i) {
    const double mid = (lo + hi) / 2;
    (Bezier(e[1], e[3], mid) < progress ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

// The progress at a parameter of the ease's cubic.
inline double ProgressAtParameter(const Easing& e, double u) {
  return temporal_ease_detail::Bezier(e[1], e[3], u);
}

// The parameters, in increasing order within (0, 1), at which an ease that
// overshoots turns back: where its progress's derivative, a quadratic in the
// parameter, is 0 and changes sign.
inline std::vector<double> TurningParameters(const Easing& e) {
  // d/du of 3(1-u)²u·p1 + 3(1-u)u²·p2 + u³, over 3: a u² + b u + c.
  const double p1 = e[1], p2 = e[3];
  const double a = 3 * p1 - 3 * p2 + 1, b = 2 * p2 - 4 * p1, c = p1;
  std::vector<double> roots;
  if (std::abs(a) < 1e-12) {
    if (std::abs(b) > 1e-12) roots.push_back(-c / b);
  } else {
    const double d = b * b - 4 * a * c;
    if (d > 0) {
      const double r = std::sqrt(d);
      roots.push_back((-b - r) / (2 * a));
      roots.push_back((-b + r) / (2 * a));
    }
  }
  std::vector<double> inside;
  for (double u : roots) {
    if (u > 1e-9 && u < 1 - 1e-9) inside.push_back(u);
  }
  std::sort(inside.begin(), inside.end());
  return inside;
}

// The time share (0..1) at a parameter of the ease's cubic.
inline double TimeAtParameter(const Easing& e, double u) {
  return temporal_ease_detail::Bezier(std::clamp(e[0], 0.0, 1.0), std::clamp(e[2], 0.0, 1.0), u);
}

// The parameter at which an ease's time reaches the share x.
inline double ParameterAtTime(const Easing& e, double x) {
  return temporal_ease_detail::SolveForT(std::clamp(e[0], 0.0, 1.0), std::clamp(e[2], 0.0, 1.0),
                                         std::clamp(x, 0.0, 1.0));
}

// The part of an ease between two parameters of its cubic, as an ease of its
// own: the part cut out by de Casteljau's construction is again a cubic, and
// scaled to its own unit square it is what a key spanning just that part
// writes. None where the part has no extent in time or progress, or where its
// time handles leave [0, 1], which players would clamp and so change.
inline std::optional<Easing> EasePiece(const Easing& e, double u0, double u1) {
  struct P {
    double x, y;
  };
  auto lerp = [](P a, P b, double t) { return P{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
  std::array<P, 4> c{P{0, 0}, P{std::clamp(e[0], 0.0, 1.0), e[1]},
                     P{std::clamp(e[2], 0.0, 1.0), e[3]}, P{1, 1}};
  auto tail = [&](const std::array<P, 4>& k, double t) {  // [t, 1]
    const P a = lerp(k[0], k[1], t), b = lerp(k[1], k[2], t), d = lerp(k[2], k[3], t);
    const P m = lerp(a, b, t), n = lerp(b, d, t);
    return std::array<P, 4>{lerp(m, n, t), n, d, k[3]};
  };
  auto head = [&](const std::array<P, 4>& k, double t) {  // [0, t]
    const P a = lerp(k[0], k[1], t), b = lerp(k[1], k[2], t), d = lerp(k[2], k[3], t);
    const P m = lerp(a, b, t), n = lerp(b, d, t);
    return std::array<P, 4>{k[0], a, m, lerp(m, n, t)};
  };
  if (!(u1 > u0)) return std::nullopt;
  std::array<P, 4> part = head(c, u1);
  if (u0 > 0) part = tail(part, u0 / u1);
  const double width = part[3].x - part[0].x, height = part[3].y - part[0].y;
  if (!(width > 1e-12) || !(std::abs(height) > 1e-12)) return std::nullopt;
  const Easing piece{(part[1].x - part[0].x) / width, (part[1].y - part[0].y) / height,
                     (part[2].x - part[0].x) / width, (part[2].y - part[0].y) / height};
  // A hair outside from rounding is the edge itself.
  auto time_handle = [](double x) -> std::optional<double> {
    if (x < -1e-9 || x > 1 + 1e-9) return std::nullopt;
    return std::clamp(x, 0.0, 1.0);
  };
  const auto ox = time_handle(piece[0]), ix = time_handle(piece[2]);
  if (!ox || !ix) return std::nullopt;
  return Easing{*ox, piece[1], *ix, piece[3]};
}

}  // namespace refhost
