#include "lottie_keys.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lottie_values.h"
#include "refhost/model/temporal_ease.h"
#include "rlottie_motion.h"

namespace refhost::lottie {

namespace {

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double Distance(Vec a, Vec b) { return std::hypot(b.x - a.x, b.y - a.y); }
Vec Lerp(Vec a, Vec b, double t) { return a + t * (b - a); }

using Cubic = std::array<Vec, 4>;

Vec PointOf(const Cubic& c, double t) {
  // de Casteljau: exact at both ends.
  const Vec a = Lerp(c[0], c[1], t), b = Lerp(c[1], c[2], t), d = Lerp(c[2], c[3], t);
  const Vec e = Lerp(a, b, t), f = Lerp(b, d, t);
  return Lerp(e, f, t);
}

// The part of the cubic from parameter u0 to u1 (u1 below u0 runs it backwards).
Cubic Part(const Cubic& c, double u0, double u1) {
  auto head = [](const Cubic& k, double t) {  // [0, t]
    const Vec a = Lerp(k[0], k[1], t), b = Lerp(k[1], k[2], t), d = Lerp(k[2], k[3], t);
    const Vec e = Lerp(a, b, t), f = Lerp(b, d, t);
    return Cubic{k[0], a, e, Lerp(e, f, t)};
  };
  auto tail = [](const Cubic& k, double t) {  // [t, 1]
    const Vec a = Lerp(k[0], k[1], t), b = Lerp(k[1], k[2], t), d = Lerp(k[2], k[3], t);
    const Vec e = Lerp(a, b, t), f = Lerp(b, d, t);
    return Cubic{Lerp(e, f, t), f, d, k[3]};
  };
  const bool backwards = u1 < u0;
  const double lo = backwards ? u1 : u0, hi = backwards ? u0 : u1;
  Cubic part = hi <= 0 ? Cubic{c[0], c[0], c[0], c[0]} : head(c, hi);
  if (lo > 0 && hi > 0) part = tail(part, lo / hi);
  part[0] = PointOf(c, lo);  // the ends exactly where the whole curve has them
  part[3] = PointOf(c, hi);
  if (backwards) std::reverse(part.begin(), part.end());
  return part;
}

// A segment measured as hosts measure mask segments: chords between points at
// equal parameter steps, a point at a length found within its chord.
constexpr int CHORDS = 100;

class Measured {
 public:
  explicit Measured(const Cubic& c, int chords = CHORDS) : cubic_(c), lengths_(chords + 1, 0.0) {
    Vec last = c[0];
    for (int k = 1; k <= chords; ++k) {
      const Vec p = k == chords ? c[3] : PointOf(c, double(k) / chords);
      lengths_[k] = lengths_[k - 1] + Distance(last, p);
      last = p;
    }
  }
  double Length() const { return lengths_.back(); }
  // The parameter at a length along the segment (clamped to it).
  double ParameterAt(double length) const {
    const int chords = static_cast<int>(lengths_.size()) - 1;
    if (length <= 0) return 0;
    if (length >= Length()) return 1;
    const int k = static_cast<int>(
        std::upper_bound(lengths_.begin(), lengths_.end(), length) - lengths_.begin() - 1);
    const double t0 = double(k) / chords, t1 = double(k + 1) / chords;
    const Vec start = PointOf(cubic_, t0);
    const double goal = length - lengths_[k];
    double lo = t0, hi = t1;
    for (int i = 0; i < 50; ++i) {
      const double mid = 0.5 * (lo + hi);
      (Distance(start, PointOf(cubic_, mid)) < goal ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  }

 private:
  Cubic cubic_;
  std::vector<double> lengths_;
};

std::vector<Cubic> Segments(const geometry::MaskGeometry& path) {
  const auto& v = path.vertices;
  std::vector<Cubic> segments;
  if (v.empty()) return segments;
  const std::size_t count = path.closed ? v.size() : v.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const geometry::MaskVertex& a = v[i];
    const geometry::MaskVertex& b = v[(i + 1) % v.size()];
    segments.push_back({Vec{a.x, a.y}, Vec{a.x + a.out_x, a.y + a.out_y},
                        Vec{b.x + b.in_x, b.y + b.in_y}, Vec{b.x, b.y}});
  }
  return segments;
}

// The path laid out for lookups by length: each segment measured, and the
// lengths at which they start.
struct Layout {
  std::vector<Cubic> cubics;
  std::vector<Measured> measured;
  std::vector<double> starts;  // starts[i]: length at segment i's start; back() is the total
  bool closed = false;

