// Few keyframes for a motion, as players interpolate them: a position moves along
// each keyframe's spatial Bézier (its `to` and `ti` tangents) at constant speed by
// arc length, a scalar straight between keys, and a hold keyframe keeps its value
// up to the next key. Nothing here knows what the motion is of: points along a
// path, a rotation, a scale's sign or a trim's end are all times and values with
// a tolerance, checked against samples of the motion they stand for.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "refhost/geometry/mask_geometry.h"

namespace refhost::lottie {

// A position keyframe: at `time` (frames) the point is (x, y). Unless it holds,
// the point then travels to the next key's along the cubic whose control points
// are (x, y) + `out` and the next point + `in` (the file's `to` and `ti`), straight
// when it has no tangents; at constant speed, or, with `easing` (the file's `o`
// and `i`), at the share of the curve's length that the easing gives.
struct PointKey {
  double time = 0;
  double x = 0, y = 0;
  std::optional<std::array<double, 4>> tangents;  // out x, out y, in x, in y
  bool hold = false;
  std::optional<std::array<double, 4>> easing;
};

// A scalar keyframe. With `easing` the value runs to the next key's along the
// file's temporal Bézier (`o` and `i`: out x, out y, in x, in y), which players
// apply to rotations too; without it, straight.
struct ScalarKey {
  double time = 0;
  double value = 0;
  bool hold = false;
  std::optional<std::array<double, 4>> easing;
};

// A sample of a motion: where it is at a time (frames). `jump` marks a sample the
// motion jumps to from the one before, so that a hold keyframe carries the value
// up to it rather than a slope that no instant between them shows.
struct PointSample {
  double time = 0;
  double x = 0, y = 0;
  bool jump = false;
};
struct ScalarSample {
  double time = 0;
  double value = 0;
  bool jump = false;
};

// A motion along a path: the path's outline and, at times in increasing order,
// how far along it the point is (from its first vertex, in the outline's units),
// linear in time between them, or eased as a key's `easing` says (the share of
// the way to the next key's length at a share of the time, as a Lottie key's `o`
// and `i` ease it; its progress handles within [0, 1], so that the point never
// turns back). A key that holds keeps its length up to the next key, where the
// point jumps. On a closed path the length runs on past the path's length into
// further laps, and below 0 into earlier ones.
struct PathMotion {
  geometry::MaskGeometry path;
  struct Key {
    double time = 0;
    double length = 0;
    bool hold = false;
    std::optional<std::array<double, 4>> easing;
  };
  std::vector<Key> keys;
  // Above 0: parts of segments are also split where rlottie, which measures a
  // key's curve by its own estimate of length, would stray further than this.
  double tolerance = 0;
};

// The path's length, as the keys measure it.
double PathLength(const geometry::MaskGeometry& path);

// Exact keys for a motion along a path: one wherever the motion's own keys are
// and wherever it passes a vertex, each carrying the part of the segment it
// travels as its spatial tangents, so that a player moving at constant speed along
// it is where the motion is at every instant. Where the motion is eased, each
// key's part of the easing is its own easing (players ease a position key's
// progress along its curve by length), at the time the easing reaches the key's
// place; a part whose easing a key cannot write is left linear (and so off the
// motion, for the caller's check against samples to catch).
std::vector<PointKey> PathKeys(const PathMotion& motion);

// How far along the path the motion is at a time, as its keys give it.
double MotionLength(const PathMotion& motion, double time);

// The fewest keys, each at a sample, that stay within `tolerance` of every sample
// when interpolated straight: position in its units, scalars in theirs. A jump
// becomes a hold key at the sample before it.
std::vector<PointKey> SimplifiedKeys(const std::vector<PointSample>& samples, double tolerance);
std::vector<ScalarKey> SimplifiedKeys(const std::vector<ScalarSample>& samples, double tolerance);

// The fewest scalar keys, each at a sample, whose temporal easing keeps every
// sample within `tolerance`: each key's span is fitted with a cubic easing (least
// squares over the samples in it, checked at every one with the values, times and
// handles as written) and grown as far as the fit holds. Values are rounded to a
// fifth of the tolerance, handles to what their span needs. A jump becomes a hold
// key at the sample before it.
std::vector<ScalarKey> EasedKeys(const std::vector<ScalarSample>& samples, double tolerance);

// Where a player puts the motion at a time: the first key's value before it, the
// last's after it.
std::array<double, 2> PointAt(const std::vector<PointKey>& keys, double time);
double ScalarAt(const std::vector<ScalarKey>& keys, double time);

// The farthest the keys are from the samples, and the first sample that far.
struct Deviation {
  double worst = 0;
  std::size_t sample = 0;
};
Deviation DeviationFrom(const std::vector<PointKey>& keys, const std::vector<PointSample>& samples);
Deviation DeviationFrom(const std::vector<ScalarKey>& keys,
                        const std::vector<ScalarSample>& samples);

// Keys rounded to what the tolerance needs: values to a fifth of it or finer, and
// each time so that the motion next to it moves less than a tenth of it.
std::vector<PointKey> Rounded(std::vector<PointKey> keys, double tolerance);
std::vector<ScalarKey> Rounded(std::vector<ScalarKey> keys, double tolerance);

// The decimals a number needs for a step of at most `step`.
int DecimalsFor(double step);

}  // namespace refhost::lottie
