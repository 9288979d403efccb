// Reading a path's shape as the file writes it: {"c", "v", "i", "o"}, and the
// keyframes of an animated one.
#pragma once

#include <vector>

#include "lottie_node.h"
#include "lottie_paths.h"

namespace refhost::lottie {

// A shape object: `v` the vertices, `i` and `o` their tangents relative to them,
// `c` whether it is closed. Fails for arrays of different lengths and for
// anything that is not a pair of numbers.
PathShape ReadShape(const Node& shape);

// The keyframes of an animated shape (the property's `k`). Fails where a
// keyframe's shape has another vertex count or closedness than the first's: a
// path whose vertices come and go cannot be interpolated vertex by vertex.
std::vector<ShapeKeyframe> ReadShapeKeyframes(const Node& keyframes);

}  // namespace refhost::lottie
