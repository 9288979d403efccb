/*
 * Connects scene masks to Lottie animations. ReadLottieMask resolves the file, loads it at most
 * once per file-and-animation key into the shared LottieDocuments cache, finds the named path and
 * turns it into mask shapes; every vertex and tangent end is checked to lie within ±1000000. Scene
 * time reaches the file through FrameAt (start frame plus frame rate over time scale) followed by
 * the layer's LocalFrame. ReadWriteLottie reads a write_lottie step, picks the mask with a Lottie
 * source, and runs the follower and trail checks against the loaded document while the step is
 * read, so bad requests fail at their place in the scene file.
 */
#include "lottie_source.h"

#include <cmath>
#include <string>

#include "refhost/lottie/dotlottie_package.h"
#include "refhost/lottie/lottie_trail.h"

namespace refhost::scene {

namespace {

// As for masks written in a scene: coordinates the host can hold.
constexpr double MAX_COORDINATE = 1000000.0;

// Tangents are stored relative to their vertex, so both handle ends are made absolute before
// checking; x = 999999.5 with out_x = 1 gives 1000000.5 and fails, naming the frame.
std::vector<MaskVertex> CheckedVertices(const JsonNode& node, const lottie::PathShape& shape,
                                        double frame) {
  for (const MaskVertex& v : shape.vertices) {
    for (double c : {v.x, v.y, v.x + v.in_x, v.y + v.in_y, v.x + v.out_x, v.y + v.out_y}) {
      if (!std::isfinite(c) || std::abs(c) > MAX_COORDINATE) {
        node.Fail("the path reaches " + std::to_string(c) + " at frame " + std::to_string(frame) +
                  ", outside -1000000 to 1000000 pixels");
      }
    }
  }
  return shape.vertices;
}

}  // namespace

// For example "/a/b.lottie" with animation "walk" becomes "/a/b.lottie#walk", while without a name
// the key is the path itself, so the same package read with and without a name gets two entries.
std::filesystem::path LottieDocumentKey(const std::filesystem::path& file,
                                        const std::optional<std::string>& animation) {
  return animation ? std::filesystem::path(file.string() + "#" + *animation) : file;
}

lottie::Document LoadLottieAnimation(const std::filesystem::path& file,
                                     const std::optional<std::string>& animation) {
  // Packages are detected first; the animation inside is picked by package.Choose from the
  // optional name.
  if (lottie::DotLottiePackage::IsPackage(file)) {
    const lottie::DotLottiePackage package = lottie::DotLottiePackage::Load(file);
    return package.Animation(package.Choose(animation));
  }
  // A name given for a plain JSON file is refused rather than ignored.
  if (animation) {
    throw lottie::LottieError(file.string() + ": a Lottie JSON file, not a .lottie package; it " +
                              "has no animations to choose from");
  }
  return lottie::Document::Load(file);
}

// frame = start_frame + t * FrameRate / scale; with start 0, 30 fps and scale 600, t = 300 gives
// frame 15.
double LottieMaskSource::FrameAt(const TimeBase& time, A_long t) const {
  const double frame = start_frame + static_cast<double>(t) * document->FrameRate() /
                                         static_cast<double>(time.scale);
  // Whole frames stay whole, so that keyframes land on the frames players count.
  const double whole = std::round(frame);
  // Values within 1e-9 of a whole number are snapped, so 14.9999999999 from float error becomes
  // exactly 15.
  return std::abs(frame - whole) < 1e-9 ? whole : frame;
}

void ReadLottieMask(const JsonNode& node, const TimeBase& time,
                    const std::filesystem::path& base_dir, LottieDocuments& documents, Mask& mask) {
  node.ExpectObject({"file", "path", "start", "animation"});
  JsonNode file_node = node.Required("file");
  std::filesystem::path file = file_node.String();
  // The empty name is refused here, before it could be joined to base_dir.
  if (file.empty()) file_node.Fail("the Lottie file name is empty");
  if (file.is_relative()) file = base_dir / file;

  LottieMaskSource source;
  lottie::LottiePath path;
  JsonNode path_node = node.Required("path");
  source.path = path_node.String();
  // Made absolute and lexically normalised so that spellings such as "./a.json" and "x/../a.json"
  // share one cache key.
  file = std::filesystem::absolute(file).lexically_normal();
  std::optional<std::string> animation;
  if (auto a = node.Optional("animation")) animation = a->String();
  const std::filesystem::path key = LottieDocumentKey(file, animation);
  // operator[] inserts a null entry on the first lookup; null means the document is not loaded
  // yet.
  std::shared_ptr<const lottie::Document>& document = documents[key];
  if (document == nullptr) {
    try {
      document = std::make_shared<const lottie::Document>(LoadLottieAnimation(file, animation));
    } catch (const lottie::LottieError& e) {
      // A failed load removes the null entry so the cache holds only loaded documents and a later
      // mask naming the same file tries again.
      documents.erase(key);
      file_node.Fail(e.what());
    }
  }
  source.document = document;
  try {
    path = lottie::FindPath(*source.document, source.path);
  } catch (const lottie::LottieError& e) {
    path_node.Fail(e.what());
  }
  source.pointer = path.Pointer();
  source.layer = path.Layer();
  // Defaults to the layer's first whole frame; "start" overrides it with any finite number.
  source.start_frame = source.layer.FirstWholeFrame();
  if (auto start = node.Optional("start")) source.start_frame = start->Number();

  // A name already on the mask is kept; the path's name only fills an empty one.
  if (mask.name.empty()) mask.name = path.Name();
  mask.closed = path.Closed();
  auto local = [&](A_long t) { return source.layer.LocalFrame(source.FrameAt(time, t)); };
  if (!path.Animated()) {
    mask.shapes.push_back({0, CheckedVertices(node, path.ShapeAt(local(0)), local(0))});
  } else {
    // Every frame where the file's shape may differ from its neighbours', and the
    // frames just outside that span, beyond which the host holds the end shapes.
    mask.keyframed = true;
    std::vector<A_long> frames;
    // Times before the first keyframe replace one another, so only the last of them is kept; times
    // inside the span are appended, and the first time at or past the last keyframe is appended
    // and ends the loop. With keys at file frames 10 to 20 mapped one to one, scene times 9 to 20
    // are kept.
    for (std::int64_t t = 0; t < time.duration; t += time.step) {
      const double f = local(static_cast<A_long>(t));
      if (f < path.FirstKeyFrame()) {
        frames.assign(1, static_cast<A_long>(t));
      } else {
        frames.push_back(static_cast<A_long>(t));
        if (f >= path.LastKeyFrame()) break;
      }
    }
    for (A_long t : frames)
      mask.shapes.push_back({t, CheckedVertices(node, path.ShapeAt(local(t)), local(t))});
  }
  // Moved only after the last call to `local`, which reads `source` by reference.
  mask.lottie = std::move(source);
}

WriteLottieStep ReadWriteLottie(const JsonNode& node, const Scene& scene) {
  // "name" is accepted here although the caller reads it.
  node.ExpectObject({"mask", "follower", "bake", "train", "turn", "reparent", "keep_parent",
                     "angle_as_is", "orient", "trail", "replace_trim", "keys", "tolerance",
                     "preview", "name"});
  WriteLottieStep step;
  const Mask* mask = nullptr;
  if (auto m = node.Optional("mask")) {
    // Mask ids run from 1 up to the largest PF_PathID.
    step.mask = static_cast<PF_PathID>(m->Integer(1, std::numeric_limits<PF_PathID>::max()));
    mask = scene.FindMask(step.mask);
    if (mask == nullptr) m->Fail("no mask has id " + std::to_string(step.mask));
    if (!mask->lottie) m->Fail("mask " + std::to_string(step.mask) + " is not from a Lottie file");
  } else {
    // Without "mask" the scene must hold exactly one Lottie mask: a second one fails, and so does
    // none.
    for (const Mask& candidate : scene.masks) {
      if (!candidate.lottie) continue;
      if (mask != nullptr) {
        node.Fail("the scene has several masks from Lottie files; say which with \"mask\"");
      }
      mask = &candidate;
    }
    if (mask == nullptr) node.Fail("the scene has no mask from a Lottie file to write back into");
    step.mask = mask->id;
  }
  JsonNode follower = node.Required("follower");
  step.follow.follower = follower.String();
  if (auto turn = node.Optional("turn")) step.follow.turn = turn->Number();
  if (auto reparent = node.Optional("reparent")) step.follow.reparent = reparent->Bool();
  if (auto keep = node.Optional("keep_parent")) step.follow.keep_parent = keep->Bool();
  if (auto as_is = node.Optional("angle_as_is")) step.follow.angle_as_is = as_is->Bool();
  // "compact" leaves the default key mode; any other word fails.
  if (auto keys = node.Optional("keys")) {
    const std::string mode = keys->String();
    if (mode == "every-frame") {
      step.follow.keys = lottie::KeyMode::EVERY_FRAME;
    } else if (mode != "compact") {
      keys->Fail("keys are \"compact\" or \"every-frame\", not " + keys->Value().dump());
    }
  }
  if (auto tolerance = node.Optional("tolerance")) {
    // Exactly two numbers, pixels then degrees, and each must be above 0; zero or a negative value
    // fails at its own element.
    std::vector<JsonNode> both = tolerance->Array(2, 2);
    step.follow.tolerance = {both[0].Number(), both[1].Number()};
    for (std::size_t i = 0; i < 2; ++i) {
      const double value = i == 0 ? step.follow.tolerance.pixels : step.follow.tolerance.degrees;
      if (!(value > 0)) both[i].Fail("a tolerance is above 0");
    }
  }
  if (auto orient = node.Optional("orient")) {
    const std::optional<lottie::Orient> named = lottie::OrientNamed(orient->String());
    if (!named) orient->Fail("write \"path\", \"none\" or \"flip\"");
    step.follow.orient = *named;
  }
  if (auto bake = node.Optional("bake")) step.bake = bake->String();
  // Built after every follow setting is read, so each train request copies the main follower's
  // turn, orient, keys and tolerance and changes only the follower name.
  std::vector<lottie::FollowRequest> requests{step.follow};
  std::optional<JsonNode> train = node.Optional("train");
  if (train) {
    for (const JsonNode& next : train->Array(1)) {
      next.ExpectObject({"follower", "bake"});
      step.train.push_back({next.Required("follower").String(), next.Required("bake").String()});
      requests.push_back(step.follow);
      requests.back().follower = step.train.back().follower;
    }
  }
  if (auto trail = node.Optional("trail")) step.trail.draw = trail->Bool();
  if (auto replace = node.Optional("replace_trim")) step.trail.replace = replace->Bool();
  step.trail.path = mask->lottie->pointer;
  if (auto preview = node.Optional("preview")) step.preview = preview->Bool();
  try {
    // Follower errors are reported at "train" when it is present, otherwise at "follower".
    lottie::CheckFollowers(*mask->lottie->document, mask->lottie->layer, requests);
  } catch (const lottie::LottieError& e) {
    (train ? *train : follower).Fail(e.what());
  }
  if (step.trail.draw) {
    try {
      // The trail is planned here only so that a path it cannot use fails while the scene is read;
      // the plan itself is discarded.
      lottie::PlanTrail(*mask->lottie->document,
                        lottie::FindPath(*mask->lottie->document, step.trail.path),
                        step.trail.replace);
    } catch (const lottie::LottieError& e) {
      // "trail" is present here, since draw is true only when that key was read as true.
      node.Required("trail").Fail(e.what());
    }
  }
  return step;
}

}  // namespace refhost::scene
