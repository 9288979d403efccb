// The file's paths: listing them, finding one, and its shape at a time.
#include "lottie_paths.h"

#include <cmath>
#include <optional>
#include <string>

#include "lottie_keyframes.h"
#include "lottie_layer_read.h"
#include "lottie_node.h"
#include "lottie_shape.h"
#include "lottie_text.h"
#include "lottie_walk.h"

namespace refhost::lottie {

namespace {

// The components of a group transform that move its paths (opacity does not).
constexpr const char* GEOMETRY_COMPONENTS[] = {"a", "p", "s", "r", "sk", "sa"};

void CheckStatic(const Node& component) {
  // An expression is checked first, so it is reported even on an animated component.
  if (HasExpression(component.Value())) {
    component.Fail(
        "the path's group transform has an expression, which Lottie players do not run; "
        "only static group transforms are folded into a path");
  }
  if (IsAnimated(component.Value())) {
    component.Fail(
        "the path's group transform is animated; only static group transforms are folded "
        "into a path");
  }
}

// A group's transform folded into its paths must be the same at every time.
void CheckStaticTransform(const Node& transform) {
  if (!transform.IsObject()) return;  // TransformAt says what is wrong with it
  // Only the geometry keys are checked, so an animated opacity does not refuse the path.
  for (const char* key : GEOMETRY_COMPONENTS) {
    const std::optional<Node> component = transform.Optional(key);
    if (!component) continue;
    CheckStatic(*component);
    // A split position keeps x and y as properties of their own, and each must be static too.
    if (component->IsObject() && component->Has("s")) {  // a split position
      for (const char* axis : {"x", "y"}) {
        if (const auto part = component->Optional(axis)) CheckStatic(*part);
      }
    }
  }
}

// Each of the six fields is interpolated on its own; t = 0.5 gives the midpoint of points and
// tangents alike.
geometry::MaskVertex Lerp(const geometry::MaskVertex& a, const geometry::MaskVertex& b, double t) {
  return {std::lerp(a.x, b.x, t),         std::lerp(a.y, b.y, t),
          std::lerp(a.in_x, b.in_x, t),   std::lerp(a.in_y, b.in_y, t),
          std::lerp(a.out_x, b.out_x, t), std::lerp(a.out_y, b.out_y, t)};
}

bool IsFinite(const geometry::MaskVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.in_x) &&
         std::isfinite(v.in_y) && std::isfinite(v.out_x) && std::isfinite(v.out_y);
}

}  // namespace

// Builds a LottiePath from where the walk found it, refusing what cannot be
// read exactly.
class PathFinder {
 public:
  // Fills in the path's place and layer, composes the static transforms of its enclosing groups
  // into fold_, and reads either keyframes or one static shape. Any expression, animation of a
  // group transform, reshaping modifier or non-finite fold throws LottieError through Node::Fail.
  static LottiePath Make(const Document& document, const PathSite& site) {
    const std::string& file = document.File();
    LottiePath path;
    path.pointer_ = site.pointer;
    path.name_ = site.name;
    path.is_mask_ = site.is_mask;
    path.file_ = file;
    path.layer_ = ReadLayer(document, site.composition, site.layer_index);
    // The groups are taken last to first, and each transform is composed onto fold_ with Then.
    for (auto group = site.groups.rbegin(); group != site.groups.rend(); ++group) {
      if (group->transform == nullptr) continue;
      const Node transform(*group->transform, group->pointer, file);
      CheckStaticTransform(transform);
      // Reading the transform at frame 0 is enough because CheckStaticTransform has refused
      // anything that changes over time.
      path.fold_ = path.fold_.Then(TransformAt(*group->transform, 0, {file, group->pointer}));
      if (!path.fold_.IsFinite()) {
        transform.Fail(
            "folding the path's group transforms gives numbers too large to compute with");
      }
    }
    const Node item(site.item, site.pointer, file);
    // A non-empty modifier pointer refuses the path outright.
    if (!site.modifier.empty()) {
      // Players draw the path reshaped; a follower of the path as written would
      // leave the drawn line.
      const nlohmann::ordered_json& modifier =
          document.Json()[nlohmann::ordered_json::json_pointer(site.modifier)];
      Node(modifier, site.modifier, file)
          .Fail(std::string("a ") + ReshapingModifier(modifier) +
                " modifier reshapes the path as players draw it, which a follower of the path "
                "as written would not follow; apply or remove it first");
    }
    // Masks keep their shape under "pt", shape paths under "ks".
    const Node property = item.Required(site.is_mask ? "pt" : "ks");
    if (HasExpression(property.Value())) {
      property.Fail("the path has an expression, which Lottie players do not run");
    }
    // Only one of keyframes_ and static_shape_ is filled; Animated tells which.
    if (IsAnimated(property.Value())) {
      path.keyframes_ = ReadShapeKeyframes(property.Required("k"));
    } else {
      path.static_shape_ = ReadShape(property.Required("k"));
    }
    return path;
  }
};

