// A train: several followers on one path, each a fixed distance behind the one
// before it. Each follower's Offset is the first's less its place in the train,
// keyed at times shared by all of them so that one set of keyframe times serves
// every follower's bake.
#pragma once

#include <cstddef>
#include <vector>

namespace thimbleroute_cli {

struct TimedOffset {
  long long time = 0;  // host time units, 0 at the layer's first frame
  double value = 0;    // per cent on an open path, degrees on a closed one
};

struct TrainOffsets {
  std::vector<long long> times;               // shared by every follower, increasing
  std::vector<std::vector<double>> followers;  // per follower, a value per time
};

// The Offsets of `count` followers over the layer's times 0 to `last`, the first
// following `first` (linear between its keys, held before the first and after the
// last), each next one `spacing` behind. On a closed path the values simply run
// on (the path wraps seamlessly); on an open one a follower whose place falls
// before the start or past the end holds there: its Offset is clamped to 0 to
// 100, with keys added on both sides of each host time unit in which a clamp
// begins or ends, so that the Offset is exact at every time unit outside those.
TrainOffsets MakeTrainOffsets(const std::vector<TimedOffset>& first, long long last,
                              double spacing, std::size_t count, bool closed);

}  // namespace thimbleroute_cli
