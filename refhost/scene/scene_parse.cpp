// Reading a scene: every key known, every value of the right kind and range, every
// reference resolved, before anything runs.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <span>
#include <variant>

#include "json_reader.h"
#include "lottie_source.h"
#include "refhost/output/atomic_file.h"
#include "refhost/output/image_files.h"
#include "scene.h"

namespace refhost::scene {

namespace {

// Limits that keep a scene within what a host can hold: AE's largest layer side,
// mask coordinates far beyond any layer, and a bounded number of frames so that
// no bake or range runs for ever.
constexpr std::int64_t MAX_LAYER_SIDE = 30000;
// This bounds every vertex coordinate and tangent that Coordinate reads.
constexpr double MAX_COORDINATE = 1e6;
// This caps the frames a duration may hold and the stride of a render range's every.
constexpr std::int64_t MAX_FRAMES = 1000000;
constexpr std::int64_t A_LONG_MAX = std::numeric_limits<A_long>::max();
constexpr std::int64_t A_LONG_MIN = std::numeric_limits<A_long>::min();
// PF_Fixed holds 16.16: values from -32768 up to just below 32768.
constexpr double FIXED_MIN = -32768.0;
// 2147483647 / 65536 is about 32767.99998, the largest 16.16 value.
constexpr double FIXED_MAX = 2147483647.0 / 65536.0;
// Step names are at most this many characters, since they become parts of output file names.
constexpr std::size_t MAX_NAME = 64;

// "a, b, c" (or "a, b or c" with `last` " or "), each name as given or quoted.
template <class Names, class Show>
std::string ListOf(const Names& names, Show show, const char* last = ", ") {
  std::string list;
  std::size_t i = 0;
  for (const auto& name : names) {
    // A separator goes before every name but the first, and `last` goes before the final one: with
    // " or ", {a, b, c} gives "a, b or c". Names needs std::size.
    if (i > 0) list += i + 1 == std::size(names) ? last : ", ";
    list += show(name);
    ++i;
  }
  return list;
}

// Builds one Scene in scene_, member by member. Each reader checks its node and reports the first
// problem through JsonNode::Fail. Code after a Fail call assumes the check passed, so it depends
// on Fail not returning.
class Parser {
 public:
  Parser(const std::string& file, const std::filesystem::path& base_dir, LottieDocuments documents)
      : base_dir_(base_dir), documents_(std::move(documents)) {
    scene_.file = file;
  }

  // The order of these calls matters. The layer comes before the steps, because render depth and
  // downsample limits read it. The time comes before the masks, params and steps, which read it
  // for Lottie masks and for the time ranges. The masks come before the params, so that a Path
  // value can be checked against FindMask.
  Scene Parse(const JsonNode& root) {
    root.ExpectObject({"description", "layer", "time", "masks", "params", "steps"});
    if (auto d = root.Optional("description")) scene_.description = d->String();
    ParseLayer(root.Required("layer"));
    ParseTime(root.Required("time"));
    if (auto masks = root.Optional("masks")) ParseMasks(*masks);
    if (auto params = root.Optional("params")) ParseParams(*params);
    ParseSteps(root.Required("steps"));
    // scene_ is moved out, so a Parser parses only once.
    return std::move(scene_);
  }

