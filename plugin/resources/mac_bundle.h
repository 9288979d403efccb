// The Mac bundle's description of itself, from the effect's identity: its
// Contents/Info.plist, its Contents/PkgInfo and its resource file's name and
// bytes. pipl_generator writes them during the Mac build.
#pragma once

#include <string>
#include <string_view>

#include "mac_resource_file.h"
#include "property_list.h"

// The bundle's type and creator codes: an After Effects effect, for the host
// whose creator code is "FXTC".
constexpr std::string_view MAC_BUNDLE_PACKAGE_TYPE = EFFECT_KIND;
constexpr std::string_view MAC_BUNDLE_SIGNATURE = "FXTC";

// The resource file a Mac host opens beside the executable: its name is the
// executable's, with ".rsrc".
constexpr auto MAC_RESOURCE_FILE = BuildResourceFile(
    MAC_PROPERTY_LIST_RESOURCE_TYPE, PROPERTY_LIST_RESOURCE_ID, MAC_PROPERTY_LIST);

// "major.minor.bug", the effect's version as the bundle and the project give it.
inline std::string EffectVersionString() {
  return std::to_string(MAJOR_VERSION) + "." + std::to_string(MINOR_VERSION) + "." +
         std::to_string(BUG_VERSION);
}

inline std::string MacBundlePkgInfo() {
  return std::string(MAC_BUNDLE_PACKAGE_TYPE) + std::string(MAC_BUNDLE_SIGNATURE);
}

// `text` with XML's special characters escaped.
inline std::string XmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The property list (XML, version 1.0) for a bundle that runs on macOS
// `minimum_macos` and later.
inline std::string MacBundleInfoPlist(std::string_view minimum_macos) {
  const std::string version = EffectVersionString();
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n";
  auto entry = [&text](std::string_view key, std::string_view value) {
    text += "\t<key>" + std::string(key) + "</key>\n\t<string>" + XmlText(value) +
            "</string>\n";
  };
  entry("CFBundleDevelopmentRegion", "en");
  entry("CFBundleExecutable", EFFECT_NAME);
  entry("CFBundleIdentifier", EFFECT_BUNDLE_IDENTIFIER);
  entry("CFBundleInfoDictionaryVersion", "6.0");
  entry("CFBundleName", EFFECT_NAME);
  entry("CFBundlePackageType", MAC_BUNDLE_PACKAGE_TYPE);
  entry("CFBundleShortVersionString", version);
  entry("CFBundleSignature", MAC_BUNDLE_SIGNATURE);
  entry("CFBundleVersion", version);
  entry("LSMinimumSystemVersion", minimum_macos);
  text += "</dict>\n</plist>\n";
  return text;
}