  explicit Layout(const geometry::MaskGeometry& path) : cubics(Segments(path)), closed(path.closed) {
    starts.push_back(0);
    for (const Cubic& c : cubics) {
      measured.emplace_back(c);
      starts.push_back(starts.back() + measured.back().Length());
    }
  }
  double Total() const { return starts.back(); }

  // The lap and segment a length falls in; a length exactly at a vertex falls in
  // the segment that starts there.
  struct Place {
    double lap = 0;  // whole laps before (closed paths), times the total
    std::size_t segment = 0;
  };
  Place PlaceOf(double length) const {
    Place place;
    if (closed && Total() > 0) place.lap = std::floor(length / Total()) * Total();
    const double within = length - place.lap;
    const auto it = std::upper_bound(starts.begin() + 1, starts.end(), within);
    place.segment = std::min<std::size_t>(it - starts.begin() - 1, cubics.size() - 1);
    return place;
  }
};

bool Collinear(const Cubic& c) {
  // Both control points on the chord, between its ends: the part is straight and
  // the player's straight interpolation is the same motion.
  const Vec d = c[3] - c[0];
  const double length = std::hypot(d.x, d.y);
  if (length == 0) return Distance(c[0], c[1]) == 0 && Distance(c[0], c[2]) == 0;
  for (int k : {1, 2}) {
    const Vec p = c[k] - c[0];
    const double across = std::abs(p.x * d.y - p.y * d.x) / length;
    const double along = (p.x * d.x + p.y * d.y) / length;
    if (across > 1e-9 * std::max(1.0, length) || along < 0 || along > length) return false;
  }
  return true;
}

// How far rlottie puts the point from where arc length puts it, on a key whose
// curve is `c`, at sixteenths of the key's time. A straight part is written
// without tangents, which rlottie interpolates exactly.
double RlottieStray(const Cubic& c) {
  if (Collinear(c)) return 0;
  const Measured measured(c, 256);
  const ControlPoints points{c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y};
  double worst = 0;
  for (int k = 1; k < 16; ++k) {
    const double share = k / 16.0;
    const Vec by_length = PointOf(c, measured.ParameterAt(share * measured.Length()));
    const std::array<double, 2> drawn = RlottiePointAt(points, share);
    worst = std::max(worst, Distance(by_length, Vec{drawn[0], drawn[1]}));
  }
  return worst;
}

// An easing on the diagonal is linear timing, written as none.
std::optional<Easing> LinearAsNone(const std::optional<Easing>& easing) {
  if (!easing) return std::nullopt;
  const Easing& e = *easing;
  if (std::abs(e[0] - e[1]) < 1e-12 && std::abs(e[2] - e[3]) < 1e-12) return std::nullopt;
  return easing;
}

}  // namespace

double PathLength(const geometry::MaskGeometry& path) { return Layout(path).Total(); }

double MotionLength(const PathMotion& motion, double time) {
  const auto& keys = motion.keys;
  if (keys.empty()) return 0;
  if (time <= keys.front().time) return keys.front().length;
  for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
    if (time > keys[k + 1].time) continue;
    if (keys[k].hold) return keys[k].length;
    const double span = keys[k + 1].time - keys[k].time;
    if (!(span > 0)) return keys[k + 1].length;
    double share = (time - keys[k].time) / span;
    if (const auto& e = keys[k].easing)
      share = EaseProgress(*e, share);
    return std::lerp(keys[k].length, keys[k + 1].length, share);
  }
  return keys.back().length;
}

std::vector<PointKey> PathKeys(const PathMotion& motion) {
  std::vector<PointKey> keys;
  const Layout layout(motion.path);
  if (layout.cubics.empty() || motion.keys.empty()) return keys;
  const double total = layout.Total();

  // The segment a part from length a to b lies in, and the parameters of its ends
  // there. Stops fall at every vertex, so the part's middle names its segment; its
  // ends may sit a rounding error across a vertex on later laps and are clamped.
  struct Span {
    Layout::Place place;
    double u0 = 0, u1 = 0;
  };
  auto span_of = [&](double a, double b) {
    Span span;
    span.place = layout.PlaceOf(0.5 * (a + b));
    const double start = span.place.lap + layout.starts[span.place.segment];
    const Measured& measured = layout.measured[span.place.segment];
    span.u0 = measured.ParameterAt(a - start);
    span.u1 = measured.ParameterAt(b - start);
    return span;
  };

  for (std::size_t k = 0; k < motion.keys.size(); ++k) {
    const PathMotion::Key& from = motion.keys[k];
    const bool last = k + 1 == motion.keys.size();
    const double s0 = from.length;
    const double s1 = last || from.hold ? s0 : motion.keys[k + 1].length;
    const double t0 = from.time;
    const double t1 = last ? t0 : motion.keys[k + 1].time;
    // The lengths in the span where the point passes a vertex, in the order it
    // passes them.
    std::vector<double> stops{s0};
    if (s1 != s0 && total > 0) {
      const double lo = std::min(s0, s1), hi = std::max(s0, s1);
      std::vector<double> vertices;
      const double first_lap = layout.closed ? std::floor(lo / total) : 0;
      const double last_lap = layout.closed ? std::floor(hi / total) : 0;
      for (double lap = first_lap; lap <= last_lap; ++lap) {
        for (std::size_t i = 1; i < layout.starts.size(); ++i) {
          const double at = lap * total + layout.starts[i];
          if (at > lo && at < hi) vertices.push_back(at);
        }
        if (lap == first_lap && lap * total > lo && lap * total < hi) vertices.push_back(lap * total);
      }
      std::sort(vertices.begin(), vertices.end());
      if (s1 < s0) std::reverse(vertices.begin(), vertices.end());
      stops.insert(stops.end(), vertices.begin(), vertices.end());
    }
    stops.push_back(s1);
    // rlottie measures a key's curve by its own estimate of length (see
    // rlottie_motion.h), which strays from arc length on curves that turn. A part
    // that strays beyond the tolerance is split into just enough pieces of equal
    // length: the stray grows with the square of a piece's length, so n pieces
    // stray about 1/n² as far, and halving would often cut more than needed.
    if (motion.tolerance > 0) {
      // A part too short to matter counts as not straying at all.
      auto stray_of = [&](double a, double b) {
        if (a == b || std::abs(b - a) <= 4 * motion.tolerance) return 0.0;
        const Span span = span_of(a, b);
        return RlottieStray(Part(layout.cubics[span.place.segment], span.u0, span.u1));
      };
      std::vector<double> even{stops.front()};
      for (std::size_t j = 0; j + 1 < stops.size(); ++j) {
        const double a = stops[j], b = stops[j + 1];
        const double stray = stray_of(a, b);
        std::size_t pieces = 1;
        if (stray > motion.tolerance) {
          pieces = std::max<std::size_t>(
              2, static_cast<std::size_t>(std::ceil(std::sqrt(stray / motion.tolerance))));
          for (;; ++pieces) {
            bool fits = true;
            for (std::size_t i = 0; i < pieces && fits; ++i) {
              fits = stray_of(std::lerp(a, b, double(i) / double(pieces)),
                              std::lerp(a, b, double(i + 1) / double(pieces))) <= motion.tolerance;
            }
            if (fits) break;
          }
        }
        for (std::size_t i = 1; i < pieces; ++i)
          even.push_back(std::lerp(a, b, double(i) / double(pieces)));
        even.push_back(b);
      }
      stops = std::move(even);
    }
    // An eased span reaches each stop where its easing's progress reaches the
    // stop's share of the way; the easing between two stops is that part of the
    // cubic, cut out at the two parameters.
    const std::optional<Easing> easing = s1 == s0 || from.hold ? std::nullopt : from.easing;
    auto parameter = [&](double a) { return ParameterAtProgress(*easing, (a - s0) / (s1 - s0)); };
    // At least two stops: the last key's part is the point itself (s1 == s0).
    for (std::size_t j = 0; j + 1 < stops.size(); ++j) {
      const double a = stops[j], b = stops[j + 1];
      PointKey key;
      if (s1 == s0) {
        key.time = t0;
      } else if (easing) {
        key.time = t0 + (t1 - t0) * TimeAtParameter(*easing, parameter(a));
        if (b != a) key.easing = LinearAsNone(EasePiece(*easing, parameter(a), parameter(b)));
      } else {
        key.time = t0 + (t1 - t0) * (a - s0) / (s1 - s0);
      }
      key.hold = from.hold && !last;
      // The part of the segment between the two lengths: the one both lie in.
      const Span span = span_of(a, b);
      const Cubic& cubic = layout.cubics[span.place.segment];
      const Vec p = PointOf(cubic, span.u0);
      key.x = p.x;
      key.y = p.y;
      if (b != a) {
        const Cubic part = Part(cubic, span.u0, span.u1);
        if (!Collinear(part)) {
          key.tangents = std::array<double, 4>{part[1].x - part[0].x, part[1].y - part[0].y,
                                               part[2].x - part[3].x, part[2].y - part[3].y};
        }
      }
      // A pause repeats the point; one key for it is enough.
      if (!keys.empty() && keys.back().time == key.time) keys.pop_back();
      keys.push_back(key);
    }
  }
  // A last key where the point already stands adds nothing.
  if (keys.size() > 1 && !keys[keys.size() - 2].tangents &&
      keys[keys.size() - 2].x == keys.back().x && keys[keys.size() - 2].y == keys.back().y)
    keys.pop_back();
  return keys;
}

namespace {

// Keys kept where straight interpolation from the last kept key would leave the
// tolerance: the slopes from the last key that pass within the tolerance of every
// sample since narrow to an interval; a sample whose own slope falls outside it
// cannot be reached, so the one before it becomes a key.
template <typename Sample, typename Key, int DIMENSIONS, typename Value>
std::vector<Key> Simplify(const std::vector<Sample>& samples, double tolerance, Value value,
                          Key (*make)(const Sample&)) {
  std::vector<Key> keys;
  if (samples.empty()) return keys;
  const double per_axis = DIMENSIONS == 1 ? tolerance : tolerance / std::sqrt(2.0);
  std::size_t anchor = 0;
  keys.push_back(make(samples[0]));
  std::array<double, DIMENSIONS> low{}, high{};
  auto reset = [&] {
    low.fill(-std::numeric_limits<double>::infinity());
    high.fill(std::numeric_limits<double>::infinity());
  };
  reset();
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i].jump) {
      if (anchor != i - 1) keys.push_back(make(samples[i - 1]));
      keys.back().hold = true;
      keys.push_back(make(samples[i]));
      anchor = i;
      reset();
      continue;
    }
    const double dt = samples[i].time - samples[anchor].time;
    bool reachable = dt > 0;
    for (int d = 0; d < DIMENSIONS && reachable; ++d) {
      const double slope = (value(samples[i], d) - value(samples[anchor], d)) / dt;
      reachable = slope >= low[d] && slope <= high[d];
    }
    if (!reachable) {
      // The sample before is the furthest the last key reaches.
      anchor = i - 1;
      keys.push_back(make(samples[anchor]));
      reset();
    }
    const double span = samples[i].time - samples[anchor].time;
    if (span > 0) {
      for (int d = 0; d < DIMENSIONS; ++d) {
        const double rise = value(samples[i], d) - value(samples[anchor], d);
        low[d] = std::max(low[d], (rise - per_axis) / span);
        high[d] = std::min(high[d], (rise + per_axis) / span);
      }
    }
  }
  if (anchor != samples.size() - 1) keys.push_back(make(samples.back()));
  return keys;
}

