// A follow request run through the lottie command, its copy taken back as bytes:
// how the npm package and the web page reach the same code as the command.
#pragma once

#include <filesystem>

#include "refhost/lottie/lottie_follow_request.h"

namespace thimbleroute_cli {

// Follows in `input` (a Lottie JSON file or a .lottie package, which names it in
// messages) with `module`, writing nothing beside the input: the copy is made in
// a working folder of its own and read back. A refusal is in the result's
// `refusal`, word for word as the command gives it.
refhost::lottie::LottieFollowResult RunLottieFollow(
    const refhost::lottie::LottieFollowRequest& request, const std::filesystem::path& input,
    const std::filesystem::path& module);

}  // namespace thimbleroute_cli
