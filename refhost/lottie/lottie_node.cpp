/*
 * Implements Node, a view of one JSON value paired with its JSON pointer and file name, whose
 * checked readers throw LottieError with a one-line message placing the fault. Child and Element
 * extend the pointer as they descend, so a later Fail names the exact place. PlaceMessage builds
 * that text, and WholeNumber is a non-throwing whole-number check.
 */
#include "lottie_node.h"

#include <cmath>
#include <limits>

#include "lottie_document.h"
#include "lottie_text.h"

namespace refhost::lottie {

std::string PlaceMessage(std::string_view file, std::string_view pointer,
                         std::string_view message) {
  std::string out;
  // For example, file "a.json", pointer "/layers/0" and message "m" give "a.json: /layers/0: m",
  // while no file and no pointer give "a Lottie property: m". The result is passed through
  // OneLine.
  if (file.empty()) {
    out = pointer.empty() ? "a Lottie property" : "a Lottie property at " + std::string(pointer);
  } else {
    out = std::string(file);
    if (!pointer.empty()) out += ": " + std::string(pointer);
  }
  return OneLine(out + ": " + std::string(message));
}

void Node::Fail(std::string_view message) const {
  throw LottieError(PlaceMessage(file_, pointer_, message));
}

std::optional<Node> Node::Optional(const char* key) const {
  // Has already gives false for a non-object, so a missing key and a non-object value both give
  // nothing.
  if (!Has(key)) return std::nullopt;
  return Child(key);
}

Node Node::Required(const char* key) const {
  // Unlike Optional, a value that is not an object is reported as a fault.
  if (!value_->is_object()) Fail("expected an object, found " + Describe());
  if (!value_->contains(key)) Fail("missing " + Quote(key));
  return Child(key);
}

Node Node::Child(const char* key) const {
  // at() throws when the key is absent, so the caller must know it is there. PointerToken encodes
  // the key for the pointer.
  return Node(value_->at(key), pointer_ + "/" + PointerToken(key), file_);
}

Node Node::Element(std::size_t index) const {
  // There is no bounds check here, so the index must be below Size().
  return Node((*value_)[index], pointer_ + "/" + std::to_string(index), file_);
}

std::size_t Node::ArraySize(std::size_t min) const {
  if (!value_->is_array()) Fail("expected an array, found " + Describe());
  if (value_->size() < min) {
    Fail("expected at least " + std::to_string(min) + (min == 1 ? " element" : " elements") +
         ", found " + std::to_string(value_->size()));
  }
  return value_->size();
}

double Node::Number() const {
  if (!value_->is_number()) Fail("expected a number, found " + Describe());
  return value_->get<double>();
}

long long Node::Integer(long long min, long long max) const {
  const double d = Number();
  // Compared as doubles first, so that a huge value is never cast to an integer.
  if (std::trunc(d) != d) Fail("expected a whole number, found " + Describe());
  if (d < static_cast<double>(min) || d > static_cast<double>(max)) {
    Fail(Describe() + " is outside " + std::to_string(min) + " to " + std::to_string(max));
  }
  return static_cast<long long>(d);
}

bool Node::Flag() const {
  if (value_->is_boolean()) return value_->get<bool>();
  // Any nonzero number counts as true, so 2 is true as well as 1.
  if (value_->is_number()) return value_->get<double>() != 0;
  Fail("expected 0 or 1, found " + Describe());
}

std::string Node::Describe() const {
  const nlohmann::ordered_json& v = *value_;
  switch (v.type()) {
    case nlohmann::ordered_json::value_t::object: return "an object";
    case nlohmann::ordered_json::value_t::array: return "an array";
    case nlohmann::ordered_json::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      // Strings longer than 40 characters are described only as "a string", to keep messages
      // short.
      return s.size() <= 40 ? "the string " + Quote(s) : "a string";
    }
    case nlohmann::ordered_json::value_t::null: return "null";
    case nlohmann::ordered_json::value_t::discarded: return "nothing";
    default: return v.dump();  // numbers and booleans are short
  }
}

std::optional<int> WholeNumber(const nlohmann::ordered_json& value) {
  if (!value.is_number()) return std::nullopt;
  const double d = value.get<double>();
  // For example 7.0 gives 7, while 7.5, a value beyond int, or a non-number gives nothing.
  if (std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
      d > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(d);
}

}  // namespace refhost::lottie
