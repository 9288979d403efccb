// The paths of a Lottie file, found by name or JSON pointer: a layer's masks and
// the shape paths inside a shape layer's groups, in the layer's own space, as the
// host keeps masks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lottie_document.h"
#include "lottie_transform.h"
#include "refhost/geometry/mask_geometry.h"

namespace refhost::lottie {

// A layer in one of the file's compositions (the root's `layers` or an asset's).
struct LayerInfo {
  std::string pointer;        // "/layers/3" or "/assets/0/layers/1"
  std::string composition;    // the array it is in: "/layers" or "/assets/0/layers"
  std::string name;           // `nm` ("" when the layer has none)
  std::optional<int> index;   // `ind`
  std::optional<int> parent;  // `parent`: the `ind` of its parent layer
  int type = 0;               // `ty`: 0 precomp, 1 solid, 2 image, 3 null, 4 shape, 5 text
  double in_point = 0;        // `ip`, frames of its composition
  double out_point = 0;       // `op`
  double start_time = 0;      // `st`: its own time 0 in frames of its composition
  double stretch = 1;         // `sr`
  // The layer's own size, which the effect's layer takes: a solid's `sw`, `sh`, a
  // precomp's `w`, `h` (or its composition's), an image's asset's `w`, `h`,
  // otherwise the composition's (a shape layer is as large as its composition in
  // the host). A precomp asset's composition is as large as the asset's own
  // `w`, `h`, or else as a precomp layer that shows it says.
  int width = 0;
  int height = 0;

  // The layer's own time (the frames its keyframes are at) for a frame of its
  // composition: (frame - st) / sr.
  double LocalFrame(double composition_frame) const;
  // The whole frames of its composition it shows: from the first at or after its
  // in-point up to (not including) the first at or after its out-point. Exporters
  // write these points as floats that may carry rounding dust.
  double FirstWholeFrame() const;
  double EndWholeFrame() const;
};

// A path's shape at one time: vertices in layer pixels, tangents relative to
// their vertex.
struct PathShape {
  bool closed = false;
  std::vector<geometry::MaskVertex> vertices;
};

// A keyframe of a path's shape as read, before the groups' transforms apply. An
// older exporter's last keyframe carries its time alone; its `start` is then the
// `e` of the keyframe before it.
struct ShapeKeyframe {
  double time = 0;
  bool hold = false;
  double ease_out_x = 0, ease_out_y = 0, ease_in_x = 1, ease_in_y = 1;
  PathShape start;               // `s`
  std::optional<PathShape> end;  // `e`, where the keyframe carries one
};

// One path of the file: a mask or a shape path with the static transforms of the
// groups it sits in folded into its vertices.
class LottiePath {
 public:
  const std::string& Pointer() const { return pointer_; }  // "/layers/3/shapes/0/it/1"
  const std::string& Name() const { return name_; }        // "Road/Group 1/Path 1"
  const LayerInfo& Layer() const { return layer_; }
  bool IsMask() const { return is_mask_; }
  bool Closed() const;
  bool Animated() const;  // keyframed
  // The shape at a frame of the layer's own time, with the file's easing between
  // keyframes (bezier and hold, in either keyframe form the exporters write) and the
  // first and last shapes held outside them. Throws LottieError, naming the path,
  // when the shape's numbers are too large to compute with (not finite).
  PathShape ShapeAt(double local_frame) const;
  // The same shape in the path's own space, before its groups' transforms: where
  // its group's modifiers, such as Trim Paths, measure it.
  PathShape OwnShapeAt(double local_frame) const;
  // The layer-time frames of the first and last keyframes (both 0 when static).
  double FirstKeyFrame() const;
  double LastKeyFrame() const;

 private:
  friend class PathFinder;
  std::string pointer_;
  std::string name_;
  LayerInfo layer_;
  bool is_mask_ = false;
  std::string file_;                      // for messages
  PathShape static_shape_;                // as read, when not keyframed
  std::vector<ShapeKeyframe> keyframes_;  // in the file's order; empty when static
  Affine fold_;                           // the groups' transforms, composed innermost first
};

// A line of the listing that an error shows: every path by name, with its pointer.
struct PathListing {
  std::string name;
  std::string pointer;
};

// Every mask and shape path of every composition, in file order: the root's
// layers, then each precomp asset's; in a layer, its masks, then its shapes depth
// first. Paths that FindPath would refuse are listed too.
std::vector<PathListing> ListPaths(const Document& document);

// A path by name ("Road/Group 1/Path 1", "Road/mask:Mask 1": the layer's name, then
// the groups' names, then the path's; a mask as "mask:" and its name) or by JSON
// pointer ("/layers/3/shapes/0/it/1", "/layers/3/masksProperties/0"), or by the
// name of a layer that has exactly one path ("Road"). Throws
// LottieError when nothing matches (listing the paths there are, by name), when a
// name matches twice (listing the pointers of each), and for what cannot be
// folded exactly: an animated group transform, an expression on the path or on a
// group transform (each naming the property by its pointer), a path whose
// keyframes change its vertex count or closedness, a shape that is not one (arrays
// of different lengths, values that are not numbers), and a layer with no time of
// its own (`sr` 0). A name that starts with "/" is taken for a pointer.
LottiePath FindPath(const Document& document, std::string_view name_or_pointer);

// A layer of one composition (`composition`, as in LayerInfo) by name, or by its
// `ind` written "#3". Throws LottieError when none or more than one matches.
LayerInfo FindLayer(const Document& document, std::string_view composition,
                    std::string_view name_or_index);
// A layer by its pointer ("/layers/3"), e.g. a path's or a follower's parent.
LayerInfo LayerAt(const Document& document, std::string_view pointer);

// The layer and its parents, nearest first, as players chain them: a parent that
// is not in the layer's composition ends the chain, since players ignore it.
// Throws LottieError for parents that form a loop.
std::vector<LayerInfo> ParentChain(const Document& document, const LayerInfo& layer);

}  // namespace refhost::lottie
