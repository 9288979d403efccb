/*
 * Builds a train's shared keyframe times and each follower's Offset from the first follower's
 * keys. OffsetAt reads the first's Offset at any time, and MakeTrainOffsets collects the times,
 * adds times around each clamp crossing on an open path, then samples every follower at every
 * time.
 */
#include "lottie_train.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace thimbleroute_cli {

namespace {

// The first follower's Offset at a time: linear between its keys, held outside.
double OffsetAt(const std::vector<TimedOffset>& keys, double time) {
  // With no keys the first's Offset is 0, so follower k gets minus k times spacing, clamped to 0
  // on an open path.
  if (keys.empty()) return 0;
  if (time <= static_cast<double>(keys.front().time)) return keys.front().value;
  if (time >= static_cast<double>(keys.back().time)) return keys.back().value;
  // Takes the keys as ordered by time: the first pair whose later time reaches `time` brackets it.
  // Example: keys 0=0 and 119=540 at time 60 give 540 × 60/119 ≈ 272.3.
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    const auto a = static_cast<double>(keys[i].time), b = static_cast<double>(keys[i + 1].time);
    if (time <= b) return std::lerp(keys[i].value, keys[i + 1].value, (time - a) / (b - a));
  }
  return keys.back().value;
}

}  // namespace

TrainOffsets MakeTrainOffsets(const std::vector<TimedOffset>& first, long long last,
                              double spacing, std::size_t count, bool closed) {
  // The set keeps the times sorted and without duplicates. Keys at or outside 0 and `last` are
  // skipped, since those two ends are always present.
  std::set<long long> times{0, last};
  for (const TimedOffset& key : first) {
    if (key.time > 0 && key.time < last) times.insert(key.time);
  }
  if (!closed) {
    // Where each follower's unclamped place crosses the start or the end, between
    // two of the first's keys (times now holds them all within the layer).
    const std::vector<long long> corners(times.begin(), times.end());
    // k starts at 1, so crossings are added only for the followers behind the first.
    for (std::size_t k = 1; k < count; ++k) {
      const double behind = static_cast<double>(k) * spacing;
      for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const auto a = static_cast<double>(corners[i]), b = static_cast<double>(corners[i + 1]);
        const double va = OffsetAt(first, a) - behind, vb = OffsetAt(first, b) - behind;
        for (double edge : {0.0, 100.0}) {
          // Skips a span whose ends lie on the same side of the edge or touch it, and a flat span.
          // Example: k=1, spacing 30, first going 10 to 50 over times 0 to 40 gives va=-20 and
          // vb=20, so 0 is crossed at 0 + 20/40 × 40 = 20.
          if ((va - edge) * (vb - edge) >= 0 || va == vb) continue;
          const double at = a + (edge - va) / (vb - va) * (b - a);
          // Keys on both whole times around the crossing, so the clamp's corner falls within one
          // time unit. At a whole-number crossing, floor and ceil insert the same time once.
          times.insert(static_cast<long long>(std::floor(at)));
          times.insert(static_cast<long long>(std::ceil(at)));
        }
      }
    }
  }
  TrainOffsets train;
  train.times.assign(times.begin(), times.end());
  // Every follower is sampled at every shared time, so each row has as many values as train.times.
  for (std::size_t k = 0; k < count; ++k) {
    std::vector<double> values;
    for (long long t : train.times) {
      const double v = OffsetAt(first, static_cast<double>(t)) - static_cast<double>(k) * spacing;
      values.push_back(closed ? v : std::clamp(v, 0.0, 100.0));
    }
    train.followers.push_back(std::move(values));
  }
  return train;
}

}  // namespace thimbleroute_cli
