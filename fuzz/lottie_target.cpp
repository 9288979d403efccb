// Fuzz target: Lottie files and .lottie packages. Any text either reads as a
// document or is refused with a LottieError, the reader's one documented failure;
// a document that reads lists its paths, and each of the first few is looked up by
// name and by pointer, its shape evaluated at frames in and around its keyframes,
// and its layer found again. Input that starts as a zip archive does is read as a
// .lottie package: each of its first animations is read and checked as a
// document, and a copy of the package with the first one written back must read
// again with the same animations. Any other exception, a crash, a hang, or a
// shape whose vertex count changes between frames or holds a number that is not
// finite is a finding.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "refhost/lottie/dotlottie_package.h"
#include "refhost/lottie/lottie_paths.h"
#include "refhost/lottie/lottie_transform.h"

namespace {

using namespace refhost::lottie;

// Each lookup walks the whole document; a file of thousands of tiny paths would
// spend the run on lookups alone.
constexpr std::size_t MAX_LOOKUPS = 16;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "\n==== lottie fuzz finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

bool IsFinite(const PathShape& shape) {
  for (const auto& v : shape.vertices) {
    for (double n : {v.x, v.y, v.in_x, v.in_y, v.out_x, v.out_y}) {
      if (!std::isfinite(n)) return false;
    }
  }
  return true;
}

void EvaluateShapes(const LottiePath& path) {
  const double first = path.FirstKeyFrame();
  const double last = path.LastKeyFrame();
  std::optional<std::size_t> count;
  for (double frame : {first - 1, first, first / 2 + last / 2, last, last + 1, 0.5}) {
    try {
      const PathShape shape = path.ShapeAt(frame);
      if (!IsFinite(shape)) Finding("a shape with a number that is not finite: " + path.Pointer());
      if (shape.closed != path.Closed()) Finding("a shape that opens or closes: " + path.Pointer());
      if (count && *count != shape.vertices.size()) {
        Finding("a shape whose vertex count changes: " + path.Pointer());
      }
      count = shape.vertices.size();
    } catch (const LottieError&) {
      // Numbers too large to compute with: refused, not returned.
    }
  }
}

void EvaluateLayer(const Document& document, const LayerInfo& layer) {
  try {
    const LayerInfo again = LayerAt(document, layer.pointer);
    if (again.name != layer.name) Finding("LayerAt found another layer: " + layer.pointer);
  } catch (const LottieError& e) {
    Finding(std::string("a path's layer that LayerAt refuses: ") + e.what());
  }
  const std::string by_index = layer.index ? "#" + std::to_string(*layer.index) : layer.name;
  for (const std::string& asked : {layer.name, by_index}) {
    try {
      FindLayer(document, layer.composition, asked);
    } catch (const LottieError&) {
      // Two layers of one name or index: refused with their pointers.
    }
  }
  try {
    const nlohmann::ordered_json& json =
        document.Json().at(nlohmann::ordered_json::json_pointer(layer.pointer)).at("ks");
    for (double frame : {-1.0, 0.0, 7.5, 1e6}) TransformAt(json, layer.LocalFrame(frame));
  } catch (const nlohmann::ordered_json::out_of_range&) {
    // A layer without a transform.
  } catch (const LottieError&) {
  }
}

void CheckDocument(const Document& document) {
  const std::vector<PathListing> listing = ListPaths(document);
  for (std::size_t i = 0; i < listing.size() && i < MAX_LOOKUPS; ++i) {
    for (const std::string& asked : {listing[i].pointer, listing[i].name}) {
      try {
        const LottiePath path = FindPath(document, asked);
        if (asked == listing[i].pointer &&
            (path.Pointer() != asked || path.Name() != listing[i].name)) {
          Finding("a pointer found another path: " + asked);
        }
        EvaluateShapes(path);
        EvaluateLayer(document, path.Layer());
      } catch (const LottieError&) {
        // Refused with the place and the reason.
      }
    }
  }
}

constexpr std::size_t MAX_ANIMATIONS = 4;

void CheckPackage(std::string bytes) {
  const DotLottiePackage package = DotLottiePackage::Parse(std::move(bytes), "fuzz.lottie");
  const std::vector<std::string>& ids = package.AnimationIds();
  if (ids.empty()) Finding("a package read without animations");
  const std::string initial = package.Choose(std::nullopt);
  for (std::size_t i = 0; i < ids.size() && i < MAX_ANIMATIONS; ++i) {
    try {
      CheckDocument(package.Animation(ids[i]));
    } catch (const LottieError&) {
      // An entry that does not unpack, or is not a Lottie file.
    }
  }
  std::string text;
  try {
    text = package.AnimationText(initial);
  } catch (const LottieError&) {
    return;
  }
  const std::filesystem::path copy =
      std::filesystem::temp_directory_path() /
      ("thimbleroute-fuzz-" + std::to_string(::getpid()) + ".lottie");
  try {
    package.WriteWithAnimation(initial, text, copy);
  } catch (const LottieError&) {
    std::filesystem::remove(copy);
    return;  // libzip could not copy an entry whose bytes it could not read
  }
  try {
    const DotLottiePackage again = DotLottiePackage::Load(copy);
    if (again.AnimationIds() != ids || again.AnimationText(initial) != text)
      Finding("a copy of the package reads back otherwise");
  } catch (const LottieError& e) {
    Finding(std::string("a copy of the package is refused: ") + e.what());
  }
  std::filesystem::remove(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    if (text.substr(0, 2) == "PK") {
      CheckPackage(std::string(text));
    } else {
      CheckDocument(Document::Parse(text, "fuzz.json"));
    }
  } catch (const LottieError&) {
    // Not JSON, not a Lottie file, or not a package players read.
  } catch (const std::exception& e) {
    Finding(std::string("an exception other than LottieError: ") + e.what());
  }
  return 0;
}