 private:
  void ParseLayer(const JsonNode& node) {
    node.ExpectObject({"width", "height", "depth", "image", "pattern", "color", "colors"});
    Layer& layer = scene_.layer;
    if (auto d = node.Optional("depth")) layer.depth = ParseDepth(*d);
    std::optional<JsonNode> width = node.Optional("width");
    std::optional<JsonNode> height = node.Optional("height");
    // Each side is limited to 1 to MAX_LAYER_SIDE. For an image layer these values are only
    // compared with the image's size below.
    if (width) layer.width = static_cast<int>(width->Integer(1, MAX_LAYER_SIDE));
    if (height) layer.height = static_cast<int>(height->Integer(1, MAX_LAYER_SIDE));

    auto image = node.Optional("image");
    auto pattern = node.Optional("pattern");
    // The check is reported at the pattern key.
    if (image && pattern) pattern->Fail("a layer has an image or a pattern, not both");
    if (image) {
      for (const char* key : {"color", "colors"}) {
        if (auto n = node.Optional(key))
          n->Fail(std::string(key) + " belongs to a pattern, not to an image");
      }
      std::string name = image->String();
      if (name.empty()) image->Fail("the image file name is empty");
      std::filesystem::path path(name);
      // A relative image name is taken from the scene's folder, not from the working directory.
      if (path.is_relative()) path = base_dir_ / path;
      output::ImageSize size;
      // An unreadable or missing image is reported at the image key, with the output library's
      // reason.
      try {
        size = output::ReadImageSize(path);
      } catch (const output::OutputError& e) {
        image->Fail("cannot use image " + std::string(name) + ": " + ReasonOf(e));
      }
      if (size.width > MAX_LAYER_SIDE || size.height > MAX_LAYER_SIDE) {
        image->Fail("image is " + Size(size.width, size.height) + ", larger than a layer can be");
      }
      // The image decides the layer's size; a size given as well must agree.
      if ((width && layer.width != size.width) || (height && layer.height != size.height)) {
        (width ? *width : *height)
            .Fail("the layer is given as " + Size(layer.width, layer.height) + " but image " +
                  name + " is " + Size(size.width, size.height));
      }
      // An image of 1920x1080 passes with no size given or with width 1920 alone. A width of 1280
      // fails at the width key, because the image sets the size.
      layer.width = size.width;
      layer.height = size.height;
      // The path is stored absolute, so the run does not depend on the working directory.
      layer.source.image = std::filesystem::absolute(path);
      return;
    }
    // Only pattern layers reach here, and they need both sides, since no image supplies them.
    if (!width) node.Fail("missing key \"width\" (a pattern layer needs its size)");
    if (!height) node.Fail("missing key \"height\" (a pattern layer needs its size)");
    // A layer with neither an image nor a pattern is a test card.
    std::string kind = pattern ? pattern->String() : "test-card";
    auto color = node.Optional("color");
    auto colors = node.Optional("colors");
    if (kind == "test-card") {
      layer.source.pattern = Pattern::TEST_CARD;
      if (color) color->Fail("the test-card pattern takes no colour");
      if (colors) colors->Fail("the test-card pattern takes no colours");
    } else if (kind == "solid") {
      layer.source.pattern = Pattern::SOLID;
      if (colors) colors->Fail("a solid takes one \"color\"");
      if (!color) node.Fail("missing key \"color\" (the solid pattern's colour)");
      layer.source.color = ParseColor(*color);
    } else if (kind == "gradient") {
      layer.source.pattern = Pattern::GRADIENT;
      if (color) color->Fail("a gradient takes \"colors\": [left, right]");
      if (!colors) node.Fail("missing key \"colors\" (the gradient's [left, right] colours)");
      // Array(2, 2) demands exactly two entries: the left and the right colour.
      std::vector<JsonNode> pair = colors->Array(2, 2);
      layer.source.color = ParseColor(pair[0]);
      layer.source.color2 = ParseColor(pair[1]);
    } else {
      // Only an explicit pattern can reach this branch, because the default kind is test-card, so
      // pattern is set here.
      pattern->Fail("unknown pattern " + Quote(kind) + " (known: test-card, solid, gradient)");
    }
  }

  void ParseTime(const JsonNode& node) {
    node.ExpectObject({"scale", "step", "duration"});
    TimeBase& time = scene_.time;
    time.scale = static_cast<A_u_long>(PositiveInteger(node.Required("scale"), "the time scale"));
    time.step = static_cast<A_long>(PositiveInteger(node.Required("step"), "the time step"));
    time.duration = static_cast<A_long>(PositiveInteger(node.Required("duration"), "the duration"));
    // This is the frame count rounded up, in 64 bits so that duration + step cannot overflow.
    // Duration 100 with step 8 gives (100 + 7) / 8 = 13 frames.
    std::int64_t frames = (std::int64_t{time.duration} + time.step - 1) / time.step;
    if (frames > MAX_FRAMES) {
      node.Required("duration")
          .Fail("the duration holds " + std::to_string(frames) + " frames of step " +
                std::to_string(time.step) + "; at most " + std::to_string(MAX_FRAMES) +
                " are allowed");
    }
  }

