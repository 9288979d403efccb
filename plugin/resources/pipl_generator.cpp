// Build tool: writes the effect's property list, and the Mac bundle's files that
// describe it, from the effect's identity.
//   pipl_generator wx86|8664 OUTPUT
//       the Windows list naming the entry function under that architecture's key
//   pipl_generator mac CONTENTS VERSION MINIMUM_MACOS
//       the bundle's Info.plist, PkgInfo and Resources/<executable>.rsrc (the Mac
//       list) under CONTENTS; VERSION is the project's, which must be the effect's
//   pipl_generator identity OUTPUT
//       the effect's name, category and version as CMake variables, for the
//       install texts
// The build runs this on the build machine, also when it cross-builds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "mac_bundle.h"
#include "property_list.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    std::fprintf(stderr, "pipl_generator: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
  return WriteFile(path, text.data(), text.size());
}

int WriteWindowsList(std::string_view key, const char* output) {
  const PropertyListBytes* bytes = nullptr;
  if (key == ENTRY_KEY_X86) bytes = &PROPERTY_LIST_X86;
  if (key == ENTRY_KEY_X64) bytes = &PROPERTY_LIST_X64;
  if (bytes == nullptr) {
    std::fprintf(stderr, "pipl_generator: unknown entry key \"%.*s\" (wx86 or 8664)\n",
                 static_cast<int>(key.size()), key.data());
    return 2;
  }
  return WriteFile(output, bytes->data(), bytes->size()) ? 0 : 1;
}

int WriteMacBundleFiles(const std::filesystem::path& contents, std::string_view version,
                        std::string_view minimum_macos) {
  if (version != EffectVersionString()) {
    std::fprintf(stderr, "pipl_generator: the project's version %.*s is not the effect's %s "
                 "(effect_identity.h)\n", static_cast<int>(version.size()), version.data(),
                 EffectVersionString().c_str());
    return 1;
  }
  std::error_code error;
  std::filesystem::create_directories(contents / "Resources", error);
  if (error) {
    std::fprintf(stderr, "pipl_generator: cannot create %s\n", (contents / "Resources").c_str());
    return 1;
  }
  const std::string resource_file = std::string(EFFECT_NAME) + ".rsrc";
  const bool written =
      WriteText(contents / "Info.plist", MacBundleInfoPlist(minimum_macos)) &&
      WriteText(contents / "PkgInfo", MacBundlePkgInfo()) &&
      WriteFile(contents / "Resources" / resource_file, MAC_RESOURCE_FILE.data(),
                MAC_RESOURCE_FILE.size());
  return written ? 0 : 1;
}

int WriteIdentity(const char* output) {
  const std::string text = std::string("set(EFFECT_NAME \"") + EFFECT_NAME + "\")\n" +
                           "set(EFFECT_CATEGORY \"" + EFFECT_CATEGORY + "\")\n" +
                           "set(EFFECT_VERSION \"" + EffectVersionString() + "\")\n";
  return WriteText(output, text) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "mac" && argc == 5) return WriteMacBundleFiles(argv[2], argv[3], argv[4]);
  if (mode == "identity" && argc == 3) return WriteIdentity(argv[2]);
  if (argc == 3 && mode != "mac" && mode != "identity") return WriteWindowsList(mode, argv[2]);
  std::fprintf(stderr,
               "usage: pipl_generator wx86|8664 OUTPUT\n"
               "       pipl_generator mac CONTENTS VERSION MINIMUM_MACOS\n"
               "       pipl_generator identity OUTPUT\n");
  return 2;
}
