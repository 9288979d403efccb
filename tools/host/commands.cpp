/*
 * Command-line commands that run scenes through an effect module and report on it. RunCommand
 * loads a scene and either prints its plan (dry run) or checks the module and hands it to
 * RunAndReport, which drives RunScene and lists only the planned files that were actually written.
 * DemoCommand runs the built-in scene the same way, then a fixed chain of Lottie steps, each of
 * which needs the earlier ones to have succeeded. InfoCommand loads the module into a Host itself,
 * sends the setup commands in order, notes which controls are shown for each kind of path and
 * tears down. Every failure goes through Fail as one line on err, with EXIT_FAILED returned.
 */
#include "commands.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "lottie_command.h"
#include "lottie_train_demo.h"
#include "plugin/params/param_index.h"
#include "refhost/lottie/dotlottie_package.h"
#include "refhost/machinery/host.h"
#include "refhost/machinery/module.h"
#include "refhost/output/atomic_file.h"
#include "refhost/scene/plan.h"
#include "refhost/scene/scene.h"
#include "report.h"
#include "scene_runner.h"

namespace thimbleroute_cli {

namespace {

using refhost::scene::OutputKind;
using refhost::scene::PlannedFile;
using refhost::scene::Scene;

// Prefix of every error line; it also starts the command lines the demo prints.
constexpr const char* PROGRAM = "thimbleroute-host";

// Returns EXIT_FAILED, so callers can write return Fail(...) and report in the same statement.
int Fail(std::ostream& err, const std::string& reason) {
  err << PROGRAM << ": error: " << reason << "\n";
  return EXIT_FAILED;
}

// Text indented by two spaces, line by line.
void PrintIndented(std::ostream& out, const std::string& text) {
  // Splits on '\n'. A trailing newline adds no empty line, because the loop stops once start
  // reaches the size, and empty text prints nothing. For example, "a\nb\n" gives "  a\n  b\n".
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out << "  " << text.substr(start, end - start) << "\n";
    start = end + 1;
  }
}

void PrintScene(const Scene& scene, std::ostream& out) {
  out << "Scene " << scene.file << "\n";
  if (!scene.description.empty()) out << "  " << scene.description << "\n";
  PrintIndented(out, refhost::scene::DescribeScene(scene));
}

// Files one to a line; a range's frames in one line: the first file and how many follow.
void PrintFiles(const std::vector<PlannedFile>& files, std::ostream& out) {
  // Only consecutive FRAME files of one step are merged, so this relies on the plan listing a
  // step's frames together. For example, 30 frames of one render give "  frames/x-t00… and 29 more
  // frames to x-t29…"; a non-frame file always gets its own line.
  for (std::size_t i = 0; i < files.size();) {
    std::size_t j = i + 1;
    while (j < files.size() && files[j].kind == OutputKind::FRAME &&
           files[i].kind == OutputKind::FRAME && files[j].step == files[i].step) {
      ++j;
    }
    out << "  " << files[i].path.string();
    if (j - i > 1)
      out << " and " << (j - i - 1) << " more frames to " << files[j - 1].path.filename().string();
    out << "\n";
    i = j;
  }
}

// What a scene is and does, and the files a run of it writes.
void ReportPlan(const Scene& scene, const std::filesystem::path& out_dir, std::ostream& out) {
  PrintScene(scene, out);
  out << "Steps:\n";
  for (std::size_t i = 0; i < scene.steps.size(); ++i) {
    // Steps are numbered from 1 for people.
    out << "  " << i + 1 << ". " << refhost::scene::DescribeStep(scene, scene.steps[i]) << "\n";
  }
  std::vector<PlannedFile> files = refhost::scene::PlanOutputs(scene);
  out << "Writes " << files.size() << " files under " << out_dir.string() << ":\n";
  PrintFiles(files, out);
}

bool ModuleExists(const std::filesystem::path& module, std::ostream& err) {
  // The error_code overload turns an unreadable path into false instead of an exception. A
  // directory fails too.
  std::error_code ec;
  if (std::filesystem::is_regular_file(module, ec)) return true;
  Fail(err, "module not found: " + module.string() + " (build it, or give --module PATH)");
  return false;
}

// Runs the scene and reports it: a line per step as it ends, then what was written
// and where, and a line per bake.
int RunAndReport(const Scene& scene, const RunSettings& settings, std::ostream& out,
                 std::ostream& err) {
  out << "Module " << settings.module.string() << "\n";
  out << "Running " << scene.steps.size() << " step" << (scene.steps.size() == 1 ? "" : "s")
      << ":\n";
  RunResult result = RunScene(scene, settings, out);
  // On failure the trace is pointed to, since it is still written then.
  if (!result.ok) {
    if (settings.trace)
      out << "The trace of the host calls is in " << settings.trace->string() << "\n";
    return Fail(err, result.failure);
  }
  // The plan is walked rather than result.written: that keeps the plan's order and gives
  // PrintFiles each file's kind and step, while the set restricts the list to files this run
  // actually wrote.
  std::set<std::filesystem::path> written(result.written.begin(), result.written.end());
  std::vector<PlannedFile> files;
  for (const PlannedFile& file : refhost::scene::PlanOutputs(scene)) {
    if (written.count(file.path) != 0) files.push_back(file);
  }
  out << "Wrote " << files.size() << " file" << (files.size() == 1 ? "" : "s") << " under "
      << settings.out_dir.string() << ":\n";
  PrintFiles(files, out);
  if (settings.trace)
    out << "Wrote the trace of the host calls to " << settings.trace->string() << "\n";
  if (!result.bakes.empty()) {
    out << "Bakes:\n";
    for (const BakeSummary& bake : result.bakes)
      out << "  " << bake.step << ": " << BakeSummaryText(bake) << "\n";
  }
  return EXIT_OK;
}

std::string Padded(const std::string& text, std::size_t width) {
  // Always leaves at least one space, so an over-long cell still stays apart from the next. For
  // example, Padded("name", 16) is "name" plus 12 spaces, and a 20-character text gets one space.
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// The demo's followed road also as a .lottie package beside the JSON, the form
// players are now mostly given.
int PackDemoLottie(const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
  const std::filesystem::path packed = dir / "road-and-car-follow.lottie";
  try {
    // Reads the JSON that the first LottieCommand of DemoCommand wrote, so this must run after it.
    std::ifstream in(dir / "road-and-car-follow.json", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Checked after the read: a file that could not be opened leaves the stream failed.
    if (!in) return Fail(err, "cannot read " + (dir / "road-and-car-follow.json").string());
    // The package is written to the path the helper passes in. Exceptions from either the helper
    // or the packer reach the catch below.
    refhost::output::WriteFileAtomically(packed, [&](const std::filesystem::path& temp) {
      refhost::lottie::DotLottiePackage::WriteNew("road-and-car", text, temp);
    });
  } catch (const std::exception& e) {
    return Fail(err, e.what());
  }
  out << "Wrote " << packed.string() << ": the same animation as a .lottie package\n";
  return EXIT_OK;
}

}  // namespace

int RunCommand(const RunOptions& options, std::ostream& out, std::ostream& err) {
  Scene scene;
  try {
    scene = refhost::scene::LoadScene(options.scene);
  } catch (const refhost::scene::SceneError& e) {
    return Fail(err, e.what());
  }
  // With no --out, the folder is out/<scene stem>, e.g. scenes/bake.json runs into out/bake.
  std::filesystem::path out_dir =
      options.out ? *options.out : std::filesystem::path("out") / options.scene.stem();
  // The dry run comes before the module check, so a scene can be validated without a built module.
  if (options.dry_run) {
    ReportPlan(scene, out_dir, out);
    out << "The scene is valid; nothing was run (--dry-run).\n";
    return EXIT_OK;
  }
  if (!ModuleExists(options.module, err)) return EXIT_FAILED;
  PrintScene(scene, out);
  RunSettings settings;
  settings.module = options.module;
  settings.out_dir = out_dir;
  settings.trace = options.trace;
  // A null progress stream leaves out step-by-step progress.
  settings.progress = options.progress ? &out : nullptr;
  return RunAndReport(scene, settings, out, err);
}

namespace {

// A demo's input copied beside its outputs, so that the two can be compared.
bool CopyDemoInput(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::ostream& err) {
  try {
    refhost::output::WriteFileAtomically(to, [&](const std::filesystem::path& temp) {
      // overwrite_existing lets the demo run again into the same folder.
      std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing);
    });
  } catch (const std::exception& e) {
    Fail(err, e.what());
    return false;
  }
  return true;
}

// The same road and car as the host's exporter writes them once the effect is
// applied to the road's layer and the car linked to its Point and Angle with the
// pick whip: the command needs nothing but the file.
int ExportedDemoLottie(const std::filesystem::path& lottie_dir, const DemoOptions& options,
                       std::ostream& out, std::ostream& err) {
  // Unlike the demo's first Lottie step, no path, follower or turn is given: the input file alone
  // is enough.
  LottieOptions lottie;
  lottie.input = lottie_dir / "road-and-car-exported.json";
  lottie.preview = lottie_dir;
  lottie.module = options.module;
  lottie.progress = options.progress;
  out << "Lottie, as exported: " << PROGRAM << " lottie " << lottie.input.string()
      << " --preview " << lottie_dir.string() << "\n";
  if (!CopyDemoInput(THIMBLEROUTE_DEMO_EXPORTED_LOTTIE, lottie.input, err)) return EXIT_FAILED;
  return LottieCommand(lottie, out, err);
}

}  // namespace

int DemoCommand(const DemoOptions& options, std::ostream& out, std::ostream& err) {
  // Printing the scene needs no module, so it returns before the check.
  if (options.print_scene) {
    out << refhost::scene::DemoSceneText();
    return EXIT_OK;
  }
  Scene scene;
  try {
    scene = refhost::scene::DemoScene();
  } catch (const refhost::scene::SceneError& e) {
    // The scene is built in, so a parse error is reported as the demo being broken rather than as
    // a user mistake.
    return Fail(err, std::string("the built-in demo scene is broken: ") + e.what());
  }
  if (!ModuleExists(options.module, err)) return EXIT_FAILED;
  out << "Demo: " << scene.description << "\n";
  PrintIndented(out, refhost::scene::DescribeScene(scene));
  RunSettings settings;
  settings.module = options.module;
  settings.out_dir = options.out;
  settings.progress = options.progress ? &out : nullptr;
  int code = RunAndReport(scene, settings, out, err);
  if (code != EXIT_OK) return code;

  // The bridge to Lottie players: a car of a Lottie file follows its road. The
  // input is copied beside the outputs, so that the two can be compared.
  const std::filesystem::path lottie_dir = options.out / "lottie";
  LottieOptions lottie;
  lottie.input = lottie_dir / "road-and-car.json";
  // A slash-separated path naming the path shape inside the demo's Lottie input.
  lottie.path = "Road/Group 1/Path 1";
  lottie.followers = {"Car"};
  lottie.turn = 90;  // the car is drawn facing right
  lottie.preview = lottie_dir;
  lottie.module = options.module;
  lottie.progress = options.progress;
  // The printed command line mirrors these options, so the step can be rerun by hand.
  out << "Lottie: " << PROGRAM << " lottie " << lottie.input.string() << " --path \"" << lottie.path
      << "\" --follower " << lottie.followers.front() << " --turn 90 --preview " << lottie_dir.string()
      << "\n";
  if (!CopyDemoInput(THIMBLEROUTE_DEMO_LOTTIE, lottie.input, err)) return EXIT_FAILED;
  code = LottieCommand(lottie, out, err);
  if (code != EXIT_OK) return code;
  // Order matters: the exported demo, then the package (which reads road-and-car-follow.json
  // written just above), then the train demo. The first failure ends the command.
  if (code = ExportedDemoLottie(lottie_dir, options, out, err); code != EXIT_OK) return code;
  if (code = PackDemoLottie(lottie_dir, out, err); code != EXIT_OK) return code;
  code = LottieTrainDemo(lottie_dir, options.module, options.progress, out, err);
  if (code != EXIT_OK) return code;
  out << "Open " << (options.out / "bakes").string() << " for the bakes, the contact sheets in "
      << options.out.string() << " for the frames and " << lottie_dir.string()
      << " for the Lottie files and what a player shows of them; the scene behind it: " << PROGRAM
      << " demo --print-scene\n";
  return EXIT_OK;
}

// Drives the module directly, with the trace off, and sends the commands in a fixed order: global
// setup, about, params setup, sequence setup, interface update, two user edits, sequence setdown.
int InfoCommand(const InfoOptions& options, std::ostream& out, std::ostream& err) {
  if (!ModuleExists(options.module, err)) return EXIT_FAILED;
  try {
    refhost::Module module(options.module);
    refhost::Host host(module.Entry());
    host.SetPropertyList(module.Properties());
    host.trace.SetEnabled(false);
    out << "Module " << module.File().string() << "\n";

    const refhost::PropertyList& list = module.Properties();
    out << "Property list\n"
        << "  name        " << list.name << "\n"
        << "  category    " << list.category << "\n"
        << "  match name  " << list.match_name << "\n"
        << "  kind        " << list.kind << "\n"
        << "  entry point " << list.entry_point << " (under \"" << refhost::EntryPointKey()
        << "\")\n"
        << "  version     " << VersionText(list.version) << " (" << list.version << ")\n"
        << "  out_flags   " << OutFlagsText(list.out_flags) << "\n"
        << "  out_flags2  " << OutFlags2Text(list.out_flags2) << "\n";

    // A small layer with an open and a closed mask: enough to see which controls
    // the effect shows for each kind of path.
    constexpr PF_PathID OPEN_MASK = 1;
    constexpr PF_PathID CLOSED_MASK = 2;
    // A 64 × 64 layer with mask 1, an open two-point diagonal, and mask 2, a closed triangle.
    host.SetTestCardLayer(64, 64);
    host.masks.Add(OPEN_MASK, false, {{{8, 8}, {}, {}}, {{56, 56}, {}, {}}});
    host.masks.Add(CLOSED_MASK, true, {{{8, 8}, {}, {}}, {{56, 8}, {}, {}}, {{32, 56}, {}, {}}});

    // Global setup comes first. Its version and flags are printed beside the property list's, and
    // any disagreement shows up as host warnings.
    PF_Err result = host.GlobalSetup();
    if (result != PF_Err_NONE)
      return Fail(err, PluginErrorText("PF_Cmd_GLOBAL_SETUP", result, host.OutData()));
    const PF_OutData& setup = host.OutData();
    out << "Global setup"
        << (host.Warnings().empty() ? ", in agreement with the property list" : "") << "\n"
        << "  version     " << VersionText(setup.my_version) << " (" << setup.my_version << ")\n"
        << "  out_flags   " << OutFlagsText(setup.out_flags) << "\n"
        << "  out_flags2  " << OutFlags2Text(setup.out_flags2) << "\n";
    for (const std::string& warning : host.Warnings())
      out << "  host: warning: " << warning << "\n";

    result = host.Send(PF_Cmd_ABOUT);
    if (result != PF_Err_NONE)
      return Fail(err, PluginErrorText("PF_Cmd_ABOUT", result, host.OutData()));
    // strnlen is bounded by the buffer's size, so a message that fills the buffer without a
    // terminator is still cut at its end.
    std::string about(host.OutData().return_msg,
                      strnlen(host.OutData().return_msg, sizeof host.OutData().return_msg));
    // The host shows "\r" as a line break.
    out << "About\n  ";
    for (char c : about) out << (c == '\r' ? std::string("\n  ") : std::string(1, c));
    out << "\n";

    const char* commands[] = {"PF_Cmd_PARAMS_SETUP", "PF_Cmd_SEQUENCE_SETUP",
                              "PF_Cmd_UPDATE_PARAMS_UI"};
    // Member-function pointers in the same order as the names above, so a failure names its own
    // command.
    PF_Err (refhost::Host::*sends[])() = {
        &refhost::Host::ParamsSetup, &refhost::Host::SequenceSetup, &refhost::Host::UpdateParamsUI};
    for (std::size_t i = 0; i < 3; ++i) {
      result = (host.*sends[i])();
      if (result != PF_Err_NONE)
        return Fail(err, PluginErrorText(commands[i], result, host.OutData()));
    }
    // Which controls are shown with no path chosen, then with each kind of path.
    const int count = host.params.Count();
    // One list per parameter, which grows by one entry per note_shown call. Three calls (no path,
    // open, closed) give marks such as "+-+". Index 0 is skipped here and in the table.
    std::vector<std::vector<bool>> shown(static_cast<std::size_t>(count));
    auto note_shown = [&] {
      for (int i = 1; i < count; ++i)
        shown[static_cast<std::size_t>(i)].push_back(!host.params.Hidden(i));
    };
    note_shown();
    for (PF_PathID path : {OPEN_MASK, CLOSED_MASK}) {
      // Each edit chooses one mask as the path and is followed by the interface update that sets
      // which controls are hidden.
      result = host.UserEdit([&](refhost::ParamStreams& p) {
        return p.SetValue(PARAM_PATH, static_cast<double>(path));
      });
      if (result != PF_Err_NONE)
        return Fail(err, PluginErrorText("PF_Cmd_UPDATE_PARAMS_UI", result, host.OutData()));
      note_shown();
    }

    out << "Parameters, each control shown (+) or hidden (-) with no path / an open path / a "
           "closed path chosen\n";
    out << "  " << Padded("#", 3) << Padded("name", 16) << Padded("type", 14) << Padded("shown", 7)
        << "default\n";
    for (int i = 1; i < count; ++i) {
      const PF_ParamDef* def = host.params.Definition(i);
      // A missing definition skips its row but keeps the numbering.
      if (def == nullptr) continue;
      std::string name(def->name, strnlen(def->name, sizeof def->name));
      std::string marks;
      for (bool s : shown[static_cast<std::size_t>(i)]) marks += s ? '+' : '-';
      out << "  " << Padded(std::to_string(i), 3) << Padded(name.empty() ? "(no name)" : name, 16)
          << Padded(ParamTypeText(def->param_type), 14) << Padded(marks, 7)
          << ParamDefaultText(*def);
      if (def->flags != 0 || def->ui_flags != 0)
        out << "; flags " << def->flags << ", ui_flags " << def->ui_flags;
      out << "\n";
    }

    // Setdown must succeed before violations and leftovers are judged. All violations are printed,
    // but the failure line names only the first thing left with the host, together with the count.
    result = host.SequenceSetdown();
    if (result != PF_Err_NONE)
      return Fail(err, PluginErrorText("PF_Cmd_SEQUENCE_SETDOWN", result, host.OutData()));
    for (const std::string& violation : host.Violations())
      out << "host: violation: " << violation << "\n";
    if (!host.Violations().empty()) return Fail(err, "the module misused the host (see above)");
    if (!host.Outstanding().empty()) {
      return Fail(err, "the module left " + std::to_string(host.Outstanding().size()) +
                           " thing(s) with the host: " + host.Outstanding().front());
    }
    return EXIT_OK;
  } catch (const std::exception& e) {
    // The module would not load (ModuleError), or the host failed.
    return Fail(err, e.what());
  }
}

}  // namespace thimbleroute_cli
