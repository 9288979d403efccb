// A bake written back into a Lottie file: a copy of the file in which one layer,
// the follower, is parented to the path's layer and travels along the path,
// turning with it. Players have no "follow this path", so the follow is written as
// what every player shows: plain keyframes, one per baked frame.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lottie_document.h"
#include "lottie_paths.h"

namespace refhost::lottie {

// One baked step: where the point was, in the path layer's pixels, and the heading
// (degrees, 0 up, clockwise), at a frame of the path's composition.
struct FollowSample {
  double frame = 0;
  double x = 0;
  double y = 0;
  double angle = 0;
};

struct FollowRequest {
  std::string follower;  // the follower's name, or "#ind", in the path's composition
  // The direction the art faces before it is rotated, in the heading's terms: 0 for
  // art drawn pointing up, 90 for art drawn facing right. The follower's rotation
  // is the heading less this, so that the art faces the way of travel.
  double turn = 0;
  bool reparent = false;  // a follower with a parent of its own may lose it
};

// The follower a request names, checked before anything is baked: in the path
// layer's composition, not the path's layer itself nor one of its parents, and
// without a parent of its own unless `reparent`. Throws LottieError.
LayerInfo CheckFollower(const Document& document,
                                const LayerInfo& path_layer, const FollowRequest& request);

struct FollowResult {
  nlohmann::ordered_json animation;  // the copy with the follow written in
  std::vector<std::string> notes;    // what of the follower was replaced, one line each
};

// Writes the samples (in frame order) into a copy of the document: the follower is
// parented to the path's layer; its position takes the points and its rotation the
// headings less the turn, one linear keyframe per sample at the follower's own
// times, rotations unwrapped so that no two neighbours differ by 180 degrees or
// more; its scale is set so that it keeps its size on screen under the path
// layer's scale. Throws LottieError as CheckFollower does.
FollowResult WriteFollow(const Document& document, const LayerInfo& path_layer,
                         const FollowRequest& request, const std::vector<FollowSample>& samples);

// Rotations for headings less the turn, each within 180 degrees of the one before.
std::vector<double> UnwrappedRotations(const std::vector<FollowSample>& samples, double turn);

}  // namespace refhost::lottie
