#include "lottie_trail.h"

#include <algorithm>
#include <cmath>

#include "lottie_text.h"
#include "lottie_values.h"
#include "lottie_walk.h"

namespace refhost::lottie {

namespace {

using json = nlohmann::ordered_json;

std::string TypeOf(const json& item) {
  if (!item.is_object()) return "";
  const auto ty = item.find("ty");
  return ty != item.end() && ty->is_string() ? ty->get<std::string>() : "";
}

bool DrawsOutline(const std::string& type) {
  return type == "sh" || type == "rc" || type == "el" || type == "sr";
}

std::string Named(const json& item, const std::string& pointer) {
  const std::string name = NameOf(item);
  return (name.empty() ? std::string("a path") : "\"" + name + "\"") + " (" + pointer + ")";
}

// The outlines an item draws: itself, or everything inside a group.
void Outlines(const json& item, const std::string& pointer, std::vector<std::string>& names) {
  const std::string type = TypeOf(item);
  if (DrawsOutline(type)) names.push_back(Named(item, pointer));
  if (type != "gr") return;
  const auto it = item.find("it");
  if (it == item.end() || !it->is_array()) return;
  for (std::size_t i = 0; i < it->size(); ++i)
    Outlines((*it)[i], pointer + "/it/" + std::to_string(i), names);
}

std::vector<std::string> OutlinesBetween(const json& items, const std::string& pointer,
                                         std::size_t from, std::size_t to) {
  std::vector<std::string> names;
  for (std::size_t i = from; i < to && i < items.size(); ++i)
    Outlines(items[i], pointer + "/" + std::to_string(i), names);
  return names;
}

std::pair<std::string, std::size_t> Split(const std::string& pointer) {
  const std::size_t slash = pointer.rfind('/');
  return {pointer.substr(0, slash), std::stoul(pointer.substr(slash + 1))};
}

struct Length {
  std::vector<double> along;  // cumulative length at each sampled t, over all segments
  double total = 0;
};

constexpr int STEPS = 256;  // per segment

// The path's length sampled at STEPS points of each segment's parameter.
Length Measure(const PathShape& shape) {
  Length length;
  const auto& v = shape.vertices;
  const std::size_t segments = shape.closed ? v.size() : (v.empty() ? 0 : v.size() - 1);
  length.along.push_back(0);
  for (std::size_t s = 0; s < segments; ++s) {
    const geometry::MaskVertex& a = v[s];
    const geometry::MaskVertex& b = v[(s + 1) % v.size()];
    const double p[4][2] = {{a.x, a.y},
                            {a.x + a.out_x, a.y + a.out_y},
                            {b.x + b.in_x, b.y + b.in_y},
                            {b.x, b.y}};
    double lx = a.x, ly = a.y;
    for (int i = 1; i <= STEPS; ++i) {
      const double t = double(i) / STEPS, u = 1 - t;
      const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
      const double x = w[0] * p[0][0] + w[1] * p[1][0] + w[2] * p[2][0] + w[3] * p[3][0];
      const double y = w[0] * p[0][1] + w[1] * p[1][1] + w[2] * p[2][1] + w[3] * p[3][1];
      length.total += std::hypot(x - lx, y - ly);
      length.along.push_back(length.total);
      lx = x;
      ly = y;
    }
  }
  return length;
}

}  // namespace

TrailSite PlanTrail(const Document& document, const LottiePath& path, bool replace) {
  const std::string at = document.File() + ": the path \"" + path.Name() + "\" (" + path.Pointer() + ")";
  if (path.IsMask())
    throw LottieError(at + " is a mask, which players do not draw; only a shape path can show a trail");
  const json& root = document.Json();
  TrailSite site;
  std::tie(site.items, site.path_index) = Split(path.Pointer());
  const json& items = root[json::json_pointer(site.items)];

  if (auto cut = OutlinesBetween(items, site.items, 0, site.path_index); !cut.empty()) {
    throw LottieError(at + ": a Trim Paths after it in its group would cut " + JoinCut(cut, cut.size()) +
                      " as well");
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (TypeOf(items[i]) != "tm") continue;
    const std::string trim = site.items + "/" + std::to_string(i);
    if (!replace) {
      throw LottieError(at + ": its group already has a Trim Paths (" + trim +
                        "); give --replace-trim to replace it with the trail");
    }
    if (auto cut = OutlinesBetween(items, site.items, site.path_index + 1, i);
        !cut.empty()) {
      throw LottieError(at + ": the Trim Paths " + trim + " also trims " + JoinCut(cut, cut.size()) +
                        ", which replacing it would change");
    }
    site.replaced.push_back(i);
  }
  // A Trim Paths of an enclosing group (or of the layer's shapes), after the group
  // the path is in, trims it too, and every outline before it in that list. One
  // that trims this path alone can give way to the trail; one that trims others
  // as well cannot, as taking it out would draw them whole.
  for (std::string inner = site.items; inner.ends_with("/it");) {
    const auto [outer, group_index] = Split(inner.substr(0, inner.size() - 3));
    const json& outer_items = root[json::json_pointer(outer)];
    for (std::size_t i = group_index + 1; i < outer_items.size(); ++i) {
      if (TypeOf(outer_items[i]) != "tm") continue;
      const std::string trim = outer + "/" + std::to_string(i);
      std::vector<std::string> others;
      for (const std::string& name : OutlinesBetween(outer_items, outer, 0, i)) {
        if (!name.ends_with("(" + path.Pointer() + ")")) others.push_back(name);
      }
      if (!others.empty()) {
        throw LottieError(at + " is trimmed already by the Trim Paths " + trim +
                          " of an enclosing group, which also trims " +
                          JoinCut(others, others.size()) +
                          "; --replace-trim cannot help there, as taking it out would change "
                          "those paths too");
      }
      if (!replace) {
        throw LottieError(at + " is trimmed already by the Trim Paths " + trim +
                          " of an enclosing group, which trims this path alone; give "
                          "--replace-trim to take it out for the trail");
      }
      site.enclosing.push_back({outer, i});
    }
    inner = outer;
  }
  return site;
}

void InsertTrail(json& root, const TrailSite& site, json end_property) {
  json& items = root[json::json_pointer(site.items)];
  json trim = {{"ty", "tm"},
               {"nm", "Trail"},
               {"s", {{"a", 0}, {"k", 0}}},
               {"e", std::move(end_property)},
               {"o", {{"a", 0}, {"k", 0}}},
               {"m", 1}};
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(site.path_index) + 1, std::move(trim));
  // The old ones all sit after the path (PlanTrail saw to that): each is one
  // further along now.
  for (auto i = site.replaced.rbegin(); i != site.replaced.rend(); ++i) {
    const std::size_t at = *i + (*i > site.path_index ? 1 : 0);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // The enclosing ones sit after the groups that lead to the path, so taking them
  // out moves nothing on the way to it; the last found first keeps the indices of
  // the others in a list right.
  for (auto i = site.enclosing.rbegin(); i != site.enclosing.rend(); ++i) {
    json& list = root[json::json_pointer(i->items)];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i->index));
  }
}

