// A classic Mac resource file holding one resource, as the bundle's
// Contents/Resources/<executable>.rsrc carries the property list: resources in the
// data fork, laid out as the Resource Manager wrote them. Every number is
// big-endian.
//
//   0     header: offset of the data (256), offset of the map, length of the data,
//         length of the map
//   16    zeros (reserved for the system and the application) up to 256
//   256   the data: each resource as a 32-bit length, then its bytes
//   ...   the map: a copy of the header, 8 bytes the Resource Manager fills in when
//         it opens the file, the file's attributes, the offsets of the type list
//         and the name list (from the map's start); the type list (count - 1, then
//         per type its code, its count - 1 and the offset of its reference list
//         from the type list's start); the reference list (per resource its id,
//         name offset -1 for none, attributes, and the 24-bit offset of its length
//         word from the data's start, then 4 reserved bytes); an empty name list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr std::size_t RESOURCE_DATA_OFFSET = 256;
constexpr std::size_t RESOURCE_MAP_SIZE = 28 + 2 + 8 + 12;

template <std::size_t N>
using ResourceFileBytes = std::array<std::uint8_t, RESOURCE_DATA_OFFSET + 4 + N + RESOURCE_MAP_SIZE>;

template <std::size_t N>
constexpr ResourceFileBytes<N> BuildResourceFile(std::string_view type, std::int16_t id,
                                                 const std::array<std::uint8_t, N>& data) {
  if (type.size() != 4) throw "a resource type is a four-character code";
  ResourceFileBytes<N> out{};
  std::size_t at = 0;
  auto u8 = [&](std::uint32_t v) { out[at++] = static_cast<std::uint8_t>(v & 0xFFu); };
  auto u16 = [&](std::uint32_t v) { u8(v >> 8); u8(v); };
  auto u32 = [&](std::uint32_t v) { u16(v >> 16); u16(v); };

  constexpr std::uint32_t data_length = static_cast<std::uint32_t>(4 + N);
  constexpr std::uint32_t map_offset = static_cast<std::uint32_t>(RESOURCE_DATA_OFFSET) + data_length;
  constexpr std::uint32_t map_length = static_cast<std::uint32_t>(RESOURCE_MAP_SIZE);
  auto header = [&] {
    u32(static_cast<std::uint32_t>(RESOURCE_DATA_OFFSET));
    u32(map_offset);
    u32(data_length);
    u32(map_length);
  };

  header();
  at = RESOURCE_DATA_OFFSET;
  u32(static_cast<std::uint32_t>(N));
  for (std::uint8_t byte : data) u8(byte);

  header();
  u32(0);    // next map (the Resource Manager's, in memory)
  u16(0);    // file reference number (likewise)
  u16(0);    // file attributes
  u16(28);   // type list, right after these fields
  u16(RESOURCE_MAP_SIZE);  // name list, at the map's end: empty
  u16(0);    // one type
  for (char c : type) u8(static_cast<unsigned char>(c));
  u16(0);    // one resource of it
  u16(2 + 8);  // its reference list, after the count and this one entry
  u16(static_cast<std::uint16_t>(id));
  u16(0xFFFF);  // no name
  u32(0);    // attributes 0, its length word at offset 0 of the data
  u32(0);    // reserved (the resource's handle, in memory)
  if (at != out.size()) throw "the resource file's map does not fill its size";
  return out;
}
