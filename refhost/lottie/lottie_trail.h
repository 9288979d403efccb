// A trail: the path's own line drawn up to its follower and no further, by a
// Trim Paths added to the path's group, its start at 0 and its end keyed to where
// the follower is.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "lottie_paths.h"

namespace refhost::lottie {

// A Trim Paths in an item list: the list's pointer and its place there.
struct TrimPlace {
  std::string items;
  std::size_t index = 0;
};

// Where the trim goes: the group's item list and the place in it, right after the
// path (a Trim Paths trims the items before it in its group), and the Trim Paths
// it replaces.
struct TrailSite {
  std::string items;                  // the group's `it` (or the layer's `shapes`) pointer
  std::size_t path_index = 0;         // the path's place in it
  std::vector<std::size_t> replaced;  // the group's own Trim Paths, when replacing them
  // Trim Paths of enclosing groups (or the layer's shapes) that trim this path
  // alone, taken out when replacing, from the innermost list outwards.
  std::vector<TrimPlace> enclosing;
};

// Checks that the path can show a trail and says where it goes. Throws
// LottieError, naming what is in the way: a mask (players do not draw masks); a
// group that already has a Trim Paths, unless `replace`; other paths of the group
// that the new trim, or the one it replaces, would cut as well; a Trim Paths of an
// enclosing group or of the layer that trims the path already, unless `replace`
// and it trims this path alone (one that trims other paths too is refused, and
// they are named).
TrailSite PlanTrail(const Document& document, const LottiePath& path, bool replace);

// The Trim Paths items: start 0, offset 0, trimmed together, its end the given
// property (per cent of the path's length). Its old Trim Paths go, when replaced,
// and the enclosing ones that trimmed the path alone.
void InsertTrail(nlohmann::ordered_json& root, const TrailSite& site,
                 nlohmann::ordered_json end_property);

// For places along the path as shares of its length in the layer's space (where
// the effect measures it, 0 at the first vertex), the same places as shares of its
// length in the path's own space (where Trim Paths measures it). They differ where
// the groups scale the path unevenly or skew it. `local_frame` picks the shape,
// as the bake does.
std::vector<double> TrimShares(const LottiePath& path, double local_frame,
                               std::span<const double> layer_shares);

}  // namespace refhost::lottie
