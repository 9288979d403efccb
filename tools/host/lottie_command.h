// `thimbleroute-host lottie`: a layer of a Lottie file follows one of the file's
// paths. The command builds a scene (the path as the layer's mask, the Offset
// keyed over the path layer's frames, a bake, and the bake written back), runs it
// in the reference host through the module, and puts the copy of the file beside
// the input.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "refhost/lottie/lottie_follow_request.h"

namespace thimbleroute_cli {

struct LottieOptions {
  std::filesystem::path input;  // JSON, or a .lottie package
  // In a package, the animation's id; default the manifest's initial animation.
  std::optional<std::string> animation;
  std::string path;      // a name ("Road/Group 1/Path 1") or a JSON pointer
  // Layers' names, or "#ind": the first in front, each next one `spacing` behind
  // (per cent on an open path, degrees on a closed one).
  std::vector<std::string> followers;
  std::optional<double> spacing;
  // "FRAME=VALUE": the Offset at frames of the composition, linear between; per
  // cent on an open path, degrees on a closed one. None: 0 to 100 % (or 360
  // degrees) over the path layer's frames.
  std::vector<std::string> offsets;
  std::optional<double> turn;  // the direction the art faces, 0 up, 90 right
  std::string orient = "path";  // "path", "none" or "flip" (which needs the turn)
  bool trail = false;           // the path drawn up to the first follower
  bool replace_trim = false;    // a Trim Paths in the path's group gives way to the trail
  std::string keys = "compact";  // or "every-frame": one keyframe a frame
  std::string tolerance = "0.05,0.1";  // "PX,DEG" for compact keys
  // Default: IN-follow.json (IN-follow.lottie for a package) beside IN. A package
  // is written as a package unless the name ends in .json; a JSON input is packed
  // into a new package when the name ends in .lottie.
  std::optional<std::filesystem::path> out;
  std::optional<std::filesystem::path> preview;  // a folder for the preview
  bool reparent = false;
  bool print_scene = false;
  std::filesystem::path module;
  bool progress = false;
};

// Prints what it does to `out` and a refusal to `err`; with `follow_result`, also
// gives the refusal, the followers' reports, notes and warnings as data (not the
// output's bytes: the file is at options.out).
int LottieCommand(const LottieOptions& options, std::ostream& out, std::ostream& err,
                  refhost::lottie::LottieFollowResult* follow_result = nullptr);

// The scene the command runs, as JSON text. Throws std::runtime_error with a
// one-line reason for input that cannot follow (the file, the path, the follower,
// the offsets).
std::string LottieSceneText(const LottieOptions& options);

}  // namespace thimbleroute_cli
