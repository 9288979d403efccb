// `thimbleroute-host lottie`: a layer of a Lottie file follows one of the file's
// paths. The command builds a scene (the path as the layer's mask, the Offset
// keyed over the path layer's frames, a bake, and the bake written back), runs it
// in the reference host through the module, and puts the copy of the file beside
// the input.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "refhost/lottie/lottie_document.h"
#include "refhost/model/temporal_ease.h"
#include "refhost/scene/scene.h"

namespace thimbleroute_cli {

struct LottieOptions {
  std::filesystem::path input;  // JSON, or a .lottie package
  // In a package, the animation's id; default the manifest's initial animation.
  std::optional<std::string> animation;
  // A name ("Road/Group 1/Path 1") or a JSON pointer; empty: the file's own
  // instances of the effect are followed, each along its mask.
  std::string path;
  std::optional<std::string> effect;  // without a path: only the instance of this name
  bool list = false;                  // without a path: list the instances, follow nothing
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

// With --path, a follow as the options say; without, the effect's own instances
// in the file are followed (LottieEffectsCommand).
int LottieCommand(const LottieOptions& options, std::ostream& out, std::ostream& err);

// The scene the command runs, as JSON text. Throws std::runtime_error with a
// one-line reason for input that cannot follow (the file, the path, the follower,
// the offsets).
std::string LottieSceneText(const LottieOptions& options);

// ---- Parts the effect's own follows share with the command ----

// A key of the Offset with its easing, at a frame of the path's composition.
struct EasedOffset {
  double frame = 0;
  double value = 0;
  refhost::KeyEase ease;
};

// One follow that the file's own effect asks for, in place of --path,
// --follower, --offset, --turn and --orient.
struct LinkedFollow {
  std::shared_ptr<const refhost::lottie::Document> document;  // the file as it stands
  std::string path;       // the instance's mask, by pointer
  std::string follower;   // "#ind" or a name
  std::vector<EasedOffset> offsets;
  bool rotation = true;     // Rotation reads the Angle; otherwise it keeps its own
  double turn = 0;          // the heading less this is the rotation
  bool keep_parent = false;  // Position reads Point without toComp
};

// One scene run: the copy it wrote, the bake as CSV, the preview picture in the
// run's folder (or empty), and the scene.
struct FollowRun {
  refhost::scene::Scene scene;
  std::string written;
  std::string bake_csv;
  std::filesystem::path preview;
};

// The path a run followed, as its scene took it from the file.
const refhost::scene::LottieMaskSource& FollowedPath(const FollowRun& run);

// A private working folder (mkdtemp), removed with everything in it at the end.
class StagingFolder {
 public:
  StagingFolder();  // throws std::runtime_error when none can be made
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// Runs one linked follow in `dir`; its lines go to `out`. Throws
// std::runtime_error with a one-line reason.
FollowRun RunLinkedFollow(const LottieOptions& options, const LinkedFollow& linked,
                          const std::filesystem::path& dir, std::ostream& out);
// Where the copy goes (--out, or beside the input); throws when that is the input.
std::filesystem::path FollowTarget(const LottieOptions& options);
// Writes `written` as the copy (a package where the input or --out is one) and,
// where --preview asks for it, the preview with `paths` outlined: `run`'s own
// sheet where that is its one path, else one drawn anew, since a run's sheet
// outlines only its own path. Says what it wrote.
void WriteFollowCopy(const LottieOptions& options, const std::string& written, const FollowRun& run,
                     const std::vector<refhost::scene::LottieMaskSource>& paths, std::ostream& out);

// `lottie FILE` with no --path: lottie_effect_command.cpp.
int LottieEffectsCommand(const LottieOptions& options, std::ostream& out, std::ostream& err);

}  // namespace thimbleroute_cli
