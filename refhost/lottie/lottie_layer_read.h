// Reading one layer of a composition into a LayerInfo.
#pragma once

#include <cstddef>

#include "lottie_compositions.h"
#include "lottie_paths.h"

namespace refhost::lottie {

// Fails, naming the property, for a layer without its type or times, or with a
// time stretch of 0 (its own time would not be defined).
LayerInfo ReadLayer(const Document& document, const Composition& composition, std::size_t index);

}  // namespace refhost::lottie
