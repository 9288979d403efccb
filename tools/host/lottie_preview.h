// What a player shows of a Lottie file the bridge wrote: a contact sheet of the
// player's frames with the followed path outlined over each, and a page that
// plays the file in lottie-web with the path drawn over it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "refhost/scene/scene.h"

namespace thimbleroute_cli {

// Frames of the path layers' spans, evenly spread, drawn by the player from
// `animation` (the written file's text), with each path (at each frame's shape
// and under its layer's transform) outlined where its layer is and it lies in the
// file's main composition. PNG, whole or not at all; throws on a file the player
// cannot read.
void DrawLottiePreview(const std::filesystem::path& file, const std::string& animation,
                       const std::vector<refhost::scene::LottieMaskSource>& paths);

// lottie-web's script from the pinned web players, when this program was built
// with them and they are still installed.
std::optional<std::filesystem::path> LottieWebScript();

// The name lottie-web's script takes beside the page.
inline constexpr const char* PREVIEW_PLAYER_SCRIPT = "lottie.min.js";

// An HTML page that plays `animation` (the written file's text, kept in the page)
// in lottie-web, offline: `player_script` is copied beside the page, and nothing
// is fetched. Play/pause, a slider over the frames, and each path (at each
// frame's shape, under its layer's transform) drawn over the animation when it
// lies in the file's main composition. Each file whole or not at all.
void WriteLottiePreviewPage(const std::filesystem::path& page, const std::string& animation,
                            const std::vector<refhost::scene::LottieMaskSource>& paths,
                            const std::filesystem::path& player_script);

}  // namespace thimbleroute_cli
