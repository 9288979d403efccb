// The demo's train: three cars of the road file in a line round its road, closed
// into an oval for a lap and a half, the road drawn up to the first car, each car
// mirrored rather than turned upside down where it travels leftwards.
#pragma once

#include <filesystem>
#include <ostream>

namespace thimbleroute_cli {

// Writes DIR/road-and-cars.json (the demo's road file, its road an oval, with two
// more cars) and
// follows it into DIR/road-and-cars-follow.json with its preview. Returns the
// lottie command's exit code.
int LottieTrainDemo(const std::filesystem::path& dir, const std::filesystem::path& module,
                    bool progress, std::ostream& out, std::ostream& err);

}  // namespace thimbleroute_cli
