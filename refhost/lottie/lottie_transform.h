// Lottie's transforms as 2D affine matrices: a group's `tr` and a layer's `ks`,
// composed as the players compose them (anchor, scale, skew, rotation, position).
#pragma once

#include <nlohmann/json.hpp>

#include "lottie_values.h"

namespace refhost::lottie {

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Affine Then(const Affine& next) const;  // this first, then `next`
  void Apply(double x, double y, double& out_x, double& out_y) const;
  // A vector (a tangent): the linear part alone.
  void ApplyVector(double x, double y, double& out_x, double& out_y) const;
  bool IsFinite() const;
};

// A transform object (a group's `tr` or a layer's `ks`) at a frame of its layer's
// own time: translate by −anchor, scale (per cent), skew (`sk` along axis `sa`,
// degrees), rotate clockwise by `r` degrees (a 3D layer's `rz` where there is no
// `r`), translate by position (`p`, or split `x`/`y`). Components left out are
// the identity's; opacity and 3D rotations play no part. Throws LottieError for a
// component that is not a property of numbers, and for a matrix that is not
// finite.
Affine TransformAt(const nlohmann::ordered_json& transform, double local_frame);
// The same, with messages that name the file and the property.
Affine TransformAt(const nlohmann::ordered_json& transform, double local_frame, const PropertyPlace& place);

}  // namespace refhost::lottie
