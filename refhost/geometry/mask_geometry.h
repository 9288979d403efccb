// A mask's outline as plain numbers: what a scene's masks, a Lottie file's paths
// and the pictures drawn of them all share, with no tie to where it came from.
#pragma once

#include <vector>

namespace refhost::geometry {

// One mask vertex in layer pixels; the tangents are relative to the vertex, as in
// the host's own mask model.
struct MaskVertex {
  double x = 0, y = 0;
  double in_x = 0, in_y = 0;
  double out_x = 0, out_y = 0;
};

struct MaskGeometry {
  bool closed = false;
  std::vector<MaskVertex> vertices;
};

}  // namespace refhost::geometry
