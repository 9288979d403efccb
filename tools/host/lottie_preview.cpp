/*
 * Builds two previews of a followed animation with the followed paths outlined. One is an HTML
 * page that plays the file in lottie-web under a dashed SVG overlay per path. The other is a
 * contact sheet of up to fifteen rendered frames. Both go through OutlinedPaths, which resolves
 * each mask source to its path, parent chain and span of whole frames. Both also use OutlineAt,
 * which carries the path's shape through that chain into composition pixels at a frame. The first
 * source's document supplies size, frame rate and in point to both.
 */
#include "lottie_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "refhost/lottie/lottie_transform.h"
#include "refhost/output/atomic_file.h"
#include "refhost/output/lottie_player.h"
#include "refhost/output/pictures.h"

namespace thimbleroute_cli {

namespace {

namespace lottie = refhost::lottie;
namespace output = refhost::output;

// The sheet shows at most this many frames, laid out in five columns of 320-pixel cells.
constexpr int PREVIEW_CELLS = 15;
constexpr int PREVIEW_COLUMNS = 5;
constexpr int PREVIEW_CELL_WIDTH = 320;
// Renders wider than two cells are scaled down to this width; narrower ones keep their own size.
constexpr int MAX_RENDER_WIDTH = 2 * PREVIEW_CELL_WIDTH;

// The path at a frame of its composition, in the composition's pixels: its shape
// then, carried by its layer's transform and its parents' (`chain`, nearest first).
output::MaskGeometry OutlineAt(const lottie::Document& document, const lottie::LottiePath& path,
                               const std::vector<lottie::LayerInfo>& chain, double frame,
                               double scale) {
  // The shape is read in its own layer's time, and each transform below in its own layer's local
  // frame, since the path's layer and its parents may be offset or stretched in time differently.
  const lottie::PathShape shape = path.ShapeAt(path.Layer().LocalFrame(frame));
  lottie::Affine to_composition;
  for (const lottie::LayerInfo& l : chain) {
    const nlohmann::ordered_json& json =
        document.Json()[nlohmann::ordered_json::json_pointer(l.pointer)];
    // A layer without "ks" adds no transform.
    if (json.contains("ks")) {
      to_composition = to_composition.Then(
          lottie::TransformAt(json["ks"], l.LocalFrame(frame),
                              lottie::PropertyPlace{document.File(), l.pointer + "/ks"}));
    }
  }
  // The scale comes after every layer transform, so the outline matches a render scaled by the
  // same factor: a 1920-wide composition drawn 640 wide gets 1/3.
  to_composition = to_composition.Then(lottie::Affine{scale, 0, 0, scale, 0, 0});
  output::MaskGeometry outline{shape.closed, {}};
  for (const output::MaskVertex& v : shape.vertices) {
    output::MaskVertex out;
    double in_x, in_y, out_x, out_y;
    // The handles are relative to their vertex, so each handle's end is carried as a point and the
    // new handle is taken as its difference from the carried vertex.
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

// A path to outline: its shape and the layers that carry it, and the whole
// frames of the file's own frames that its layer spans. Only a path of the main
// composition runs on the player's frames; one inside a precomposition runs on
// that composition's clock, so it is not outlined.
struct Outlined {
  lottie::LottiePath path;
  std::vector<lottie::LayerInfo> chain;
  // An empty span (last below first) until the constructor sets it.
  double first = 0, last = -1;
  bool drawn = false;

  explicit Outlined(const refhost::scene::LottieMaskSource& source)
      : path(lottie::FindPath(*source.document, source.pointer)),
        chain(lottie::ParentChain(*source.document, source.layer)),
        first(std::max(source.layer.FirstWholeFrame(), source.document->InPoint())),
        last(std::min(source.layer.EndWholeFrame(), source.document->OutPoint()) - 1),
        drawn(source.layer.composition == "/layers") {}
};

std::vector<Outlined> OutlinedPaths(const std::vector<refhost::scene::LottieMaskSource>& paths) {
  std::vector<Outlined> outlined;
  for (const refhost::scene::LottieMaskSource& source : paths) outlined.emplace_back(source);
  return outlined;
}

// An outline as SVG path data, in the composition's pixels.
std::string SvgPath(const output::MaskGeometry& outline) {
  const std::vector<output::MaskVertex>& v = outline.vertices;
  std::string d;
  char part[160];
  // An empty outline gives an empty string, which the page script draws as nothing.
  if (v.empty()) return d;
  std::snprintf(part, sizeof part, "M%.2f %.2f", v[0].x, v[0].y);
  d += part;
  // A closed path has a segment back to its first vertex. Four vertices give four cubics when
  // closed, the last wrapping to vertex 0 by the modulo, and three when open.
  const std::size_t segments = outline.closed ? v.size() : v.size() - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const output::MaskVertex& a = v[i];
    const output::MaskVertex& b = v[(i + 1) % v.size()];
    // Each cubic runs from a to b, with a's out handle and b's in handle made absolute as its
    // control points.
    std::snprintf(part, sizeof part, "C%.2f %.2f %.2f %.2f %.2f %.2f", a.x + a.out_x, a.y + a.out_y,
                  b.x + b.in_x, b.y + b.in_y, b.x, b.y);
    d += part;
  }
  if (outline.closed) d += "Z";
  return d;
}

// The page's script: lottie-web plays the animation kept in the page; the slider
// follows the playhead and moves it; the path is drawn at each whole frame.
constexpr const char* PAGE_SCRIPT = R"(
const data = JSON.parse(document.getElementById('animation').textContent);
const outlines = JSON.parse(document.getElementById('outline').textContent);
const slider = document.getElementById('frame');
const label = document.getElementById('label');
const button = document.getElementById('play');
const overlay = document.getElementById('overlay');
const paths = outlines.map(() => {
  const path = document.createElementNS('http://www.w3.org/2000/svg', 'path');
  for (const [name, value] of [['fill', 'none'], ['stroke', '#00b4ff'], ['stroke-width', '2'],
                               ['stroke-dasharray', '6 4']])
    path.setAttribute(name, value);
  overlay.appendChild(path);
  return path;
});
const anim = lottie.loadAnimation({ container: document.getElementById('player'),
  renderer: 'svg', loop: true, autoplay: true, animationData: data });
function show(frame) {
  const whole = Math.round(frame);
  slider.value = whole;
  label.textContent = 'frame ' + whole + ' (' + (whole / data.fr).toFixed(2) + ' s)';
  outlines.forEach((outline, i) => {
    const inside = whole >= outline.first && whole <= outline.last;
    const d = outline.d.length === 1 ? outline.d[0] : outline.d[whole - outline.first];
    paths[i].setAttribute('d', inside && d ? d : '');
  });
}
anim.addEventListener('enterFrame', () => show(anim.currentFrame + data.ip));
button.addEventListener('click', () => {
  if (anim.isPaused) { anim.play(); button.textContent = 'Pause'; }
  else { anim.pause(); button.textContent = 'Play'; }
});
slider.addEventListener('input', () => {
  anim.goToAndStop(Number(slider.value) - data.ip, true);
  button.textContent = 'Play';
  show(Number(slider.value));
});
window.preview = { anim, show };
show(data.ip);
)";

// JSON inside a script element: "</" could close the element, "<\/" means the same.
std::string ScriptSafe(const std::string& text) {
  // A "</script>" inside a JSON string becomes "<\/script>", which JSON.parse reads back as the
  // same text.
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    safe += text[i];
    if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') safe += '\\';
  }
  return safe;
}

// Escapes only what text between tags needs, which is where the title and heading are placed.
std::string HtmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

}  // namespace

