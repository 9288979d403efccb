#include "lottie_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "refhost/lottie/lottie_transform.h"
#include "refhost/output/lottie_player.h"
#include "refhost/output/pictures.h"

namespace thimbleroute_cli {

namespace {

namespace lottie = refhost::lottie;
namespace output = refhost::output;

constexpr int PREVIEW_CELLS = 15;
constexpr int PREVIEW_COLUMNS = 5;
constexpr int PREVIEW_CELL_WIDTH = 320;
constexpr int MAX_RENDER_WIDTH = 2 * PREVIEW_CELL_WIDTH;

// The path at a frame of its composition, in the composition's pixels: its shape
// then, carried by its layer's transform and its parents' (`chain`, nearest first).
output::MaskGeometry OutlineAt(const lottie::Document& document, const lottie::LottiePath& path,
                               const std::vector<lottie::LayerInfo>& chain, double frame,
                               double scale) {
  const lottie::PathShape shape = path.ShapeAt(path.Layer().LocalFrame(frame));
  lottie::Affine to_composition;
  for (const lottie::LayerInfo& l : chain) {
    const nlohmann::ordered_json& json =
        document.Json()[nlohmann::ordered_json::json_pointer(l.pointer)];
    if (json.contains("ks")) {
      to_composition = to_composition.Then(
          lottie::TransformAt(json["ks"], l.LocalFrame(frame),
                              lottie::PropertyPlace{document.File(), l.pointer + "/ks"}));
    }
  }
  to_composition = to_composition.Then(lottie::Affine{scale, 0, 0, scale, 0, 0});
  output::MaskGeometry outline{shape.closed, {}};
  for (const output::MaskVertex& v : shape.vertices) {
    output::MaskVertex out;
    double in_x, in_y, out_x, out_y;
    to_composition.Apply(v.x, v.y, out.x, out.y);
    to_composition.Apply(v.x + v.in_x, v.y + v.in_y, in_x, in_y);
    to_composition.Apply(v.x + v.out_x, v.y + v.out_y, out_x, out_y);
    out.in_x = in_x - out.x;
    out.in_y = in_y - out.y;
    out.out_x = out_x - out.x;
    out.out_y = out_y - out.y;
    outline.vertices.push_back(out);
  }
  return outline;
}

}  // namespace

void DrawLottiePreview(const std::filesystem::path& file, const std::string& animation,
                       const refhost::scene::LottieMaskSource& source) {
  const output::LottiePlayer player(animation);
  const lottie::Document& document = *source.document;
  const lottie::LottiePath path = lottie::FindPath(document, source.pointer);
  // Only the main composition's frames are the player's frames; a path inside a
  // precomposition runs on that composition's clock, so it is not outlined.
  const bool outlined = source.layer.composition == "/layers";

  const std::vector<lottie::LayerInfo> chain = lottie::ParentChain(document, source.layer);
  const double first = std::max(source.layer.FirstWholeFrame(), document.InPoint());
  const double last = std::min(source.layer.EndWholeFrame(), document.OutPoint()) - 1;
  const int width = std::min(player.Width(), MAX_RENDER_WIDTH);
  const double scale = player.Width() > 0 ? static_cast<double>(width) / player.Width() : 1.0;
  const int height = std::max(1, static_cast<int>(std::lround(player.Height() * scale)));

  std::vector<output::SheetCell> cells;
  const int count =
      last < first ? 0 : static_cast<int>(std::min<double>(PREVIEW_CELLS, last - first + 1));
  for (int i = 0; i < count; ++i) {
    const double frame =
        count == 1 ? first : std::round(first + (last - first) * i / (count - 1.0));
    output::SheetCell cell;
    cell.image = player.Render(static_cast<std::size_t>(frame - document.InPoint()), width, height);
    char label[48];
    std::snprintf(label, sizeof label, "frame %g (%.2f s)", frame, frame / document.FrameRate());
    cell.label = label;
    if (outlined) cell.outlines.push_back(OutlineAt(document, path, chain, frame, scale));
    cells.push_back(std::move(cell));
  }
  output::DrawContactSheet(file, cells, std::max(1, std::min(PREVIEW_COLUMNS, count)),
                           PREVIEW_CELL_WIDTH);
}

}  // namespace thimbleroute_cli
