/*
 * Parses a plug-in property list from raw bytes into records and the few fields the host uses, and
 * loads those bytes from a module. FormReader hides the byte order of the two forms, so the parser
 * reads every number and four-character code through it. ParsePropertyList first walks the
 * records, checking each header, length, padding and key before copying it. Only after the whole
 * list checks out does a second pass decode the known keys with PascalString, CString, Long and
 * FourCharCodeValue. Every failure goes through Fail, so callers see one PropertyListError type
 * with a "property list: " prefix.
 */
#include "property_list.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace refhost {

namespace {

// Four four-byte fields per record: vendor, key, id and data length, read at offsets 0, 4, 8 and
// 12.
constexpr std::size_t RECORD_HEADER_SIZE = 16;
// No property list comes near this; a larger file beside a module is not one.
constexpr std::uintmax_t LARGEST_LIST_FILE = 64 * 1024;

// Numbers and codes as the list's form stores them.
class FormReader {
 public:
  explicit FormReader(PropertyListForm form) : big_endian_(form == PropertyListForm::MAC) {}

  std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t at) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // Walks the bytes from most to least significant: for little-endian that is index 3 down to
      // 0, so 01 02 03 04 reads as 0x04030201, and big-endian as 0x01020304.
      const std::size_t byte = big_endian_ ? i : 3 - i;
      value = value << 8 | bytes[at + byte];
    }
    return value;
  }
  std::uint16_t U16(std::span<const std::uint8_t> bytes, std::size_t at) const {
    return big_endian_ ? static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1])
                       : static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
  }
  // A code is a 32-bit integer whose most significant byte is the first character:
  // stored big-endian it reads in order, little-endian its characters stand reversed.
  std::string FourCharCode(std::span<const std::uint8_t> bytes, std::size_t at) const {
    const std::uint32_t value = U32(bytes, at);
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16 & 0xFF),
            static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
  }

 private:
  bool big_endian_;
};

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

[[noreturn]] void Fail(const std::string& why) { throw PropertyListError("property list: " + why); }

std::string Where(const Property& property) {
  return "\"" + property.key + "\" at offset " + std::to_string(property.offset);
}

// One length byte, then that many characters, inside the record's data.
std::string PascalString(const Property& property) {
  // The length byte plus the characters it counts must fit: a length byte of 5 needs at least 6
  // bytes of data; any bytes after the string are ignored.
  if (property.data.empty() || property.data[0] + 1u > property.data.size()) {
    Fail(Where(property) + ": the string runs past the record's data");
  }
  return {property.data.begin() + 1, property.data.begin() + 1 + property.data[0]};
}

// Characters up to a terminating zero that lies inside the record's data.
std::string CString(const Property& property) {
  // Stops at the first zero, so a zero in the first byte gives an empty string and anything after
  // the zero is ignored.
  for (std::size_t i = 0; i < property.data.size(); ++i) {
    if (property.data[i] == 0)
      return {property.data.begin(), property.data.begin() + static_cast<std::ptrdiff_t>(i)};
  }
  Fail(Where(property) + ": the string has no terminating zero");
}

std::uint32_t Long(const Property& property, const FormReader& read) {
  if (property.data.size() != 4) {
    Fail(Where(property) + ": " + std::to_string(property.data.size()) +
         " bytes of data, a 32-bit value needs 4");
  }
  return read.U32(property.data, 0);
}

std::string FourCharCodeValue(const Property& property, const FormReader& read) {
  // The value is discarded; Long is called only so a record of the wrong size fails with its
  // message.
  Long(property, read);  // checks the size
  return read.FourCharCode(property.data, 0);
}

}  // namespace

const Property* PropertyList::Find(std::string_view key) const {
  for (const Property& property : properties) {
    if (property.key == key) return &property;
  }
  return nullptr;
}

std::string_view EntryPointKey(PropertyListForm form) {
  // A Mac list names one entry per slice; this host runs the slice of its own
  // architecture.
#if defined(__aarch64__)
  if (form == PropertyListForm::MAC) return "ma64";
#else
  if (form == PropertyListForm::MAC) return "mi64";
#endif
  // Any non-Mac form, including the default Windows one, chooses by pointer width.
  return sizeof(void*) == 8 ? "8664" : "wx86";
}

