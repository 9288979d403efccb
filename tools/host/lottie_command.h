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
#include "refhost/lottie/lottie_follow_request.h"
#include "refhost/model/temporal_ease.h"
#include "refhost/scene/scene.h"

namespace thimbleroute_cli {

// The follow asked for (the request that the package and the page make too,
// parsed from the command's options) and what only the command has: the files
// it reads and writes, and its ways of reporting. The request's `format` is not
// read here: the command writes the form --out's name says.
struct LottieOptions : refhost::lottie::LottieFollowRequest {
  std::filesystem::path input;  // JSON, or a .lottie package
  bool list = false;     // without a path: list the instances, follow nothing
  bool inspect = false;  // print what the file offers to follow, as JSON
  // Default: IN-follow.json (IN-follow.lottie for a package) beside IN. A package
  // is written as a package unless the name ends in .json; a JSON input is packed
  // into a new package when the name ends in .lottie.
  std::optional<std::filesystem::path> out;
  std::optional<std::filesystem::path> preview;  // a folder for the preview
  bool print_scene = false;
  std::filesystem::path module;
  bool progress = false;
};

// With --path, a follow as the options say; without, the effect's own instances
// in the file are followed (LottieEffectsCommand). Prints what it does to `out`
// and a refusal to `err`; with `given`, also hands over the refusal, the
// followers' reports, notes and warnings as data (not the output's bytes: the
// copy is at options.out).
int LottieCommand(const LottieOptions& options, std::ostream& out, std::ostream& err,
                  refhost::lottie::LottieFollowResult* given = nullptr);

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

// Runs one linked follow in `dir`; its lines go to `out`. Throws
// std::runtime_error with a one-line reason.
// The followers' reports, notes and warnings go to `given` too, when given.
FollowRun RunLinkedFollow(const LottieOptions& options, const LinkedFollow& linked,
                          const std::filesystem::path& dir, std::ostream& out,
                          refhost::lottie::LottieFollowResult* given);
// Where the copy goes (--out, or beside the input); throws when that is the input.
std::filesystem::path FollowTarget(const LottieOptions& options);
// Writes `written` as the copy (a package where the input or --out is one) and,
// where --preview asks for it, the preview with `paths` outlined: `run`'s own
// sheet where that is its one path, else one drawn anew, since a run's sheet
// outlines only its own path. Says what it wrote.
void WriteFollowCopy(const LottieOptions& options, const std::string& written, const FollowRun& run,
                     const std::vector<refhost::scene::LottieMaskSource>& paths, std::ostream& out);

// `lottie FILE` with no --path: lottie_effect_command.cpp.
int LottieEffectsCommand(const LottieOptions& options, std::ostream& out, std::ostream& err,
                         refhost::lottie::LottieFollowResult* given);

}  // namespace thimbleroute_cli
