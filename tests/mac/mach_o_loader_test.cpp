// The Mach-O loader on its own, with small bundles compiled for macOS: what it
// runs (initialisers, imports, exceptions caught inside the module) and what it
// refuses, by name, before any of the module's code runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "mac_bundle_fixture.h"
#include "module_load_error.h"
#include "refhost/machinery/host.h"
#include "refhost/machinery/loaded_code.h"
#include "refhost/machinery/module.h"

namespace {

using EntryFunction = int (*)(int, double);

// A death test's child re-runs the program ("threadsafe"), except under an
// emulator, where the child is forked as it stands ("fast").
#if defined(THIMBLEROUTE_UNDER_EMULATION)
constexpr const char* DEATH_TEST_STYLE = "fast";
#else
constexpr const char* DEATH_TEST_STYLE = "threadsafe";
#endif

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

TEST(MachOLoader, RestoresTheSavedRegistersOfACatchingFrame) {
  // The catching function keeps values in every register a call preserves (on
  // arm64 all of x19-x28 and d8-d15, listed in its frame's encoding); the
  // thrower below it uses them too. The sum comes out the same only if the
  // unwinder put each back from where it was saved.
  TempDir dir;
  refhost::Module module(mac_fixture::MakeBundle(dir, "saved_registers"));
  const auto entry = reinterpret_cast<EntryFunction>(module.Entry());
  EXPECT_EQ(entry(4, 2.0), 4 * 1133 + 2 * 455);    // returned
  EXPECT_EQ(entry(-3, 2.0), -3 * 1133 + 2 * 455);  // thrown and caught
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
  const std::string slice = THIMBLEROUTE_MAC_SLICE_ARCH;
  const bool arm64 = slice == "arm64";
  const std::string unknown = ": not among the imports this host binds";
  const Case cases[] = {
      {"chained_fixups", "chained fixups"},
      {"thread_local", "thread-local variables"},
      {"import_thimbleroute_nowhere", "_thimbleroute_nowhere" + unknown},
      {"import_pthread_mutex_lock",
       "_pthread_mutex_lock: the pthread types are laid out differently"},
      {"import_stat", "_stat: struct stat is laid out differently"},
      {"import___chkstk_darwin", "___chkstk_darwin: Darwin's stack probe"},
      {"other_arch_only",
       std::string("a Mach-O file for ") + (arm64 ? "x86_64" : "arm64") + ", not " + slice},
      // Where Darwin's convention parts from glibc's (arm64), by the reason;
      // elsewhere unknown, as any name not listed.
      {"import_printf", "_printf" + (arm64 ? ": variadic" : unknown)},
      {"import_snprintf", "_snprintf" + (arm64 ? ": variadic" : unknown)},
      {"import_open", "_open" + (arm64 ? ": variadic" : unknown)},
      {"import_fcntl", "_fcntl" + (arm64 ? ": variadic" : unknown)},
      {"import_sinl", "_sinl" + (arm64 ? ": long double is 64-bit on Darwin arm64" : unknown)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string error = ModuleLoadError(mac_fixture::MakeBundle(dir, c.fixture));
    EXPECT_NE(error.find(c.message), std::string::npos) << c.fixture << ": " << error;
  }
}

TEST(MachOLoader, RefusesArm64eByName) {
  // arm64e (pointer authentication) is a CPU subtype of arm64, and a slice of
  // its own: an arm64 fixture with its subtype set to it.
  const std::string slice = THIMBLEROUTE_MAC_SLICE_ARCH;
  const std::string arm64_fixture = slice == "arm64" ? "catches" : "other_arch_only";
  TempDir dir;
  const std::filesystem::path bundle = mac_fixture::MakeBundle(dir, arm64_fixture);
  const std::filesystem::path executable = bundle / "Contents" / "MacOS" / arm64_fixture;
  std::fstream file(executable, std::ios::in | std::ios::out | std::ios::binary);
  constexpr std::uint32_t CPU_SUBTYPE_ARM64E = 2;
  file.seekp(8);  // mach_header_64.cpusubtype, little-endian
  file.write(reinterpret_cast<const char*>(&CPU_SUBTYPE_ARM64E), 4);
  file.close();
  const std::string error = ModuleLoadError(bundle);
  EXPECT_NE(error.find("a Mach-O file for arm64e, not " + slice), std::string::npos) << error;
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

// A fault inside the module is reported at its place in the module and
// recorded as the command's failure; the host goes on, and does not call the
// module again.
TEST(MachOLoader, ACrashInsideTheModuleIsReportedWhereItHappened) {
  TempDir dir;
  refhost::Module module(mac_fixture::MakeBundle(dir, "crashes"));
  struct Case {
    PF_Cmd command;
    std::string access;  // what the report says of the access
  };
  // x86_64's signal frame says whether the access wrote; QEMU's aarch64 frame
  // carries no fault status, so the report says it cannot tell.
  const bool tells_access = std::string(THIMBLEROUTE_MAC_SLICE_ARCH) == "x86_64";
  const std::string unknown = "read or write unknown";
  const Case cases[] = {
      {PF_Cmd_GLOBAL_SETUP, tells_access ? "writing address 0x10" : "address 0x10 (" + unknown},
      {PF_Cmd_GLOBAL_SETDOWN, tells_access ? "reading address 0x30" : "address 0x30 (" + unknown},
  };
  for (const Case& c : cases) {
    refhost::Host host(module.Entry());
    EXPECT_EQ(host.Send(c.command), PF_Err_INTERNAL_STRUCT_DAMAGED);
    ASSERT_EQ(host.Violations().size(), 1u);
    const std::string& report = host.Violations()[0];
    EXPECT_NE(report.find("crashed: SIGSEGV in crashes+0x"), std::string::npos) << report;
    EXPECT_NE(report.find(c.access), std::string::npos) << report;
    EXPECT_EQ(host.Send(PF_Cmd_ABOUT), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_NE(host.Violations().back().find("PF_Cmd_ABOUT not sent: the module crashed before"),
              std::string::npos)
        << host.Violations().back();
  }
  // A host for a module that did not crash calls it as ever.
  refhost::Host host(module.Entry());
  EXPECT_EQ(host.Send(PF_Cmd_ABOUT), PF_Err_NONE);
  EXPECT_TRUE(host.Violations().empty());
}

// Without its unwind rules registered, the module's own throw finds no handler:
// the process ends with an uncaught exception. So the rules are what lets the
// test above catch inside the module.
TEST(MachOLoaderDeathTest, WithoutTheUnwindRulesAThrowInsideTheModuleIsUncaught) {
  GTEST_FLAG_SET(death_test_style, DEATH_TEST_STYLE);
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
