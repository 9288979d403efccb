/*
 * Lists a Lottie document's compositions as JSON pointers to their layer arrays, the root first
 * and then each asset holding a layers array. It also answers which composition a pointer names,
 * what size one has, and which asset carries a given id. Each call rebuilds the list from the
 * document's JSON, so the pointers it holds point into that Document and live only as long as it
 * does.
 */
#include "lottie_compositions.h"

#include <climits>

#include "lottie_node.h"

namespace refhost::lottie {

namespace {

// Gives a size only when both keys exist and both give a WholeNumber of at least 1, so a zero,
// negative or fractional side, or a non-object, yields none and the caller falls back.
std::optional<Size> SizeOf(const nlohmann::ordered_json& object, const char* width, const char* height) {
  if (!object.is_object() || !object.contains(width) || !object.contains(height)) {
    return std::nullopt;
  }
  const std::optional<int> w = WholeNumber(object.at(width));
  const std::optional<int> h = WholeNumber(object.at(height));
  if (!w || !h || *w < 1 || *h < 1) return std::nullopt;
  return Size{*w, *h};
}

}  // namespace

std::vector<Composition> Compositions(const Document& document) {
  const nlohmann::ordered_json& root = document.Json();
  // Parse has already checked that the root's layers is an array, so the root entry is always
  // first and always present.
  std::vector<Composition> out{{"/layers", &root.at("layers"), nullptr}};
  const auto assets = root.find("assets");
  if (assets == root.end()) return out;
  // The pointer uses the asset's place in the whole assets array, so skipped assets still count: a
  // layered asset after two others is "/assets/2/layers".
  for (std::size_t k = 0; k < assets->size(); ++k) {
    const nlohmann::ordered_json& asset = (*assets)[k];
    if (!asset.is_object()) continue;
    const auto layers = asset.find("layers");
    if (layers == asset.end() || !layers->is_array()) continue;
    out.push_back({"/assets/" + std::to_string(k) + "/layers", &*layers, &asset});
  }
  return out;
}

std::optional<Composition> CompositionAt(const Document& document, std::string_view pointer) {
  // The pointer must match exactly, so "/layers/0" or a trailing slash names no composition.
  for (Composition& composition : Compositions(document)) {
    if (composition.pointer == pointer) return std::move(composition);
  }
  return std::nullopt;
}

Size CompositionSize(const Document& document, const Composition& composition) {
  const Size root{document.Width(), document.Height()};
  if (composition.asset == nullptr) return root;
  // Fallback order: the asset's own w and h; then the first precomp layer (ty 0) in any
  // composition whose refId equals the asset's id and which has a usable w and h; then the root's
  // size.
  if (const auto own = SizeOf(*composition.asset, "w", "h")) return *own;
  const auto id = composition.asset->find("id");
  if (id == composition.asset->end()) return root;
  for (const Composition& other : Compositions(document)) {
    for (const nlohmann::ordered_json& layer : *other.layers) {
      // A missing or non-whole ty gives an empty optional, which compares unequal to 0, so such
      // layers are skipped.
      if (!layer.is_object() || WholeNumber(layer.value("ty", nlohmann::ordered_json())) != 0) continue;
      const auto ref = layer.find("refId");
      if (ref == layer.end() || *ref != *id) continue;
      if (const auto shown = SizeOf(layer, "w", "h")) return *shown;
    }
  }
  return root;
}

// Ids are compared as JSON values, so the string "1" does not match the number 1.
const nlohmann::ordered_json* AssetById(const Document& document, const nlohmann::ordered_json& id) {
  const nlohmann::ordered_json& root = document.Json();
  const auto assets = root.find("assets");
  if (assets == root.end()) return nullptr;
  for (const nlohmann::ordered_json& asset : *assets) {
    if (!asset.is_object()) continue;
    const auto own = asset.find("id");
    if (own != asset.end() && *own == id) return &asset;
  }
  return nullptr;
}

}  // namespace refhost::lottie
