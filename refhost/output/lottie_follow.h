// A bake written back into a Lottie file: a copy of the file in which one layer,
// the follower, is parented to the path's layer and travels along the path,
// turning with it. Players have no "follow this path", so the follow is written as
// what every player shows: plain keyframes, one per baked frame.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "refhost/lottie/lottie_document.h"
#include "refhost/lottie/lottie_orient.h"
#include "refhost/lottie/lottie_paths.h"

namespace refhost::output {

// One baked step: where the point was, in the path layer's pixels, and the heading
// (degrees, 0 up, clockwise), at a frame of the path's composition.
struct FollowSample {
  double frame = 0;
  double x = 0;
  double y = 0;
  double angle = 0;
  // How far along the path the follower is, as a share of its length: 0 to 1 on
  // an open path, laps counted on a closed one. The trail is drawn up to here.
  double along = 0;
};

struct FollowRequest {
  std::string follower;  // the follower's name, or "#ind", in the path's composition
  // The direction the art faces before it is rotated, in the heading's terms: 0 for
  // art drawn pointing up, 90 for art drawn facing right. The follower's rotation
  // is the heading less this, so that the art faces the way of travel.
  double turn = 0;
  bool reparent = false;  // a follower with a parent of its own may lose it
  lottie::Orient orient = lottie::Orient::PATH;
};

// One follower's request and its baked motion.
struct FollowerMotion {
  FollowRequest request;
  std::vector<FollowSample> samples;
};

// The path's line drawn up to the first follower: a Trim Paths in its group.
struct TrailRequest {
  bool draw = false;
  bool replace = false;  // a Trim Paths the group has already gives way
  std::string path;      // the path's pointer
};

// The follower a request names, checked before anything is baked: in the path
// layer's composition, not the path's layer itself nor one of its parents, and
// without a parent of its own unless `reparent`. Throws lottie::LottieError.
lottie::LayerInfo CheckFollower(const lottie::Document& document,
                                const lottie::LayerInfo& path_layer, const FollowRequest& request);

// Several followers, each checked as above, and none of them twice (by name or
// "#ind"). Throws lottie::LottieError.
std::vector<lottie::LayerInfo> CheckFollowers(const lottie::Document& document,
                                              const lottie::LayerInfo& path_layer,
                                              const std::vector<FollowRequest>& requests);

struct FollowResult {
  nlohmann::ordered_json animation;  // the copy with the follow written in
  // What of each follower was replaced, one line each, in the followers' order;
  // a note that concerns the path (the trail) comes last.
  std::vector<std::string> notes;
  std::vector<std::size_t> keyframes;  // per follower, on its position
};

// Writes the samples (in frame order) into a copy of the document: the follower is
// parented to the path's layer; its position takes the points and its rotation the
// headings less the turn, one linear keyframe per sample at the follower's own
// times, rotations unwrapped so that no two neighbours differ by 180 degrees or
// more; its scale is set so that it keeps its size on screen under the path
// layer's scale. Throws lottie::LottieError as CheckFollower does.
//
// The orientation: PATH as above; NONE leaves the follower's rotation as it was
// on screen (offset, where the new parents turn it otherwise); FLIP as
// lottie::Orientate says, the mirror written into the scale's x sign with hold
// keyframes, the rotation jumping at the same instant.
FollowResult WriteFollow(const lottie::Document& document, const lottie::LayerInfo& path_layer,
                         const FollowRequest& request, const std::vector<FollowSample>& samples);

// The same for several followers on the one path, and the trail, which reaches
// the first follower: its end keyed, in per cent of the path's length as Trim
// Paths measures it, to the first follower's `along`, with a hold where a closed
// path's lap begins again. Throws lottie::LottieError as CheckFollowers and
// lottie::PlanTrail do.
FollowResult WriteFollowers(const lottie::Document& document, const lottie::LayerInfo& path_layer,
                            const std::vector<FollowerMotion>& motions, const TrailRequest& trail);

// Rotations for headings less the turn, each within 180 degrees of the one before.
std::vector<double> UnwrappedRotations(const std::vector<FollowSample>& samples, double turn);

}  // namespace refhost::output
