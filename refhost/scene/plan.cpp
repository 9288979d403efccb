/*
 * Turns a parsed scene into readable text and the list of files its steps will write. Output paths
 * come from each step's name and time, under the frames, bakes and lottie folders. PlanOutputs
 * walks the steps in order, skips those expected to fail, and appends keyframes.json last.
 * DescribeStep dispatches on the step's action variant to one Describe overload per kind, and
 * DescribeScene summarises the layer, the time base, the masks and the parameter settings.
 */
#include "plan.h"

#include <cstdio>
#include <ostream>
#include <sstream>
#include <variant>

#include "refhost/output/keyframes_io.h"

namespace refhost::scene {

namespace {

// %.3g keeps three significant digits, e.g. "1.5 s" or "0.0333 s".
std::string Seconds(const TimeBase& time, A_long t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g s", time.Seconds(t));
  return text;
}

// A value outside the three cases falls through to "?".
std::string DepthWord(Depth depth) {
  switch (depth) {
    case Depth::BITS_8: return "8bit";
    case Depth::BITS_16: return "16bit";
    case Depth::FLOAT_32: return "float";
  }
  return "?";
}

// Nothing at 1 by 1, one factor when both match ("1/2"), both otherwise ("1/2 by 1/4").
std::string Downsample(int x, int y) {
  if (x == 1 && y == 1) return "";
  if (x == y) return ", downsampled 1/" + std::to_string(x);
  return ", downsampled 1/" + std::to_string(x) + " by 1/" + std::to_string(y);
}

std::string ValueText(const ParamInfo& info, const ParamValue& value) {
  // A path parameter holding 0 is shown as "none" instead of its number.
  if (info.kind == ParamKind::PATH && value.number == 0) return "none";
  std::string text = output::ValueJson(info.kind, value).dump();
  if (info.kind == ParamKind::PERCENT) text += " %";
  if (info.kind == ParamKind::ANGLE) text += " degrees";
  return text;
}

// Empty unless the step expects an error, so it can always be appended.
std::string ExpectText(const Step& step) {
  return step.expect_error ? ", expecting error " + std::to_string(*step.expect_error) : "";
}

}  // namespace

std::filesystem::path FramePath(const Scene& scene, const Step& step, A_long time, Depth depth) {
  // Zero-pad width is the digit count of the last time, duration - 1: a duration of 600 gives 3,
  // so time 5 becomes "t005", and the frame names sort in time order.
  int width = static_cast<int>(std::to_string(scene.time.duration - 1).size());
  char stamp[32];
  // The * in %0*ld takes the pad width from the int argument before the value.
  std::snprintf(stamp, sizeof stamp, "t%0*ld", width, static_cast<long>(time));
  // Float frames go to EXR and 8- and 16-bit frames to PNG.
  std::string ext = depth == Depth::FLOAT_32 ? ".exr" : ".png";
  return std::filesystem::path("frames") / (step.name + "-" + stamp + "-" + DepthWord(depth) + ext);
}

std::filesystem::path SheetPath(const Step& step) { return step.name + "-sheet.png"; }
std::filesystem::path BakeCsvPath(const Step& step) {
  return std::filesystem::path("bakes") / (step.name + ".csv");
}
std::filesystem::path BakeKeyframesPath(const Step& step) {
  return std::filesystem::path("bakes") / (step.name + "-keyframes.json");
}
std::filesystem::path BakePicturePath(const Step& step) {
  return std::filesystem::path("bakes") / (step.name + ".png");
}
std::filesystem::path KeyframesPath() { return "keyframes.json"; }
std::filesystem::path LottiePath(const Step& step) {
  return std::filesystem::path("lottie") / (step.name + ".json");
}
std::filesystem::path LottiePreviewPath(const Step& step) {
  return std::filesystem::path("lottie") / (step.name + "-preview.png");
}

// Each planned file carries its step's index and time: render steps give one frame per time from
// Times plus an optional sheet, bakes give three files, and Lottie writes give the JSON and an
// optional preview, all at time 0.
std::vector<PlannedFile> PlanOutputs(const Scene& scene) {
  std::vector<PlannedFile> files;
  for (std::size_t i = 0; i < scene.steps.size(); ++i) {
    const Step& step = scene.steps[i];
    // Steps expected to fail produce no files.
    if (step.expect_error) continue;
    if (const auto* render = std::get_if<RenderStep>(&step.action)) {
      for (A_long t : render->Times(scene.time.step)) {
        files.push_back({OutputKind::FRAME, FramePath(scene, step, t, render->depth), i, t});
      }
      if (render->sheet)
        files.push_back({OutputKind::CONTACT_SHEET, SheetPath(step), i, render->time});
    } else if (const auto* bake = std::get_if<BakeStep>(&step.action)) {
      files.push_back({OutputKind::BAKE_CSV, BakeCsvPath(step), i, bake->time});
      files.push_back({OutputKind::BAKE_KEYFRAMES, BakeKeyframesPath(step), i, bake->time});
      files.push_back({OutputKind::BAKE_PICTURE, BakePicturePath(step), i, bake->time});
    } else if (const auto* lottie = std::get_if<WriteLottieStep>(&step.action)) {
      files.push_back({OutputKind::LOTTIE, LottiePath(step), i, 0});
      if (lottie->preview)
        files.push_back({OutputKind::LOTTIE_PREVIEW, LottiePreviewPath(step), i, 0});
    }
  }
  // The keyframes file comes last, and its index, steps.size(), lies past every step.
  files.push_back({OutputKind::KEYFRAMES, KeyframesPath(), scene.steps.size(), 0});
  return files;
}

namespace {

// One overload per step: a step without one does not compile.

void Describe(std::ostream& out, const TimeBase& tb, const RenderStep& render) {
  std::vector<A_long> times = render.Times(tb.step);
  // Worded as a single frame only when one time is rendered and end is time + 1; any other case is
  // described as a range.
  if (times.size() == 1 && render.end == render.time + 1) {
    out << "render the frame at " << render.time << " (" << Seconds(tb, render.time) << ")";
  } else {
    out << "render " << times.size() << " frame" << (times.size() == 1 ? "" : "s") << ", "
        << times.front() << " to " << times.back();
    // The stride is mentioned only when frames are skipped.
    if (render.every > 1) out << " every " << render.every;
    out << " (" << Seconds(tb, times.front()) << " to " << Seconds(tb, times.back()) << ")";
  }
  out << ", " << output::DepthName(render.depth)
      << Downsample(render.downsample_x, render.downsample_y);
  if (render.sheet) out << ", with a contact sheet";
}

void Describe(std::ostream& out, const TimeBase& tb, const SetStep& set) {
  const ParamInfo& info = InfoOf(set.index);
  out << "set " << info.key << " to " << ValueText(info, set.value) << " at " << set.time << " ("
      << Seconds(tb, set.time) << ")";
}

void Describe(std::ostream& out, const TimeBase&, const BakeStep& bake) {
  out << "bake: " << InfoOf(PARAM_BAKE).name << " set to " << BakeItemName(BAKE_ITEM_EXECUTE)
      << ", then the frame at " << bake.time << " rendered, " << output::DepthName(bake.depth)
      << Downsample(bake.downsample_x, bake.downsample_y);
}

void Describe(std::ostream& out, const TimeBase&, const FailCallStep& fail) {
  out << "fault: call " << fail.nth << " of " << fail.call << " from here on fails with "
      << fail.code;
}

void Describe(std::ostream& out, const TimeBase&, const SuiteUnavailableStep& suite) {
  out << "fault: suite \"" << suite.suite << "\" version " << suite.version << " is unavailable";
}

void Describe(std::ostream& out, const TimeBase&, const ClearFaultsStep&) {
  out << "faults cleared";
}

void Describe(std::ostream& out, const TimeBase&, const WriteLottieStep& write) {
  out << "write the Point and Angle keyframes into a copy of mask " << write.mask
      << "'s Lottie file: \"" << write.follow.follower << "\" follows the path";
  // Optional settings are listed only when they differ from a plain follow.
  if (write.follow.turn != 0) out << ", art facing " << write.follow.turn << " degrees";
  if (write.follow.reparent) out << ", leaving its own parent";
  for (const WriteLottieStep::Next& next : write.train)
    out << ", \"" << next.follower << "\" behind (bake " << next.bake << ")";
  if (write.follow.orient != lottie::Orient::PATH)
    out << ", orientation " << lottie::OrientName(write.follow.orient);
  if (write.trail.draw) out << ", the path drawn up to the first follower";
  if (write.preview) out << ", with a preview";
}

}  // namespace

std::string DescribeStep(const Scene& scene, const Step& step) {
  std::ostringstream out;
  // The expected error is appended after whichever action was described.
  std::visit([&](const auto& action) { Describe(out, scene.time, action); }, step.action);
  out << ExpectText(step);
  return out.str();
}

std::string DescribeScene(const Scene& scene) {
  std::ostringstream out;
  const Layer& layer = scene.layer;
  out << "layer " << layer.width << "x" << layer.height << ", " << output::DepthName(layer.depth)
      << ", ";
  if (!layer.source.image.empty()) {
    out << "image " << layer.source.image.string();
  } else {
    switch (layer.source.pattern) {
      case Pattern::TEST_CARD: out << "test card"; break;
      case Pattern::SOLID: out << "solid " << output::FormatColor(layer.source.color); break;
      case Pattern::GRADIENT:
        out << "gradient " << output::FormatColor(layer.source.color) << " to "
            << output::FormatColor(layer.source.color2);
        break;
    }
  }
  const TimeBase& tb = scene.time;
  out << "\ntime scale " << tb.scale << ", step " << tb.step << ", duration " << tb.duration << " ("
      << Seconds(tb, tb.duration) << ", " << (std::int64_t{tb.duration} + tb.step - 1) / tb.step
      << " frames)\n";
  for (const Mask& mask : scene.masks) {
    out << "mask " << mask.id << " \"" << mask.name << "\": " << (mask.closed ? "closed" : "open")
        << ", " << mask.shapes.front().vertices.size() << " vertices";
    if (mask.keyframed) out << ", " << mask.shapes.size() << " shape keyframes";
    if (mask.lottie) {
      out << ", from " << mask.lottie->document->File() << " " << mask.lottie->pointer
          << " (time 0 is its frame " << mask.lottie->start_frame << ")";
    }
    out << "\n";
  }
  for (const ParamSetting& setting : scene.params) {
    const ParamInfo& info = InfoOf(setting.index);
    out << info.key << ": ";
    // Keyframed settings show only their first and last keyframes with their times.
    if (setting.keyframed) {
      out << setting.keyframes.size() << " keyframes, "
          << ValueText(info, setting.keyframes.front().value) << " at "
          << setting.keyframes.front().time << " to "
          << ValueText(info, setting.keyframes.back().value) << " at "
          << setting.keyframes.back().time;
    } else {
      out << ValueText(info, setting.value);
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace refhost::scene
