// One walk over every path of a Lottie file, for listing them and finding one:
// the masks of every layer and the shape paths inside every shape layer's
// groups, each with its name, its pointer and the groups around it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lottie_compositions.h"

namespace refhost::lottie {

// A group around a shape path.
struct GroupSite {
  const nlohmann::ordered_json* transform = nullptr;  // its `tr` item; none when it has none
  std::string pointer;                                // that item's pointer
};

struct PathSite {
  const Composition& composition;
  std::size_t layer_index;
  const nlohmann::ordered_json& item;  // the mask, or the `sh` item
  const std::string& name;             // "Road/Group 1/Path 1", "Road/mask:Mask 1"
  const std::string& pointer;
  bool is_mask;
  const std::vector<GroupSite>& groups;  // outermost first; none for a mask
  // The first modifier that reshapes the path as players draw it (round corners,
  // pucker and bloat, twist, zig zag, offset path, merge paths other than its
  // "merge" mode), by its pointer;
  // empty when none applies. A modifier applies to the items before it in its
  // group, and to everything inside those.
  const std::string& modifier;
};

// "round corners" for an item of type "rd", and so on; null for an item that is no
// such modifier, and for Merge Paths in its "merge" mode, which reshapes nothing.
const char* ReshapingModifier(const nlohmann::ordered_json& item);

// Calls `visit` for every path in file order: the root composition, then each
// precomp asset's; within a layer its masks, then its shapes depth first. What
// the walk does not understand (an item that is not an object, a group whose
// `it` is not an array) holds no path it could read, and is passed over.
void WalkPaths(const Document& document, const std::function<void(const PathSite&)>& visit);

// A layer's, group's, mask's or path's name: its `nm`, or "" when it has none.
std::string NameOf(const nlohmann::ordered_json& object);

}  // namespace refhost::lottie