PointKey MakePointKey(const PointSample& s) {
  return {s.time, s.x, s.y, std::nullopt, false, std::nullopt};
}
ScalarKey MakeScalarKey(const ScalarSample& s) { return {s.time, s.value, false, std::nullopt}; }

// The span a time falls in: the index of the key at or before it, or none
// before the first.
template <typename Key>
std::ptrdiff_t SpanOf(const std::vector<Key>& keys, double time) {
  const auto it = std::upper_bound(keys.begin(), keys.end(), time,
                                   [](double t, const Key& k) { return t < k.time; });
  return (it - keys.begin()) - 1;
}

}  // namespace

std::vector<PointKey> SimplifiedKeys(const std::vector<PointSample>& samples, double tolerance) {
  return Simplify<PointSample, PointKey, 2>(
      samples, tolerance, [](const PointSample& s, int d) { return d == 0 ? s.x : s.y; },
      &MakePointKey);
}

std::vector<ScalarKey> SimplifiedKeys(const std::vector<ScalarSample>& samples, double tolerance) {
  return Simplify<ScalarSample, ScalarKey, 1>(
      samples, tolerance, [](const ScalarSample& s, int) { return s.value; }, &MakeScalarKey);
}

std::array<double, 2> PointAt(const std::vector<PointKey>& keys, double time) {
  if (keys.empty()) return {0, 0};
  const std::ptrdiff_t k = SpanOf(keys, time);
  if (k < 0) return {keys.front().x, keys.front().y};
  const PointKey& a = keys[static_cast<std::size_t>(k)];
  if (static_cast<std::size_t>(k) + 1 == keys.size() || a.hold) return {a.x, a.y};
  const PointKey& b = keys[static_cast<std::size_t>(k) + 1];
  double perc = (time - a.time) / (b.time - a.time);
  if (a.easing) perc = EaseProgress(*a.easing, perc);
  if (!a.tangents) return {a.x + (b.x - a.x) * perc, a.y + (b.y - a.y) * perc};
  // Constant speed along the spatial Bézier: the point at that share of its
  // length, measured finely.
  const auto& t = *a.tangents;
  const Cubic c{Vec{a.x, a.y}, Vec{a.x + t[0], a.y + t[1]}, Vec{b.x + t[2], b.y + t[3]},
                Vec{b.x, b.y}};
  const Measured measured(c, 400);
  const Vec p = PointOf(c, measured.ParameterAt(perc * measured.Length()));
  return {p.x, p.y};
}

