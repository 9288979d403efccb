#include "follow_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "plugin/params/param_index.h"
#include "refhost/output/keyframes_io.h"

namespace thimbleroute_cli {

namespace {

namespace lottie = refhost::lottie;
namespace output = refhost::output;

const output::StreamRecord* Stream(const std::vector<output::StreamRecord>& streams,
                                   PF_ParamIndex index) {
  for (const output::StreamRecord& record : streams) {
    if (record.index == index) return &record;
  }
  return nullptr;
}

// A stream's value at a time as the host has it: eased between keyframes as
// their handles say, the nearest keyframe's outside them, the static value
// without any.
double ValueAt(const output::StreamRecord& stream, A_long time) {
  const auto& keys = stream.keyframes;
  if (keys.empty()) return stream.value.number;
  if (time <= keys.front().time) return keys.front().value.number;
  if (time >= keys.back().time) return keys.back().value.number;
  const auto next = std::upper_bound(
      keys.begin(), keys.end(), time,
      [](A_long t, const output::StreamKeyframe& k) { return t < k.time; });
  const auto before = next - 1;
  const double share = static_cast<double>(time - before->time) /
                       static_cast<double>(next->time - before->time);
  const double progress = refhost::EasedProgress(before->ease, next->ease, share);
  return before->value.number + (next->value.number - before->value.number) * progress;
}

// The Offset keyframe span that holds the times from `t0` to `t1`: whether
// it holds, its easing (none where linear), the values at its keys, and the
// shares of its time at which `t0` and `t1` fall. None outside the keys, where
// the value stays.
struct OffsetSpan {
  bool hold = false;
  std::optional<refhost::Easing> easing;
  double from = 0, to = 0;
  double x0 = 0, x1 = 1;
};
std::optional<OffsetSpan> SpanOf(const output::StreamRecord& stream, A_long t0, A_long t1) {
  const auto& keys = stream.keyframes;
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    const output::StreamKeyframe& a = keys[i];
    const output::StreamKeyframe& b = keys[i + 1];
    if (a.time > t0 || b.time < t1 || b.time <= a.time) continue;
    OffsetSpan span;
    span.hold = a.ease.hold;
    span.from = a.value.number;
    span.to = b.value.number;
    const double width = static_cast<double>(b.time - a.time);
    span.x0 = static_cast<double>(t0 - a.time) / width;
    span.x1 = static_cast<double>(t1 - a.time) / width;
    const refhost::KeyEase ease{a.ease.out_x, a.ease.out_y, b.ease.in_x, b.ease.in_y, false};
    if (!span.hold && !ease.Linear())
      span.easing = refhost::Easing{ease.out_x, ease.out_y, ease.in_x, ease.in_y};
    return span;
  }
  return std::nullopt;
}

}  // namespace

