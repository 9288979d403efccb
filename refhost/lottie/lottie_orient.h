// Which way a follower's art faces as it travels: turned with the path, left as
// it was, or kept upright by mirroring it while it travels leftwards.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace refhost::lottie {

enum class Orient {
  PATH,  // the art turns with the path
  NONE,  // the art travels and keeps its own rotation
  FLIP,  // as PATH while travelling rightwards; mirrored while travelling leftwards
};

// "path", "none" or "flip"; nothing for any other word.
std::optional<Orient> OrientNamed(std::string_view name);
const char* OrientName(Orient orient);

// A jump of the mirror at an instant between two samples: from `before` on the
// art is mirrored (scale x negative) when `mirrored`.
struct MirrorSwitch {
  std::size_t after_sample = 0;  // the switch falls after this sample, up to the next
  double frame = 0;              // the instant, where the heading crosses vertical
  bool mirrored = false;         // the state from the instant on
};

// The rotations and mirror states that show art facing `turn` (degrees, 0 up,
// clockwise) along headings sampled at `frames`. Rotations are unwrapped: each
// within half a turn of the one before, except at a switch, where the art's
// rotation jumps by twice the turn as the mirror changes. For PATH and NONE
// nothing is ever mirrored.
//
// FLIP: the art is mirrored while the heading points left (its x component is
// negative). The switch is put where the heading, taken as linear between the
// samples, crosses vertical. While the heading is exactly vertical the art keeps
// the state it had; a follow that starts vertical takes the state of the first
// heading that is not.
struct Orientation {
  std::vector<double> rotations;
  std::vector<bool> mirrored;  // per sample
  std::vector<MirrorSwitch> switches;
};
Orientation Orientate(std::span<const double> frames, std::span<const double> headings, double turn,
                      Orient orient);

}  // namespace refhost::lottie
