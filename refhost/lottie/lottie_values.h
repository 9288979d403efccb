// Animated values as Lottie players evaluate them: keyframes with bezier easing
// (per dimension where the file gives one per dimension), hold keyframes, the
// first and last values held outside the keyframes, in both keyframe forms that
// exporters write (end value `e` on the keyframe, or the next keyframe's `s`).
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "refhost/model/temporal_ease.h"

namespace refhost::lottie {

// Where a property sits, for messages: the file and the property's JSON pointer.
struct PropertyPlace {
  std::string_view file;
  std::string_view pointer;
};

// Whether a property (`{"a": 1, "k": [...]}`) is keyframed.
bool IsAnimated(const nlohmann::ordered_json& property);

// Whether a property carries an expression (`"x"`, the expression's text). Players
// do not run expressions: they show the keyframes or value beneath, which is not
// what the file's author saw.
bool HasExpression(const nlohmann::ordered_json& property);

// A multi-dimensional or scalar property's value at a frame of its layer's own
// time; a scalar comes back as one element. Throws LottieError for a property
// that is not one, and for a value that is not a finite number (numbers too
// large to compute with). Spatial tangents (`to`, `ti`) of positions are not
// followed: a position moves in a straight line between its keyframes, which is
// what the keyframes written back for a follower are.
std::vector<double> ValueAt(const nlohmann::ordered_json& property, double local_frame);
// The same, with messages that name the file and the property
// ("road.json: /layers/1/ks/p/k/0/s: ..."); the form above names only the place
// inside the property.
std::vector<double> ValueAt(const nlohmann::ordered_json& property, double local_frame,
                            const PropertyPlace& place);

// Players ease a keyframe's span as the host eases a parameter's.
using refhost::EaseProgress;

}  // namespace refhost::lottie
