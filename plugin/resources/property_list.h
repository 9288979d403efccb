// The effect's property list: the block the host reads when it scans for plug-ins,
// before it runs any code, to learn that the module is an effect and its name,
// category, entry function, versions, flags and match name.
//
// The bytes are built here, at compile time, from the same constants global setup
// reports (effect_identity.h), so the two cannot disagree. pipl_generator writes
// them out during the build: the resource script embeds them in the Windows
// modules, the Mac bundle carries them in its resource file, and other builds
// keep them beside the module.
//
// Windows layout: a 10-byte header (reserved word 1, list version 0, property count), then
// one record per property: vendor code, key, id, data length, the data, and zero
// bytes up to the next multiple of 4 that the length does not count. Integers are
// little-endian; a four-character code is a 32-bit integer whose most significant
// byte is its first character, so "8BIM" is stored as the bytes "MIB8".
//
// Mac layout (the list as a Mac resource compiler writes it): every number is
// big-endian, so a four-character code reads in order ("8BIM"); an 8-byte header
// (list version 0, property count); each record's length counts the data alone,
// not the zeros after it; and the entry function is named twice, once per slice
// of the universal bundle, as a length-prefixed string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../lifecycle/effect_identity.h"
#include "fixed_block_writer.h"

constexpr std::size_t PROPERTY_LIST_SIZE = 302;
constexpr A_long PROPERTY_COUNT = 12;
constexpr std::size_t MAC_PROPERTY_LIST_SIZE = 332;
constexpr A_long MAC_PROPERTY_COUNT = 13;

// Keys under which the list names the entry function, one per architecture.
constexpr std::string_view ENTRY_KEY_X86 = "wx86";        // Windows, 32-bit x86
constexpr std::string_view ENTRY_KEY_X64 = "8664";        // Windows, 64-bit x86
constexpr std::string_view ENTRY_KEY_MAC_X64 = "mi64";    // macOS, Intel (x86_64)
constexpr std::string_view ENTRY_KEY_MAC_ARM64 = "ma64";  // macOS, Apple silicon (arm64)

// Where a module keeps the list: resource 16000, of type "PIPL" in a Windows
// module, "PiPL" in the Mac bundle's resource file.
constexpr std::int16_t PROPERTY_LIST_RESOURCE_ID = 16000;
constexpr std::string_view MAC_PROPERTY_LIST_RESOURCE_TYPE = "PiPL";

constexpr std::string_view PROPERTY_VENDOR = "8BIM";
constexpr std::string_view EFFECT_KIND = "eFKT";  // an After Effects effect
// Format version of the property list itself, 2.0.
constexpr A_u_short PIPL_VERSION_MAJOR = 2;
constexpr A_u_short PIPL_VERSION_MINOR = 0;
// Version of the host's effect interface the module is written against, 12.10.
constexpr A_u_short EFFECT_API_VERSION_MAJOR = 12;
constexpr A_u_short EFFECT_API_VERSION_MINOR = 10;
constexpr A_u_short EFFECT_INFO_FLAGS = 0;  // none
// Reserved information value; the host expects 8.
constexpr A_u_long AE_RESERVED_INFO = 8;

using PropertyListBytes = std::array<std::uint8_t, PROPERTY_LIST_SIZE>;
using MacPropertyListBytes = std::array<std::uint8_t, MAC_PROPERTY_LIST_SIZE>;