PropertyList ParsePropertyList(std::span<const std::uint8_t> bytes, PropertyListForm form) {
  const FormReader read(form);
  // The Windows header leads with a reserved word; the Mac one starts at the version.
  const bool mac = form == PropertyListForm::MAC;
  const std::size_t header_size = mac ? 8 : 10;
  const std::size_t version_at = mac ? 0 : 2;
  if (bytes.size() < header_size) {
    Fail(std::to_string(bytes.size()) + " bytes, fewer than its " + std::to_string(header_size) +
         "-byte header");
  }
  if (!mac && read.U16(bytes, 0) != 1)
    Fail("reserved word is " + std::to_string(read.U16(bytes, 0)) + ", not 1");
  if (read.U32(bytes, version_at) != 0)
    Fail("version " + std::to_string(read.U32(bytes, version_at)) + ", not 0");
  const std::uint32_t count = read.U32(bytes, version_at + 4);

  PropertyList list;
  std::set<std::string> keys;
  std::size_t at = header_size;
  // The count is not trusted for anything but the loop's bound: each record must
  // be there in full before it is read.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string which = "property " + std::to_string(i + 1) + " of " + std::to_string(count);
    // Each earlier step advanced at only after checking the bytes were there, so at never exceeds
    // the size and this subtraction cannot wrap.
    if (bytes.size() - at < RECORD_HEADER_SIZE) {
      Fail("ends at offset " + std::to_string(bytes.size()) + " inside the header of " + which);
    }
    Property property;
    property.offset = at;
    property.vendor = read.FourCharCode(bytes, at);
    property.key = read.FourCharCode(bytes, at + 4);
    property.id = static_cast<A_long>(read.U32(bytes, at + 8));
    const std::uint32_t length = read.U32(bytes, at + 12);
    at += RECORD_HEADER_SIZE;
    // Rounds the data up to a multiple of 4: length 5 gives padding 3, length 8 gives 0.
    property.padding = (4 - length % 4) % 4;
    // Compares against the space left instead of computing at + length, so a huge stated length
    // cannot wrap; the padding test runs only once the data fits. With 40 bytes, at 26 and length
    // 13, the data fits in 14 but its 3 padding bytes do not.
    if (bytes.size() - at < length || bytes.size() - at - length < property.padding) {
      Fail(which + " (" + Where(property) + ") claims " + std::to_string(length) +
           " bytes of data, more than the list holds");
    }
    property.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    for (std::size_t pad = 0; pad < property.padding; ++pad, ++at) {
      if (bytes[at] != 0)
        Fail(Where(property) + ": padding byte at offset " + std::to_string(at) + " is not 0");
    }
    // Rejecting a repeated key keeps Find and the decoding pass below unambiguous: each key names
    // at most one record.
    if (!keys.insert(property.key).second) Fail(Where(property) + ": the key appears twice");
    list.properties.push_back(std::move(property));
  }
  // A count that falls short of the records present leaves bytes over, which fails here.
  if (at != bytes.size()) {
    Fail(std::to_string(bytes.size() - at) + " bytes after the last of " + std::to_string(count) +
         " properties, at offset " + std::to_string(at));
  }

  // Decoded only after every record passed the structural checks, so a bad string or number in a
  // known key fails with the record's offset; unknown keys stay in properties but are not decoded.
  for (const Property& property : list.properties) {
    if (property.key == "kind") list.kind = FourCharCodeValue(property, read);
    if (property.key == "name") list.name = PascalString(property);
    if (property.key == "catg") list.category = PascalString(property);
    if (property.key == "eMNA") list.match_name = PascalString(property);
    if (property.key == EntryPointKey(form))
      list.entry_point = mac ? PascalString(property) : CString(property);
    if (property.key == "eVER") list.version = Long(property, read);
    if (property.key == "eGLO") list.out_flags = static_cast<PF_OutFlags>(Long(property, read));
    if (property.key == "eGL2") list.out_flags2 = static_cast<PF_OutFlags2>(Long(property, read));
  }
  return list;
}

std::vector<std::uint8_t> LoadPropertyListBytes(const std::filesystem::path& module_file,
                                                void* library) {
#if defined(_WIN32)
  (void)module_file;
  HMODULE module = static_cast<HMODULE>(library);
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(PIPL_RESOURCE_ID), L"PIPL");
  if (resource == nullptr) {
    Fail("the module has no \"PIPL\" resource " + std::to_string(PIPL_RESOURCE_ID));
  }
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr)
    Fail("cannot load the \"PIPL\" resource (Windows error " + std::to_string(GetLastError()) +
         ")");
  const auto* first = static_cast<const std::uint8_t*>(data);
  // Copies the resource bytes into the returned vector, so the list does not depend on the module
  // staying loaded.
  return {first, first + size};
#else
  (void)library;
  std::filesystem::path file = module_file;
  // Same directory and stem as the module: a module at dir/fx.so reads dir/fx.pipl.
  file.replace_extension(".pipl");
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) Fail("none beside the module (" + file.string() + ": " + ec.message() + ")");
  // The size is checked before reading, so a large unrelated file is never read into memory.
  if (size > LARGEST_LIST_FILE) Fail(file.string() + " is too large to be one");
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  // Reading to the end sets eof, which is not a failure; only a stream that stopped without
  // reaching the end is.
  if (!in.good() && !in.eof()) Fail("cannot read " + file.string());
  return bytes;
#endif
}

std::vector<std::string> CompareWithGlobalSetup(const PropertyList& list,
                                                const PF_OutData& out_data) {
  std::vector<std::string> warnings;
  // compare adds at most one warning per key; as_hex shows the flag words in hex and the version
  // in decimal.
  const auto compare = [&](const char* key, std::uint32_t listed, const char* field,
                           std::uint32_t reported, bool as_hex) {
    const auto show = [as_hex](std::uint32_t value) {
      return as_hex ? Hex(value) : std::to_string(value);
    };
    // Looks up the record itself because an absent key and a listed value of 0 both leave the
    // field 0; an absent key is reported even when global setup also reports 0.
    if (list.Find(key) == nullptr) {
      warnings.push_back(std::string("the property list has no \"") + key +
                         "\"; global setup reports " + field + " " + show(reported));
    } else if (listed != reported) {
      warnings.push_back(std::string("\"") + key + "\" " + show(listed) +
                         " in the property list differs from " + field + " " + show(reported) +
                         " reported by global setup");
    }
  };
  compare("eVER", list.version, "my_version", out_data.my_version, false);
  compare("eGLO", static_cast<std::uint32_t>(list.out_flags), "out_flags",
          static_cast<std::uint32_t>(out_data.out_flags), true);
  compare("eGL2", static_cast<std::uint32_t>(list.out_flags2), "out_flags2",
          static_cast<std::uint32_t>(out_data.out_flags2), true);
  return warnings;
}

}  // namespace refhost