  void ParseMasks(const JsonNode& node) {
    // This maps each id to the pointer where it was first used, so a duplicate's message can name
    // both places.
    std::map<PF_PathID, std::string> seen;
    for (const JsonNode& m : node.Array()) {
      m.ExpectObject({"id", "name", "closed", "vertices", "shapes", "lottie"});
      Mask mask;
      JsonNode id = m.Required("id");
      // Ids start at 1, because 0 is the Path parameter's "none".
      mask.id = static_cast<PF_PathID>(id.Integer(1, std::numeric_limits<PF_PathID>::max()));
      if (auto [it, fresh] = seen.emplace(mask.id, id.Pointer()); !fresh) {
        id.Fail("mask id " + std::to_string(mask.id) + " is already used at " + it->second);
      }
      if (m.Has("name")) mask.name = m.Required("name").String();
      if (auto lottie = m.Optional("lottie")) {
        // The file's path decides the shape and whether it is closed.
        for (const char* key : {"closed", "vertices", "shapes"}) {
          if (auto n = m.Optional(key))
            n->Fail(std::string(key) +
                    " comes from the Lottie file; a mask takes one or the other");
        }
        // The Lottie reader fills the shapes, closedness and keyframing. It shares documents_, so
        // a file used by several masks is read once. Such a mask gets no default name here.
        ReadLottieMask(*lottie, scene_.time, base_dir_, documents_, mask);
        scene_.masks.push_back(std::move(mask));
        continue;
      }
      // The default name counts every mask so far, Lottie ones included: the third mask in the
      // list becomes "Mask 3".
      if (mask.name.empty()) mask.name = "Mask " + std::to_string(scene_.masks.size() + 1);
      if (auto closed = m.Optional("closed")) mask.closed = closed->Bool();
      auto vertices = m.Optional("vertices");
      auto shapes = m.Optional("shapes");
      if (vertices && shapes)
        shapes->Fail("a mask has \"vertices\" (a fixed shape) or \"shapes\" (keyframed), not both");
      if (!vertices && !shapes)
        m.Fail("missing key \"vertices\" (or \"shapes\" for a keyframed mask)");
      if (vertices) {
        // A fixed shape is stored as a single shape at time 0.
        mask.shapes.push_back({0, ParseVertices(*vertices)});
      } else {
        mask.keyframed = true;
        // A keyframed mask needs at least one shape.
        std::vector<JsonNode> list = shapes->Array(1);
        for (std::size_t i = 0; i < list.size(); ++i) {
          const JsonNode& s = list[i];
          s.ExpectObject({"time", "vertices"});
          JsonNode t = s.Required("time");
          MaskShape shape{ParseAnyTime(t), ParseVertices(s.Required("vertices"))};
          if (i > 0) {
            const MaskShape& first = mask.shapes.front();
            // Each time must be strictly greater than the previous one, so equal times are
            // rejected too.
            if (shape.time <= mask.shapes.back().time) {
              t.Fail("shape times must increase: " + std::to_string(shape.time) + " comes after " +
                     std::to_string(mask.shapes.back().time));
            }
            // Every shape is compared with the first, which keeps one vertex count across all
            // keyframes.
            if (shape.vertices.size() != first.vertices.size()) {
              s.Required("vertices")
                  .Fail("has " + Count(shape.vertices.size(), "vertex", "vertices") +
                        " but the shape at time " + std::to_string(first.time) + " (" +
                        list[0].Pointer() + ") has " + std::to_string(first.vertices.size()) +
                        "; a mask keeps its vertex count across keyframes");
            }
          }
          mask.shapes.push_back(std::move(shape));
        }
      }
      scene_.masks.push_back(std::move(mask));
    }
  }

  std::vector<MaskVertex> ParseVertices(const JsonNode& node) {
    std::vector<MaskVertex> out;
    for (const JsonNode& v : node.Array()) {
      MaskVertex vertex;
      // A vertex is either a bare [x, y] pair or an object with optional tangents.
      if (v.Value().is_array()) {  // [x, y]: a corner without tangents
        std::vector<JsonNode> xy = v.Array(2, 2);
        vertex.x = Coordinate(xy[0]);
        vertex.y = Coordinate(xy[1]);
      } else {
        v.ExpectObject({"x", "y", "in", "out"});
        vertex.x = Coordinate(v.Required("x"));
        vertex.y = Coordinate(v.Required("y"));
        // In and out tangents left out keep MaskVertex's own defaults.
        if (auto in = v.Optional("in")) std::tie(vertex.in_x, vertex.in_y) = Pair(*in);
        if (auto o = v.Optional("out")) std::tie(vertex.out_x, vertex.out_y) = Pair(*o);
      }
      out.push_back(vertex);
    }
    return out;
  }

