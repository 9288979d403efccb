/*
 * Draws two kinds of PNG picture with Cairo: a bake over its mask, and a contact sheet of frames.
 * Both follow the same path: size an ARGB32 surface, paint a dark background, draw through a
 * context, release the context, then SavePng streams the surface out through
 * WriteStreamAtomically. ToSurface turns host Images into premultiplied Cairo pixels for both.
 * Text registers, on first use, an exit hook that frees the font caches. MaskPath turns a
 * MaskGeometry's vertices and tangents into cubic Béziers.
 */
#include "pictures.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "atomic_file.h"

namespace refhost::output {

namespace {

constexpr double PI = 3.14159265358979323846;
// Also the upper bound on a contact sheet's cell width.
constexpr int MAX_PICTURE_SIDE = 1600;  // a bake picture is scaled down to fit this
constexpr int MAX_SHEET_COLUMNS = 64;
// Height in picture pixels of the strip above the layer view that holds the title.
constexpr double TITLE_BAND = 28.0;
constexpr double TICK_LENGTH = 20.0;   // picture pixels
constexpr double TICK_SPACING = 28.0;  // picture pixels between ticked points, at least

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Cairo returns an error surface rather than null on failure, for example on an invalid size, so
// the status is checked and turned into an OutputError.
Surface NewSurface(const std::filesystem::path& file, int width, int height) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw OutputError(file, std::string("cannot make the picture: ") +
                                cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  return surface;
}

// A frame as a Cairo surface: 8-bit, premultiplied, native-endian ARGB words.
Surface ToSurface(const std::filesystem::path& file, const Image& image) {
  // Narrowed to 8 bits first. The surface is at least 1×1 so Cairo accepts it; for a zero side the
  // copy loops below do not run.
  Image narrow = ConvertDepth(image, Depth::BITS_8);
  Surface surface = NewSurface(file, std::max(image.width, 1), std::max(image.height, 1));
  // Flush before writing the data directly, and mark the surface dirty afterwards, so Cairo
  // neither overwrites nor ignores the new pixels.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  // A row may be longer than width times four bytes, so rows are found by stride.
  int stride = cairo_image_surface_get_stride(surface.get());
  const auto& pixels = std::get<std::vector<PF_Pixel8>>(narrow.pixels);
  // Rounded premultiply: colour 200 under alpha 128 gives (25600 + 127) / 255 = 100.
  auto premultiply = [](unsigned c, unsigned a) { return (c * a + 127) / 255; };
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      const PF_Pixel8& p =
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                 static_cast<std::size_t>(x)];
      // One native-endian word with alpha in the top byte is the layout CAIRO_FORMAT_ARGB32
      // expects.
      row[x] = (std::uint32_t{p.alpha} << 24) | (premultiply(p.red, p.alpha) << 16) |
               (premultiply(p.green, p.alpha) << 8) | premultiply(p.blue, p.alpha);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// The closure is the FILE* handed in by SavePng. A short write reports a write error, which
// SavePng turns into an OutputError.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

void SavePng(const std::filesystem::path& file, cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  // The OutputError is thrown from inside the writer callback, so it passes out through
  // WriteStreamAtomically.
  WriteStreamAtomically(file, [&](std::FILE* f) {
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, WriteToFile, f);
    if (status != CAIRO_STATUS_SUCCESS) {
      throw OutputError(file,
                        std::string("cannot write the picture: ") + cairo_status_to_string(status));
    }
  });
}

// Cairo and fontconfig keep font caches for the life of the process, and
// fontconfig stores them with offsets a leak checker cannot follow, so they are
// given back at exit: the sanitizer builds then report real leaks only.
void ReleaseFontCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

void Text(cairo_t* cr, double x, double y, double size, const std::string& text) {
  // A function-local static, so the exit hook is registered once, at the first Text call from
  // either picture. The cast only marks the value as used.
  static const bool registered = std::atexit(ReleaseFontCaches) == 0;
  (void)registered;
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// Paints the rectangle light grey, then gathers every dark square into one path and fills it once.
// Rows alternate their starting column through j % 2. The clip trims squares at the edges, and
// save/restore lifts the clip again.
void Checkerboard(cairo_t* cr, double x, double y, double w, double h) {
  constexpr double SQUARE = 8.0;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  for (int j = 0; j * SQUARE < h; ++j) {
    for (int i = (j % 2); i * SQUARE < w; i += 2)
      cairo_rectangle(cr, x + i * SQUARE, y + j * SQUARE, SQUARE, SQUARE);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

// The bounds of everything a bake picture shows, in layer pixels.
struct Bounds {
  // Starts as the layer rectangle and only grows. Add ignores NaN and infinite points, so they
  // never stretch the view.
  double x0, y0, x1, y1;
  void Add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

// Each segment runs from a to b, with a's out tangent and b's in tangent as control points
// relative to those vertices. A closed mask of three vertices gets three segments, the last
// wrapping back to v[0] through the modulo; an open one gets two. A single open vertex is only a
// move. An empty mask adds nothing to the path.
void MaskPath(cairo_t* cr, const MaskGeometry& mask) {
  const auto& v = mask.vertices;
  if (v.empty()) return;
  cairo_move_to(cr, v[0].x, v[0].y);
  std::size_t segments = mask.closed ? v.size() : v.size() - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const MaskVertex& a = v[i];
    const MaskVertex& b = v[(i + 1) % v.size()];
    cairo_curve_to(cr, a.x + a.out_x, a.y + a.out_y, b.x + b.in_x, b.y + b.in_y, b.x, b.y);
  }
  if (mask.closed) cairo_close_path(cr);
}

}  // namespace

void DrawBakePicture(const std::filesystem::path& file, const BakePicture& picture) {
  if (picture.width <= 0 || picture.height <= 0) throw OutputError(file, "the layer has no size");
  Bounds b{0, 0, static_cast<double>(picture.width), static_cast<double>(picture.height)};
  for (const MaskVertex& v : picture.mask.vertices) {
    b.Add(v.x, v.y);
    b.Add(v.x + v.in_x, v.y + v.in_y);
    b.Add(v.x + v.out_x, v.y + v.out_y);
  }
  for (const BakeSample& s : picture.samples) b.Add(s.x, s.y);
  // A 4% margin of the larger side on every edge. Example: a 1000×500 layer with everything inside
  // gets a margin of 40, giving bounds of 1080×580. The scale is then 1, and the picture is 1080
  // by 580 + 28 = 608 pixels.
  double margin = 0.04 * std::max(b.x1 - b.x0, b.y1 - b.y0);
  b.x0 -= margin;
  b.y0 -= margin;
  b.x1 += margin;
  b.y1 += margin;
  // The scale never goes above 1: small views are drawn 1:1, and larger ones shrink so their
  // longer side is 1600. A 4000-pixel view gets 0.4.
  double scale = std::min(1.0, MAX_PICTURE_SIDE / std::max(b.x1 - b.x0, b.y1 - b.y0));
  int width = std::max(1, static_cast<int>(std::ceil((b.x1 - b.x0) * scale)));
  int height = std::max(1, static_cast<int>(std::ceil((b.y1 - b.y0) * scale + TITLE_BAND)));

  Surface surface = NewSurface(file, width, height);
  Context cr(cairo_create(surface.get()));
  cairo_t* c = cr.get();
  cairo_set_source_rgb(c, 0.12, 0.12, 0.14);
  cairo_paint(c);
  cairo_set_source_rgb(c, 0.95, 0.95, 0.95);
  Text(c, 8, 19, 14, picture.title);

  // Layer coordinates from here on; line widths are set in picture pixels.
  cairo_translate(c, 0, TITLE_BAND);
  cairo_scale(c, scale, scale);
  cairo_translate(c, -b.x0, -b.y0);
  // One picture pixel in layer units. Line widths, dots and text sizes multiplied by px keep the
  // same on-screen size whatever the scale.
  double px = 1.0 / scale;

  if (picture.background != nullptr) {
    Surface frame = ToSurface(file, *picture.background);
    cairo_save(c);
    // Stretches a frame whose pixel size differs from the layer's onto the layer rectangle. The
    // max with 1 avoids dividing by zero.
    cairo_scale(c, static_cast<double>(picture.width) / std::max(picture.background->width, 1),
                static_cast<double>(picture.height) / std::max(picture.background->height, 1));
    cairo_set_source_surface(c, frame.get(), 0, 0);
    cairo_paint_with_alpha(c, 0.45);
    cairo_restore(c);
  }
  cairo_rectangle(c, 0, 0, picture.width, picture.height);
  cairo_set_source_rgb(c, 0.5, 0.5, 0.55);
  cairo_set_line_width(c, 1.0 * px);
  cairo_stroke(c);

  MaskPath(c, picture.mask);
  cairo_set_source_rgb(c, 1, 1, 1);
  cairo_set_line_width(c, 2.0 * px);
  cairo_stroke(c);
  // The handle squares are 6 picture pixels wide and filled in one pass, still in the white set
  // for the mask stroke.
  for (const MaskVertex& v : picture.mask.vertices) {
    cairo_rectangle(c, v.x - 3 * px, v.y - 3 * px, 6 * px, 6 * px);
  }
  cairo_fill(c);

  cairo_set_source_rgb(c, 0.2, 0.8, 1.0);
  for (const BakeSample& s : picture.samples) {
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
    // Starts each dot as its own sub-path, so Cairo draws no line from one arc to the next.
    cairo_new_sub_path(c);
    cairo_arc(c, s.x, s.y, 2.5 * px, 0, 2 * PI);
  }
  cairo_fill(c);

  // Heading ticks over the points: 0 degrees points up, angles run clockwise (y
  // grows downward). A heading runs along the path, so where the points lie close
  // together only every few get a tick, or the ticks would hide each other.
  cairo_set_source_rgb(c, 1.0, 0.6, 0.1);
  cairo_set_line_width(c, 2.0 * px);
  const BakeSample* last_ticked = nullptr;
  for (const BakeSample& s : picture.samples) {
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.angle)) continue;
    // Spacing is measured from the last ticked point, not the previous sample, so a run of close
    // points still gets a tick every 28 picture pixels.
    if (last_ticked != nullptr &&
        std::hypot(s.x - last_ticked->x, s.y - last_ticked->y) < TICK_SPACING * px)
      continue;
    last_ticked = &s;
    const double rad = s.angle * PI / 180.0;
    // Turns a heading into a screen direction: 0 degrees gives (0, −1), which points up, and 90
    // gives (1, 0), which points right.
    const double dx = std::sin(rad);
    const double dy = -std::cos(rad);
    const double tip_x = s.x + TICK_LENGTH * px * dx;
    const double tip_y = s.y + TICK_LENGTH * px * dy;
    cairo_move_to(c, s.x, s.y);
    cairo_line_to(c, tip_x, tip_y);
    // A small arrowhead, so the direction reads at a glance.
    cairo_move_to(c, tip_x - 5 * px * (dx + 0.6 * dy), tip_y - 5 * px * (dy - 0.6 * dx));
    cairo_line_to(c, tip_x, tip_y);
    cairo_line_to(c, tip_x - 5 * px * (dx - 0.6 * dy), tip_y - 5 * px * (dy + 0.6 * dx));
  }
  cairo_stroke(c);

  // The ring needs a finite first sample. A later finite sample does not take its place.
  if (!picture.samples.empty() && std::isfinite(picture.samples.front().x) &&
      std::isfinite(picture.samples.front().y)) {
    const BakeSample& start = picture.samples.front();
    cairo_set_source_rgb(c, 0.3, 1.0, 0.3);
    cairo_set_line_width(c, 2.5 * px);
    cairo_new_sub_path(c);
    cairo_arc(c, start.x, start.y, 9 * px, 0, 2 * PI);
    cairo_stroke(c);
    // The font size is scaled by px too, so the label reads at 13 picture pixels under the scaled
    // matrix.
    Text(c, start.x + 12 * px, start.y - 10 * px, 13 * px, "start");
  }
  // Destroys the context before the surface is flushed and written.
  cr.reset();
  SavePng(file, surface.get());
}

void DrawContactSheet(const std::filesystem::path& file, const std::vector<SheetCell>& cells,
                      int columns, int cell_width) {
  if (cells.empty()) throw OutputError(file, "a contact sheet needs at least one frame");
  if (columns < 1 || columns > MAX_SHEET_COLUMNS) throw OutputError(file, "bad column count");
  if (cell_width < 16 || cell_width > MAX_PICTURE_SIDE) throw OutputError(file, "bad cell width");
  constexpr int GAP = 8;
  constexpr int LABEL = 20;
  // Every cell has the height of the tallest frame at the cell width.
  double cell_height = 1;
  for (const SheetCell& cell : cells) {
    if (cell.image.width > 0)
      cell_height =
          std::max(cell_height, cell_width * double(cell.image.height) / cell.image.width);
  }
  // Rows are rounded up: 10 cells in 4 columns make 3 rows. used_columns narrows the sheet when
  // there are fewer cells than columns.
  int rows = static_cast<int>((cells.size() + static_cast<std::size_t>(columns) - 1) /
                              static_cast<std::size_t>(columns));
  int used_columns = std::min<int>(columns, static_cast<int>(cells.size()));
  int ch = static_cast<int>(std::ceil(cell_height));
  Surface surface =
      NewSurface(file, GAP + used_columns * (cell_width + GAP), GAP + rows * (ch + LABEL + GAP));
  Context cr(cairo_create(surface.get()));
  cairo_t* c = cr.get();
  cairo_set_source_rgb(c, 0.12, 0.12, 0.14);
  cairo_paint(c);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const SheetCell& cell = cells[i];
    double x =
        GAP + static_cast<double>(i % static_cast<std::size_t>(columns)) * (cell_width + GAP);
    double y =
        GAP + static_cast<double>(i / static_cast<std::size_t>(columns)) * (ch + LABEL + GAP);
    // A cell with an empty image is left blank, but its label is still drawn.
    if (cell.image.width > 0 && cell.image.height > 0) {
      double s = double(cell_width) / cell.image.width;
      double h = cell.image.height * s;
      // The checkerboard covers only the frame's own scaled height, not the whole cell.
      Checkerboard(c, x, y, cell_width, h);
      Surface frame = ToSurface(file, cell.image);
      cairo_save(c);
      cairo_translate(c, x, y);
      cairo_scale(c, s, s);
      cairo_set_source_surface(c, frame.get(), 0, 0);
      cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
      cairo_paint(c);
      // The mask outlines, as a viewer draws them over the frame: thin and half
      // transparent, so the marker on the path keeps its colour.
      for (const MaskGeometry& outline : cell.outlines) MaskPath(c, outline);
      cairo_set_source_rgba(c, 0.25, 0.8, 1.0, 0.5);
      cairo_set_line_width(c, 1.0 / s);
      cairo_stroke(c);
      cairo_restore(c);
    }
    cairo_set_source_rgb(c, 0.95, 0.95, 0.95);
    // The label baseline sits 15 pixels below the image area, inside the 20-pixel label band.
    Text(c, x, y + ch + 15, 12, cell.label);
  }
  cr.reset();
  SavePng(file, surface.get());
}

bool DrawsPictures() { return true; }

}  // namespace refhost::output
