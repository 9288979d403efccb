// The loader a module file gets is chosen by its format. A host built without the
// Mach-O loader (every build but the Mac host build) says so of a Mac bundle,
// instead of handing it to the system's loader.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "module_load_error.h"
#include "refhost/machinery/module.h"
#include "temp_dir.h"

namespace {

TEST(ModuleFormat, AMacBundleNeedsTheMachOLoader) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Effect.plugin");
  // A thin x86_64 Mach-O header's first bytes, as stored.
  std::ofstream(dir / "effect.bundle", std::ios::binary) << std::string("\xCF\xFA\xED\xFE\x07\0\0\x01", 8);
  for (const std::string name : {"Effect.plugin", "effect.bundle"}) {
    EXPECT_NE(ModuleLoadError(dir / name).find("built without its Mach-O loader"),
              std::string::npos)
        << ModuleLoadError(dir / name);
  }
  // Not "Effect.bundle": Windows file names ignore case, and effect.bundle is a file.
  std::filesystem::create_directories(dir / "Folder.bundle");
  EXPECT_NE(ModuleLoadError(dir / "Folder.bundle").find("a folder, and not a .plugin bundle"),
            std::string::npos);
}

}  // namespace
