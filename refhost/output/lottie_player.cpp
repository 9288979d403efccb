/*
 * Wraps rlottie's C API behind LottiePlayer. The constructor parses the JSON into a handle and
 * caches the animation's size. Render turns a frame's premultiplied ARGB words into straight 8-bit
 * pixels. Outlines walks rlottie's render tree into Outline records. The Animation struct owns
 * both rlottie handles and keeps the JSON text, so Outlines can parse its second handle on first
 * use; the destructor frees whichever handles exist.
 */
#include "lottie_player.h"

#include <rlottie_capi.h>

#include <cstdint>
#include <vector>

namespace refhost::output {

struct LottiePlayer::Animation {
  Lottie_Animation* handle = nullptr;
  // A second copy for the outlines: rlottie builds its tree of outlines only when
  // a frame is brought up to date, which a frame already rendered is not.
  Lottie_Animation* outlines = nullptr;
  // Kept so that Outlines can parse a second handle from the same text on its first call.
  std::string text;
  ~Animation() {
    if (handle != nullptr) lottie_animation_destroy(handle);
    if (outlines != nullptr) lottie_animation_destroy(outlines);
  }
};

LottiePlayer::LottiePlayer(const std::string& json_text)
    : animation_(std::make_unique<Animation>()) {
  // An empty key keeps the player from caching the animation between loads, so
  // every file is read afresh.
  animation_->handle = lottie_animation_from_data(json_text.c_str(), "", "");
  // If the parse fails, the throw below destroys the half-built Animation through the unique_ptr;
  // its null handle is skipped by the destructor.
  animation_->text = json_text;
  if (animation_->handle == nullptr)
    throw LottiePlayerError("the player (rlottie) cannot read the animation");
  std::size_t width = 0;
  std::size_t height = 0;
  // The size in animation pixels; Outlines asks for its render tree at this size, so outline
  // points come out in those pixels.
  lottie_animation_get_size(animation_->handle, &width, &height);
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
}

LottiePlayer::~LottiePlayer() = default;

double LottiePlayer::FrameRate() const {
  return lottie_animation_get_framerate(animation_->handle);
}

std::size_t LottiePlayer::TotalFrames() const {
  return lottie_animation_get_totalframe(animation_->handle);
}

Image LottiePlayer::Render(std::size_t frame, int width, int height) const {
  if (width <= 0 || height <= 0) throw LottiePlayerError("a frame needs a size");
  // One 32-bit word per pixel, rows packed with no padding: the stride passed below is exactly
  // width times four bytes.
  std::vector<std::uint32_t> buffer(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  lottie_animation_render(animation_->handle, frame, buffer.data(), static_cast<std::size_t>(width),
                          static_cast<std::size_t>(height),
                          static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  Image image = MakeImage(width, height, Depth::BITS_8);
  auto& pixels = std::get<std::vector<PF_Pixel8>>(image.pixels);
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    // The player writes premultiplied ARGB words; the host's pixels are straight.
    const std::uint32_t word = buffer[i];
    const auto alpha = static_cast<std::uint8_t>(word >> 24);
    // Undoes premultiplication with rounding. For alpha 128 and a stored 64: (64·255 + 64) / 128 =
    // 128. A stored channel above alpha, such as 11 under alpha 10, would give 281, so the result
    // is clamped to 255. Zero alpha gives black.
    auto straight = [alpha](std::uint32_t premultiplied) {
      if (alpha == 0) return std::uint8_t{0};
      const std::uint32_t v = (premultiplied * 255 + alpha / 2) / alpha;
      return static_cast<std::uint8_t>(v > 255 ? 255 : v);
    };
    // The brace order is alpha, red, green, blue, the same order ReadPng uses for PF_Pixel8.
    pixels[i] = {alpha, straight((word >> 16) & 0xFF), straight((word >> 8) & 0xFF),
                 straight(word & 0xFF)};
  }
  return image;
}

namespace {

// Depth first: a layer's child layers come before its own nodes, which keeps the drawing order. An
// invisible layer drops its whole subtree.
void CollectOutlines(const LOTLayerNode* layer, std::vector<LottiePlayer::Outline>& out) {
  if (layer == nullptr || layer->mVisible == 0) return;
  for (std::size_t i = 0; i < layer->mLayerList.size; ++i)
    CollectOutlines(layer->mLayerList.ptr[i], out);
  for (std::size_t i = 0; i < layer->mNodeList.size; ++i) {
    const LOTNode* node = layer->mNodeList.ptr[i];
    if (node == nullptr) continue;
    LottiePlayer::Outline outline;
    // A layer without a keypath leaves the outline's layer name empty.
    if (layer->keypath != nullptr) outline.layer = layer->keypath;
    outline.rgba = {node->mColor.r, node->mColor.g, node->mColor.b, node->mColor.a};
    // ptCount counts the floats, two a point.
    for (std::size_t p = 0; p + 1 < node->mPath.ptCount; p += 2)
      outline.points.push_back({node->mPath.ptPtr[p], node->mPath.ptPtr[p + 1]});
    out.push_back(std::move(outline));
  }
}

}  // namespace

// The second handle is created lazily and stored even though the method is const. If the reparse
// fails it stays null, so a later call tries again.
std::vector<LottiePlayer::Outline> LottiePlayer::Outlines(std::size_t frame) const {
  std::vector<Outline> out;
  if (animation_->outlines == nullptr)
    animation_->outlines = lottie_animation_from_data(animation_->text.c_str(), "", "");
  if (animation_->outlines == nullptr) throw LottiePlayerError("the player cannot read it again");
  CollectOutlines(lottie_animation_render_tree(animation_->outlines, frame,
                                               static_cast<std::size_t>(width_),
                                               static_cast<std::size_t>(height_)),
                  out);
  return out;
}

}  // namespace refhost::output
