// The demo's road with its car drawn as a magenta disc of radius 6 centred on
// the car's anchor: a follower that the player tests find by its colour.
#pragma once

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

inline nlohmann::ordered_json DiscOnTheRoad() {
  using json = nlohmann::ordered_json;
  std::ifstream in(std::filesystem::path(THIMBLEROUTE_SCENES) / "lottie" / "road-and-car.json");
  json road = json::parse(in);
  auto fixed = [](json value) { return json{{"a", 0}, {"k", std::move(value)}}; };
  road["layers"][0]["shapes"] = json::array(
      {{{"ty", "gr"},
        {"nm", "Disc"},
        {"it", json::array({{{"ty", "el"}, {"d", 1}, {"s", fixed({12, 12})}, {"p", fixed({0, 0})}},
                            {{"ty", "fl"}, {"c", fixed({1, 0, 1, 1})}, {"o", fixed(100)}, {"r", 1}},
                            {{"ty", "tr"},
                             {"p", fixed({0, 0})},
                             {"a", fixed({0, 0})},
                             {"s", fixed({100, 100})},
                             {"r", fixed(0)},
                             {"o", fixed(100)}}})}}});
  return road;
}

// The position the written file keys for its first layer (the car) at `frame`,
// or null when it keys none there.
inline const nlohmann::ordered_json* CarKeyAt(const nlohmann::ordered_json& animation,
                                              double frame) {
  for (const nlohmann::ordered_json& key : animation["layers"][0]["ks"]["p"]["k"])
    if (key["t"].get<double>() == frame) return &key["s"];
  return nullptr;
}