  void ParseParams(const JsonNode& node) {
    // The params section must be a JSON object.
    if (!node.Value().is_object())
      node.Fail("expected an object of parameter values, found " + node.Describe());
    // The first pass rejects any unknown key before anything is read, and lists the known keys in
    // the message.
    for (const auto& [key, value] : node.Value().items()) {
      if (FindParam(key) == nullptr) {
        const std::string known =
            ListOf(Params(), [](const ParamInfo& p) { return std::string(p.key); });
        node.Required(key.c_str())
            .Fail("unknown parameter " + Quote(key) + " (known: " + known + ")");
      }
    }
    // The second pass walks Params() rather than the JSON, so scene_.params comes out in index
    // order whatever the key order in the file.
    for (const ParamInfo& info : Params()) {
      auto p = node.Optional(info.key);
      if (!p) continue;
      ParamSetting setting;
      setting.index = info.index;
      // An object means keyframes, and it may hold only "keyframes". Any other JSON value is the
      // static value.
      if (p->Value().is_object()) {
        p->ExpectObject({"keyframes"});
        setting.keyframed = true;
        std::vector<JsonNode> list = p->Required("keyframes").Array(1);
        for (const JsonNode& k : list) {
          k.ExpectObject({"time", "value", "ease_out", "ease_in", "hold"});
          JsonNode t = k.Required("time");
          Keyframe keyframe{ParseAnyTime(t), ParseValue(info, k.Required("value")),
                            ParseEase(info, k)};
          // Keyframe times must rise strictly, as mask shape times must.
          if (!setting.keyframes.empty() && keyframe.time <= setting.keyframes.back().time) {
            t.Fail("keyframe times must increase: " + std::to_string(keyframe.time) +
                   " comes after " + std::to_string(setting.keyframes.back().time));
          }
          setting.keyframes.push_back(keyframe);
        }
      } else {
        setting.value = ParseValue(info, *p);
      }
      scene_.params.push_back(std::move(setting));
    }
  }

  // A key's temporal handles, [time, progress] in its span's unit square, and its
  // hold. The kinds the host holds between keys anyway take neither.
  KeyEase ParseEase(const ParamInfo& info, const JsonNode& key) {
    KeyEase ease;
    // Only percent, angle and point values interpolate. For the other kinds, any of the ease keys
    // is an error.
    const bool interpolates = info.kind == ParamKind::PERCENT || info.kind == ParamKind::ANGLE ||
                              info.kind == ParamKind::POINT;
    for (const char* name : {"ease_out", "ease_in", "hold"}) {
      if (!interpolates && key.Has(name)) {
        key.Required(name).Fail(Quote(info.key) +
                                " holds each keyframe's value until the next; it takes no " +
                                name);
      }
    }
    auto handle = [&](const char* name, double& x, double& y) {
      auto node = key.Optional(name);
      if (!node) return;
      std::vector<JsonNode> xy = node->Array(2, 2);
      x = xy[0].Number();
      y = xy[1].Number();
      // Only a handle's time is bounded to 0 to 1. Its progress may be any number.
      if (x < 0 || x > 1) xy[0].Fail("a handle's time lies within its span, 0 to 1");
    };
    handle("ease_out", ease.out_x, ease.out_y);
    handle("ease_in", ease.in_x, ease.in_y);
    if (auto hold = key.Optional("hold")) ease.hold = hold->Bool();
    return ease;
  }

