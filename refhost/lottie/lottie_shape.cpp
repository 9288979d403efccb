/*
 * Reads path shapes from parsed file nodes into PathShape and ShapeKeyframe values. ReadShape
 * turns one {c, v, i, o} object into vertices with their tangents. ReadShapeKeyframes reads an
 * animated shape's keyframes: each one's time, hold flag and single ease, then its start shape and
 * any end shape, each read through ReadShape. Every shape is checked against the first keyframe's
 * start, so all of them share one vertex count and closedness.
 */
#include "lottie_shape.h"

#include <string>

#include "lottie_keyframes.h"

namespace refhost::lottie {

namespace {

struct Pair {
  double x = 0, y = 0;
};

// Only the first two elements are read; any further elements are ignored.
Pair ReadPair(const Node& node) {
  if (!node.IsArray() || node.Size() < 2) {
    node.Fail("expected a pair [x, y], found " + node.Describe());
  }
  return {node.Element(0).Number(), node.Element(1).Number()};
}

// A shape keyframe's `s` or `e`: an array holding the one shape, as exporters
// write it, or the shape itself.
PathShape ReadKeyframeShape(const Node& value) {
  if (!value.IsArray()) return ReadShape(value);
  value.ArraySize(1);
  return ReadShape(value.Element(0));
}

// The node `ReadKeyframeShape` read the shape from, for messages.
Node ShapeNode(const Node& value) { return value.IsArray() ? value.Element(0) : value; }

// A mismatch is reported at the shape object itself, not at the one-element array around it, so
// the message points at the offending shape.
void CheckLike(const PathShape& shape, const PathShape& first, const Node& value) {
  if (shape.vertices.size() != first.vertices.size()) {
    ShapeNode(value).Fail("the shape has " + std::to_string(shape.vertices.size()) +
                          " vertices where the first keyframe's has " +
                          std::to_string(first.vertices.size()) +
                          "; a path whose vertex count changes over time is not supported");
  }
  if (shape.closed != first.closed) {
    ShapeNode(value).Fail(std::string("the shape is ") + (shape.closed ? "closed" : "open") +
                          " where the first keyframe's is " + (first.closed ? "closed" : "open") +
                          "; a path that opens or closes over time is not supported");
  }
}

}  // namespace

PathShape ReadShape(const Node& shape) {
  if (!shape.IsObject()) shape.Fail("expected a shape (an object), found " + shape.Describe());
  PathShape out;
  // With no `c` the shape stays open.
  if (const auto closed = shape.Optional("c")) out.closed = closed->Flag();
  const Node v = shape.Required("v");
  const Node in = shape.Required("i");
  const Node out_tangents = shape.Required("o");
  // `v` sets the vertex count; `i` and `o` must match it one for one, or the read fails naming
  // both counts.
  const std::size_t count = v.ArraySize();
  if (in.ArraySize() != count) {
    in.Fail(std::to_string(in.Size()) + " in-tangents for " + std::to_string(count) + " vertices");
  }
  if (out_tangents.ArraySize() != count) {
    out_tangents.Fail(std::to_string(out_tangents.Size()) + " out-tangents for " +
                      std::to_string(count) + " vertices");
  }
  out.vertices.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    geometry::MaskVertex& vertex = out.vertices[k];
    const Pair point = ReadPair(v.Element(k));
    const Pair in_tangent = ReadPair(in.Element(k));
    const Pair out_tangent = ReadPair(out_tangents.Element(k));
    vertex.x = point.x;
    vertex.y = point.y;
    vertex.in_x = in_tangent.x;
    vertex.in_y = in_tangent.y;
    vertex.out_x = out_tangent.x;
    vertex.out_y = out_tangent.y;
  }
  return out;
}

std::vector<ShapeKeyframe> ReadShapeKeyframes(const Node& keyframes) {
  const std::size_t count = keyframes.ArraySize(1);
  std::vector<ShapeKeyframe> out(count);
  for (std::size_t k = 0; k < count; ++k) {
    const Node keyframe = keyframes.Element(k);
    ShapeKeyframe& read = out[k];
    read.time = keyframe.Required("t").Number();
    read.hold = IsHold(keyframe);
    const Ease ease = ReadEase(keyframe, 0, 1);  // one ease for all of a shape's numbers
    read.ease_out_x = ease.out_x;
    read.ease_out_y = ease.out_y;
    read.ease_in_x = ease.in_x;
    read.ease_in_y = ease.in_y;
    // An older exporter ends with a keyframe of its time alone: its shape is the
    // end of the keyframe before it.
    const bool time_alone = k > 0 && k + 1 == count && !keyframe.Has("s");
    const Node start = time_alone ? keyframes.Element(k - 1).Required("e") : keyframe.Required("s");
    read.start = ReadKeyframeShape(start);
    // For k = 0 this compares the first start with itself and always passes, so the first keyframe
    // sets the count and closedness the others must match.
    CheckLike(read.start, out.front().start, start);
    if (keyframe.Has("e")) {
      const Node end = keyframe.Child("e");
      read.end = ReadKeyframeShape(end);
      CheckLike(*read.end, out.front().start, end);
    }
  }
  return out;
}

}  // namespace refhost::lottie
