// What values and shapes share about keyframes: which pair of keyframes a frame
// falls between, how far along, and the ease handles a keyframe carries.
#pragma once

#include <cstddef>

#include "lottie_node.h"

namespace refhost::lottie {

struct KeyframeSpan {
  enum class Kind { BEFORE_FIRST, BETWEEN, AFTER_LAST };
  Kind kind = Kind::BEFORE_FIRST;
  // BETWEEN: the keyframe that starts the span (the next one ends it) and the
  // linear progress through it, in [0, 1].
  std::size_t index = 0;
  double progress = 0;
};

// (frame - start) / (end - start) for start <= frame < end, kept in [0, 1] even
// where the difference of two huge times overflows.
double SpanProgress(double start, double end, double frame);

// Where `frame` falls among `count` (>= 1) keyframes whose times `time_at(i)`
// gives. Bisection keeps a keyframe at or before the frame and one after it, so
// the span found always has a positive length, even if the file's times are not
// in order (which no exporter writes).
template <typename TimeAt>
KeyframeSpan FindSpan(std::size_t count, double frame, TimeAt time_at) {
  KeyframeSpan span;
  const double first = time_at(0);
  if (!(frame >= first)) return span;
  const double last = time_at(count - 1);
  if (frame >= last) {
    span.kind = KeyframeSpan::Kind::AFTER_LAST;
    span.index = count - 1;
    return span;
  }
  std::size_t lo = 0;
  std::size_t hi = count - 1;
  double lo_time = first;
  double hi_time = last;
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const double t = time_at(mid);
    if (t <= frame) {
      lo = mid;
      lo_time = t;
    } else {
      hi = mid;
      hi_time = t;
    }
  }
  span.kind = KeyframeSpan::Kind::BETWEEN;
  span.index = lo;
  span.progress = SpanProgress(lo_time, hi_time, frame);
  return span;
}

// A keyframe's ease: out-handle `o` and in-handle `i`, each {x, y} with either a
// number or an array (one entry per dimension, or one for all). A keyframe
// without them moves linearly.
struct Ease {
  double out_x = 0, out_y = 0, in_x = 1, in_y = 1;

  double Progress(double linear) const;
};

// The ease of dimension `dim` of `dims`: the handles' entry `dim` where they
// have one per dimension, otherwise their first.
Ease ReadEase(const Node& keyframe, std::size_t dim, std::size_t dims);

// Whether the keyframe holds its value until the next (`"h": 1`).
bool IsHold(const Node& keyframe);

}  // namespace refhost::lottie