  ParamValue ParseValue(const ParamInfo& info, const JsonNode& node) {
    ParamValue value;
    switch (info.kind) {
      case ParamKind::PATH: {
        if (node.Value().is_null()) return value;  // no path chosen
        auto id = static_cast<PF_PathID>(node.Integer(0, std::numeric_limits<PF_PathID>::max()));
        // Id 0 is accepted as "none" without a lookup. Any other id must name a mask parsed
        // earlier.
        if (id != 0 && scene_.FindMask(id) == nullptr) {
          std::string ids;
          for (const Mask& m : scene_.masks)
            ids += (ids.empty() ? "" : ", ") + std::to_string(m.id);
          node.Fail("no mask has id " + std::to_string(id) +
                    (ids.empty() ? " (the scene has no masks)" : " (mask ids: " + ids + ")"));
        }
        value.number = id;
        return value;
      }
      case ParamKind::PERCENT:
        value.number = node.Number();
        // A percent must lie within 0 to 100, both ends included.
        if (value.number < 0 || value.number > 100)
          node.Fail(Dump(node.Value()) + " is outside 0 to 100 per cent");
        return value;
      case ParamKind::ANGLE: value.number = Fixed(node, "degrees"); return value;
      case ParamKind::POINT: {
        std::vector<JsonNode> xy = node.Array(2, 2);
        value.x = Fixed(xy[0], "pixels");
        value.y = Fixed(xy[1], "pixels");
        return value;
      }
      case ParamKind::CHECKBOX: value.number = node.Bool() ? 1 : 0; return value;
      case ParamKind::POPUP:
        // A popup value is either an item's text, such as "Execute", which becomes its 1-based
        // position 2, or the 1-based number itself.
        if (node.Value().is_string()) {
          std::string item = node.String();
          const std::span<const char* const> items = BakeItemNames();
          for (std::size_t i = 0; i < items.size(); ++i) {
            if (item == items[i]) value.number = static_cast<double>(i + 1);
          }
          // Matches set 1 or more, so number still being 0 means no item matched.
          if (value.number == 0) {
            node.Fail("unknown item " + Quote(item) + " (items: " +
                      ListOf(items, [](const char* name) { return Quote(name); }) + ")");
          }
        } else {
          value.number = static_cast<double>(
              node.Integer(1, static_cast<std::int64_t>(BakeItemNames().size())));
        }
        return value;
      case ParamKind::COLOR: value.color = ParseColor(node); return value;
    }
    return value;
  }

  // Every kind of step: the key that names it and what reads its body (which may
  // also set the step's name and expected error). Messages list them in this order.
  struct StepKind {
    const char* key;
    StepAction (Parser::*read)(const JsonNode& body, Step& step);
  };
  // This is a function-local static table of pointers to member readers. The static_assert keeps
  // one entry per StepAction alternative. Each reader returns its own alternative, so the table's
  // order is only the order used in messages.
  static std::span<const StepKind> StepKinds() {
    static constexpr StepKind kinds[] = {
        {"render", &Parser::ParseRender},
        {"set", &Parser::ParseSet},
        {"bake", &Parser::ParseBake},
        {"fail_call", &Parser::ParseFailCall},
        {"suite_unavailable", &Parser::ParseSuiteUnavailable},
        {"clear_faults", &Parser::ParseClearFaults},
        {"write_lottie", &Parser::ParseWriteLottie},
    };
    static_assert(std::size(kinds) == std::variant_size_v<StepAction>,
                  "one kind for each step of StepAction");
    return kinds;
  }

  void ParseSteps(const JsonNode& node) {
    const auto key_of = [](const StepKind& kind) { return std::string(kind.key); };
    // A scene needs at least one step.
    std::vector<JsonNode> list = node.Array(1);
    std::map<std::string, std::string> names;  // name -> where
    for (std::size_t i = 0; i < list.size(); ++i) {
      const JsonNode& s = list[i];
      // A step is an object whose single key names its kind.
      if (!s.Value().is_object() || s.Value().size() != 1) {
        s.Fail("a step is an object with one key: " + ListOf(StepKinds(), key_of, " or "));
      }
      const std::string key = s.Value().begin().key();
      JsonNode body = s.Required(key.c_str());
      Step step;
      step.where = s.Pointer();
      char fallback[32];
      // The default name is the 1-based position, padded to two digits: "step01", and "step100"
      // once past 99.
      std::snprintf(fallback, sizeof fallback, "step%02zu", i + 1);
      step.name = fallback;
      const std::span<const StepKind> kinds = StepKinds();
      const auto kind =
          std::find_if(kinds.begin(), kinds.end(), [&](const StepKind& k) { return key == k.key; });
      if (kind == kinds.end())
        body.Fail("unknown step " + Quote(key) + " (known: " + ListOf(kinds, key_of) + ")");
      // The reader may replace step.name and set expect_error through ParseCommon.
      step.action = (this->*kind->read)(body, step);
      // Names are unique across explicit and default names alike: a step named "step02" clashes
      // with an unnamed second step.
      if (auto [it, fresh] = names.emplace(step.name, step.where); !fresh) {
        body.Fail("the step name " + Quote(step.name) + " is already used by " + it->second +
                  "; output files are named after steps");
      }
      scene_.steps.push_back(std::move(step));
    }
  }

