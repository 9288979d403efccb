// A Lottie file as read: the JSON kept whole, its keys in the file's order (some
// players read an object's keys in order and skip what comes before its "ty"), so
// that what is written back is the file itself with only the follower changed;
// and the facts of it the bridge needs.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace refhost::lottie {

// What is wrong with a Lottie file, or with what was asked of it: one line that
// already says which file and, where it helps, which property (a JSON pointer).
class LottieError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Document {
 public:
  // `file` names the document in messages. Throws LottieError for text that is not
  // JSON ("...: not JSON: ...") or JSON that is not a Lottie animation ("...: not a
  // Lottie file: ..."; it needs at least `fr`, `ip`, `op`, `w`, `h` and `layers`,
  // and is refused when nested deeper than MAX_DEPTH levels).
  static Document Parse(std::string_view text, std::string file);
  // Reads and parses; a file that cannot be read is a LottieError too.
  static Document Load(const std::filesystem::path& file);

  const nlohmann::ordered_json& Json() const { return json_; }
  const std::string& File() const { return file_; }

  double FrameRate() const;  // `fr`, frames per second, > 0 (29.97 too)
  double InPoint() const;    // the root composition's `ip`, in frames
  double OutPoint() const;   // its `op`
  int Width() const;         // `w`
  int Height() const;        // `h`

  // Far deeper than any exported animation nests (each group of shapes adds two
  // levels); what is deeper is refused as it is read, since writing a document out
  // and comparing or copying one recurse once per level.
  static constexpr int MAX_DEPTH = 256;

 private:
  nlohmann::ordered_json json_;
  std::string file_;
  double frame_rate_ = 0;
  double in_point_ = 0;
  double out_point_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace refhost::lottie
