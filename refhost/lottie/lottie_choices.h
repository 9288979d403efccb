// What a Lottie file offers to follow, for a front door that lets a person choose
// (the web page's lists, the package's inspect): its compositions and their
// layers, the paths that a follow takes by name or pointer, and a package's
// animations.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace refhost::lottie {

// {"animations": [ids], "initial": id, "animation": the id read (packages only),
//  "compositions": [{"pointer", "layers": [{"name", "index", "parent", "pointer"}]}],
//  "paths": [{"name", "pointer"}], "instances": [the effect's own instances:
//  {"name", "layer", "pointer", "enabled", "mask", "offset": {"unit", "keys"},
//  "followers", and "refusal" when one cannot be followed}]}. `animation` picks a package's animation, as
// the follow does; none: the initial one. Throws LottieError as the reader does.
nlohmann::ordered_json LottieChoices(const std::filesystem::path& file,
                                     const std::optional<std::string>& animation);

}  // namespace refhost::lottie