lottie::FollowMotion BakedMotion(const std::vector<output::StreamRecord>& streams,
                                 const refhost::scene::Scene& scene,
                                 const refhost::scene::Mask& mask,
                                 const std::optional<BakedShape>& shape) {
  const refhost::scene::LottieMaskSource& source = *mask.lottie;
  const refhost::scene::TimeBase& time = scene.time;
  lottie::FollowMotion motion;
  const output::StreamRecord* point = Stream(streams, PARAM_POINT);
  const output::StreamRecord* angle = Stream(streams, PARAM_ANGLE);
  if (point == nullptr || angle == nullptr) throw std::logic_error("no Point or Angle stream");
  for (const output::BakeSample& s : output::BakeSamplesFromStreams(*point, *angle))
    motion.samples.push_back({source.FrameAt(time, s.time), s.x, s.y, s.angle});

  // Samples a frame of the file, when the scene's clock divides its frames evenly.
  const double per_frame = static_cast<double>(time.scale) /
                           (static_cast<double>(time.step) * source.document->FrameRate());
  if (std::abs(per_frame - std::round(per_frame)) < 1e-6 && per_frame >= 1)
    motion.substeps = static_cast<int>(std::lround(per_frame));

  if (!shape || shape->path != mask.id || motion.samples.empty()) return motion;
  const bool closed = shape->geometry.closed;
  const output::StreamRecord* offset =
      Stream(streams, closed ? PARAM_OFFSET_ANGLE : PARAM_OFFSET_PERCENT);
  if (offset == nullptr) return motion;
  // The offset as a length along the path: the share of the length that the
  // effect takes it for, laps of a closed path counted on rather than wrapped.
  const double length = lottie::PathLength(shape->geometry);
  auto length_of = [&](double value) {
    return closed ? value / 360.0 * length : std::clamp(value, 0.0, 100.0) / 100.0 * length;
  };
  auto along = [&](A_long t) { return length_of(ValueAt(*offset, t)); };
  lottie::PathMotion path{shape->geometry, {}, 0};
  const auto first = static_cast<A_long>(0);
  const auto end = static_cast<A_long>(time.duration);
  std::vector<A_long> times{first};
  for (const output::StreamKeyframe& key : offset->keyframes) {
    if (key.time > first && key.time < end) times.push_back(key.time);
  }
  times.push_back(end);
  for (std::size_t k = 0; k + 1 < times.size(); ++k) {
    path.keys.push_back({source.FrameAt(time, times[k]), along(times[k]), false, std::nullopt});
    const std::optional<OffsetSpan> span = SpanOf(*offset, times[k], times[k + 1]);
    if (!span) continue;
    path.keys.back().hold = span->hold;
    if (!span->easing || span->to == span->from) continue;
    // An eased span moves along the path as its easing says, where the length
    // is the Offset's linear share of it: each stretch of the easing's cubic
    // between the span's ends and the parameters where an easing that
    // overshoots turns back is a key along the path with its own piece of the
    // easing, the turn a key of its own. An open path's length stops at its
    // ends, which no easing says: an Offset past them keys the whole motion
    // from the samples (as the trail cannot follow it either).
    const refhost::Easing& e = *span->easing;
    const double u0 = refhost::ParameterAtTime(e, span->x0);
    const double u1 = refhost::ParameterAtTime(e, span->x1);
    std::vector<double> cuts{u0};
    for (double u : refhost::TurningParameters(e)) {
      if (u > u0 + 1e-9 && u < u1 - 1e-9) cuts.push_back(u);
    }
    cuts.push_back(u1);
    const double f0 = path.keys.back().time, f1 = source.FrameAt(time, times[k + 1]);
    for (std::size_t j = 0; j + 1 < cuts.size(); ++j) {
      const double value =
          span->from + (span->to - span->from) * refhost::ProgressAtParameter(e, cuts[j + 1]);
      if (!closed && (value < 0 || value > 100)) return motion;
      if (j > 0) {
        const double x = refhost::TimeAtParameter(e, cuts[j]);
        const double turn =
            span->from + (span->to - span->from) * refhost::ProgressAtParameter(e, cuts[j]);
        path.keys.push_back({std::lerp(f0, f1, (x - span->x0) / (span->x1 - span->x0)),
                             length_of(turn), false, std::nullopt});
      }
      path.keys.back().easing = refhost::EasePiece(e, cuts[j], cuts[j + 1]);
      if (!path.keys.back().easing) return motion;
    }
  }
  path.keys.push_back({source.FrameAt(time, end), along(end), false, std::nullopt});
  motion.along = std::move(path);
  return motion;
}

namespace {

std::string Kilobytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1000.0);
  return text;
}

}  // namespace

std::string FollowKeysText(const lottie::FollowReport& report) {
  std::string text = std::to_string(report.position_keys) + " position" +
                     (report.scale_keys != 0 ? ", " : " and ") +
                     std::to_string(report.rotation_keys) + " rotation";
  if (report.scale_keys != 0) text += " and " + std::to_string(report.scale_keys) + " scale";
  text += " keyframes, " + Kilobytes(report.bytes);
  const bool every_frame = report.position_keys == report.every_frame_keys &&
                           report.bytes == report.every_frame_bytes;
  if (!every_frame) {
    text += " (every frame: " + std::to_string(report.every_frame_keys) + " each, " +
            Kilobytes(report.every_frame_bytes) + ")";
  }
  return text;
}

}  // namespace thimbleroute_cli