double ScalarAt(const std::vector<ScalarKey>& keys, double time) {
  if (keys.empty()) return 0;
  const std::ptrdiff_t k = SpanOf(keys, time);
  if (k < 0) return keys.front().value;
  const ScalarKey& a = keys[static_cast<std::size_t>(k)];
  if (static_cast<std::size_t>(k) + 1 == keys.size() || a.hold) return a.value;
  const ScalarKey& b = keys[static_cast<std::size_t>(k) + 1];
  const double share = (time - a.time) / (b.time - a.time);
  return a.value + (b.value - a.value) * (a.easing ? EaseProgress(*a.easing, share) : share);
}

Deviation DeviationFrom(const std::vector<PointKey>& keys, const std::vector<PointSample>& samples) {
  Deviation deviation;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto p = PointAt(keys, samples[i].time);
    const double d = std::hypot(p[0] - samples[i].x, p[1] - samples[i].y);
    if (!(d <= deviation.worst)) deviation = {d, i};
  }
  return deviation;
}

Deviation DeviationFrom(const std::vector<ScalarKey>& keys,
                        const std::vector<ScalarSample>& samples) {
  Deviation deviation;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double d = std::abs(ScalarAt(keys, samples[i].time) - samples[i].value);
    if (!(d <= deviation.worst)) deviation = {d, i};
  }
  return deviation;
}

