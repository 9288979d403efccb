// Geometry the player tests work out for themselves, apart from the command:
// 2D matrices as Lottie composes transforms, Bézier paths measured by dense
// sampling, and where a player drew a coloured disc.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>
#include <vector>

#include "refhost/output/image.h"

namespace lottie_geometry {

using json = nlohmann::ordered_json;

constexpr double PI = 3.14159265358979323846;

struct Point {
  double x = 0, y = 0;
};

// x' = a·x + c·y + e, y' = b·x + d·y + f, written out by hand for the test.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point operator()(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

// A Lottie key's eased progress at the time share x, worked out apart from the
// players and the command: the cubic's time coordinate bisected for x.
inline double EasedShare(double ox, double oy, double ix, double iy, double x) {
  auto coordinate = [](double p1, double p2, double t) {
    return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t;
  };
  double lo = 0, hi = 1;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (coordinate(ox, ix, mid) < x ? lo : hi) = mid;
  }
  return coordinate(oy, iy, (lo + hi) / 2);
}

// translate(−anchor), scale, rotate clockwise by r degrees, translate(position).
inline Matrix Transform(Point anchor, Point scale, double degrees, Point position) {
  const double cs = std::cos(degrees * PI / 180), sn = std::sin(degrees * PI / 180);
  Matrix m;
  m.a = cs * scale.x;
  m.b = sn * scale.x;
  m.c = -sn * scale.y;
  m.d = cs * scale.y;
  m.e = position.x - (m.a * anchor.x + m.c * anchor.y);
  m.f = position.y - (m.b * anchor.x + m.d * anchor.y);
  return m;
}

// `first`, then `then`.
inline Matrix Compose(const Matrix& first, const Matrix& then) {
  Matrix m;
  m.a = then.a * first.a + then.c * first.b;
  m.b = then.b * first.a + then.d * first.b;
  m.c = then.a * first.c + then.c * first.d;
  m.d = then.b * first.c + then.d * first.d;
  m.e = then.a * first.e + then.c * first.f + then.e;
  m.f = then.b * first.e + then.d * first.f + then.f;
  return m;
}

// Cubic Bézier segments as control points, measured by dense sampling.
struct Curve {
  std::vector<std::array<Point, 4>> segments;

  static Curve FromShape(const json& shape, const Matrix& to_layer) {
    Curve curve;
    const json& v = shape["v"];
    const std::size_t n = v.size();
    // A vertex, or a vertex plus one of its tangents, carried into the layer.
    auto at = [&](std::size_t k, const char* tangent) {
      Point p{v[k][0].get<double>(), v[k][1].get<double>()};
      if (tangent != nullptr) {
        p.x += shape[tangent][k][0].get<double>();
        p.y += shape[tangent][k][1].get<double>();
      }
      return to_layer(p);
    };
    const std::size_t count = shape["c"].get<bool>() ? n : n - 1;
    for (std::size_t s = 0; s < count; ++s) {
      const std::size_t t = (s + 1) % n;
      curve.segments.push_back({at(s, nullptr), at(s, "o"), at(t, "i"), at(t, nullptr)});
    }
    return curve;
  }

  static Point Eval(const std::array<Point, 4>& p, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
            a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
  }

  // The point at a fraction of the whole length, and the heading there (degrees,
  // 0 up, clockwise): walked along fine chords, measured once.
  std::pair<Point, double> At(double fraction) const {
    constexpr int STEPS = 20000;
    if (points.empty()) {
      for (const auto& s : segments) {
        for (int i = points.empty() ? 0 : 1; i <= STEPS; ++i) {
          const Point p = Eval(s, double(i) / STEPS);
          walked.push_back(points.empty() ? 0.0
                                          : walked.back() + std::hypot(p.x - points.back().x,
                                                                       p.y - points.back().y));
          points.push_back(p);
        }
      }
    }
    const double goal = fraction * walked.back();
    std::size_t i = std::lower_bound(walked.begin(), walked.end(), goal) - walked.begin();
    i = std::clamp<std::size_t>(i, 1, points.size() - 1);
    // Chords of no length (a segment's end meeting the next's start) give no heading.
    std::size_t from = i - 1;
    while (from > 0 && walked[from] == walked[i]) --from;
    const Point a = points[from], b = points[i];
    const double heading = std::atan2(b.x - a.x, -(b.y - a.y)) * 180 / PI;
    const double share = walked[i] > walked[i - 1] ? (goal - walked[i - 1]) / (walked[i] - walked[i - 1]) : 0;
    const Point p{points[i - 1].x + (b.x - points[i - 1].x) * share,
                  points[i - 1].y + (b.y - points[i - 1].y) * share};
    return {p, heading < 0 ? heading + 360 : heading};
  }
  mutable std::vector<Point> points;
  mutable std::vector<double> walked;
};

// Where the player drew the magenta disc: the centre of its pixels, weighted by
// how magenta they are, and how wide it is.
struct Blob {
  Point centre;
  double width = 0;
  double weight = 0;
};

// `hue` picks the colour: channels at 1 must be high, those at 0 low.
inline Blob FindDisc(const refhost::output::Image& image, std::array<int, 3> hue = {1, 0, 1}) {
  const auto& pixels = std::get<std::vector<PF_Pixel8>>(image.pixels);
  Blob blob;
  double min_x = 1e9, max_x = -1e9;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const PF_Pixel8& p = pixels[static_cast<std::size_t>(y) * image.width + x];
      // The disc's colour against the road's greys and the grass's green. Only the
      // pixels it covers at least half count: its soft edge blends with whatever
      // is behind it, grass or road, which would pull the centre off.
      const int channel[3] = {p.red, p.green, p.blue};
      int high = 255, low = 0;
      for (int c = 0; c < 3; ++c) {
        if (hue[c] != 0) high = std::min(high, channel[c]);
        if (hue[c] == 0) low = std::max(low, channel[c]);
      }
      const double w = std::max(0.0, (high - low) / 255.0);
      if (w < 0.5) continue;
      blob.centre.x += w * (x + 0.5);
      blob.centre.y += w * (y + 0.5);
      blob.weight += w;
      min_x = std::min(min_x, double(x));
      max_x = std::max(max_x, double(x + 1));
    }
  }
  if (blob.weight > 0) {
    blob.centre.x /= blob.weight;
    blob.centre.y /= blob.weight;
    blob.width = max_x - min_x;
  }
  return blob;
}

}  // namespace lottie_geometry