// The lottie-web script path fixed at build time, if one was given and names a regular file;
// otherwise nullopt. The error code keeps a missing or unreadable path from throwing.
std::optional<std::filesystem::path> LottieWebScript() {
#ifdef THIMBLEROUTE_LOTTIE_WEB
  std::error_code ignored;
  if (std::filesystem::is_regular_file(THIMBLEROUTE_LOTTIE_WEB, ignored))
    return std::filesystem::path(THIMBLEROUTE_LOTTIE_WEB);
#endif
  return std::nullopt;
}

void WriteLottiePreviewPage(const std::filesystem::path& page, const std::string& animation,
                            const std::vector<refhost::scene::LottieMaskSource>& paths,
                            const std::filesystem::path& player_script) {
  // at(0) throws on an empty list. OutlineAt reads every outline's transforms from this first
  // document.
  const lottie::Document& document = *paths.at(0).document;
  nlohmann::json outlines = nlohmann::json::array();
  for (const Outlined& o : OutlinedPaths(paths)) {
    nlohmann::json outline = {{"first", o.first}, {"last", o.last}, {"d", nlohmann::json::array()}};
    // An outline not drawn, or one with an empty span, keeps an empty "d", so the script's lookup
    // finds nothing to draw.
    if (o.drawn && o.last >= o.first) {
      std::vector<std::string> d;
      // One string per whole frame from first to last inclusive, at scale 1, since the overlay's
      // viewBox is in composition pixels.
      for (double frame = o.first; frame <= o.last; ++frame)
        d.push_back(SvgPath(OutlineAt(document, o.path, o.chain, frame, 1.0)));
      const bool still =
          std::all_of(d.begin(), d.end(), [&](const std::string& one) { return one == d.front(); });
      // A path that never changes keeps one string, which the script uses at every frame of its
      // span. A still path over frames 0 to 59 sends one string, not 60.
      if (still) d.resize(1);
      outline["d"] = d;
    }
    outlines.push_back(std::move(outline));
  }
  const int width = document.Width();
  const int height = document.Height();
  const double step_first = document.InPoint();
  // The slider runs over the file's whole frames. The out point is exclusive, so in point 0 and
  // out point 90 give 0 to 89, and the maximum never falls below the in point.
  const double step_last = std::max(document.InPoint(), document.OutPoint() - 1);
  char size[64];
  std::snprintf(size, sizeof size, "width:%dpx;height:%dpx", width, height);
  char range[96];
  std::snprintf(range, sizeof range, "min=\"%g\" max=\"%g\" step=\"1\"", step_first, step_last);
  char view[64];
  std::snprintf(view, sizeof view, "0 0 %d %d", width, height);
  const std::string title = HtmlText(page.stem().string());
  std::string html;
  // The animation and the outlines sit in JSON script elements that PAGE_SCRIPT parses. The player
  // is loaded by the PREVIEW_PLAYER_SCRIPT name relative to the page, which is why it is copied
  // beside the page below. The script adds the in point to lottie-web's current frame to get the
  // file's frame.
  html += "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
          "</title>\n<style>\n"
          "body { font: 14px sans-serif; margin: 16px; background: #f4f4f4; }\n"
          "#stage { position: relative; background: #fff; box-shadow: 0 0 0 1px #ccc; }\n"
          "#player, #overlay { position: absolute; left: 0; top: 0; width: 100%; height: 100%; }\n"
          "#overlay { pointer-events: none; }\n"
          "#controls { display: flex; gap: 12px; align-items: center; margin-top: 10px; }\n"
          "#frame { flex: 1; }\n"
          "</style>\n</head>\n<body>\n<h1 style=\"font-size:16px\">" +
          title + "</h1>\n<div id=\"stage\" style=\"" + size +
          "\">\n"
          "<div id=\"player\"></div>\n<svg id=\"overlay\" viewBox=\"" +
          view +
          "\"></svg>\n</div>\n"
          "<div id=\"controls\" style=\"width:" +
          std::to_string(width) +
          "px\">"
          "<button id=\"play\">Pause</button><input id=\"frame\" type=\"range\" " +
          range +
          "><span id=\"label\"></span></div>\n"
          "<script src=\"" +
          std::string(PREVIEW_PLAYER_SCRIPT) +
          "\"></script>\n"
          "<script id=\"animation\" type=\"application/json\">" +
          ScriptSafe(animation) + "</script>\n<script id=\"outline\" type=\"application/json\">" +
          ScriptSafe(outlines.dump()) + "</script>\n<script>" + PAGE_SCRIPT +
          "</script>\n</body>\n</html>\n";

  // The player script is written first, through a temporary file. If the copy throws, the page is
  // not written.
  output::WriteFileAtomically(
      page.parent_path() / PREVIEW_PLAYER_SCRIPT, [&](const std::filesystem::path& temp) {
        std::filesystem::copy_file(player_script, temp,
                                   std::filesystem::copy_options::overwrite_existing);
      });
  output::WriteTextAtomically(page, html);
}

