// Pieces of Lottie files for tests that build or edit one: properties and layers
// as exporters write them, keys in the exporters' order (players read them so).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lottie_json {

using Json = nlohmann::ordered_json;

inline Json Static(Json k) { return {{"a", 0}, {"k", std::move(k)}}; }

// A linear keyframe pair from `from` at frame 0 to `to` at frame `last`; the last
// keyframe without easing, as exporters write it.
inline Json Linear(Json from, Json to, double last) {
  const Json out = {{"x", {0.0}}, {"y", {0.0}}};
  const Json in = {{"x", {1.0}}, {"y", {1.0}}};
  return {{"a", 1},
          {"k", Json::array({{{"t", 0}, {"s", std::move(from)}, {"o", out}, {"i", in}},
                             {{"t", last}, {"s", std::move(to)}}})}};
}

// A layer's transform that moves nothing unless `position` does.
inline Json LayerTransform(Json position = Static({0, 0, 0})) {
  return {{"o", Static(100)},
          {"r", Static(0)},
          {"p", std::move(position)},
          {"a", Static({0, 0, 0})},
          {"s", Static({100, 100, 100})}};
}

// A 2D layer of type `ty` (0 precomp, 3 null, 4 shape...) from frame 0 to `op`.
inline Json Layer(int ind, int ty, const std::string& name, double op,
                  Json transform = LayerTransform()) {
  return {
      {"ddd", 0}, {"ind", ind}, {"ty", ty}, {"nm", name}, {"sr", 1}, {"ks", std::move(transform)},
      {"ao", 0},  {"ip", 0},    {"op", op}, {"st", 0},    {"bm", 0}};
}

// A shape layer's art: a disc of radius 6 centred on the layer's anchor, filled
// with `colour` (RGBA, 0 to 1; magenta unless said otherwise), which the player
// tests find by its colour.
constexpr double DISC_RADIUS = 6;
inline Json Disc(const Json& colour = {1, 0, 1, 1}) {
  return Json::array(
      {{{"ty", "gr"},
        {"nm", "Disc"},
        {"it",
         Json::array({{{"ty", "el"}, {"d", 1}, {"s", Static({12, 12})}, {"p", Static({0, 0})}},
                      {{"ty", "fl"}, {"c", Static(colour)}, {"o", Static(100)}, {"r", 1}},
                      {{"ty", "tr"},
                       {"p", Static({0, 0})},
                       {"a", Static({0, 0})},
                       {"s", Static({100, 100})},
                       {"r", Static(0)},
                       {"o", Static(100)}}})}}});
}

}  // namespace lottie_json