int DecimalsFor(double step) {
  if (!(step > 0)) return 6;
  return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 9);
}

namespace {

double RoundTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(value * scale) / scale;
  return rounded == 0 ? 0.0 : rounded;  // no "-0"
}

// A key's time, to the decimals that keep the motion on either side of it from
// moving more than a tenth of the tolerance; whole frames stay whole.
template <typename Key, typename Speed>
void RoundTimes(std::vector<Key>& keys, double tolerance, Speed speed) {
  for (std::size_t k = 0; k < keys.size(); ++k) {
    double fastest = 0;
    if (k > 0) fastest = std::max(fastest, speed(keys[k - 1], keys[k]));
    if (k + 1 < keys.size()) fastest = std::max(fastest, speed(keys[k], keys[k + 1]));
    const double step = fastest > 0 ? 0.2 * tolerance / fastest : 1.0;
    // Keys stay in order: a time that would meet the one before keeps more digits.
    const double exact = keys[k].time;
    for (int decimals = DecimalsFor(step); decimals <= 9; ++decimals) {
      keys[k].time = RoundTo(exact, decimals);
      if (k == 0 || keys[k].time > keys[k - 1].time) break;
    }
    if (k > 0 && keys[k].time <= keys[k - 1].time) keys[k].time = exact;
  }
}

}  // namespace

