/*
 * Turns a Lottie transform object into one affine matrix at a frame. Each component is read
 * through ValueAt, and an absent key falls back to the identity's value. The pieces are chained
 * with Affine::Then in a fixed order: anchor, scale, optional skew, rotation, position. Both
 * TransformAt overloads wrap the JSON in a Node, so failures name their place, and then share
 * TransformAtNode.
 */
#include "lottie_transform.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "lottie_node.h"
#include "lottie_text.h"

namespace refhost::lottie {

namespace {

struct CosSin {
  double cos = 1, sin = 0;
};

// Quarter turns come out exact, so that a path turned by 90° keeps whole numbers.
CosSin CosSinDegrees(double degrees) {
  // fmod keeps the sign, so 450 gives 90 and -90 stays -90; that is why each quarter turn is
  // checked in both signs.
  const double turn = std::fmod(degrees, 360.0);
  if (turn == 0) return {1, 0};
  if (turn == 90 || turn == -270) return {0, 1};
  if (turn == 180 || turn == -180) return {-1, 0};
  if (turn == 270 || turn == -90) return {0, -1};
  const double radians = degrees * std::numbers::pi / 180;
  return {std::cos(radians), std::sin(radians)};
}

// R(θ): x' = cos θ·x − sin θ·y, y' = sin θ·x + cos θ·y, which turns clockwise on
// a screen whose y axis points down, as the host's rotation does.
Affine Rotation(double degrees) {
  const CosSin r = CosSinDegrees(degrees);
  return {r.cos, r.sin, -r.sin, r.cos, 0, 0};
}

Affine Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

// Reads one element of a property's value at the frame. An absent key gives `fallback`, and a
// value too short for `index` goes to Fail: a scalar `s` asked for index 1 reports "expected at
// least 2 values, found 1".
double Component(const Node& transform, const char* key, std::size_t index, double fallback,
                 double frame) {
  const std::optional<Node> property = transform.Optional(key);
  if (!property) return fallback;
  const std::vector<double> values =
      ValueAt(property->Value(), frame, {property->File(), property->Pointer()});
  if (values.size() <= index) {
    property->Fail("expected at least " + std::to_string(index + 1) + " values, found " +
                   std::to_string(values.size()));
  }
  return values[index];
}

struct Point {
  double x = 0, y = 0;
};

Point Pair(const Node& transform, const char* key, double fallback, double frame) {
  return {Component(transform, key, 0, fallback, frame),
          Component(transform, key, 1, fallback, frame)};
}

// `p`, or its split form {"s": true, "x": {...}, "y": {...}}.
Point Position(const Node& transform, double frame) {
  const std::optional<Node> p = transform.Optional("p");
  if (p && p->IsObject() && p->Has("s") && p->Child("s").Flag()) {
    return {Component(*p, "x", 0, 0, frame), Component(*p, "y", 0, 0, frame)};
  }
  return Pair(transform, "p", 0, frame);
}

Affine TransformAtNode(const Node& transform, double frame) {
  if (!transform.IsObject()) {
    transform.Fail("expected a transform (an object), found " + transform.Describe());
  }
  const Point anchor = Pair(transform, "a", 0, frame);
  const Point scale = Pair(transform, "s", 100, frame);
  const double skew = Component(transform, "sk", 0, 0, frame);
  const double skew_axis = Component(transform, "sa", 0, 0, frame);
  // `r` wins when both are present, `rz` is read only without `r`, and neither gives 0.
  const double rotation = transform.Has("r") ? Component(transform, "r", 0, 0, frame)
                                             : Component(transform, "rz", 0, 0, frame);
  const Point position = Position(transform, frame);

  // Each Then applies after what came before, so a point meets these steps in order. With anchor
  // (10, 0), scale 200, rotation 90 and position (50, 50), the point (11, 0) becomes (1, 0), then
  // (2, 0), then (0, 2), then (50, 52).
  Affine m = Translation(-anchor.x, -anchor.y);
  m = m.Then({scale.x / 100, 0, 0, scale.y / 100, 0, 0});
  if (skew != 0) {
    // R(−sa) · ShearX(−tan sk) · R(sa): shear along the skew axis.
    const double shear = -std::tan(skew * std::numbers::pi / 180);
    m = m.Then(Rotation(skew_axis)).Then({1, 0, shear, 1, 0, 0}).Then(Rotation(-skew_axis));
  }
  m = m.Then(Rotation(rotation)).Then(Translation(position.x, position.y));
  // Finite inputs can still multiply out to infinity or NaN, so the finished matrix is checked
  // once rather than each factor.
  if (!m.IsFinite()) {
    transform.Fail("its matrix at frame " + FormatNumber(frame) +
                   " is not finite (its numbers are too large to compute with)");
  }
  return m;
}

}  // namespace

// Computes next·this, so `this` acts first: a translation by (5, 0) then a scale of 2 gives e =
// 2·5 = 10.
Affine Affine::Then(const Affine& next) const {
  return {next.a * a + next.c * b,          next.b * a + next.d * b,
          next.a * c + next.c * d,          next.b * c + next.d * d,
          next.a * e + next.c * f + next.e, next.b * e + next.d * f + next.f};
}

bool Affine::IsFinite() const {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
         std::isfinite(e) && std::isfinite(f);
}

void Affine::Apply(double x, double y, double& out_x, double& out_y) const {
  out_x = a * x + c * y + e;
  out_y = b * x + d * y + f;
}

void Affine::ApplyVector(double x, double y, double& out_x, double& out_y) const {
  out_x = a * x + c * y;
  out_y = b * x + d * y;
}

Affine TransformAt(const nlohmann::ordered_json& transform, double local_frame) {
  return TransformAtNode(Node(transform, "", ""), local_frame);
}

Affine TransformAt(const nlohmann::ordered_json& transform, double local_frame,
                   const PropertyPlace& place) {
  return TransformAtNode(Node(transform, std::string(place.pointer), place.file), local_frame);
}

}  // namespace refhost::lottie
