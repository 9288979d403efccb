// A bake written back into a Lottie file: a copy of the file in which one layer,
// the follower, is parented to the path's layer and travels along the path,
// turning with it. Players have no "follow this path", so the follow is written as
// what every player shows: plain keyframes, few of them, that put it where the bake
// says at every instant, or one per baked frame.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lottie_document.h"
#include "lottie_keys.h"
#include "lottie_orient.h"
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

// How the follower's motion is keyed: as few keys as the tolerances allow, or
// one linear keyframe a frame.
enum class KeyMode { COMPACT, EVERY_FRAME };

// How far the written keys may leave the bake at any instant: composition pixels
// for the position, degrees for the rotation.
struct Tolerance {
  double pixels = 0.05;
  double degrees = 0.1;
};

struct FollowRequest {
  std::string follower;  // the follower's name, or "#ind", in the path's composition
  // The direction the art faces before it is rotated, in the heading's terms: 0 for
  // art drawn pointing up, 90 for art drawn facing right. The follower's rotation
  // is the heading less this, so that the art faces the way of travel.
  double turn = 0;
  bool reparent = false;  // a follower with a parent of its own may lose it
  KeyMode keys = KeyMode::COMPACT;
  Tolerance tolerance;
  Orient orient = Orient::PATH;
  // Where an expression link in the host puts the follower, kept as it is.
  // `keep_parent`: the points are the follower's position in its own parent's
  // space, its parent kept (a link to Point without toComp); otherwise it is
  // parented to the path's layer. `angle_as_is`: its rotation on screen is the
  // heading less the turn as baked, in the path layer's own terms, as a link that
  // hands Rotation the Angle shows it: the rotation the path layer's parents
  // would add is taken off again.
  bool keep_parent = false;
  bool angle_as_is = false;
};

// What the bake says of the follower's motion. The samples are the one source of
// where it is; `along` says the same motion as lengths along the path, from which
// the keys are written exactly on the path's segments and then checked against
// the samples.
struct FollowMotion {
  std::vector<FollowSample> samples;  // in frame order
  // Samples a frame: the whole frames are every `substeps`-th sample from the first.
  int substeps = 1;
  std::optional<PathMotion> along;  // in the path layer's pixels and the samples' frames
};

// The follower a request names, checked before anything is baked: in the path
// layer's composition, not the path's layer itself nor one of its parents, and
// without a parent of its own unless `reparent`. Throws LottieError.
LayerInfo CheckFollower(const Document& document, const LayerInfo& path_layer,
                        const FollowRequest& request);

// What the follow cost in the file, against one keyframe a frame.
struct FollowReport {
  std::size_t position_keys = 0;
  std::size_t rotation_keys = 0;
  std::size_t scale_keys = 0;      // 0 unless the scale is keyed
  std::size_t bytes = 0;           // the follower's position, rotation and scale as written
  std::size_t every_frame_keys = 0;   // on each keyed property, one a frame
  std::size_t every_frame_bytes = 0;  // the same properties keyed every frame
  // The farthest the written keys are from the bake's samples: composition pixels
  // and degrees.
  double worst_pixels = 0;
  double worst_degrees = 0;
};

// Several followers, each checked as above, and none of them twice (by name or
// "#ind"). Throws LottieError.
std::vector<LayerInfo> CheckFollowers(const Document& document, const LayerInfo& path_layer,
                                      const std::vector<FollowRequest>& requests);

struct FollowResult {
  nlohmann::ordered_json animation;  // the copy with the follow written in
  // What of each follower was replaced, one line each, in the followers' order
  // (each named when there are several); the trail's line comes last.
  std::vector<std::string> notes;
  FollowReport report;                // the first follower's
  std::vector<FollowReport> reports;  // every follower's, in order
};

// One follower's request and its baked motion.
struct FollowerMotion {
  FollowRequest request;
  FollowMotion motion;
};

// The path's line drawn up to the first follower: a Trim Paths in its group.
struct TrailRequest {
  bool draw = false;
  bool replace = false;  // a Trim Paths the group has already gives way
  std::string path;      // the path's pointer
};

// Writes the motion into a copy of the document: the follower is parented to the
// path's layer; its position takes the points and its rotation the headings less
// the turn, rotations unwrapped so that no two neighbours differ by 180 degrees
// or more; its scale is set so that it keeps its size on screen under the path
// layer's scale. Every frame: one linear keyframe per whole-frame sample at the
// follower's own times. Compact: the fewest keys within the tolerances of every
// sample, position keys carrying the path's own segments where `along` gives
// them; where those leave the tolerance, the samples there are keyed instead,
// and a note says so. Throws LottieError as CheckFollower does.
//
// The orientation: PATH as above; NONE leaves the follower's rotation as it was
// on screen (offset where its new parents turn it otherwise); FLIP as Orientate
// says, the mirror written into the scale's x sign with hold keyframes and the
// rotation jumping at the same instant.
FollowResult WriteFollow(const Document& document, const LayerInfo& path_layer,
                         const FollowRequest& request, const FollowMotion& motion);

// The same for several followers on the one path, and the trail, which reaches
// the first follower: its end keyed, in per cent of the path's length as Trim
// Paths measures it, to the first follower's place along the path (the motion's
// `along`), with a hold where a closed path's lap begins again. Throws
// LottieError as CheckFollowers and PlanTrail do.
FollowResult WriteFollowers(const Document& document, const LayerInfo& path_layer,
                            const std::vector<FollowerMotion>& motions, const TrailRequest& trail);

}  // namespace refhost::lottie