namespace {

// A bound on the length of a key's curve to the next key: its control polygon.
double ControlLength(const PointKey& a, const PointKey& b) {
  if (!a.tangents) return std::hypot(b.x - a.x, b.y - a.y);
  const auto& t = *a.tangents;
  return std::hypot(t[0], t[1]) + std::hypot(b.x + t[2] - a.x - t[0], b.y + t[3] - a.y - t[1]) +
         std::hypot(t[2], t[3]);
}

// How many times its average speed an easing moves at its fastest, measured
// over short steps of its time.
double Steepest(const std::optional<Easing>& easing) {
  if (!easing) return 1;
  constexpr int STEPS = 64;
  double steepest = 0, last = 0;
  for (int k = 1; k <= STEPS; ++k) {
    const double now = EaseProgress(*easing, double(k) / STEPS);
    steepest = std::max(steepest, std::abs(now - last) * STEPS);
    last = now;
  }
  return steepest;
}

}  // namespace

std::vector<PointKey> Rounded(std::vector<PointKey> keys, double tolerance) {
  // A span's speed bounded by its control polygon's length over its time, and
  // by how much faster than that its easing runs at its fastest.
  RoundTimes(keys, tolerance, [](const PointKey& a, const PointKey& b) {
    const double dt = b.time - a.time;
    if (a.hold) {
      return b.x == a.x && b.y == a.y ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (dt <= 0) return 0.0;
    return ControlLength(a, b) * Steepest(a.easing) / dt;
  });
  const int decimals = DecimalsFor(0.2 * tolerance);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    PointKey& key = keys[k];
    // An easing's handles to the decimals that move the point along its curve
    // less than a tenth of the tolerance: a handle moved by d moves the progress
    // by less than d times the steepest the easing runs, plus one.
    if (key.easing && k + 1 < keys.size()) {
      const double length = ControlLength(key, keys[k + 1]);
      const double step =
          length > 0 ? 0.1 * tolerance / (length * (1 + Steepest(key.easing))) : 1.0;
      for (double& v : *key.easing) v = RoundTo(v, std::max(2, DecimalsFor(step)));
    }
    key.x = RoundTo(key.x, decimals);
    key.y = RoundTo(key.y, decimals);
    if (key.tangents) {
      for (double& v : *key.tangents) v = RoundTo(v, decimals);
    }
  }
  return keys;
}

std::vector<ScalarKey> Rounded(std::vector<ScalarKey> keys, double tolerance) {
  RoundTimes(keys, tolerance, [](const ScalarKey& a, const ScalarKey& b) {
    const double dt = b.time - a.time;
    // A jump happens at the next key's time, which then keeps every digit.
    if (a.hold) return b.value == a.value ? 0.0 : std::numeric_limits<double>::infinity();
    return dt <= 0 ? 0.0 : std::abs(b.value - a.value) / dt;
  });
  const int decimals = DecimalsFor(0.2 * tolerance);
  for (ScalarKey& key : keys) key.value = RoundTo(key.value, decimals);
  return keys;
}

