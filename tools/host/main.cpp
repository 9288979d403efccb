// thimbleroute-host: runs the Thimbleroute effect in the reference host. `demo`
// shows it working with no input, `run` takes a scene file, `lottie` makes a layer
// of a Lottie file follow one of its paths, `info` shows the effect as the host
// sees it.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "commands.h"
#include "lottie_command.h"

namespace {

// "demo, run, lottie or info".
std::vector<const CLI::App*> Commands(const CLI::App& app) {
  // The predicate accepts every subcommand, so the list holds all four commands added in main, in
  // the order they were added.
  return app.get_subcommands([](const CLI::App*) { return true; });
}

// Checks the raw first argument before CLI11 parses anything, so an unknown word gets its own
// message.
bool IsCommand(const CLI::App& app, const std::string& name) {
  for (const CLI::App* command : Commands(app)) {
    if (command->get_name() == name) return true;
  }
  return false;
}

// Joins the names with commas and an "or" before the last one. For demo, run, lottie and info this
// gives "demo, run, lottie or info"; a single command gives just its name.
std::string CommandList(const CLI::App& app) {
  std::string list;
  const std::vector<const CLI::App*> commands = Commands(app);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (i > 0) list += i + 1 == commands.size() ? " or " : ", ";
    list += commands[i]->get_name();
  }
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace thimbleroute_cli;
  CLI::App app{
      "Runs the Thimbleroute effect in the reference host: frames, keyframes and pictures out.",
      "thimbleroute-host"};
  // Exactly one command must be given; none or more than one is a parse error.
  app.require_subcommand(1);
  // Every parse error CLI11 reports is printed with the program's prefix and a pointer to --help.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("thimbleroute-host: error: ") + e.what() + " (see --help)\n";
  });

  DemoOptions demo;
  // Each module default is set before its option is added, so capture_default_str shows that path
  // in --help.
  demo.module = DefaultModulePath();
  CLI::App* demo_cmd =
      app.add_subcommand("demo", "Render and bake a built-in scene: a test card with two masks.");
  demo_cmd->add_option("--out", demo.out, "Folder for the outputs")->capture_default_str();
  demo_cmd->add_option("--module", demo.module, "The effect module to load")->capture_default_str();
  demo_cmd->add_flag("--print-scene", demo.print_scene, "Print the demo's scene file and stop");

  RunOptions run;
  run.module = DefaultModulePath();
  // run's --out and --trace are read into locals and copied into RunOptions only when given, after
  // parsing, so RunOptions keeps its own values when they are absent.
  std::filesystem::path run_out;
  std::filesystem::path run_trace;
  CLI::App* run_cmd = app.add_subcommand("run", "Run a scene file (see docs/scenes.md).");
  run_cmd->add_option("scene", run.scene, "The scene, a JSON file")->required();
  // The Option pointer is kept so that, after parsing, the code can test whether --out was given.
  CLI::Option* out_opt =
      run_cmd->add_option("--out", run_out, "Folder for the outputs [default: out/<scene name>]");
  CLI::Option* trace_opt =
      run_cmd->add_option("--trace", run_trace, "Write every host call as JSON Lines to FILE");
  run_cmd->add_option("--module", run.module, "The effect module to load")->capture_default_str();
  run_cmd->add_flag("--dry-run", run.dry_run,
                    "Check the scene and list what it would write; run nothing");

  LottieOptions lottie;
  lottie.module = DefaultModulePath();
  std::filesystem::path lottie_out;
  std::filesystem::path lottie_preview;
  CLI::App* lottie_cmd = app.add_subcommand(
      "lottie", "Make a layer of a Lottie file follow one of its paths, turning with it.");
  lottie_cmd->add_option("file", lottie.input, "The Lottie file (JSON or .lottie)")->required();
  // --animation, --effect, --turn, --spacing, --out and --preview follow the same pattern: they
  // are read into a local and copied into LottieOptions only when present.
  std::string lottie_animation;
  CLI::Option* lottie_animation_opt = lottie_cmd->add_option(
      "--animation", lottie_animation,
      "In a .lottie, the animation's id [default: the manifest's initial animation]");
  lottie_cmd
      ->add_option("--path", lottie.path,
                   "The path: \"Layer/Group/Path\", \"Layer/mask:Mask 1\" or a JSON pointer "
                   "[default: each instance of the effect in the file follows its own mask]");
  // Repeated --follower options and comma-separated names both add to one list in order, with the
  // first name leading the train. A comma inside a name splits it.
  lottie_cmd
      ->add_option("--follower", lottie.followers,
                   "The layer that follows: a name or #ind; several (repeated or NAME,NAME) "
                   "follow in a train, the first in front")
      ->delimiter(',');
  std::string lottie_effect;
  CLI::Option* lottie_effect_opt = lottie_cmd->add_option(
      "--effect", lottie_effect,
      "Without --path: the instance of the effect to follow, by its name in the file");
  lottie_cmd->add_flag("--list", lottie.list,
                       "Without --path: list the effect's instances and the layers linked to them");
  lottie_cmd->add_flag("--inspect", lottie.inspect,
                       "Print what the file offers to follow as JSON (its compositions, layers, "
                       "paths and the effect's instances); follow nothing");
  double lottie_spacing = 0;
  CLI::Option* lottie_spacing_opt = lottie_cmd->add_option(
      "--spacing", lottie_spacing,
      "How far each next follower is behind the one before it: per cent (open path) or "
      "degrees (closed)");
  lottie_cmd
      ->add_option("--offset", lottie.offsets,
                   "FRAME=VALUE,...: the offset along the path at frames of the composition, "
                   "per cent (open path) or degrees (closed) [default: 0 to 100 % or 360 over the "
                   "path layer's frames]")
      ->delimiter(',');
  double lottie_turn = 0;
  CLI::Option* lottie_turn_opt =
      lottie_cmd->add_option("--turn", lottie_turn,
                             "The way the follower's art faces unrotated, degrees clockwise from "
                             "up (90: drawn facing right)");
  lottie_cmd
      ->add_option("--orient", lottie.orient,
                   "path: the art turns with the path; none: it keeps its rotation; flip: it "
                   "turns while travelling rightwards and is mirrored, not turned upside down, "
                   "while travelling leftwards (needs --turn)")
      ->check(CLI::IsMember({"path", "none", "flip"}))
      ->capture_default_str();
  lottie_cmd->add_flag("--trail", lottie.trail,
                       "Draw the path's line up to the (first) follower: a Trim Paths in its group");
  lottie_cmd->add_flag("--replace-trim", lottie.replace_trim,
                       "With --trail: replace a Trim Paths the path's group has already, and take "
                       "out one of an enclosing group or the layer that trims this path alone");
  // --keys and --tolerance are passed on as text without a check here.
  lottie_cmd->add_option("--keys", lottie.keys,
                         "compact: as few keyframes as the tolerance allows, exact between frames; "
                         "every-frame: one linear keyframe a frame")
      ->capture_default_str();
  lottie_cmd->add_option("--tolerance", lottie.tolerance,
                         "PX,DEG: how far compact keys may leave the bake at any instant, in "
                         "composition pixels and degrees")
      ->capture_default_str();
  CLI::Option* lottie_out_opt =
      lottie_cmd->add_option("--out", lottie_out,
                             "The file to write, .json or .lottie [default: FILE-follow.json, "
                             "or FILE-follow.lottie for a package]");
  CLI::Option* lottie_preview_opt = lottie_cmd->add_option(
      "--preview", lottie_preview, "Also write a contact sheet of a player's frames to DIR");
  lottie_cmd->add_flag("--reparent", lottie.reparent,
                       "Let a follower that has a parent of its own take the path's layer instead");
  lottie_cmd->add_flag("--print-scene", lottie.print_scene, "Print the scene it runs and stop");
  lottie_cmd->add_option("--module", lottie.module, "The effect module to load")
      ->capture_default_str();

  InfoOptions info;
  info.module = DefaultModulePath();
  CLI::App* info_cmd = app.add_subcommand("info", "Show the effect as the host sees it.");
  info_cmd->add_option("--module", info.module, "The effect module to load")->capture_default_str();

  // A mistyped command would otherwise be taken for a stray argument.
  if (argc > 1 && argv[1][0] != '-' && !IsCommand(app, argv[1])) {
    // Names the known commands from the same list IsCommand checked, so the message matches what
    // parsing accepts.
    std::cerr << "thimbleroute-host: error: unknown command \"" << argv[1]
              << "\"; the commands are " << CommandList(app) << " (see --help)\n";
    return EXIT_USAGE;
  }
  try {
    // Parsing fills the option variables bound above; the Option pointers then record which
    // options were seen.
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help ends parsing with CLI::Success; app.exit prints the help and returns its exit code.
    return app.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    // app.exit prints the error through failure_message. The program then returns its own usage
    // code rather than the one app.exit gives.
    app.exit(e);
    return EXIT_USAGE;
  }
  // An Option tests true only when it appeared on the command line, so absent options leave the
  // fields as they were.
  if (*out_opt) run.out = run_out;
  if (*trace_opt) run.trace = run_trace;
  if (*lottie_out_opt) lottie.out = lottie_out;
  if (*lottie_preview_opt) lottie.preview = lottie_preview;
  if (*lottie_animation_opt) lottie.animation = lottie_animation;
  if (*lottie_turn_opt) lottie.turn = lottie_turn;
  if (*lottie_effect_opt) lottie.effect = lottie_effect;
  if (*lottie_spacing_opt) lottie.spacing = lottie_spacing;
  // Progress lines only on a terminal: logs and pipes get the results alone.
  demo.progress = run.progress = lottie.progress = ::isatty(STDOUT_FILENO) == 1;

  // Only the parsed command tests true. With one command required and unknown words rejected
  // above, info is the only case left.
  if (*demo_cmd) return DemoCommand(demo, std::cout, std::cerr);
  if (*run_cmd) return RunCommand(run, std::cout, std::cerr);
  if (*lottie_cmd) return LottieCommand(lottie, std::cout, std::cerr);
  return InfoCommand(info, std::cout, std::cerr);
}
