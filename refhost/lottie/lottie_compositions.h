// The compositions of a Lottie file: the root's `layers` and each precomp
// asset's, and the size each has.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lottie_document.h"

namespace refhost::lottie {

struct Composition {
  std::string pointer;                     // "/layers" or "/assets/0/layers"
  const nlohmann::ordered_json* layers = nullptr;  // its array of layers
  const nlohmann::ordered_json* asset = nullptr;   // the precomp asset; none for the root
};

// The root composition, then each asset that has an array of layers, in order.
std::vector<Composition> Compositions(const Document& document);

// The composition whose layers `pointer` names, if it is one.
std::optional<Composition> CompositionAt(const Document& document, std::string_view pointer);

struct Size {
  int width = 0;
  int height = 0;
};

// A composition's size: the root's `w`, `h`; a precomp asset's own `w`, `h`
// where it has them, otherwise those of a precomp layer that shows it, otherwise
// the root's.
Size CompositionSize(const Document& document, const Composition& composition);

// The asset whose `id` is `id`, if there is one.
const nlohmann::ordered_json* AssetById(const Document& document, const nlohmann::ordered_json& id);

}  // namespace refhost::lottie
