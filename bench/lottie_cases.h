// The Lottie benchmarks' cases: the demo's file and a generated set of paths
// (curves, corners, a loop run several laps, a spiral), each a file of two
// layers, a dot that follows and the path, over any number of frames.
#pragma once

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bench {

using json = nlohmann::ordered_json;

inline json Static(json k) { return {{"a", 0}, {"k", std::move(k)}}; }

inline json LayerTransform() {
  return {{"o", Static(100)},
          {"r", Static(0)},
          {"p", Static({0, 0, 0})},
          {"a", Static({0, 0, 0})},
          {"s", Static({100, 100, 100})}};
}

// A file of two layers: a dot that follows, and a shape layer with the path.
inline json FileWith(const json& shape, int frames) {
  json dot = {{"ddd", 0}, {"ind", 1}, {"ty", 4}, {"nm", "Dot"}, {"sr", 1}, {"ks", LayerTransform()},
              {"ao", 0},  {"ip", 0},  {"op", frames}, {"st", 0}, {"bm", 0},
              {"shapes", json::array({{{"ty", "el"}, {"p", Static({0, 0})}, {"s", Static({8, 8})}},
                                      {{"ty", "fl"}, {"c", Static({1, 0, 1, 1})}, {"o", Static(100)}}})}};
  json path = {{"ddd", 0}, {"ind", 2}, {"ty", 4}, {"nm", "Path"}, {"sr", 1}, {"ks", LayerTransform()},
               {"ao", 0},  {"ip", 0},  {"op", frames}, {"st", 0}, {"bm", 0},
               {"shapes", json::array({{{"ty", "sh"}, {"nm", "Line"}, {"ks", Static(shape)}}})}};
  return {{"v", "5.7.4"}, {"fr", 30}, {"ip", 0}, {"op", frames}, {"w", 800}, {"h", 600},
          {"nm", "Follow"}, {"ddd", 0}, {"assets", json::array()}, {"layers", {dot, path}}};
}

inline json Shape(bool closed, const std::vector<std::array<double, 6>>& vertices) {
  json v = json::array(), in = json::array(), out = json::array();
  for (const auto& p : vertices) {
    v.push_back({p[0], p[1]});
    in.push_back({p[2], p[3]});
    out.push_back({p[4], p[5]});
  }
  return {{"c", closed}, {"v", v}, {"i", in}, {"o", out}};
}

struct Case {
  std::string name;
  json shape;           // null: the demo's own file
  const char* offsets;  // "" for the default
  bool closed;
};

inline std::vector<Case> Cases() {
  constexpr double K = 110.4;  // a circle of radius 200
  std::vector<std::array<double, 6>> spiral;
  for (int i = 0; i < 12; ++i) {
    const double a = i * 1.5708, r = 40 + 20 * i, t = 0.5523 * r;
    spiral.push_back({400 + r * std::cos(a), 300 + r * std::sin(a), t * std::sin(a),
                      -t * std::cos(a), -t * std::sin(a), t * std::cos(a)});
  }
  return {
      {"demo road-and-car", nullptr, "", false},
      {"S-curve", Shape(false, {{100, 400, 0, 0, 120, 0}, {400, 150, -120, 0, 120, 0},
                                {700, 400, -120, 0, 0, 0}}),
       "", false},
      {"zig-zag corners", Shape(false, {{50, 500, 0, 0, 0, 0}, {200, 100, 0, 0, 0, 0},
                                        {350, 500, 0, 0, 0, 0}, {500, 100, 0, 0, 0, 0},
                                        {650, 500, 0, 0, 0, 0}, {750, 100, 0, 0, 0, 0}}),
       "", false},
      {"circle, 3 laps", Shape(true, {{400, 100, -K, 0, K, 0}, {600, 300, 0, -K, 0, K},
                                      {400, 500, K, 0, -K, 0}, {200, 300, 0, K, 0, -K}}),
       "0=0,END=1080", true},
      {"spiral", Shape(false, spiral), "", false},
      {"S-curve, offset keys with a pause",
       Shape(false, {{100, 400, 0, 0, 120, 0}, {400, 150, -120, 0, 120, 0},
                     {700, 400, -120, 0, 0, 0}}),
       "0=0,THIRD=40,TWOTHIRDS=40,END=100", false},
  };
}

// The offsets of a case at its number of frames: END, THIRD and TWOTHIRDS become
// those frames.
inline std::string Offsets(std::string text, int frames) {
  auto put = [&](const char* word, int value) {
    const std::size_t at = text.find(word);
    if (at != std::string::npos) text.replace(at, std::string(word).size(), std::to_string(value));
  };
  put("TWOTHIRDS", 2 * (frames - 1) / 3);
  put("THIRD", (frames - 1) / 3);
  put("END", frames - 1);
  return text;
}

}  // namespace bench