std::vector<double> TrimShares(const LottiePath& path, double local_frame,
                               std::span<const double> layer_shares) {
  const PathShape layer_shape = path.ShapeAt(local_frame);
  const PathShape own = path.OwnShapeAt(local_frame);
  const Length in_layer = Measure(layer_shape);
  const Length in_own = Measure(own);
  if (in_layer.total <= 0 || in_own.total <= 0) return {layer_shares.begin(), layer_shares.end()};
  std::vector<double> shares;
  shares.reserve(layer_shares.size());
  for (double share : layer_shares) {
    // The same sampled parameter in both: found by length in the layer, read by
    // length in the path's own space, linear between the samples.
    const double goal = std::clamp(share, 0.0, 1.0) * in_layer.total;
    auto it = std::lower_bound(in_layer.along.begin(), in_layer.along.end(), goal);
    std::size_t k = std::clamp<std::size_t>(it - in_layer.along.begin(), 1, in_layer.along.size() - 1);
    const double span = in_layer.along[k] - in_layer.along[k - 1];
    const double part = span > 0 ? (goal - in_layer.along[k - 1]) / span : 0.0;
    shares.push_back(std::lerp(in_own.along[k - 1], in_own.along[k], part) / in_own.total);
  }
  return shares;
}

}  // namespace refhost::lottie
