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

#include "fixed_block_writer.h"

constexpr std::size_t RESOURCE_DATA_OFFSET = 256;
constexpr std::size_t RESOURCE_MAP_SIZE = 28 + 2 + 8 + 12;

template <std::size_t N>
using ResourceFileBytes = std::array<std::uint8_t, RESOURCE_DATA_OFFSET + 4 + N + RESOURCE_MAP_SIZE>;

template <std::size_t N>
constexpr ResourceFileBytes<N> BuildResourceFile(std::string_view type, std::int16_t id,
                                                 const std::array<std::uint8_t, N>& data) {
  FixedBlockWriter<RESOURCE_DATA_OFFSET + 4 + N + RESOURCE_MAP_SIZE, ListForm::Mac> out;
  constexpr std::uint32_t data_length = static_cast<std::uint32_t>(4 + N);
  constexpr std::uint32_t map_offset = static_cast<std::uint32_t>(RESOURCE_DATA_OFFSET) + data_length;
  constexpr std::uint32_t map_length = static_cast<std::uint32_t>(RESOURCE_MAP_SIZE);
  auto header = [&] {
    out.U32(static_cast<std::uint32_t>(RESOURCE_DATA_OFFSET));
    out.U32(map_offset);
    out.U32(data_length);
    out.U32(map_length);
  };

  header();
  while (out.Size() < RESOURCE_DATA_OFFSET) out.Byte(0);
  out.U32(static_cast<std::uint32_t>(N));
  for (std::uint8_t byte : data) out.Byte(byte);

  header();
  out.U32(0);    // next map (the Resource Manager's, in memory)
  out.U16(0);    // file reference number (likewise)
  out.U16(0);    // file attributes
  out.U16(28);   // type list, right after these fields
  out.U16(RESOURCE_MAP_SIZE);  // name list, at the map's end: empty
  out.U16(0);    // one type
  out.FourCharCode(type);
  out.U16(0);    // one resource of it
  out.U16(2 + 8);  // its reference list, after the count and this one entry
  out.U16(static_cast<std::uint16_t>(id));
  out.U16(0xFFFF);  // no name
  out.U32(0);    // attributes 0, its length word at offset 0 of the data
  out.U32(0);    // reserved (the resource's handle, in memory)
  return out.Finish();
}
