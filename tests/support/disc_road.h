// The demo's road with its car drawn as a magenta disc of radius 6 centred on
// the car's anchor: a follower that the player tests find by its colour, and
// where rlottie draws it, the reference the other players are held to (the
// Lottie follow player tests hold rlottie to the path itself).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lottie_json.h"
#include "refhost/output/lottie_player.h"

inline nlohmann::ordered_json DiscOnTheRoad() {
  using json = nlohmann::ordered_json;
  std::ifstream in(std::filesystem::path(THIMBLEROUTE_SCENES) / "lottie" / "road-and-car.json");
  json road = json::parse(in);
  road["layers"][0]["shapes"] = lottie_json::Disc();
  return road;
}

// Where rlottie draws the disc in `animation` (a Lottie file's text) at a whole
// frame counted from the file's in-point, at the file's size: the centre of its
// magenta pixels, each weighted by how magenta it is; none when none are drawn.
inline std::optional<std::array<double, 2>> RlottieDiscAt(const std::string& animation,
                                                          std::size_t frame) {
  const refhost::output::LottiePlayer player(animation);
  const refhost::output::Image image = player.Render(frame, player.Width(), player.Height());
  const auto& pixels = std::get<std::vector<PF_Pixel8>>(image.pixels);
  double x = 0, y = 0, weight = 0;
  for (int row = 0; row < image.height; ++row) {
    for (int column = 0; column < image.width; ++column) {
      const PF_Pixel8& p = pixels[static_cast<std::size_t>(row) * image.width + column];
      const double w = std::max(0.0, (std::min(p.red, p.blue) - p.green) / 255.0);
      if (w < 0.05) continue;
      x += w * (column + 0.5);
      y += w * (row + 0.5);
      weight += w;
    }
  }
  if (weight == 0) return std::nullopt;
  return std::array<double, 2>{x / weight, y / weight};
}

// A copy of an animation whose whole frames are the original's quarter frames,
// for rlottie, which draws whole frames only: every time in it (the frame rate,
// the in- and out-points, the layers' start times, every keyframe's time) four
// times what it was, so that frame n of the copy shows frame n / 4.
inline nlohmann::ordered_json QuarterFrames(nlohmann::ordered_json animation) {
  using json = nlohmann::ordered_json;
  constexpr double SUBFRAMES = 4;
  auto times_four = [](json& value) { value = value.get<double>() * SUBFRAMES; };
  std::function<void(json&)> walk = [&](json& node) {
    if (node.is_array()) {
      for (json& child : node) walk(child);
      return;
    }
    if (!node.is_object()) return;
    // The animation and its layers: those with an in- and an out-point.
    if (node.contains("ip") && node.contains("op")) {
      for (const char* key : {"ip", "op", "st"}) {
        if (node.contains(key) && node[key].is_number()) times_four(node[key]);
      }
    }
    // A property's keyframes.
    if (node.contains("k") && node["k"].is_array()) {
      for (json& key : node["k"]) {
        if (key.is_object() && key.contains("t") && key["t"].is_number()) times_four(key["t"]);
      }
    }
    for (json& child : node) walk(child);
  };
  walk(animation);
  times_four(animation["fr"]);
  return animation;
}

// Where rlottie draws the disc of the layer named `layer` in the colour `hue`
// (each channel 0 or 1) at a whole frame, exactly: the middle of its outline's
// points, ends and control points alike, which a circle lays out symmetrically
// about its centre however it is turned, scaled or mirrored. None when no such
// disc is drawn.
inline std::optional<std::array<double, 2>> RlottieDiscCentre(
    const refhost::output::LottiePlayer& player, std::size_t frame, const std::string& layer,
    std::array<int, 3> hue = {1, 0, 1}) {
  double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
  bool found = false;
  for (const auto& outline : player.Outlines(frame)) {
    if (outline.layer != layer || outline.points.empty()) continue;
    bool same = true;
    for (int c = 0; c < 3; ++c) same = same && std::abs(outline.rgba[c] - 255 * hue[c]) <= 2;
    if (!same) continue;
    found = true;
    for (const auto& p : outline.points) {
      for (int axis = 0; axis < 2; ++axis) {
        low[axis] = std::min(low[axis], p[axis]);
        high[axis] = std::max(high[axis], p[axis]);
      }
    }
  }
  if (!found) return std::nullopt;
  return std::array<double, 2>{0.5 * (low[0] + high[0]), 0.5 * (low[1] + high[1])};
}