  StepAction ParseRender(const JsonNode& node, Step& step) {
    node.ExpectObject(
        {"time", "range", "every", "depth", "downsample", "sheet", "name", "expect_error"});
    RenderStep render;
    // Without a "depth" key, a render uses the layer's depth.
    render.depth = scene_.layer.depth;
    auto time = node.Optional("time");
    auto range = node.Optional("range");
    if (time && range) range->Fail("a render takes a \"time\" or a \"range\", not both");
    if (!time && !range) node.Fail("missing key \"time\" (or \"range\": [start, end])");
    if (time) {
      // A single frame is a range one time unit long.
      render.time = FrameTime(*time);
      render.end = render.time + 1;
      for (const char* key : {"every", "sheet"}) {
        if (auto n = node.Optional(key))
          n->Fail(std::string(key) + " applies to a range of frames");
      }
    } else {
      std::vector<JsonNode> pair = range->Array(2, 2);
      // The start runs from 0 to duration - 1 and the end from 1 to duration, with the end
      // exclusive: for duration 120, [0, 120] covers the whole layer.
      render.time = static_cast<A_long>(pair[0].Integer(0, scene_.time.duration - 1));
      render.end = static_cast<A_long>(pair[1].Integer(1, scene_.time.duration));
      if (render.end <= render.time) {
        pair[1].Fail("the range ends at " + std::to_string(render.end) + ", not after its start " +
                     std::to_string(render.time));
      }
      if (auto e = node.Optional("every"))
        render.every = static_cast<int>(e->Integer(1, MAX_FRAMES));
      if (auto sheet = node.Optional("sheet")) render.sheet = sheet->Bool();
    }
    if (auto d = node.Optional("depth")) render.depth = ParseDepth(*d);
    if (auto d = node.Optional("downsample"))
      std::tie(render.downsample_x, render.downsample_y) = Downsample(*d);
    ParseCommon(node, step);
    return render;
  }

  StepAction ParseSet(const JsonNode& node, Step& step) {
    node.ExpectObject({"param", "value", "time", "expect_error"});
    SetStep set;
    JsonNode param = node.Required("param");
    std::string key = param.String();
    const ParamInfo* info = FindParam(key);
    // A failed lookup stops here, so info is not null below.
    if (info == nullptr) param.Fail("unknown parameter " + Quote(key));
    set.index = info->index;
    set.value = ParseValue(*info, node.Required("value"));
    // Without a time, the edit happens at time 0.
    if (auto t = node.Optional("time")) set.time = FrameTime(*t);
    ParseCommon(node, step);
    return set;
  }

  StepAction ParseBake(const JsonNode& node, Step& step) {
    node.ExpectObject({"time", "depth", "downsample", "name", "expect_error"});
    BakeStep bake;
    bake.depth = scene_.layer.depth;
    if (auto t = node.Optional("time")) bake.time = FrameTime(*t);
    if (auto d = node.Optional("depth")) bake.depth = ParseDepth(*d);
    if (auto d = node.Optional("downsample"))
      std::tie(bake.downsample_x, bake.downsample_y) = Downsample(*d);
    ParseCommon(node, step);
    return bake;
  }

  // Fault steps list neither "name" nor "expect_error", so they keep the default name and expect
  // no error.
  StepAction ParseSuiteUnavailable(const JsonNode& node, Step&) {
    node.ExpectObject({"suite", "version"});
    SuiteUnavailableStep suite;
    JsonNode name = node.Required("suite");
    suite.suite = name.String();
    if (suite.suite.empty()) name.Fail("the suite name is empty");
    if (auto v = node.Optional("version"))
      suite.version = static_cast<A_long>(v->Integer(1, A_LONG_MAX));
    return suite;
  }

