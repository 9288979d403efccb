/*
 * Finds each instance of the effect in a Lottie document and reads its parameters into
 * EffectInstance values. FindEffectInstances walks every composition's layers and their ef arrays,
 * keeps groups of type 5 whose mn is the effect's match name, and sorts each group's entries into
 * parameters with EffectParamIndex. ReadKeys turns each animatable value into keys at the layer's
 * frames, splitting each span's easing between the keys at its two ends. An instance then answers
 * which mask is its Path and where its Offset falls in composition time.
 */
#include "lottie_effects.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "lottie_compositions.h"
#include "lottie_keyframes.h"
#include "lottie_node.h"
#include "lottie_walk.h"
#include "plugin/lifecycle/effect_identity.h"
#include "plugin/params/param_index.h"

namespace refhost::lottie {

namespace {

constexpr int EFFECT_GROUP_TYPE = 5;

// One dimension of a keyframe's value: `s`, or, in the older form whose last
// keyframe carries its time alone, the `e` of the one before.
double KeyValue(const Node& key, const std::optional<Node>& before, std::size_t dim) {
  std::optional<Node> value = key.Optional("s");
  if (!value && before) value = before->Optional("e");
  if (!value) key.Fail("a keyframe with no value (`s`)");
  if (!value->IsArray()) return value->Number();
  // A list shorter than the asked dimension gives its last element, so dimension 1 of [5] reads 5.
  return value->Element(std::min(dim, value->ArraySize(1) - 1)).Number();
}

// Dimension `dim` of an animatable property (`{"a": 0, "k": VALUE}` or
// keyframes), as keys at frames of the layer's time: one key, at frame 0, for a
// static value. The file's `o` and `i` of a keyframe ease the span it starts,
// which the scene's keys split between the key that starts it and the one that
// ends it.
std::vector<EffectKey> ReadKeys(const Node& property, std::size_t dim, std::size_t dims) {
  const Node k = property.Required("k");
  // A property counts as keyframed when k is a non-empty array whose first element is an object
  // with t. A number or a plain [x, y] becomes one key at frame 0.
  const bool keyed =
      k.IsArray() && k.Size() > 0 && k.Value()[0].is_object() && k.Value()[0].contains("t");
  if (!keyed) {
    if (!k.IsArray()) return {{0, k.Number(), {}}};
    return {{0, k.Element(std::min(dim, k.ArraySize(1) - 1)).Number(), {}}};
  }
  std::vector<EffectKey> keys;
  std::optional<Node> before;
  for (std::size_t i = 0; i < k.Size(); ++i) {
    const Node key = k.Element(i);
    EffectKey out;
    out.frame = key.Required("t").Number();
    out.value = KeyValue(key, before, dim);
    // Frames must rise strictly, so a repeated or earlier t fails on that keyframe's t, and
    // callers always get sorted keys.
    if (!keys.empty() && !(out.frame > keys.back().frame))
      key.Required("t").Fail("keyframe times must increase");
    // The key's own h marks the span it starts as held.
    out.ease.hold = IsHold(key);
    // A held span carries no handles, so both of its keys keep the default ease; otherwise
    // dimension dim of the earlier key's easing is read.
    if (before && !IsHold(*before)) {
      const Ease ease = ReadEase(*before, dim, dims);
      keys.back().ease.out_x = ease.out_x;
      keys.back().ease.out_y = ease.out_y;
      out.ease.in_x = ease.in_x;
      out.ease.in_y = ease.in_y;
    }
    keys.push_back(out);
    before = key;
  }
  return keys;
}

std::string ParamMatchName(int index) {
  char text[80];
  // Pads the index with zeros to four digits, so index 12 gives "<match name>-0012".
  std::snprintf(text, sizeof text, "%s-%04d", EFFECT_MATCH_NAME, index);
  return text;
}

}  // namespace

std::string EffectInstance::Describe() const {
  return "the effect \"" + name + "\" on the layer \"" + layer.name + "\" (" + pointer + ")";
}

std::string EffectInstance::MaskPointer(const Document& document) const {
  // The layer's mask count is 0 when masksProperties is absent or is not an array, so any chosen
  // mask then fails the range check below.
  const nlohmann::ordered_json::json_pointer masks_at(layer.pointer + "/masksProperties");
  const std::size_t masks = document.Json().contains(masks_at) && document.Json()[masks_at].is_array()
                                ? document.Json()[masks_at].size()
                                : 0;
  if (mask_index == 0) {
    throw LottieError(document.File() + ": " + Describe() +
                      " has no mask chosen as its Path: choose the mask in the host and export "
                      "again, or give --path");
  }
  // Masks are numbered from 1 and array slots from 0, so mask 2 becomes "/masksProperties/1".
  if (mask_index < 0 || static_cast<std::size_t>(mask_index) > masks) {
    throw LottieError(document.File() + ": " + Describe() + " chooses mask " +
                      std::to_string(mask_index) + " as its Path, but the layer has " +
                      std::to_string(masks) +
                      " masks in the file: export the layer's masks too, or give --path");
  }
  return layer.pointer + "/masksProperties/" + std::to_string(mask_index - 1);
}

std::vector<EffectKey> EffectInstance::OffsetInComposition(bool closed) const {
  std::vector<EffectKey> keys;
  // Maps a frame of the layer to its composition as start_time + frame × stretch: a key at 10 with
  // stretch 2 and start 5 lands at 25. The value and ease are kept unchanged.
  for (const EffectKey& key : closed ? offset_angle : offset_percent)
    keys.push_back({layer.start_time + key.frame * layer.stretch, key.value, key.ease});
  if (keys.empty()) keys.push_back({layer.FirstWholeFrame(), 0, {}});
  return keys;
}

std::optional<int> ParamIndexOfMatchName(std::string_view match_name) {
  // Builds each parameter's match name in turn, from PARAM_PATH up to PARAM_COUNT; if none
  // matches, the result is empty.
  for (int index = PARAM_PATH; index < PARAM_COUNT; ++index)
    if (match_name == ParamMatchName(index)) return index;
  return std::nullopt;
}

int EffectParamIndex(const nlohmann::ordered_json& entry, std::size_t position) {
  // A non-string mn, or one that names no parameter, falls through to ix and then to the position:
  // a third entry with neither gives 3.
  if (entry.contains("mn") && entry["mn"].is_string()) {
    if (const std::optional<int> index = ParamIndexOfMatchName(entry["mn"].get<std::string>()))
      return *index;
  }
  if (entry.contains("ix")) {
    if (const std::optional<int> ix = WholeNumber(entry["ix"])) return *ix;
  }
  return static_cast<int>(position) + 1;
}

std::vector<EffectInstance> FindEffectInstances(const Document& document) {
  std::vector<EffectInstance> found;
  for (const Composition& composition : Compositions(document)) {
    for (std::size_t l = 0; l < composition.layers->size(); ++l) {
      const nlohmann::ordered_json& layer = (*composition.layers)[l];
      // Layers that are not objects, or that lack an ef array, are passed over.
      if (!layer.is_object() || !layer.contains("ef") || !layer["ef"].is_array()) continue;
      const std::string layer_pointer = composition.pointer + "/" + std::to_string(l);
      for (std::size_t e = 0; e < layer["ef"].size(); ++e) {
        const nlohmann::ordered_json& group = layer["ef"][e];
        // Other effects on the layer are skipped, but e still counts them, so the pointer gives
        // the group's true place in ef.
        if (!group.is_object() || !group.contains("ty") || group["ty"] != EFFECT_GROUP_TYPE ||
            !group.contains("mn") || group["mn"] != EFFECT_MATCH_NAME)
          continue;
        EffectInstance instance;
        instance.pointer = layer_pointer + "/ef/" + std::to_string(e);
        instance.layer = LayerAt(document, layer_pointer);
        instance.name = NameOf(group);
        // A missing or non-whole ix falls back to the group's place from 1.
        const std::optional<int> ix = group.contains("ix") ? WholeNumber(group["ix"]) : std::nullopt;
        instance.stack_index = ix.value_or(static_cast<int>(e) + 1);
        // The instance counts as enabled unless en is present and compares equal to 0.
        instance.enabled = !group.contains("en") || group["en"] != 0;
        const Node params(group, instance.pointer, document.File());
        const std::optional<Node> list = params.Optional("ef");
        // A missing or non-array parameter list leaves the instance's defaults in place; entries
        // without a v are skipped.
        for (std::size_t p = 0; list && list->IsArray() && p < list->Size(); ++p) {
          const Node entry = list->Element(p);
          if (!entry.IsObject() || !entry.Has("v")) continue;
          const Node value = entry.Child("v");
          switch (EffectParamIndex(entry.Value(), p)) {
            case PARAM_PATH: {
              // Only the first key's value is taken as the mask; it must be whole and not
              // negative, so 2.5 and -1 both fail.
              const std::vector<EffectKey> keys = ReadKeys(value, 0, 1);
              const double index = keys.front().value;
              if (index != static_cast<int>(index) || index < 0)
                value.Fail("a mask's index is a whole number from 1, or 0 for none");
              instance.mask_index = static_cast<int>(index);
              break;
            }
            case PARAM_OFFSET_PERCENT: instance.offset_percent = ReadKeys(value, 0, 1); break;
            case PARAM_OFFSET_ANGLE: instance.offset_angle = ReadKeys(value, 0, 1); break;
            case PARAM_POINT:
              // Point is read twice, as dimension 0 and dimension 1 of 2, giving separate x and y
              // key lists at the same frames.
              instance.point_x = ReadKeys(value, 0, 2);
              instance.point_y = ReadKeys(value, 1, 2);
              instance.point_pointer = value.Pointer();
              break;
            case PARAM_ANGLE:
              instance.angle = ReadKeys(value, 0, 1);
              instance.angle_pointer = value.Pointer();
              break;
            default: break;
          }
        }
        // An instance is kept even when it lacks parameters: mask_index stays 0 and any unread key
        // lists stay empty.
        found.push_back(std::move(instance));
      }
    }
  }
  return found;
}

}  // namespace refhost::lottie
