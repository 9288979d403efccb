#include "lottie_walk.h"

#include <utility>

#include "lottie_node.h"

namespace refhost::lottie {

namespace {

constexpr int SHAPE_LAYER = 4;

const std::string* ItemType(const nlohmann::ordered_json& item) {
  if (!item.is_object()) return nullptr;
  const auto ty = item.find("ty");
  return ty != item.end() && ty->is_string() ? &ty->get_ref<const std::string&>() : nullptr;
}

// The first reshaping modifier after position `index` among a group's items.
std::string ModifierAfter(const nlohmann::ordered_json& items, std::size_t index,
                          const std::string& pointer) {
  for (std::size_t j = index + 1; j < items.size(); ++j) {
    if (ReshapingModifier(items[j]) != nullptr) return pointer + "/" + std::to_string(j);
  }
  return "";
}

class Walk {
 public:
  Walk(const Composition& composition, std::size_t layer_index,
       const std::function<void(const PathSite&)>& visit)
      : composition_(composition), layer_index_(layer_index), visit_(visit) {}

  void Masks(const nlohmann::ordered_json& masks, const std::string& layer_pointer,
             const std::string& layer_name) {
    for (std::size_t i = 0; i < masks.size(); ++i) {
      const nlohmann::ordered_json& mask = masks[i];
      if (!mask.is_object()) continue;
      const std::string name = layer_name + "/mask:" + NameOf(mask);
      const std::string pointer = layer_pointer + "/masksProperties/" + std::to_string(i);
      visit_({composition_, layer_index_, mask, name, pointer, true, groups_, NO_MODIFIER});
    }
  }

  // The items of a layer's `shapes` or of a group's `it`. The nesting is bounded
  // by the document's depth limit, two levels per group.
  void Items(const nlohmann::ordered_json& items, const std::string& pointer,
             const std::string& prefix) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const nlohmann::ordered_json& item = items[i];
      const std::string* type = ItemType(item);
      if (type == nullptr) continue;
      if (*type == "sh") {
        const std::string name = prefix + "/" + NameOf(item);
        const std::string item_pointer = pointer + "/" + std::to_string(i);
        const std::string modifier = Modifier(items, i, pointer);
        visit_({composition_, layer_index_, item, name, item_pointer, false, groups_, modifier});
      } else if (*type == "gr") {
        const auto it = item.find("it");
        if (it == item.end() || !it->is_array()) continue;
        const std::string group_pointer = pointer + "/" + std::to_string(i) + "/it";
        groups_.push_back(GroupTransform(*it, group_pointer));
        modifiers_.push_back(Modifier(items, i, pointer));
        Items(*it, group_pointer, prefix + "/" + NameOf(item));
        modifiers_.pop_back();
        groups_.pop_back();
      }
    }
  }

 private:
  // A group's transform is its `tr` item, which exporters write last; where
  // there are several, the last is taken.
  static GroupSite GroupTransform(const nlohmann::ordered_json& items, const std::string& pointer) {
    GroupSite site;
    for (std::size_t i = items.size(); i-- > 0;) {
      const std::string* type = ItemType(items[i]);
      if (type != nullptr && *type == "tr") {
        site.transform = &items[i];
        site.pointer = pointer + "/" + std::to_string(i);
        break;
      }
    }
    return site;
  }

  // The modifier that applies to the item at `index`: an outer group's, or one
  // after it in its own group.
  std::string Modifier(const nlohmann::ordered_json& items, std::size_t index,
                       const std::string& pointer) const {
    if (!modifiers_.empty() && !modifiers_.back().empty()) return modifiers_.back();
    return ModifierAfter(items, index, pointer);
  }

  inline static const std::string NO_MODIFIER;
  const Composition& composition_;
  std::size_t layer_index_;
  const std::function<void(const PathSite&)>& visit_;
  std::vector<GroupSite> groups_;
  std::vector<std::string> modifiers_;  // per enclosing group, outermost first
};

}  // namespace

const char* ReshapingModifier(const nlohmann::ordered_json& item) {
  static constexpr std::pair<const char*, const char*> MODIFIERS[] = {
      {"rd", "round corners"}, {"pb", "pucker and bloat"}, {"tw", "twist"},
      {"zz", "zig zag"},       {"op", "offset path"},      {"mm", "merge paths"}};
  const std::string* type = ItemType(item);
  if (type == nullptr) return nullptr;
  // Merge Paths in its "merge" mode (1) only gathers the paths into one shape and
  // moves no outline; its boolean modes (add, subtract, intersect, exclude) do.
  if (*type == "mm") {
    const auto mode = item.find("mm");
    if (mode != item.end() && mode->is_number() && *mode == 1) return nullptr;
  }
  for (const auto& [key, name] : MODIFIERS) {
    if (*type == key) return name;
  }
  return nullptr;
}

std::string NameOf(const nlohmann::ordered_json& object) {
  const auto nm = object.find("nm");
  return nm != object.end() && nm->is_string() ? nm->get<std::string>() : std::string();
}

void WalkPaths(const Document& document, const std::function<void(const PathSite&)>& visit) {
  for (const Composition& composition : Compositions(document)) {
    const nlohmann::ordered_json& layers = *composition.layers;
    for (std::size_t index = 0; index < layers.size(); ++index) {
      const nlohmann::ordered_json& layer = layers[index];
      if (!layer.is_object()) continue;
      const std::string pointer = composition.pointer + "/" + std::to_string(index);
      const std::string name = NameOf(layer);
      Walk walk(composition, index, visit);
      const auto masks = layer.find("masksProperties");
      if (masks != layer.end() && masks->is_array()) walk.Masks(*masks, pointer, name);
      const auto shapes = layer.find("shapes");
      const auto type = layer.find("ty");
      if (shapes != layer.end() && shapes->is_array() && type != layer.end() &&
          WholeNumber(*type) == SHAPE_LAYER) {
        walk.Items(*shapes, pointer + "/shapes", name);
      }
    }
  }
}

}  // namespace refhost::lottie
