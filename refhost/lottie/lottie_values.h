// Animated values as Lottie players evaluate them: keyframes with bezier easing
// (per dimension where the file gives one per dimension), hold keyframes, the
// first and last values held outside the keyframes, in both keyframe forms that
// exporters write (end value `e` on the keyframe, or the next keyframe's `s`).
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

namespace refhost::lottie {

// Whether a property (`{"a": 1, "k": [...]}`) is keyframed.
bool IsAnimated(const nlohmann::json& property);

// A multi-dimensional or scalar property's value at a frame of its layer's own
// time; a scalar comes back as one element. Throws LottieError for a property
// that is not one.
std::vector<double> ValueAt(const nlohmann::json& property, double local_frame);

// The eased progress (0..1, or beyond for overshooting curves) of a bezier ease
// with out-handle (ox, oy) and in-handle (ix, iy) at linear progress x.
double EaseProgress(double ox, double oy, double ix, double iy, double x);

}  // namespace refhost::lottie
