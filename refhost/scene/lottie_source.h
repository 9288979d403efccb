// The scene's side of the Lottie bridge: masks taken from a Lottie file's paths,
// and the step that writes a bake back into a copy of the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json_reader.h"
#include "scene.h"

namespace refhost::scene {

// A Lottie file's animation: the file itself, or one of a .lottie package's (the
// one named, else the package's initial animation). Throws lottie::LottieError.
lottie::Document LoadLottieAnimation(const std::filesystem::path& file,
                                     const std::optional<std::string>& animation);
// Where LottieDocuments keeps that animation: the file, with "#ID" when named.
std::filesystem::path LottieDocumentKey(const std::filesystem::path& file,
                                        const std::optional<std::string>& animation);

// Reads a mask's "lottie" object ({"file", "path", "start", "animation"}) into `mask`: the
// source, whether the path is closed, and its shapes: one for a static path, or
// one at every frame of the scene where the file's path changes, evaluated with
// the file's own easing (so the host, which interpolates linearly between a mask's
// keyframes, holds the file's shape exactly at every frame). The file is resolved
// against `base_dir`, and read only when `documents` does not hold it yet (it is
// then added). Fails at the node for a file or path that cannot be used.
void ReadLottieMask(const JsonNode& node, const TimeBase& time,
                    const std::filesystem::path& base_dir, LottieDocuments& documents, Mask& mask);

// Reads a "write_lottie" step's body (its "name" is read by the caller). The
// mask must be one with a Lottie source (by default the scene's only such mask),
// and the follower one that can follow its path.
WriteLottieStep ReadWriteLottie(const JsonNode& node, const Scene& scene);

}  // namespace refhost::scene
