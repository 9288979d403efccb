// A Lottie player: rlottie, the renderer that phone apps embed, draws a Lottie
// file's frames as a player shows them. The previews show what a player makes of a
// file the bridge wrote, and the tests judge the file by what this player draws.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "image.h"

namespace refhost::output {

class LottiePlayerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LottiePlayer {
 public:
  // Throws LottiePlayerError when the player cannot read the animation.
  explicit LottiePlayer(const std::string& json_text);
  ~LottiePlayer();
  LottiePlayer(const LottiePlayer&) = delete;
  LottiePlayer& operator=(const LottiePlayer&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  double FrameRate() const;
  // Frames from the animation's in-point to its out-point.
  std::size_t TotalFrames() const;
  // The frame `frame` frames after the in-point, at the animation's size scaled to
  // `width` × `height`, as straight (not premultiplied) 8-bit pixels.
  Image Render(std::size_t frame, int width, int height) const;

  // What the player draws at a frame, before any pixel: each filled or stroked
  // outline with its colour and its points (ends and control points alike) in the
  // animation's pixels, in drawing order. Tests measure a shape's place from
  // these exactly, where pixels would blur it by their own rounding.
  struct Outline {
    std::string layer;  // the name of the layer that draws it
    std::array<unsigned char, 4> rgba{};
    std::vector<std::array<double, 2>> points;
  };
  std::vector<Outline> Outlines(std::size_t frame) const;

 private:
  struct Animation;
  std::unique_ptr<Animation> animation_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace refhost::output