  StepAction ParseWriteLottie(const JsonNode& node, Step& step) {
    // ReadWriteLottie reads the step's own keys against the scene parsed so far; ParseCommon adds
    // the name and the expected error.
    WriteLottieStep write = ReadWriteLottie(node, scene_);
    ParseCommon(node, step);
    return write;
  }

  StepAction ParseClearFaults(const JsonNode& node, Step&) {
    node.ExpectObject({});
    return ClearFaultsStep{};
  }

  StepAction ParseFailCall(const JsonNode& node, Step&) {
    node.ExpectObject({"call", "nth", "code"});
    FailCallStep fail;
    JsonNode call = node.Required("call");
    fail.call = call.String();
    // A name must be non-empty and start with something other than a digit, then hold only
    // letters, digits and underscores. For example, "2x" and "a-b" fail.
    bool identifier = !fail.call.empty() && !std::isdigit(static_cast<unsigned char>(fail.call[0]));
    for (char c : fail.call)
      identifier = identifier && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!identifier) call.Fail(Quote(fail.call) + " is not a host function's name");
    if (auto n = node.Optional("nth"))
      fail.nth = static_cast<int>(n->Integer(1, std::numeric_limits<int>::max()));
    if (auto c = node.Optional("code")) fail.code = ErrorCode(*c);
    return fail;
  }

  // "name" and "expect_error", shared by the steps that send commands.
  void ParseCommon(const JsonNode& node, Step& step) {
    if (auto n = node.Optional("name")) {
      std::string name = n->String();
      // The name must be 1 to MAX_NAME characters and start with a letter or digit. Only letters,
      // digits, '-' and '_' may follow, so neither a separator nor ".." can appear.
      bool ok = !name.empty() && name.size() <= MAX_NAME &&
                std::isalnum(static_cast<unsigned char>(name[0]));
      for (char c : name)
        ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
      // Names become parts of file names: nothing that could leave the output folder.
      if (!ok)
        n->Fail(Quote(name) +
                " is not a usable step name (letters, digits, - and _, up to 64, starting with a "
                "letter or digit)");
      step.name = name;
    }
    if (auto e = node.Optional("expect_error")) step.expect_error = ErrorCode(*e);
  }

  PF_Err ErrorCode(const JsonNode& node) {
    // Any A_long value is accepted except PF_Err_NONE.
    auto code = static_cast<PF_Err>(node.Integer(A_LONG_MIN, A_LONG_MAX));
    if (code == PF_Err_NONE) node.Fail("0 means success, not an error");
    return code;
  }

  Depth ParseDepth(const JsonNode& node) {
    const nlohmann::json& v = node.Value();
    if (v.is_number()) {
      // Comparing as a double also accepts 8.0 or 16.0. Every other number, and any non-number,
      // fails below.
      double d = v.get<double>();
      if (d == 8) return Depth::BITS_8;
      if (d == 16) return Depth::BITS_16;
      if (d == 32) return Depth::FLOAT_32;
    }
    node.Fail("the depth is 8, 16 or 32 (float), not " + Dump(node.Value()));
  }

  std::pair<int, int> Downsample(const JsonNode& node) {
    // A downsampled frame keeps at least one pixel in each direction.
    auto factor = [&](const JsonNode& n, int side) { return static_cast<int>(n.Integer(1, side)); };
    if (node.Value().is_array()) {
      std::vector<JsonNode> xy = node.Array(2, 2);
      return {factor(xy[0], scene_.layer.width), factor(xy[1], scene_.layer.height)};
    }
    int n = factor(node, std::min(scene_.layer.width, scene_.layer.height));
    return {n, n};
  }

  // A time at which a frame is rendered or a user edits: within the layer.
  A_long FrameTime(const JsonNode& node) {
    // The upper bound is duration - 1, since time duration itself lies past the layer's last
    // frame.
    return static_cast<A_long>(node.Integer(0, scene_.time.duration - 1));
  }

