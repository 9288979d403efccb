/*
 * Finds one resource in a classic Mac resource file held in memory and returns a copy of its
 * bytes. FindResource reads the 16-byte header, then cuts the file into data and map ranges and
 * walks from the map's type list to the matching type's reference list, and from there to the
 * resource in the data. Every read goes through Range, which checks bounds before it reads and
 * throws ResourceFileError naming the region that ran out.
 */
#include "resource_file.h"

#include <string>

namespace refhost {

namespace {

constexpr std::size_t HEADER_SIZE = 16;
// The map repeats the header, then a handle, a file reference and attributes
// before the offsets of its type list and name list.
constexpr std::size_t MAP_TYPE_LIST_OFFSET_AT = 24;
constexpr std::size_t MAP_MINIMUM_SIZE = 28;
constexpr std::size_t TYPE_ENTRY_SIZE = 8;
constexpr std::size_t REFERENCE_SIZE = 12;

[[noreturn]] void Fail(const std::string& why) { throw ResourceFileError("resource file: " + why); }

// Reads big-endian numbers inside a range of the file, refusing to read past it.
class Range {
 public:
  Range(std::span<const std::uint8_t> bytes, std::string what)
      : bytes_(bytes), what_(std::move(what)) {}

  std::uint32_t Number(std::size_t at, std::size_t size) const {
    // Tested as two steps rather than at + size > size, so that a huge offset cannot wrap the sum
    // and slip past the check.
    if (at > bytes_.size() || bytes_.size() - at < size) {
      Fail(what_ + " ends at " + std::to_string(bytes_.size()) + " bytes, before offset " +
           std::to_string(at + size));
    }
    std::uint32_t value = 0;
    // Big-endian: the bytes 0x01 0x02 at `at` with size 2 give 0x0102; size 0 gives 0.
    for (std::size_t i = 0; i < size; ++i) value = value << 8 | bytes_[at + i];
    return value;
  }
  Range Sub(std::size_t at, std::size_t size, std::string what) const {
    // A zero-byte read only checks that `at` lies within this range, and gives Number's error if
    // it does not.
    Number(at, 0);
    if (bytes_.size() - at < size) {
      Fail(what + " (" + std::to_string(size) + " bytes at offset " + std::to_string(at) +
           ") runs past the end of " + what_);
    }
    return Range(bytes_.subspan(at, size), std::move(what));
  }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::string what_;
};

std::uint32_t Code(std::string_view type) {
  std::uint32_t value = 0;
  for (char c : type) value = value << 8 | static_cast<unsigned char>(c);
  return value;
}

}  // namespace

std::vector<std::uint8_t> FindResource(std::span<const std::uint8_t> file, std::string_view type,
                                       int id) {
  const Range whole(file, "the file");
  const std::uint32_t data_offset = whole.Number(0, 4);
  const std::uint32_t map_offset = whole.Number(4, 4);
  const std::uint32_t data_length = whole.Number(8, 4);
  const std::uint32_t map_length = whole.Number(12, 4);
  // Type entries follow the two-byte count: entry t starts at 2 + 8t, so type 2 is at byte 18,
  // with its code, its count and its reference list offset.
  if (data_offset < HEADER_SIZE) Fail("the data starts inside the header");
  const Range data = whole.Sub(data_offset, data_length, "the data");
  const Range map = whole.Sub(map_offset, map_length, "the map");
  if (map_length < MAP_MINIMUM_SIZE) Fail("the map is shorter than its header");

  const std::uint32_t type_list_offset = map.Number(MAP_TYPE_LIST_OFFSET_AT, 2);
  const Range types = map.Sub(type_list_offset, map_length - type_list_offset, "the type list");
  // Counts are stored minus one; 0xFFFF is an empty list.
  const std::uint32_t type_count = (types.Number(0, 2) + 1) & 0xFFFF;
  const std::string name(type);
  for (std::uint32_t t = 0; t < type_count; ++t) {
    const std::size_t entry = 2 + t * TYPE_ENTRY_SIZE;
    if (types.Number(entry, 4) != Code(type)) continue;
    // This count is not masked, so a stored 0xFFFF means 65536 references.
    const std::uint32_t count = types.Number(entry + 4, 2) + 1;
    const std::uint32_t references_at = types.Number(entry + 6, 2);
    const Range references =
        types.Sub(references_at, count * REFERENCE_SIZE, "the references of \"" + name + "\"");
    for (std::uint32_t r = 0; r < count; ++r) {
      const std::size_t at = r * REFERENCE_SIZE;
      // Reference IDs are signed 16-bit, so a stored 0xFFFF matches id -1.
      if (static_cast<int>(static_cast<std::int16_t>(references.Number(at, 2))) != id) continue;
      // The three bytes at +5 are this resource's offset from the start of the data; there it
      // begins with a four-byte length.
      const std::uint32_t offset = references.Number(at + 5, 3);
      const std::string which = "\"" + name + "\" " + std::to_string(id);
      const std::uint32_t length = data.Number(offset, 4);
      const Range bytes = data.Sub(offset + 4, length, which);
      return {bytes.Bytes().begin(), bytes.Bytes().end()};
    }
    // The first type entry with a matching code settles the search: if the id is not among its
    // references, the call throws without looking at any later entries.
    Fail("no \"" + name + "\" resource " + std::to_string(id));
  }
  Fail("no \"" + name + "\" resources");
}

}  // namespace refhost
