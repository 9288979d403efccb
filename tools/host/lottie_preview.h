// What a player shows of a Lottie file the bridge wrote: a contact sheet of the
// player's frames with the followed path outlined over each.
#pragma once

#include <filesystem>
#include <string>

#include "refhost/scene/scene.h"

namespace thimbleroute_cli {

// Frames of the path layer's span, evenly spread, drawn by the player from
// `animation` (the written file's text), with the path (at each frame's shape and
// under its layer's transform) outlined when it lies in the file's main
// composition. PNG, whole or not at all; throws on a file the player cannot read.
void DrawLottiePreview(const std::filesystem::path& file, const std::string& animation,
                       const refhost::scene::LottieMaskSource& source);

}  // namespace thimbleroute_cli