namespace {

// A sample's time as written: the fewest decimals that keep it, up to six.
double WrittenTime(double time) {
  for (int decimals = 0; decimals < 6; ++decimals) {
    if (std::abs(RoundTo(time, decimals) - time) < 1e-9) return RoundTo(time, decimals);
  }
  return RoundTo(time, 6);
}

// The temporal handles' x: a third and two thirds make the easing's time run
// evenly with its parameter, so that its value is a cubic in time.
constexpr double EASE_OUT_X = 0.33, EASE_IN_X = 0.67;

// Fits the span from key `from` to the sample at `to`: the end key, straight if
// straight interpolation holds every sample between, else eased by the least
// squares cubic; none if neither holds.
std::optional<ScalarKey> FitSpan(const std::vector<ScalarSample>& samples, std::size_t first,
                                 std::size_t to, ScalarKey& from, double tolerance) {
  ScalarKey end{WrittenTime(samples[to].time),
                RoundTo(samples[to].value, DecimalsFor(0.2 * tolerance)), false, std::nullopt};
  const double dt = end.time - from.time, change = end.value - from.value;
  if (!(dt > 0)) return std::nullopt;
  auto holds = [&](const std::optional<std::array<double, 4>>& easing) {
    for (std::size_t k = first + 1; k < to; ++k) {
      const double x = (samples[k].time - from.time) / dt;
      const double share = easing ? EaseProgress(*easing, x) : std::clamp(x, 0.0, 1.0);
      if (std::abs(from.value + change * share - samples[k].value) > tolerance) return false;
    }
    return true;
  };
  if (holds(std::nullopt)) {
    from.easing.reset();
    return end;
  }
  if (std::abs(change) < tolerance) return std::nullopt;
  // value - from - change x^3 = a 3(1-x)^2 x + b 3(1-x) x^2, with the handles'
  // y = a / change and b / change.
  double aa = 0, ab = 0, bb = 0, ar = 0, br = 0;
  for (std::size_t k = first + 1; k < to; ++k) {
    const double x = (samples[k].time - from.time) / dt;
    const double a = 3 * (1 - x) * (1 - x) * x, b = 3 * (1 - x) * x * x;
    const double r = samples[k].value - from.value - change * x * x * x;
    aa += a * a, ab += a * b, bb += b * b, ar += a * r, br += b * r;
  }
  const double det = aa * bb - ab * ab;
  double a = 0, b = 0;
  if (std::abs(det) > 1e-12 * std::max(1.0, aa * bb)) {
    a = (ar * bb - br * ab) / det;
    b = (br * aa - ar * ab) / det;
  } else if (aa + 2 * ab + bb > 0) {
    a = b = (ar + br) / (aa + 2 * ab + bb);
  }
  // Handles far outside the span's range say the fit chases noise, not a turn.
  if (std::abs(a / change) > 4 || std::abs(b / change) > 4) return std::nullopt;
  // Handles with the fewest decimals that hold, up to those that move the value
  // less than a tenth of the tolerance.
  const int most = std::max(2, DecimalsFor(0.1 * tolerance / std::abs(change)));
  for (int decimals = 2; decimals <= most; ++decimals) {
    const std::array<double, 4> easing{EASE_OUT_X, RoundTo(a / change, decimals), EASE_IN_X,
                                       RoundTo(b / change, decimals)};
    if (holds(easing)) {
      from.easing = easing;
      return end;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<ScalarKey> EasedKeys(const std::vector<ScalarSample>& samples, double tolerance) {
  std::vector<ScalarKey> keys;
  if (samples.empty()) return keys;
  const int decimals = DecimalsFor(0.2 * tolerance);
  std::size_t start = 0;
  while (start < samples.size()) {
    // A stretch without jumps, keyed from its first sample to its last.
    std::size_t stop = start + 1;
    while (stop < samples.size() && !samples[stop].jump) ++stop;
    const std::size_t last = stop - 1;
    keys.push_back({WrittenTime(samples[start].time), RoundTo(samples[start].value, decimals),
                    false, std::nullopt});
    std::size_t anchor = start;
    while (anchor < last) {
      // The farthest sample a span from the anchor reaches: doubling, then halving.
      const ScalarKey from = keys.back();
      std::size_t good = anchor + 1;
      ScalarKey from_good = from;
      std::optional<ScalarKey> end = FitSpan(samples, anchor, good, from_good, tolerance);
      std::size_t bad = last + 1;
      // Whether a span from the anchor to the sample `to` fits; the farthest that
      // does is `good`, the nearest that does not `bad`.
      auto fits = [&](std::size_t to) {
        ScalarKey trial = from;
        const std::optional<ScalarKey> fitted = FitSpan(samples, anchor, to, trial, tolerance);
        if (fitted) {
          good = to, end = fitted, from_good = trial;
        } else {
          bad = to;
        }
        return fitted.has_value();
      };
      for (std::size_t step = 2; anchor + step <= last; step *= 2) {
        if (!fits(anchor + step)) break;
      }
      if (bad == last + 1 && good != last) fits(last);
      while (bad - good > 1) fits(good + (bad - good) / 2);
      if (!end) {  // not even the next sample: keyed straight there, as written
        end = ScalarKey{WrittenTime(samples[good].time), RoundTo(samples[good].value, decimals),
                        false, std::nullopt};
        from_good = from;
      }
      keys.back() = from_good;
      keys.push_back(*end);
      anchor = good;
    }
    if (stop < samples.size()) keys.back().hold = true;
    start = stop;
  }
  return keys;
}

}  // namespace refhost::lottie
