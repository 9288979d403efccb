/*
 * Reads a Lottie file into a Document. The text is parsed whole into ordered JSON and then checked
 * in turn: nesting depth, an object at the top, the six required root keys, their types and
 * ranges, and an assets array if one is present. The root facts are cached in fields behind the
 * accessors. Every failure is a LottieError whose one-line message starts with the file's name.
 * Load only reads the bytes and hands them to Parse.
 */
#include "lottie_document.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "lottie_node.h"
#include "lottie_text.h"

namespace refhost::lottie {

namespace {

// Parser messages quote what they last read, which can be a whole line of the file.
constexpr std::size_t MAX_DETAIL = 200;

// The library's text without its "[json.exception.parse_error.101] parse error "
// prefix: "line 2, column 5: syntax error while parsing ...".
std::string ParserDetail(const nlohmann::ordered_json::exception& e) {
  std::string detail = e.what();
  const std::size_t bracket = detail.find("] ");
  // The bracketed prefix is dropped only when the text starts with it and a "] " follows; other
  // exception texts are kept whole.
  if (detail.rfind("[json.exception.", 0) == 0 && bracket != std::string::npos) {
    detail = detail.substr(bracket + 2);
  }
  // 15 is the length of "parse error at ".
  if (detail.rfind("parse error at ", 0) == 0) detail = detail.substr(15);
  // Keeps the first 200 characters and marks the cut with "...".
  if (detail.size() > MAX_DETAIL) detail = detail.substr(0, MAX_DETAIL) + "...";
  return OneLine(detail);
}

// The deepest nesting of arrays and objects in text already known to be JSON.
int NestingDepth(std::string_view text) {
  // Counts brackets outside strings only. A backslash in a string skips the next character, so an
  // escaped quote does not end the string. Example: {"a":[[1]]} gives 3.
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

[[noreturn]] void NotLottie(const std::string& file, const std::string& what) {
  throw LottieError(OneLine(file + ": not a Lottie file: " + what));
}

std::string KindOf(const nlohmann::ordered_json& value) { return Node(value, "", "").Describe(); }

double RootNumber(const nlohmann::ordered_json& root, const std::string& file, const char* key) {
  const nlohmann::ordered_json& value = root.at(key);
  // Any JSON number passes here, whole or not; a string such as "30" is refused and its kind is
  // named in the message.
  if (!value.is_number()) NotLottie(file, Quote(key) + " is " + KindOf(value) + ", not a number");
  return value.get<double>();
}

int RootSize(const nlohmann::ordered_json& root, const std::string& file, const char* key) {
  const double d = RootNumber(root, file, key);
  // A size must be a whole number from 1 to INT_MAX. So 512.0 becomes 512, while 512.5, 0 and 3e10
  // are refused. The test runs on the double before the cast, so the cast cannot overflow.
  if (std::trunc(d) != d || d < 1 || d > INT_MAX) {
    NotLottie(file, Quote(key) + " is " + KindOf(root.at(key)) + ", not a size in pixels");
  }
  return static_cast<int>(d);
}

}  // namespace

Document Document::Parse(std::string_view text, std::string file) {
  Document document;
  document.file_ = std::move(file);
  const std::string& name = document.file_;
  try {
    document.json_ = nlohmann::ordered_json::parse(text.begin(), text.end());
  } catch (const nlohmann::ordered_json::exception& e) {
    throw LottieError(name + ": not JSON: " + ParserDetail(e));
  }
  // Runs on the raw text only after the parse has succeeded, so the brackets are known to balance.
  if (NestingDepth(text) > MAX_DEPTH) {
    NotLottie(name, "nested deeper than " + std::to_string(MAX_DEPTH) + " levels");
  }

  const nlohmann::ordered_json& root = document.json_;
  if (!root.is_object()) NotLottie(name, "the top level is " + KindOf(root) + ", not an object");
  std::vector<std::string> missing;
  // Every missing key is gathered before failing, so one message names them all, joined with
  // commas and a final "and".
  for (const char* key : {"fr", "ip", "op", "w", "h", "layers"}) {
    if (!root.contains(key)) missing.push_back(Quote(key));
  }
  if (!missing.empty()) {
    std::string list = missing.front();
    for (std::size_t i = 1; i < missing.size(); ++i) {
      list += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
    }
    NotLottie(name, "missing " + list);
  }
  document.frame_rate_ = RootNumber(root, name, "fr");
  // The negated form also refuses NaN, along with 0 and negatives.
  if (!(document.frame_rate_ > 0)) {
    NotLottie(name, "\"fr\" is " + KindOf(root.at("fr")) + "; a frame rate must be above 0");
  }
  // Both are any numbers; no order between ip and op is checked.
  document.in_point_ = RootNumber(root, name, "ip");
  document.out_point_ = RootNumber(root, name, "op");
  document.width_ = RootSize(root, name, "w");
  document.height_ = RootSize(root, name, "h");
  if (!root.at("layers").is_array()) {
    NotLottie(name, "\"layers\" is " + KindOf(root.at("layers")) + ", not an array");
  }
  // assets may be absent, but when present it must be an array, because Compositions indexes it
  // and AssetById iterates it.
  if (root.contains("assets") && !root.at("assets").is_array()) {
    NotLottie(name, "\"assets\" is " + KindOf(root.at("assets")) + ", not an array");
  }
  return document;
}

Document Document::Load(const std::filesystem::path& file) {
  const std::string name = file.string();
  std::error_code ignored;
  // The error_code overload keeps a failed status query from throwing; the path then goes on to
  // the open below, which reports any error.
  if (std::filesystem::is_directory(file, ignored)) {
    throw LottieError(name + ": cannot read: it is a folder");
  }
  std::ifstream in(file, std::ios::binary);
  // errno from the failed open supplies the reason, such as a missing file or a refused
  // permission.
  if (!in) throw LottieError(name + ": cannot read: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  // Only bad() is checked. An empty file still reaches Parse, which reports it as not JSON.
  if (in.bad()) throw LottieError(name + ": cannot read: " + std::strerror(errno));
  return Parse(text.str(), name);
}

double Document::FrameRate() const { return frame_rate_; }
double Document::InPoint() const { return in_point_; }
double Document::OutPoint() const { return out_point_; }
int Document::Width() const { return width_; }
int Document::Height() const { return height_; }

}  // namespace refhost::lottie