  // A keyframe's time: anywhere a host time can be, also before or after the layer.
  A_long ParseAnyTime(const JsonNode& node) {
    return static_cast<A_long>(node.Integer(A_LONG_MIN, A_LONG_MAX));
  }

  std::int64_t PositiveInteger(const JsonNode& node, const char* what) {
    // Zero and negative numbers get their own message first. Integer then enforces a whole number
    // within 1 to A_LONG_MAX.
    if (node.Value().is_number() && node.Value().get<double>() <= 0) {
      node.Fail(std::string(what) + " must be at least 1, not " + Dump(node.Value()));
    }
    return node.Integer(1, A_LONG_MAX);
  }

  double Coordinate(const JsonNode& node) {
    double v = node.Number();
    if (v < -MAX_COORDINATE || v > MAX_COORDINATE)
      node.Fail(Dump(node.Value()) + " is outside -1000000 to 1000000 pixels");
    return v;
  }

  std::pair<double, double> Pair(const JsonNode& node) {
    std::vector<JsonNode> xy = node.Array(2, 2);
    // Tangents are bounded like positions.
    return {Coordinate(xy[0]), Coordinate(xy[1])};
  }

  double Fixed(const JsonNode& node, const char* unit) {
    double v = node.Number();
    if (v < FIXED_MIN || v > FIXED_MAX) {
      node.Fail(Dump(node.Value()) + " " + unit +
                " does not fit the host's fixed-point values (-32768 to 32767.99)");
    }
    return v;
  }

  PF_Pixel ParseColor(const JsonNode& node) {
    std::string text = node.String();
    // Only "#rrggbb" or "#rrggbbaa" are accepted, with hex digits after the '#'.
    bool ok = (text.size() == 7 || text.size() == 9) && text[0] == '#';
    for (std::size_t i = 1; ok && i < text.size(); ++i)
      ok = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    if (!ok) node.Fail(Quote(text) + " is not a colour; write \"#rrggbb\" or \"#rrggbbaa\"");
    auto byte = [&](std::size_t at) {
      return static_cast<A_u_char>(std::stoi(text.substr(at, 2), nullptr, 16));
    };
    // The initializer's order is alpha, red, green, blue, with alpha 255 when no alpha is written:
    // "#ff800040" gives alpha 0x40, red 0xff, green 0x80, blue 0x00.
    return {text.size() == 9 ? byte(7) : A_u_char{255}, byte(1), byte(3), byte(5)};
  }

  // Dumping a JSON string yields the text double-quoted, with special characters escaped.
  static std::string Quote(const std::string& s) { return Dump(nlohmann::json(s)); }
  static std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }
  static std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  }
  // An OutputError's text less the file name, which the scene message gives itself.
  static std::string ReasonOf(const output::OutputError& e) {
    std::string text = e.what();
    std::string prefix = e.File().string() + ": ";
    // rfind(prefix, 0) == 0 is a prefix test. Text without the file's prefix is returned whole.
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
  }

  std::filesystem::path base_dir_;
  // These are handed to ReadLottieMask, which reads a file only when it is not here yet.
  LottieDocuments documents_;  // the Lottie files read so far
  Scene scene_;
};

}  // namespace

Scene ParseScene(std::string_view text, const std::string& file,
                 const std::filesystem::path& base_dir, LottieDocuments documents) {
  // ParseJson handles the syntax. The root node has the empty pointer, so the nodes below report
  // places such as "/steps/3".
  nlohmann::json root = ParseJson(text, file);
  return Parser(file, base_dir, std::move(documents)).Parse(JsonNode(root, "", file));
}

Scene LoadScene(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overloads do not throw. A file whose existence cannot be checked is reported as
  // missing.
  if (!std::filesystem::exists(file, ec)) throw SceneError(file.string(), "", "no such file");
  if (std::filesystem::is_directory(file, ec))
    throw SceneError(file.string(), "", "is a folder, not a scene file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneError(file.string(), "", "cannot open the file");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw SceneError(file.string(), "", "cannot read the file");
  std::filesystem::path dir = file.parent_path();
  // A bare file name has an empty parent path, so "." stands for the current folder.
  return ParseScene(text, file.string(), dir.empty() ? std::filesystem::path(".") : dir);
}

}  // namespace refhost::scene
