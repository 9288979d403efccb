#include "lottie_values.h"

#include <cmath>
#include <string>

#include "lottie_keyframes.h"
#include "lottie_node.h"
#include "lottie_text.h"

namespace refhost::lottie {

namespace {

// A value as written: a number, or an array of numbers (one per dimension).
std::vector<double> ReadValues(const Node& node) {
  if (node.Value().is_number()) return {node.Number()};
  const std::size_t size = node.ArraySize(1);
  std::vector<double> values(size);
  for (std::size_t i = 0; i < size; ++i) values[i] = node.Element(i).Number();
  return values;
}

// The value a keyframed property holds at `frame`: the first keyframe's before
// it, the last one's after; between two keyframes, each dimension eased on its
// own from the first keyframe's start `s` to its end (`e` on the keyframe, where
// an older exporter wrote it, otherwise the next keyframe's `s`).
std::vector<double> KeyframedValue(const Node& keyframes, double frame) {
  const std::size_t count = keyframes.ArraySize(1);
  const KeyframeSpan span = FindSpan(
      count, frame, [&](std::size_t i) { return keyframes.Element(i).Required("t").Number(); });
  switch (span.kind) {
    case KeyframeSpan::Kind::BEFORE_FIRST: return ReadValues(keyframes.Element(0).Required("s"));
    case KeyframeSpan::Kind::AFTER_LAST: {
      const Node last = keyframes.Element(count - 1);
      // An older exporter ends with a keyframe of its time alone; the value there
      // is the end of the keyframe before it.
      if (last.Has("s") || count == 1) return ReadValues(last.Required("s"));
      return ReadValues(keyframes.Element(count - 2).Required("e"));
    }
    case KeyframeSpan::Kind::BETWEEN: break;
  }
  const Node keyframe = keyframes.Element(span.index);
  std::vector<double> values = ReadValues(keyframe.Required("s"));
  if (IsHold(keyframe)) return values;
  const Node end_node =
      keyframe.Has("e") ? keyframe.Child("e") : keyframes.Element(span.index + 1).Required("s");
  const std::vector<double> end = ReadValues(end_node);
  if (end.size() != values.size()) {
    end_node.Fail("has " + std::to_string(end.size()) + " values where the keyframe's start has " +
                  std::to_string(values.size()));
  }
  for (std::size_t d = 0; d < values.size(); ++d) {
    const double eased = ReadEase(keyframe, d, values.size()).Progress(span.progress);
    values[d] = std::lerp(values[d], end[d], eased);
  }
  return values;
}

std::vector<double> ValueAtNode(const Node& property, double frame) {
  if (!property.IsObject()) {
    property.Fail("expected a property (an object with \"k\"), found " + property.Describe());
  }
  const Node k = property.Required("k");
  std::vector<double> values =
      IsAnimated(property.Value()) ? KeyframedValue(k, frame) : ReadValues(k);
  for (double v : values) {
    if (!std::isfinite(v)) {
      property.Fail("its value at frame " + FormatNumber(frame) +
                    " is not a finite number (its numbers are too large to compute with)");
    }
  }
  return values;
}

}  // namespace

bool IsAnimated(const nlohmann::ordered_json& property) {
  if (!property.is_object()) return false;
  const auto a = property.find("a");
  if (a != property.end()) {
    return (a->is_boolean() && a->get<bool>()) || (a->is_number() && a->get<double>() != 0);
  }
  // Some writers leave `a` out: keyframes are an array of objects.
  const auto k = property.find("k");
  return k != property.end() && k->is_array() && !k->empty() && k->front().is_object();
}

bool HasExpression(const nlohmann::ordered_json& property) {
  if (!property.is_object()) return false;
  const auto x = property.find("x");
  return x != property.end() && x->is_string();
}

std::vector<double> ValueAt(const nlohmann::ordered_json& property, double local_frame) {
  return ValueAtNode(Node(property, "", ""), local_frame);
}

std::vector<double> ValueAt(const nlohmann::ordered_json& property, double local_frame,
                            const PropertyPlace& place) {
  return ValueAtNode(Node(property, std::string(place.pointer), place.file), local_frame);
}

}  // namespace refhost::lottie
