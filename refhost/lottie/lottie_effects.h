// The effect's own instances in a Lottie file, as the host's exporter writes a
// third-party effect: a group in a layer's `ef` array (`ty` 5) carrying the
// effect's match name in `mn`, one entry a parameter (the input layer left out),
// each an ordinary animatable property in `v`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lottie_document.h"
#include "lottie_paths.h"
#include "refhost/model/temporal_ease.h"

namespace refhost::lottie {

// A keyframe of the Offset as the file eases it, at a frame of the layer's own
// time; the scene's keyframe takes the same handles and hold.
struct EffectKey {
  double frame = 0;
  double value = 0;
  KeyEase ease;
};

struct EffectInstance {
  std::string pointer;  // the group: "/layers/2/ef/0"
  LayerInfo layer;      // the layer it is applied to
  std::string name;     // `nm`, as the user sees it: "Thimbleroute", "Thimbleroute 2"
  int stack_index = 0;  // `ix`: its place in the layer's effects, from 1
  bool enabled = true;  // `en`
  int mask_index = 0;   // the Path: the layer's mask from 1, 0 for none
  // The Offset the effect reads for a path of either kind: per cent on an open
  // path, degrees on a closed one; one key when the file holds a static value.
  std::vector<EffectKey> offset_percent;
  std::vector<EffectKey> offset_angle;
  // The host's own bake, when the file holds one: keys of Point and Angle.
  std::vector<EffectKey> point_x, point_y, angle;
  std::string point_pointer;  // "/layers/2/ef/0/ef/3/v": where Point's value is written
  std::string angle_pointer;

  // "Thimbleroute" on "Road" (/layers/2/ef/0): for messages.
  std::string Describe() const;
  // The mask the Path chooses, by its pointer ("/layers/2/masksProperties/0"), or
  // a LottieError naming the instance, its layer and what to do: no mask chosen,
  // an index past the layer's masks.
  std::string MaskPointer(const Document& document) const;
  // The Offset the effect reads on a path of this kind (closed: the angle), its
  // keys at frames of the layer's composition; with none in the file, 0 from
  // the layer's first whole frame.
  std::vector<EffectKey> OffsetInComposition(bool closed) const;
};

// Which of the effect's parameters an entry is: its index among them (the
// effect's ParamIndex, from 1 for the Path), by the parameter's match name
// ("<effect match name>-0004"), else its `ix`, else its place in the list.
int EffectParamIndex(const nlohmann::ordered_json& entry, std::size_t position);
// The parameter a match name ("Thimbleroute by Durvasket-0004") names, if any.
std::optional<int> ParamIndexOfMatchName(std::string_view match_name);

// Every instance of the effect in every composition, in file order. Throws
// LottieError for an instance whose parameters the exporter could not have
// written (an Offset that is not a number, a Path that is not a whole number).
std::vector<EffectInstance> FindEffectInstances(const Document& document);

}  // namespace refhost::lottie
