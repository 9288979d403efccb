// Reading checked values out of a Lottie file: each value knows its place as a
// JSON pointer, so that whatever is wrong with it is reported as
// "<file>: <pointer>: <what>" on one line.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace refhost::lottie {

// The one-line message of a fault at a place. With no file (a property read
// outside any document), the place alone is named.
std::string PlaceMessage(std::string_view file, std::string_view pointer, std::string_view message);

class Node {
 public:
  // `file` must outlive the node (it is the document's name, or a literal).
  Node(const nlohmann::ordered_json& value, std::string pointer, std::string_view file)
      : value_(&value), pointer_(std::move(pointer)), file_(file) {}

  const nlohmann::ordered_json& Value() const { return *value_; }
  const std::string& Pointer() const { return pointer_; }
  std::string_view File() const { return file_; }
  [[noreturn]] void Fail(std::string_view message) const;

  bool Has(const char* key) const { return value_->is_object() && value_->contains(key); }
  std::optional<Node> Optional(const char* key) const;
  Node Required(const char* key) const;  // fails when the key is missing
  Node Child(const char* key) const;     // a key known to be there
  Node Element(std::size_t index) const;

  bool IsArray() const { return value_->is_array(); }
  bool IsObject() const { return value_->is_object(); }
  std::size_t Size() const { return value_->size(); }
  // An array of at least `min` elements; fails otherwise.
  std::size_t ArraySize(std::size_t min = 0) const;

  double Number() const;  // any JSON number (the parser refuses what overflows)
  // A whole number in [min, max]; 3.0 counts as 3.
  long long Integer(long long min, long long max) const;
  // A flag written either as 0/1 or as false/true, as exporters do.
  bool Flag() const;

  // The value found, for messages: "a string", "an array", "12.5", "true".
  std::string Describe() const;

 private:
  const nlohmann::ordered_json* value_;
  std::string pointer_;
  std::string_view file_;
};

// The whole number a JSON value holds, if it holds one that fits an int; used
// where a value that is not one is simply not a match (a layer's `ind`).
std::optional<int> WholeNumber(const nlohmann::ordered_json& value);

}  // namespace refhost::lottie