namespace property_list_detail {

constexpr std::uint32_t Padded4(std::size_t size) {
  return static_cast<std::uint32_t>((size + 3) / 4 * 4);
}
// The length a record gives for `size` bytes of data: on Windows it counts the
// zeros up to a multiple of 4 as well, on the Mac the data alone.
template <class Out>
constexpr std::uint32_t DataLength(std::size_t size) {
  return Out::FORM == ListForm::Windows ? Padded4(size) : static_cast<std::uint32_t>(size);
}

template <class Out>
constexpr void Header(Out& out, std::string_view key, std::uint32_t length) {
  out.FourCharCode(PROPERTY_VENDOR);
  out.FourCharCode(key);
  out.U32(0);  // property id
  out.U32(length);
}

// A length byte, the characters, zeros up to a multiple of 4.
template <class Out>
constexpr void PascalString(Out& out, std::string_view key, std::string_view text) {
  if (text.size() > 255) throw "a length-prefixed string holds at most 255 characters";
  Header(out, key, DataLength<Out>(1 + text.size()));
  const std::size_t start = out.Size();
  out.Byte(static_cast<std::uint32_t>(text.size()));
  out.Chars(text);
  out.ZerosTo4(start);
}

// The characters, their terminating zero, zeros up to a multiple of 4.
template <class Out>
constexpr void CString(Out& out, std::string_view key, std::string_view text) {
  Header(out, key, DataLength<Out>(text.size() + 1));
  const std::size_t start = out.Size();
  out.Chars(text);
  out.Byte(0);
  out.ZerosTo4(start);
}

template <class Out>
constexpr void Long(Out& out, std::string_view key, std::uint32_t value) {
  Header(out, key, 4);
  out.U32(value);
}

template <class Out>
constexpr void ShortPair(Out& out, std::string_view key, std::uint32_t first,
                         std::uint32_t second) {
  Header(out, key, 4);
  out.U16(first);
  out.U16(second);
}

// The properties before the entry function's name(s).
template <class Out>
constexpr void Identity(Out& out) {
  Header(out, "kind", 4);
  out.FourCharCode(EFFECT_KIND);
  PascalString(out, "name", EFFECT_NAME);
  PascalString(out, "catg", EFFECT_CATEGORY);
}

// The properties after them.
template <class Out>
constexpr void Versions(Out& out) {
  ShortPair(out, "ePVR", PIPL_VERSION_MAJOR, PIPL_VERSION_MINOR);
  ShortPair(out, "eSVR", EFFECT_API_VERSION_MAJOR, EFFECT_API_VERSION_MINOR);
  Long(out, "eVER", EFFECT_VERSION);
  // The one record whose data (a 16-bit word) is shorter than the space it takes.
  Header(out, "eINF", 2);
  const std::size_t info = out.Size();
  out.U16(EFFECT_INFO_FLAGS);
  out.ZerosTo4(info);
  Long(out, "eGLO", static_cast<std::uint32_t>(EFFECT_OUT_FLAGS));
  Long(out, "eGL2", static_cast<std::uint32_t>(EFFECT_OUT_FLAGS2));
  PascalString(out, "eMNA", EFFECT_MATCH_NAME);
  Long(out, "aeFL", AE_RESERVED_INFO);
}

}  // namespace property_list_detail

// The Windows list with the entry function named under `entry_key`
// (ENTRY_KEY_X86 or ENTRY_KEY_X64); the two differ in those four bytes only.
constexpr PropertyListBytes BuildPropertyList(std::string_view entry_key) {
  using namespace property_list_detail;
  FixedBlockWriter<PROPERTY_LIST_SIZE, ListForm::Windows> out;
  out.U16(1);  // reserved
  out.U32(0);  // list version
  out.U32(static_cast<std::uint32_t>(PROPERTY_COUNT));
  Identity(out);
  CString(out, entry_key, ENTRY_POINT_NAME);
  Versions(out);
  return out.Finish();
}

// The Mac list: the same properties, the entry function named for each slice.
constexpr MacPropertyListBytes BuildMacPropertyList() {
  using namespace property_list_detail;
  FixedBlockWriter<MAC_PROPERTY_LIST_SIZE, ListForm::Mac> out;
  out.U32(0);  // list version
  out.U32(static_cast<std::uint32_t>(MAC_PROPERTY_COUNT));
  Identity(out);
  PascalString(out, ENTRY_KEY_MAC_X64, ENTRY_POINT_NAME);
  PascalString(out, ENTRY_KEY_MAC_ARM64, ENTRY_POINT_NAME);
  Versions(out);
  return out.Finish();
}

// Built as constants, so a list that does not fill exactly its fixed size (a
// longer name, say) fails the build instead of producing a wrong resource.
constexpr PropertyListBytes PROPERTY_LIST_X86 = BuildPropertyList(ENTRY_KEY_X86);
constexpr PropertyListBytes PROPERTY_LIST_X64 = BuildPropertyList(ENTRY_KEY_X64);
constexpr MacPropertyListBytes MAC_PROPERTY_LIST = BuildMacPropertyList();
