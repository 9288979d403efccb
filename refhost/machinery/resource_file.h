// A classic Mac resource file whose resources are in the data fork, as a Mac
// bundle carries them in Contents/Resources/<executable>.rsrc: a 16-byte header
// (data offset, map offset, data length, map length), the data (each resource its
// length then its bytes), and the map (a type list, one reference list per type).
// All numbers big-endian.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace refhost {

class ResourceFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of resource `type` (a four-character code in reading order) with
// `id`. Throws ResourceFileError when the file is malformed, naming where, or has
// no such resource.
std::vector<std::uint8_t> FindResource(std::span<const std::uint8_t> file, std::string_view type,
                                       int id);

}  // namespace refhost