void DrawLottiePreview(const std::filesystem::path& file, const std::string& animation,
                       const std::vector<refhost::scene::LottieMaskSource>& paths) {
  // The player counts frames from the document's in point, hence the subtraction when rendering.
  const output::LottiePlayer player(animation);
  const lottie::Document& document = *paths.at(0).document;
  const std::vector<Outlined> outlined = OutlinedPaths(paths);
  // The sheet covers all spans together, from the earliest first to the latest last, undrawn paths
  // included.
  double first = outlined.front().first, last = outlined.front().last;
  for (const Outlined& o : outlined) {
    first = std::min(first, o.first);
    last = std::max(last, o.last);
  }
  // For a 1920x1080 player the width is capped at 640, the scale is 1/3 and the height is 360. A
  // zero-width player keeps scale 1, and the height is never below 1.
  const int width = std::min(player.Width(), MAX_RENDER_WIDTH);
  const double scale = player.Width() > 0 ? static_cast<double>(width) / player.Width() : 1.0;
  const int height = std::max(1, static_cast<int>(std::lround(player.Height() * scale)));

  std::vector<output::SheetCell> cells;
  // One cell per frame when the span is shorter than fifteen frames: frames 0 to 9 give ten cells.
  // An empty span gives none.
  const int count =
      last < first ? 0 : static_cast<int>(std::min<double>(PREVIEW_CELLS, last - first + 1));
  for (int i = 0; i < count; ++i) {
    // The frames are spread evenly and rounded. Over 0 to 89 the step is 89/14, about 6.36, giving
    // 0, 6, 13, 19 and so on up to 89. A single cell takes the first frame, which also avoids
    // dividing by zero.
    const double frame =
        count == 1 ? first : std::round(first + (last - first) * i / (count - 1.0));
    output::SheetCell cell;
    cell.image = player.Render(static_cast<std::size_t>(frame - document.InPoint()), width, height);
    char label[48];
    // The seconds count from composition frame 0, not from the in point.
    std::snprintf(label, sizeof label, "frame %g (%.2f s)", frame, frame / document.FrameRate());
    cell.label = label;
    for (const Outlined& o : outlined) {
      // Each path is outlined only at frames inside its own span, at the sheet's scale.
      if (o.drawn && frame >= o.first && frame <= o.last)
        cell.outlines.push_back(OutlineAt(document, o.path, o.chain, frame, scale));
    }
    cells.push_back(std::move(cell));
  }
  // At most five columns, fewer for a short sheet, and never fewer than one, even with no cells.
  output::DrawContactSheet(file, cells, std::max(1, std::min(PREVIEW_COLUMNS, count)),
                           PREVIEW_CELL_WIDTH);
}

}  // namespace thimbleroute_cli
