// A follower's motion as a scene run baked it: the bake's Point and Angle samples
// in frames of the Lottie file, and, where the bake's path and its Offset keys
// are known, the same motion as lengths along the path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "refhost/lottie/lottie_follow.h"
#include "refhost/output/records.h"
#include "refhost/scene/scene.h"

namespace thimbleroute_cli {

// The shape a bake walked, in the pixels of its keyframes.
struct BakedShape {
  PF_PathID path = 0;
  refhost::output::MaskGeometry geometry;
};

// `streams` as they stand after the bake; `shape` the bake's, when its keyframes
// are in the shape's pixels (not downsampled).
refhost::lottie::FollowMotion BakedMotion(const std::vector<refhost::output::StreamRecord>& streams,
                                          const refhost::scene::Scene& scene,
                                          const refhost::scene::Mask& mask,
                                          const std::optional<BakedShape>& shape);

// "9 position and 14 rotation keyframes, 1.6 KB (every frame: 120 each, 23.0 KB)":
// what a follower cost in the file.
std::string FollowKeysText(const refhost::lottie::FollowReport& report);

}  // namespace thimbleroute_cli
