// How rlottie moves a point along a position keyframe's spatial Bézier. It goes
// by length along the curve, but measures length its own way: a control polygon
// split in halves until it lies within 0.01 px of its chord, each side's length
// estimated as the larger of its |dx|, |dy| plus 0.375 of the smaller, all in
// float. That estimate runs up to 7 % long on some headings and 3 % short on
// others, so on a curve that turns, rlottie's point runs ahead of or behind the
// arc-length point by an amount that grows with the square of the curve's length.
#pragma once

#include <array>

namespace refhost::lottie {

// The cubic's control points: x0, y0, x1, y1, x2, y2, x3, y3.
using ControlPoints = std::array<double, 8>;

// Where rlottie puts the point at `share` (0 to 1) of the key's time, with linear
// timing.
std::array<double, 2> RlottiePointAt(const ControlPoints& cubic, double share);

}  // namespace refhost::lottie
