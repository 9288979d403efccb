// The WebAssembly core's C functions, which the package's JavaScript calls: a
// request as JSON with the file's bytes in, a result as JSON with the copy's bytes
// out. The file is put in the core's own in-memory file system under the name it
// goes by (so messages name it as the command would), the follow runs through
// the command with the compiled-in module, and the file is gone again after.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/follow_motion.h"
#include "host/lottie_follow_run.h"
#include "refhost/lottie/lottie_choices.h"
#include "refhost/machinery/loaded_code.h"

namespace {

using nlohmann::json;
namespace lottie = refhost::lottie;

// The last call's answer, which JavaScript reads through the functions below
// before its next call.
struct Answer {
  std::string text;                  // JSON
  std::vector<std::uint8_t> output;  // the copy's bytes
};
Answer answer;

// The input under `name` (default "animation.json"), relative to the core's
// working folder, for as long as this lives.
class InputFile {
 public:
  InputFile(const std::string& name, const std::uint8_t* bytes, std::size_t size)
      : path_(std::filesystem::absolute(name.empty() ? "animation.json" : name)) {
    std::filesystem::create_directories(path_.parent_path());
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    if (!out.flush()) throw std::runtime_error("cannot hold the input in memory");
  }
  ~InputFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

template <typename T>
void Take(const json& from, const char* key, T& into) {
  if (from.contains(key) && !from[key].is_null()) into = from[key].get<T>();
}
template <typename T>
void Take(const json& from, const char* key, std::optional<T>& into) {
  if (from.contains(key) && !from[key].is_null()) into = from[key].get<T>();
}

// The request in JavaScript's names; texts stay in the command's syntax.
lottie::LottieFollowRequest RequestOf(const json& options) {
  lottie::LottieFollowRequest request;
  Take(options, "path", request.path);
  Take(options, "effect", request.effect);
  Take(options, "followers", request.followers);
  Take(options, "spacing", request.spacing);
  Take(options, "offset", request.offsets);
  Take(options, "turn", request.turn);
  Take(options, "orient", request.orient);
  Take(options, "trail", request.trail);
  Take(options, "replaceTrim", request.replace_trim);
  Take(options, "reparent", request.reparent);
  Take(options, "keys", request.keys);
  Take(options, "tolerance", request.tolerance);
  Take(options, "animation", request.animation);
  Take(options, "format", request.format);
  return request;
}

json ReportOf(const lottie::LottieFollowResult& result) {
  json followers = json::array();
  for (const lottie::LottieFollowResult::Follower& follower : result.followers) {
    const lottie::FollowReport& r = follower.report;
    followers.push_back({{"name", follower.name},
                         {"positionKeys", r.position_keys},
                         {"rotationKeys", r.rotation_keys},
                         {"scaleKeys", r.scale_keys},
                         {"bytes", r.bytes},
                         {"everyFrameKeys", r.every_frame_keys},
                         {"everyFrameBytes", r.every_frame_bytes},
                         {"worstPixels", r.worst_pixels},
                         {"worstDegrees", r.worst_degrees},
                         {"text", thimbleroute_cli::FollowKeysText(r)}});
  }
  return followers;
}

// Runs `work`, which fills `answer`; anything thrown becomes {"error": its text}.
template <typename Work>
int Answering(Work work) {
  answer = {};
  try {
    return work();
  } catch (const std::exception& e) {
    answer.text = json{{"error", e.what()}}.dump();
  } catch (...) {
    answer.text = json{{"error", "the core failed unexpectedly"}}.dump();
  }
  return 1;
}

}  // namespace

extern "C" {

// `options_json`: the request and "file", the input's name. 0 when followed, 1
// when refused (the answer then holds {"error": the command's reason}).
int thimbleroute_follow(const char* options_json, const std::uint8_t* input, std::size_t size) {
  return Answering([&] {
    const json options = json::parse(options_json);
    const InputFile file(options.value("file", std::string()), input, size);
    lottie::LottieFollowResult result =
        thimbleroute_cli::RunLottieFollow(RequestOf(options), file.Path(), refhost::COMPILED_IN_MODULE);
    if (!result.refusal.empty()) {
      answer.text = json{{"error", result.refusal}}.dump();
      return 1;
    }
    answer.output = std::move(result.output);
    answer.text = json{{"format", result.format},
                       {"report", ReportOf(result)},
                       {"notes", result.notes},
                       {"warnings", result.warnings}}
                      .dump();
    return 0;
  });
}

// `options_json`: "file" and "animation" as for a follow.
int thimbleroute_inspect(const char* options_json, const std::uint8_t* input, std::size_t size) {
  return Answering([&] {
    const json options = json::parse(options_json);
    const InputFile file(options.value("file", std::string()), input, size);
    std::optional<std::string> animation;
    Take(options, "animation", animation);
    answer.text = lottie::LottieChoices(file.Path(), animation).dump();
    return 0;
  });
}

const char* thimbleroute_answer() { return answer.text.c_str(); }
const std::uint8_t* thimbleroute_output() { return answer.output.data(); }
std::size_t thimbleroute_output_size() { return answer.output.size(); }

}  // extern "C"
