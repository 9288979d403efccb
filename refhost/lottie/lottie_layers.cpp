// Layers: what the bridge needs of one, and finding one by name, index or pointer.
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "lottie_layer_read.h"
#include "lottie_node.h"
#include "lottie_text.h"
#include "lottie_walk.h"

namespace refhost::lottie {

namespace {

// Values of a layer's `ty` as Lottie numbers them: 0 is a precomp, 1 a solid, 2 an image; other
// types get no size of their own in LayerSize.
enum LayerType { PRECOMP = 0, SOLID = 1, IMAGE = 2 };

// An absent key gives nullopt. A present one must be an integer that fits an int, so the cast
// cannot narrow it.
std::optional<int> OptionalInteger(const Node& layer, const char* key) {
  const std::optional<Node> value = layer.Optional(key);
  if (!value) return std::nullopt;
  return static_cast<int>(value->Integer(INT_MIN, INT_MAX));
}

// Both sides must be at least 1, so an effect never gets an empty layer.
Size ReadSize(const Node& layer, const char* width, const char* height) {
  return {static_cast<int>(layer.Required(width).Integer(1, INT_MAX)),
          static_cast<int>(layer.Required(height).Integer(1, INT_MAX))};
}

// The layer's own size, which an effect on it works in.
Size LayerSize(const Document& document, const Composition& composition, const Node& layer,
               int type) {
  if (type == SOLID) return ReadSize(layer, "sw", "sh");
  // A precomp counts as sized only when it has both `w` and `h`; with just one it falls through to
  // its asset's size.
  if (type == PRECOMP && layer.Has("w") && layer.Has("h")) return ReadSize(layer, "w", "h");
  if (type == PRECOMP || type == IMAGE) {
    // A precomp without its own size has its composition's; an image, its asset's.
    const nlohmann::ordered_json* asset =
        layer.Has("refId") ? AssetById(document, layer.Child("refId").Value()) : nullptr;
    // The precomp's size is that of the composition whose asset is the one `refId` names; if no
    // listed composition matches, the containing composition's size is used below.
    if (asset != nullptr && type == PRECOMP) {
      for (const Composition& shown : Compositions(document)) {
        if (shown.asset == asset) return CompositionSize(document, shown);
      }
    }
    // An image asset's `w` and `h` must both be positive whole numbers; otherwise the layer takes
    // the containing composition's size.
    if (asset != nullptr && type == IMAGE && asset->contains("w") && asset->contains("h")) {
      const std::optional<int> w = WholeNumber(asset->at("w"));
      const std::optional<int> h = WholeNumber(asset->at("h"));
      if (w && h && *w > 0 && *h > 0) return {*w, *h};
    }
  }
  // The fallback for every other type, and for any precomp or image whose own size could not be
  // found.
  return CompositionSize(document, composition);
}

// "#3" names the layer whose `ind` is 3.
std::optional<int> IndexIn(std::string_view text) {
  // At least one character must follow '#', so "#" alone is a name. A layer actually named like
  // "#3" can therefore only be found by its pointer.
  if (text.size() < 2 || text[0] != '#') return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  // The whole rest must parse: "#3x", "#+3" and out-of-range values give nullopt, while "#-2"
  // gives -2.
  const auto [stop, error] = std::from_chars(text.data() + 1, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// " (#3)" for a layer whose `ind` is 3.
std::string IndexSuffix(const nlohmann::ordered_json& layer) {
  // A missing or non-whole `ind` adds nothing to the label.
  if (!layer.contains("ind")) return "";
  const std::optional<int> ind = WholeNumber(layer.at("ind"));
  return ind ? " (#" + std::to_string(*ind) + ")" : "";
}

}  // namespace

// Example: with start_time 10 and stretch 2, composition frame 30 is the layer's frame 10.
// ReadLayer rejects a stretch of 0 so this never divides by it.
double LayerInfo::LocalFrame(double composition_frame) const {
  return (composition_frame - start_time) / stretch;
}

namespace {
double WholeFrameFrom(double frame) { return std::ceil(frame - 1e-6); }
}  // namespace

double LayerInfo::FirstWholeFrame() const { return WholeFrameFrom(in_point); }
double LayerInfo::EndWholeFrame() const { return WholeFrameFrom(out_point); }

LayerInfo ReadLayer(const Document& document, const Composition& composition, std::size_t index) {
  LayerInfo info;
  // For index 3 in the main composition the pointer is its pointer plus "/3", which LayerAt splits
  // back apart.
  info.pointer = composition.pointer + "/" + std::to_string(index);
  info.composition = composition.pointer;
  const Node layer((*composition.layers)[index], info.pointer, document.File());
  // Node failures name this pointer and the file, so every error below says which layer it came
  // from.
  if (!layer.IsObject()) layer.Fail("expected a layer (an object), found " + layer.Describe());
  info.name = NameOf(layer.Value());
  info.index = OptionalInteger(layer, "ind");
  info.parent = OptionalInteger(layer, "parent");
  info.type = static_cast<int>(layer.Required("ty").Integer(0, INT_MAX));
  info.in_point = layer.Required("ip").Number();
  info.out_point = layer.Required("op").Number();
  // Without `st` or `sr` the fields keep LayerInfo's defaults. A negative stretch is accepted;
  // only exactly 0 fails.
  if (const auto st = layer.Optional("st")) info.start_time = st->Number();
  if (const auto sr = layer.Optional("sr")) {
    info.stretch = sr->Number();
    if (info.stretch == 0) sr->Fail("a time stretch of 0 leaves the layer no time of its own");
  }
  const Size size = LayerSize(document, composition, layer, info.type);
  info.width = size.width;
  info.height = size.height;
  return info;
}

LayerInfo FindLayer(const Document& document, std::string_view composition,
                    std::string_view name_or_index) {
  const std::string& file = document.File();
  const std::optional<Composition> found = CompositionAt(document, composition);
  if (!found) {
    std::vector<std::string> pointers;
    for (const Composition& c : Compositions(document)) pointers.push_back(c.pointer);
    throw LottieError(OneLine(file + ": no composition " + Quote(composition) +
                              "; the file's compositions: " + JoinCut(pointers)));
  }
  const nlohmann::ordered_json& layers = *found->layers;
  // A "#N" request matches `ind` values, and anything else is matched against names.
  const std::optional<int> wanted_index = IndexIn(name_or_index);
  std::vector<std::size_t> matches;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const nlohmann::ordered_json& layer = layers[i];
    // Entries that are not objects are skipped here rather than failing; only the layer finally
    // chosen is checked by ReadLayer.
    if (!layer.is_object()) continue;
    const bool match = wanted_index
                           ? layer.contains("ind") && WholeNumber(layer.at("ind")) == *wanted_index
                           : NameOf(layer) == name_or_index;
    if (match) matches.push_back(i);
  }
  const std::string asked = wanted_index ? std::string(name_or_index) : Quote(name_or_index);
  if (matches.empty()) {
    std::vector<std::string> labels;
    for (const nlohmann::ordered_json& layer : layers) {
      if (layer.is_object()) labels.push_back(NameOf(layer) + IndexSuffix(layer));
    }
    throw LottieError(
        OneLine(file + ": no layer " + asked + " in " + found->pointer +
                (labels.empty() ? "; it has no layers" : "; its layers: " + JoinCut(labels))));
  }
  // A name or `ind` shared by several layers is an error listing every match, rather than picking
  // one.
  if (matches.size() > 1) {
    std::vector<std::string> places;
    for (std::size_t i : matches) {
      places.push_back(found->pointer + "/" + std::to_string(i) + " " + Quote(NameOf(layers[i])) +
                       IndexSuffix(layers[i]));
    }
    throw LottieError(OneLine(file + ": " + asked + " names " + std::to_string(matches.size()) +
                              " layers in " + found->pointer + ": " + JoinCut(places)));
  }
  return ReadLayer(document, *found, matches.front());
}

LayerInfo LayerAt(const Document& document, std::string_view pointer) {
  const std::size_t slash = pointer.rfind('/');
  // A slash at position 0 or none at all means there is no composition part, so the pointer is
  // rejected below.
  if (slash != std::string_view::npos && slash > 0) {
    const std::optional<Composition> composition =
        CompositionAt(document, pointer.substr(0, slash));
    const std::string_view digits = pointer.substr(slash + 1);
    std::size_t index = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, index);
    // Only the canonical form of an index is accepted. "03", "+3" and an empty index are rejected,
    // though "0" is allowed.
    const bool canonical =
        error == std::errc() && stop == end && (digits == "0" || digits[0] != '0');
    if (composition && canonical && index < composition->layers->size()) {
      return ReadLayer(document, *composition, index);
    }
  }
  throw LottieError(OneLine(document.File() + ": no layer at " + Quote(pointer) +
                            "; a layer's pointer is /layers/N or /assets/K/layers/N"));
}

// The chain starts with the layer itself and follows each `parent` to the layer with that `ind` in
// the same composition, taking the first match.
std::vector<LayerInfo> ParentChain(const Document& document, const LayerInfo& layer) {
  // Longer chains than this are loops: far more than any animation nests.
  constexpr std::size_t MAX_PARENT_DEPTH = 256;
  const std::optional<Composition> composition = CompositionAt(document, layer.composition);
  std::vector<LayerInfo> chain{layer};
  while (composition && chain.back().parent) {
    const int wanted = *chain.back().parent;
    const nlohmann::ordered_json& layers = *composition->layers;
    std::size_t i = 0;
    while (i < layers.size() && !(layers[i].is_object() && layers[i].contains("ind") &&
                                  WholeNumber(layers[i].at("ind")) == wanted)) {
      ++i;
    }
    // A parent that no layer carries ends the chain quietly instead of failing.
    if (i == layers.size()) break;
    // The check runs before each push, so a chain holds at most 257 layers. A layer that is its
    // own parent repeats until this throws.
    if (chain.size() > MAX_PARENT_DEPTH) {
      throw LottieError(OneLine(document.File() + ": the parents of the layer at " + layer.pointer +
                                " form a loop"));
    }
    chain.push_back(ReadLayer(document, *composition, i));
  }
  return chain;
}

}  // namespace refhost::lottie
