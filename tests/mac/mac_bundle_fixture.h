// Mac bundles for the loader's tests, made in a temporary folder: a fixture
// executable (compiled for macOS by the build) under Name.plugin/Contents/MacOS,
// and a resource file holding a small property list of the Mac form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "refhost/machinery/property_list.h"
#include "temp_dir.h"

namespace mac_fixture {

using Bytes = std::vector<std::uint8_t>;

inline void U16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}
inline void U32(Bytes& out, std::uint32_t value) {
  U16(out, value >> 16);
  U16(out, value & 0xFFFF);
}
inline void Chars(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// One property of the Mac form: codes in reading order, big-endian length, the
// data padded to 4 bytes.
inline void Property(Bytes& out, std::string_view key, const Bytes& data) {
  Chars(out, "8BIM");
  Chars(out, key);
  U32(out, 0);
  U32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  while (out.size() % 4 != 0) out.push_back(0);
}

inline Bytes Pascal(std::string_view text) {
  Bytes data{static_cast<std::uint8_t>(text.size())};
  Chars(data, text);
  return data;
}

// An effect named "Fixture" whose entry function is `entry`, under the key of
// the slice this host runs.
inline Bytes PropertyList(std::string_view entry = "EntryPointFunc") {
  Bytes list;
  U32(list, 0);  // version
  U32(list, 4);  // count
  Property(list, "kind", {'e', 'F', 'K', 'T'});
  Property(list, "name", Pascal("Fixture"));
  Property(list, "eMNA", Pascal("Fixture by Thimbleroute's tests"));
  Property(list, refhost::EntryPointKey(refhost::PropertyListForm::MAC), Pascal(entry));
  return list;
}

// A resource file in the classic layout holding `data` as resource `type` `id`.
inline Bytes ResourceFile(std::string_view type, int id, const Bytes& data) {
  constexpr std::uint32_t DATA_AT = 256;
  const auto data_length = static_cast<std::uint32_t>(4 + data.size());
  const std::uint32_t map_at = DATA_AT + data_length;
  Bytes map;
  map.resize(16 + 4 + 2 + 2);  // copy of the header (unused), handle, file reference, attributes
  U16(map, 28);                // type list offset
  U16(map, 28 + 2 + 8 + 12);   // name list offset (empty, at the end)
  U16(map, 0);                 // one type
  Chars(map, type);
  U16(map, 0);       // one resource
  U16(map, 2 + 8);   // its reference, from the type list
  U16(map, static_cast<std::uint32_t>(id));
  U16(map, 0xFFFF);  // no name
  U32(map, 0);       // attributes 0, data offset 0
  U32(map, 0);       // handle
  Bytes file;
  U32(file, DATA_AT);
  U32(file, map_at);
  U32(file, data_length);
  U32(file, static_cast<std::uint32_t>(map.size()));
  file.resize(DATA_AT);
  U32(file, static_cast<std::uint32_t>(data.size()));
  file.insert(file.end(), data.begin(), data.end());
  file.insert(file.end(), map.begin(), map.end());
  return file;
}

inline void Write(const std::filesystem::path& file, const Bytes& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::filesystem::path Executable(const std::string& fixture) {
  return std::filesystem::path(THIMBLEROUTE_MAC_FIXTURES) / fixture;
}

// Name.plugin in `dir` with the fixture as its executable, and its resource file
// unless `with_resources` is false. Returns the bundle's folder.
inline std::filesystem::path MakeBundle(const TempDir& dir, const std::string& fixture,
                                        bool with_resources = true) {
  const std::filesystem::path bundle = dir / (fixture + ".plugin");
  std::filesystem::create_directories(bundle / "Contents" / "MacOS");
  std::filesystem::copy_file(Executable(fixture), bundle / "Contents" / "MacOS" / fixture);
  if (with_resources) {
    Write(bundle / "Contents" / "Resources" / (fixture + ".rsrc"),
          ResourceFile("PiPL", 16000, PropertyList()));
  }
  return bundle;
}

}  // namespace mac_fixture