bool LottiePath::Closed() const {
  // An animated path's closedness is taken from its first keyframe.
  return keyframes_.empty() ? static_shape_.closed : keyframes_.front().start.closed;
}

bool LottiePath::Animated() const { return !keyframes_.empty(); }

// A static path reports frame 0 as both its first and its last keyframe.
double LottiePath::FirstKeyFrame() const {
  return keyframes_.empty() ? 0 : keyframes_.front().time;
}

double LottiePath::LastKeyFrame() const { return keyframes_.empty() ? 0 : keyframes_.back().time; }

// FindSpan locates the keyframe for the frame. Before the first keyframe, after the last, or on a
// hold keyframe, the keyframe's start shape is used as is. Between keyframes, the eased progress
// interpolates each vertex toward the keyframe's own end shape, or the next keyframe's start when
// it has none.
PathShape LottiePath::OwnShapeAt(double local_frame) const {
  PathShape shape;
  if (keyframes_.empty()) {
    shape = static_shape_;
  } else {
    const KeyframeSpan span =
        FindSpan(keyframes_.size(), local_frame, [&](std::size_t i) { return keyframes_[i].time; });
    const ShapeKeyframe& keyframe = keyframes_[span.index];
    if (span.kind != KeyframeSpan::Kind::BETWEEN || keyframe.hold) {
      shape = keyframe.start;
    } else {
      const PathShape& end = keyframe.end ? *keyframe.end : keyframes_[span.index + 1].start;
      const Ease ease{keyframe.ease_out_x, keyframe.ease_out_y, keyframe.ease_in_x,
                      keyframe.ease_in_y};
      // The linear share of the span is mapped through the keyframe's ease; with a linear ease,
      // halfway stays 0.5.
      const double progress = ease.Progress(span.progress);
      shape.closed = keyframe.start.closed;
      // The vertex count comes from the start shape.
      shape.vertices.resize(keyframe.start.vertices.size());
      for (std::size_t k = 0; k < shape.vertices.size(); ++k) {
        shape.vertices[k] = Lerp(keyframe.start.vertices[k], end.vertices[k], progress);
      }
    }
  }
  return shape;
}

// The folded group transforms are applied to each vertex. The in and out tangents go through
// ApplyVector, since they are offsets from the vertex rather than points.
PathShape LottiePath::ShapeAt(double local_frame) const {
  PathShape shape = OwnShapeAt(local_frame);
  for (geometry::MaskVertex& v : shape.vertices) {
    fold_.Apply(v.x, v.y, v.x, v.y);
    fold_.ApplyVector(v.in_x, v.in_y, v.in_x, v.in_y);
    fold_.ApplyVector(v.out_x, v.out_y, v.out_x, v.out_y);
    // A fold or shape that overflows to infinity or NaN is reported with the frame it was read at.
    if (!IsFinite(v)) {
      throw LottieError(PlaceMessage(file_, pointer_,
                                     "the path's shape at frame " + FormatNumber(local_frame) +
                                         " has numbers too large to compute with"));
    }
  }
  return shape;
}

std::vector<PathListing> ListPaths(const Document& document) {
  std::vector<PathListing> listing;
  // The listing is in WalkPaths order, one entry per path, with its name and pointer.
  WalkPaths(document, [&](const PathSite& site) { listing.push_back({site.name, site.pointer}); });
  return listing;
}

