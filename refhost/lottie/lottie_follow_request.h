// A follow asked for as data, and what it made: the one request that the command,
// the npm package and the web page each make, whatever their way of asking (the
// command's options, JavaScript's, the page's fields). Texts keep the command's
// syntax, so each front door refuses a bad value with the command's own message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lottie_follow.h"

namespace refhost::lottie {

struct LottieFollowRequest {
  // A name ("Road/Group 1/Path 1", "Plate/mask:Mask 1") or a JSON pointer; empty:
  // the effect's own instances in an exported file, each along its mask.
  std::string path;
  std::optional<std::string> effect;  // without a path: only the instance of this name
  // Layers' names, or "#ind": the first in front, each next one `spacing` behind
  // (per cent on an open path, degrees on a closed one).
  std::vector<std::string> followers;
  std::optional<double> spacing;
  // "FRAME=VALUE": the Offset at frames of the composition, linear between; per
  // cent on an open path, degrees on a closed one. None: 0 to 100 % (or 360
  // degrees) over the path layer's frames.
  std::vector<std::string> offsets;
  std::optional<double> turn;    // the way the art faces, 0 up, 90 right
  std::string orient = "path";   // "path", "none" or "flip" (which needs the turn)
  bool trail = false;            // the path drawn up to the first follower
  bool replace_trim = false;     // a Trim Paths in the path's group gives way to the trail
  bool reparent = false;         // a follower with a parent of its own takes the path's layer
  std::string keys = "compact";  // or "every-frame": one keyframe a frame
  std::string tolerance = "0.05,0.1";    // "PX,DEG" for compact keys
  std::optional<std::string> animation;  // a package's animation id; none: the initial one
  // The output's form: "json", "lottie", or empty for the input's own.
  std::string format;
};

struct LottieFollowResult {
  // The command's reason when it refused (as it prints it after "error: "); the
  // rest is then empty.
  std::string refusal;
  std::vector<std::uint8_t> output;  // the copy with the follow in it
  std::string format;                // "json" or "lottie"
  struct Follower {
    std::string name;
    FollowReport report;
  };
  std::vector<Follower> followers;    // every follower, the first one first
  std::vector<std::string> notes;     // what of the followers was replaced
  std::vector<std::string> warnings;  // as the command prints them after "warning: "
};

}  // namespace refhost::lottie
