// The links a user makes from a layer to the effect's Point and Angle, read back
// from the expressions the host's exporter writes. Only the forms the pick whip
// and a small edit give are followed; anything else is refused, quoting the
// expression, since following it would mean running it.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lottie_document.h"
#include "lottie_effects.h"
#include "lottie_paths.h"

namespace refhost::lottie {

// `thisComp.layer('NAME')` or `thisComp.layer(INDEX)` (the layer's `ind`).
struct LayerReference {
  std::variant<std::string, int> layer;
  bool operator==(const LayerReference&) const = default;
};

enum class LinkedParam { POINT, ANGLE };

// What one expression reads: a parameter of an effect on a layer, maybe through
// that layer's toComp, one component of it, plus a constant.
struct ExpressionLink {
  LayerReference layer;
  std::variant<std::string, int> effect;  // its name, match name or place in the stack
  std::variant<std::string, int> param;   // its name, match name or index
  std::optional<LayerReference> to_comp;  // wrapped in a layer's toComp(...): that layer
  std::optional<int> component;           // [0] or [1] of a point
  double constant = 0;                    // added (a rotation's $bm_sum, `- 90`)
};

// The link an expression makes, or an error saying what in it is not followed.
// The text is the exporter's: a `var $bm_rt;` and `$bm_rt = ...;`, operators on
// values written as $bm_sum / $bm_sub calls; variables may hold a layer.
struct ExpressionReading {
  std::optional<ExpressionLink> link;
  std::string refusal;  // when there is no link: why, in a few words
};
ExpressionReading ReadExpression(const std::string& text);

// Whether a link reads this instance, and which parameter: the layer by name or
// `ind` in the instance's composition, the effect by name, match name or place,
// the parameter by name ("Point", "Angle"), match name or index.
std::optional<LinkedParam> LinkedTo(const ExpressionLink& link, const EffectInstance& instance,
                                    const Document& document);

// One layer's links to one instance, from its Position (or split X and Y) and
// Rotation expressions.
struct Follower {
  LayerInfo layer;
  bool position = false;  // Position reads Point
  bool to_comp = false;   // ... through the path layer's toComp
  bool rotation = false;  // Rotation reads Angle
  double turn = 0;        // the constant added to the Angle: rotation = Angle + turn
};

// Every layer in the instance's composition linked to it. Throws LottieError,
// naming the layer, the property and the instance and quoting the expression,
// for an expression that mentions the effect but does more than the forms above,
// or Position and Rotation linked in ways that do not go together.
std::vector<Follower> FindFollowers(const Document& document, const EffectInstance& instance);

}  // namespace refhost::lottie
