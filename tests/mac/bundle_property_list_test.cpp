// The property list as a Mac host reads it: from the bundle's resource file, in
// the Mac form, read and checked by the same reader as the Windows form.
#include <gtest/gtest.h>

#include <string>

#include "mac_bundle_fixture.h"
#include "plugin/resources/property_list.h"
#include "refhost/machinery/module.h"
#include "refhost/machinery/resource_file.h"

namespace {

using mac_fixture::Bytes;

// Copies every element of a fixed-size array, in order, into a Bytes vector, the input type
// ParsePropertyList and FindResource take.
template <std::size_t N>
Bytes AsBytes(const std::array<std::uint8_t, N>& list) {
  return {list.begin(), list.end()};
}

TEST(MacPropertyList, SaysWhatTheWindowsListSays) {
  const refhost::PropertyList mac =
      refhost::ParsePropertyList(AsBytes(MAC_PROPERTY_LIST), refhost::PropertyListForm::MAC);
  // No form argument: the Windows list is read in the parser's default form, while the Mac list
  // above names its form.
  const refhost::PropertyList windows = refhost::ParsePropertyList(AsBytes(PROPERTY_LIST_X64));
  EXPECT_EQ(mac.kind, windows.kind);
  EXPECT_EQ(mac.name, windows.name);
  EXPECT_EQ(mac.category, windows.category);
  EXPECT_EQ(mac.match_name, windows.match_name);
  EXPECT_EQ(mac.entry_point, windows.entry_point);
  EXPECT_EQ(mac.version, windows.version);
  EXPECT_EQ(mac.out_flags, windows.out_flags);
  EXPECT_EQ(mac.out_flags2, windows.out_flags2);
  // The same properties, the Windows entry replaced by one per Mac architecture.
  std::vector<std::string> mac_keys, windows_keys;
  for (const auto& p : mac.properties) mac_keys.push_back(p.vendor + p.key);
  for (const auto& p : windows.properties) {
    windows_keys.push_back(p.vendor + p.key);
    // The single Windows "8664" entry stands for two Mac entries: its slot is rewritten to
    // "8BIMmi64" and "8BIMma64" is appended right after, so the Mac list must hold those two, in
    // that order, where Windows holds one.
    if (p.key == "8664") windows_keys.back() = "8BIMmi64", windows_keys.push_back("8BIMma64");
  }
  EXPECT_EQ(mac_keys, windows_keys);
}

TEST(MacPropertyList, TheBundleCarriesTheGeneratedList) {
  refhost::Module module(THIMBLEROUTE_MODULE_PATH);
  const refhost::PropertyList expected =
      refhost::ParsePropertyList(AsBytes(MAC_PROPERTY_LIST), refhost::PropertyListForm::MAC);
  // Asserted rather than expected, so the loop below never indexes past the end of the module's
  // list.
  ASSERT_EQ(module.Properties().properties.size(), expected.properties.size());
  for (std::size_t i = 0; i < expected.properties.size(); ++i) {
    EXPECT_EQ(module.Properties().properties[i].key, expected.properties[i].key);
    EXPECT_EQ(module.Properties().properties[i].data, expected.properties[i].data);
  }
}

TEST(MacPropertyList, MalformedListsAreRefusedSayingWhere) {
  const Bytes good = mac_fixture::PropertyList();
  struct Case {
    std::string name;
    Bytes list;
    std::string message;
  };
  Bytes wrong_version = good;
  // The fixture writes the version as a big-endian 32-bit 0, so byte 3 is its low byte; setting it
  // gives version 1.
  wrong_version[3] = 1;
  Bytes unpadded = good;
  // Dropping the last padding byte leaves the final property's padded data reaching past the end
  // of the list.
  unpadded.pop_back();
  Bytes dirty_padding = good;
  dirty_padding.back() = 7;  // the entry name is 15 bytes, padded with one zero
  const Case cases[] = {
      {"short header", Bytes(good.begin(), good.begin() + 6), "fewer than its 8-byte header"},
      {"version", wrong_version, "version 1, not 0"},
      {"no padding", unpadded, "more than the list holds"},
      {"padding", dirty_padding, "is not 0"},
  };
  for (const Case& c : cases) {
    try {
      refhost::ParsePropertyList(c.list, refhost::PropertyListForm::MAC);
      // Reached only when parsing did not throw; each case must throw PropertyListError whose
      // message contains its fragment.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const refhost::PropertyListError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(ResourceFile, FindsTheResourceOrSaysWhatIsWrong) {
  const Bytes list = mac_fixture::PropertyList();
  // The fixture puts a 4-byte big-endian length at offset 256, followed by the list, then the map.
  const Bytes file = mac_fixture::ResourceFile("PiPL", 16000, list);
  EXPECT_EQ(refhost::FindResource(file, "PiPL", 16000), list);
  struct Case {
    std::string name;
    Bytes file;
    std::string type;
    int id;
    std::string message;
  };
  // Cutting 10 bytes off the end removes the tail of the map, which comes last in the file.
  Bytes truncated(file.begin(), file.end() - 10);
  Bytes long_data = file;
  // The length before the data is big-endian, so offset 256 + 3 is its low byte.
  long_data[256 + 3] = 0xF0;  // the resource claims more bytes than the data holds
  const Case cases[] = {
      {"other id", file, "PiPL", 16001, "no \"PiPL\" resource 16001"},
      {"other type", file, "STR ", 16000, "no \"STR \" resources"},
      {"truncated map", truncated, "PiPL", 16000, "runs past the end of the file"},
      {"empty", {}, "PiPL", 16000, "ends at 0 bytes"},
      {"resource past the data", long_data, "PiPL", 16000, "runs past the end of the data"},
  };
  for (const Case& c : cases) {
    try {
      // Expected to throw ResourceFileError; returning normally is a failure.
      refhost::FindResource(c.file, c.type, c.id);
      ADD_FAILURE() << c.name << ": found";
    } catch (const refhost::ResourceFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

}  // namespace
