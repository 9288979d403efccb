/*
 * Maps each effect parameter index to the key a scene file uses, the name the user sees and its
 * kind, and checks at compile time that the table covers every index in order. Lookups by index
 * and by key read that table, and the Bake popup's item names sit in a second table that
 * BakeItemName indexes from BAKE_ITEM_IDLE. RenderStep::Times expands a render step into the frame
 * times it renders, and Scene finds a mask by id or a setting by index with a linear search.
 * SceneError keeps the file, the place and the message apart, and also joins them into one text.
 */
#include "scene.h"

#include <iterator>
#include <string>

namespace refhost::scene {

namespace {

constexpr ParamInfo PARAMS[] = {
    {PARAM_PATH, "path", "Path", ParamKind::PATH},
    {PARAM_OFFSET_PERCENT, "offset_percent", "Offset", ParamKind::PERCENT},
    {PARAM_OFFSET_ANGLE, "offset_angle", "Offset", ParamKind::ANGLE},
    {PARAM_POINT, "point", "Point", ParamKind::POINT},
    {PARAM_ANGLE, "angle", "Angle", ParamKind::ANGLE},
    {PARAM_ON_TRANSPARENT, "on_transparent", "On Transparent", ParamKind::CHECKBOX},
    {PARAM_BAKE, "bake", "Bake Keyframes", ParamKind::POPUP},
    {PARAM_GUIDE, "guide", "Guide", ParamKind::CHECKBOX},
    {PARAM_GUIDE_COLOR, "guide_color", "Guide Color", ParamKind::COLOR},
};

// Every parameter the effect has, each in its place: PARAMS[i] is parameter i + 1.
constexpr bool InIndexOrder() {
  for (std::size_t i = 0; i < std::size(PARAMS); ++i) {
    if (PARAMS[i].index != static_cast<int>(i) + 1) return false;
  }
  // PARAM_COUNT counts the input layer at index 0 as well, which the table leaves out, so it holds
  // PARAM_COUNT - 1 entries.
  return std::size(PARAMS) == PARAM_COUNT - 1;
}
static_assert(InIndexOrder(), "PARAMS names every parameter of ParamIndex, in its order");

constexpr const char* BAKE_ITEM_NAMES[] = {"----------", "Execute"};
// With the idle item at 1, item - BAKE_ITEM_IDLE turns a 1-based BakeItem into an index of this
// array.
static_assert(std::size(BAKE_ITEM_NAMES) == BAKE_ITEM_COUNT && BAKE_ITEM_IDLE == 1);

}  // namespace

std::span<const ParamInfo> Params() { return PARAMS; }

const ParamInfo& InfoOf(PF_ParamIndex index) {
  // Only 1 to size(PARAMS) is valid, since index 0, the input layer, has no entry.
  if (index < 1 || index > static_cast<PF_ParamIndex>(std::size(PARAMS))) {
    throw std::out_of_range("no parameter " + std::to_string(index));
  }
  return PARAMS[index - 1];
}

const ParamInfo* FindParam(std::string_view key) {
  for (const ParamInfo& p : PARAMS) {
    if (key == p.key) return &p;
  }
  return nullptr;
}

std::span<const char* const> BakeItemNames() { return BAKE_ITEM_NAMES; }

// For example, item 2 gives index 1, "Execute". The item is not range-checked here.
const char* BakeItemName(BakeItem item) { return BAKE_ITEM_NAMES[item - BAKE_ITEM_IDLE]; }

std::vector<A_long> RenderStep::Times(A_long step) const {
  std::vector<A_long> times;
  // 64-bit arithmetic: the next time may lie beyond what 32 bits hold.
  std::int64_t stride = static_cast<std::int64_t>(step) * every;
  // A zero or negative step or every gives no usable stride, so only the start time is returned.
  if (stride <= 0) return {time};
  // For example, time 0, end 113, step 8 and every 1 give 0, 8, ..., 112, which is 15 times.
  for (std::int64_t t = time; t < end; t += stride) times.push_back(static_cast<A_long>(t));
  return times;
}

const Mask* Scene::FindMask(PF_PathID id) const {
  for (const Mask& mask : masks) {
    if (mask.id == id) return &mask;
  }
  return nullptr;
}

const ParamSetting* Scene::FindSetting(ParamIndex index) const {
  for (const ParamSetting& setting : params) {
    if (setting.index == index) return &setting;
  }
  return nullptr;
}

// The text reads "file: where: message", or "file: message" when where is empty.
SceneError::SceneError(std::string file, std::string where, std::string message)
    : std::runtime_error(file + ": " + (where.empty() ? "" : where + ": ") + message),
      file_(std::move(file)),
      where_(std::move(where)),
      message_(std::move(message)) {}

}  // namespace refhost::scene
