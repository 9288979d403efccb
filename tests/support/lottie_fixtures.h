// Lottie documents for the reader's tests: the fixtures in tests/data/lottie, and
// small documents written inline around the layers a test needs.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "refhost/lottie/lottie_document.h"

// A fixture, named in messages by its file name alone so that tests can check
// whole messages.
inline refhost::lottie::Document LottieFixture(const std::string& name) {
  std::ifstream in(std::string(THIMBLEROUTE_TEST_DATA) + "/lottie/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return refhost::lottie::Document::Parse(text.str(), name);
}

// A 100×100 composition at 30 fps of the given layers (the JSON text of the
// array's elements), with `assets` (the text of that array's elements).
inline refhost::lottie::Document LottieWithLayers(const std::string& layers,
                                                  const std::string& assets = "") {
  return refhost::lottie::Document::Parse(
      R"({"v": "5.7.4", "fr": 30, "ip": 0, "op": 30, "w": 100, "h": 100, "assets": [)" + assets +
          R"(], "layers": [)" + layers + "]}",
      "inline.json");
}

// A shape layer of the given shapes (the text of the array's elements).
inline std::string ShapeLayerJson(const std::string& name, const std::string& shapes) {
  return R"({"ddd": 0, "ind": 1, "ty": 4, "nm": ")" + name +
         R"(", "sr": 1, "ip": 0, "op": 30, "st": 0, "shapes": [)" + shapes + "]}";
}

// The message of the LottieError that `f` throws; a test failure when it throws
// none.
template <typename F>
std::string LottieErrorOf(F&& f) {
  try {
    f();
  } catch (const refhost::lottie::LottieError& e) {
    return e.what();
  }
  ADD_FAILURE() << "no LottieError";
  return "";
}
