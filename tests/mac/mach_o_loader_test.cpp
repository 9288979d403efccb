// The Mach-O loader on its own, with small bundles compiled for macOS: what it
// runs (initialisers, imports, exceptions caught inside the module) and what it
// refuses, by name, before any of the module's code runs.
#include <gtest/gtest.h>

#include <string>

#include "mac_bundle_fixture.h"
#include "module_load_error.h"
#include "refhost/machinery/loaded_code.h"
#include "refhost/machinery/module.h"

namespace {

using EntryFunction = int (*)(int, double);

TEST(MachOLoader, RunsTheInitialiserBindsImportsAndCatchesInsideTheModule) {
  TempDir dir;
  refhost::Module module(mac_fixture::MakeBundle(dir, "catches"));
  EXPECT_EQ(module.Properties().name, "Fixture");
  EXPECT_EQ(module.Properties().entry_point, "EntryPointFunc");
  const auto entry = reinterpret_cast<EntryFunction>(module.Entry());
  EXPECT_EQ(entry(5, 0.0), 1005);    // initialiser ran
  EXPECT_EQ(entry(3, 1e9), 1004);    // atan2 bound: atan2(1e9, 1) is just under pi/2
  EXPECT_EQ(entry(-7, 0.0), 993);    // thrown and caught inside the module
}

TEST(MachOLoader, CatchesThroughFramelessFunctions) {
  // Each compact encoding of a frame without a frame pointer, turned into DWARF:
  // a throw two frames down, past saved registers and a 4 KiB frame.
  TempDir dir;
  refhost::Module module(mac_fixture::MakeBundle(dir, "frameless"));
  const auto entry = reinterpret_cast<EntryFunction>(module.Entry());
  EXPECT_EQ(entry(200, 0.0), 200 + 600 + 1005 + 1414 + 101);  // no throw
  EXPECT_EQ(entry(1, 0.0), -98 + 1 + 11);  // thrown by the second call of Deep
  EXPECT_EQ(entry(-5, 0.0), -5 + 1 - 55);  // thrown by the first
}

TEST(MachOLoader, TakesTheBundleOrItsExecutable) {
  TempDir dir;
  const std::filesystem::path bundle = mac_fixture::MakeBundle(dir, "catches");
  refhost::Module module(bundle / "Contents" / "MacOS" / "catches");
  EXPECT_EQ(reinterpret_cast<EntryFunction>(module.Entry())(-2, 0.0), 998);
  EXPECT_EQ(refhost::Module(bundle).Properties().match_name, "Fixture by Thimbleroute's tests");
}

TEST(MachOLoader, LoadsAndUnloadsRepeatedly) {
  // Each load maps, registers and unregisters its own unwind rules; a stale
  // registration would send a later throw through unmapped rules.
  TempDir dir;
  const std::filesystem::path bundle = mac_fixture::MakeBundle(dir, "catches");
  for (int i = 0; i < 3; ++i) {
    refhost::Module module(bundle);
    EXPECT_EQ(reinterpret_cast<EntryFunction>(module.Entry())(-1, 0.0), 999);
  }
}

TEST(MachOLoader, RefusesWhatItCannotHandleByName) {
  struct Case {
    std::string fixture;
    std::string message;
  };
  const Case cases[] = {
      {"chained_fixups", "chained fixups"},
      {"thread_local", "thread-local variables"},
      {"unknown_import", "_thimbleroute_nowhere: not among the imports this host binds"},
      {"pthread_import", "_pthread_mutex_lock: the pthread types are laid out differently"},
      {"stat_import", "_stat: struct stat is laid out differently"},
      {"arm64_only", "a Mach-O file for arm64, not x86_64"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string error = ModuleLoadError(mac_fixture::MakeBundle(dir, c.fixture));
    EXPECT_NE(error.find(c.message), std::string::npos) << c.fixture << ": " << error;
  }
}

TEST(MachOLoader, RefusesABundleWithoutItsResourceFile) {
  TempDir dir;
  const std::filesystem::path bundle = mac_fixture::MakeBundle(dir, "catches", false);
  EXPECT_NE(ModuleLoadError(bundle).find("no resource file"), std::string::npos)
      << ModuleLoadError(bundle);
  // A bare executable has no bundle around it, so no resource file either.
  EXPECT_NE(ModuleLoadError(mac_fixture::Executable("catches")).find("no resource file"),
            std::string::npos);
}

TEST(MachOLoader, RefusesAPropertyListWithoutTheEntryOfItsSlice) {
  TempDir dir;
  const std::filesystem::path bundle = mac_fixture::MakeBundle(dir, "catches");
  mac_fixture::Bytes list;
  mac_fixture::U32(list, 0);
  mac_fixture::U32(list, 3);
  mac_fixture::Property(list, "kind", {'e', 'F', 'K', 'T'});
  mac_fixture::Property(list, "name", mac_fixture::Pascal("Fixture"));
  mac_fixture::Property(list, "eMNA", mac_fixture::Pascal("Fixture"));
  mac_fixture::Write(bundle / "Contents" / "Resources" / "catches.rsrc",
                     mac_fixture::ResourceFile("PiPL", 16000, list));
  const std::string key(refhost::EntryPointKey(refhost::PropertyListForm::MAC));
  EXPECT_NE(ModuleLoadError(bundle).find("no entry function under \"" + key + "\""),
            std::string::npos)
      << ModuleLoadError(bundle);
}

// Without its unwind rules registered, the module's own throw finds no handler:
// the process ends with an uncaught exception. So the rules are what lets the
// test above catch inside the module.
TEST(MachOLoaderDeathTest, WithoutTheUnwindRulesAThrowInsideTheModuleIsUncaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  const std::filesystem::path bundle = mac_fixture::MakeBundle(dir, "catches");
  EXPECT_DEATH(
      {
        auto code = refhost::OpenMachOBundle(bundle, false);
        code->Start();
        reinterpret_cast<EntryFunction>(code->FindFunction("EntryPointFunc"))(-1, 0.0);
      },
      "terminating due to uncaught exception of type int");
}

}  // namespace