namespace {

// What a pointer that names no path points at, for the message that says so.
[[noreturn]] void NotAPath(const Document& document, std::string_view pointer) {
  // A malformed pointer also throws a JSON exception here, and is reported the same way as one
  // that points at nothing.
  const nlohmann::ordered_json* value = nullptr;
  try {
    value = &document.Json().at(nlohmann::ordered_json::json_pointer(std::string(pointer)));
  } catch (const nlohmann::ordered_json::exception&) {
    throw LottieError(
        OneLine(document.File() + ": no path at " + Quote(pointer) + ": nothing is there"));
  }
  // The Node is built with no pointer and no file only to use Describe.
  std::string what = Node(*value, "", "").Describe();
  if (value->is_object()) {
    const auto ty = value->find("ty");
    if (ty != value->end() && ty->is_string())
      what += " with \"ty\": " + Quote(ty->get<std::string>());
    if (ty != value->end() && ty->is_number()) what += " with \"ty\": " + ty->dump();
    if (value->contains("nm")) what += " named " + Quote(NameOf(*value));
  }
  throw LottieError(OneLine(document.File() + ": no path at " + Quote(pointer) + ": it holds " +
                            what +
                            ", not a mask or a shape path (\"ty\": \"sh\") of a shape layer"));
}

std::optional<LottiePath> PathByPointer(const Document& document, std::string_view pointer) {
  std::optional<LottiePath> found;
  WalkPaths(document, [&](const PathSite& site) {
    // Only the first site with the pointer is built; PathFinder::Make may throw for a path it
    // cannot read.
    if (!found && site.pointer == pointer) found = PathFinder::Make(document, site);
  });
  return found;
}

}  // namespace

// The argument is tried in order: text starting with '/' as a pointer only; then as an exact path
// name; then as a layer's name when that layer has exactly one path. Several matches at any step,
// or none at the end, throw a message listing the candidates.
LottiePath FindPath(const Document& document, std::string_view name_or_pointer) {
  const std::string& file = document.File();
  if (!name_or_pointer.empty() && name_or_pointer.front() == '/') {
    if (auto path = PathByPointer(document, name_or_pointer)) return std::move(*path);
    NotAPath(document, name_or_pointer);
  }
  std::vector<std::string> pointers;
  WalkPaths(document, [&](const PathSite& site) {
    if (site.name == name_or_pointer) pointers.push_back(site.pointer);
  });
  // The pointer came from the same walk, so PathByPointer finds it.
  if (pointers.size() == 1) return *PathByPointer(document, pointers.front());
  if (pointers.size() > 1) {
    throw LottieError(OneLine(file + ": " + Quote(name_or_pointer) + " names " +
                              std::to_string(pointers.size()) + " paths: " + JoinCut(pointers) +
                              "; give one of these pointers instead"));
  }
  // A layer's name alone stands for the layer's one path, when it has only one.
  std::vector<std::string> layer_paths, layer_path_names;
  WalkPaths(document, [&](const PathSite& site) {
    // Each path's layer is looked up through its composition's layers and its index to compare the
    // layer's name.
    if (NameOf((*site.composition.layers)[site.layer_index]) == name_or_pointer) {
      layer_paths.push_back(site.pointer);
      layer_path_names.push_back(site.name);
    }
  });
  if (layer_paths.size() == 1) return *PathByPointer(document, layer_paths.front());
  if (layer_paths.size() > 1) {
    throw LottieError(OneLine(file + ": the layer " + Quote(name_or_pointer) + " has " +
                              std::to_string(layer_paths.size()) +
                              " paths; name one: " + JoinCut(layer_path_names)));
  }
  std::vector<std::string> names;
  // ListPaths is walked once more only to name every path in the message.
  for (PathListing& line : ListPaths(document)) names.push_back(std::move(line.name));
  throw LottieError(OneLine(file + ": no path " + Quote(name_or_pointer) +
                            (names.empty() ? "; the file has no masks and no shape paths"
                                           : "; the file's paths: " + JoinCut(names))));
}

}  // namespace refhost::lottie
