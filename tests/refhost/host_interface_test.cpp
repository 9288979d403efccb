// The reference host as the real host serves the module: every slot of its tables
// filled, each suite under the version a host of this build serves, and strict
// about handle locks and sprintf formats.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script_host.h"

namespace {

using HostInterfaceTest = ScriptHostTest;

// Returns whatever AcquireSuite left in suite, which starts null; each case releases the suite it
// acquired.
template <class Suite>
const Suite* Acquire(PF_InData* in_data, const char* name, A_long version) {
  const void* suite = nullptr;
  in_data->pica_basicP->AcquireSuite(name, version, &suite);
  return static_cast<const Suite*>(suite);
}

// True when any violation contains part anywhere in its text, not only at the start.
bool HasViolation(const refhost::Host& host, const std::string& part) {
  for (const std::string& v : host.Violations()) {
    if (v.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST_F(HostInterfaceTest, ASlotTheModuleHasNoBusinessCallingIsAViolationAndAnError) {
  struct Case {
    const char* what;
    const char* violation;
    std::function<bool(PF_InData*)> call;  // true when the stub answered as an error
  };
  // Each case calls a slot the module has no use for and reports whether the stub's answer reads
  // as an error.
  const std::vector<Case> cases = {
      {"the mask suite's only slot", "PF_MaskSuite1 slot 0 (PF_MaskWorldWithPath)",
       [](PF_InData* in_data) {
         auto* s = Acquire<PF_MaskSuite1>(in_data, kPF_MaskSuite, kPF_MaskSuiteVersion1);
         const A_Err err =
             s->PF_MaskWorldWithPath(in_data->effect_ref, nullptr, 0, 0, 0, 1, 0, nullptr, nullptr);
         // Released in the same case so that Outstanding stays empty below.
         in_data->pica_basicP->ReleaseSuite(kPF_MaskSuite, kPF_MaskSuiteVersion1);
         return err == PF_Err_BAD_CALLBACK_PARAM;
       }},
      {"a stream suite slot before the used ones", "AEGP_StreamSuite2 slot 8 (AEGP_GetStreamName)",
       [](PF_InData* in_data) {
         auto* s = Acquire<AEGP_StreamSuite2>(in_data, kAEGPStreamSuite, kAEGPStreamSuiteVersion2);
         const A_Err err = s->AEGP_GetStreamName(nullptr, 0, nullptr);
         in_data->pica_basicP->ReleaseSuite(kAEGPStreamSuite, kAEGPStreamSuiteVersion2);
         return err == PF_Err_BAD_CALLBACK_PARAM;
       }},
      {"a utility callback", "PF_UtilCallbacks slot 11 (iterate)",
       [](PF_InData* in_data) {
         return in_data->utils->iterate(in_data, 0, 1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr) == PF_Err_BAD_CALLBACK_PARAM;
       }},
      {"a routine lent in the utility callbacks", "PF_ANSICallbacks slot 13 (sqrt)",
       [](PF_InData* in_data) { return std::isnan(in_data->utils->ansi.sqrt(4.0)); }},
      {"an interaction callback", "PF_InteractCallbacks slot 4 (progress)",
       [](PF_InData* in_data) {
         return in_data->inter.progress(in_data->effect_ref, 1, 2) == PF_Err_BAD_CALLBACK_PARAM;
       }},
      {"the basic suite's block allocator", "SPBasicSuite slot 3 (AllocateBlock)",
       [](PF_InData* in_data) {
         void* block = nullptr;
         // The refused allocator returns an error and leaves block null.
         return in_data->pica_basicP->AllocateBlock(16, &block) != kSPNoError && block == nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared per case so that the violation looked for is this case's.
    host_.ledger.ClearViolations();
    bool error = false;
    Run([&](SuiteCache&, PF_InData* in_data, PF_OutData*) {
      error = c.call(in_data);
      return PF_Err_NONE;
    });
    EXPECT_TRUE(error);
    // The violation names the table, the slot's position in it and the function's name.
    EXPECT_TRUE(HasViolation(host_, c.violation)) << ::testing::PrintToString(host_.Violations());
    EXPECT_TRUE(host_.Outstanding().empty()) << ::testing::PrintToString(host_.Outstanding());
  }
}

TEST_F(HostInterfaceTest, SuitesAreServedUnderTheVersionsAHostOfThisBuildServes) {
  // A 64-bit host (and this build stands in for one) serves the handle and the
  // parameter-utilities suites as version 2 only; the 32-bit hosts as version 1.
  constexpr A_long SERVED = THIMBLEROUTE_HOST_32BIT ? 1 : 2;
  constexpr A_long REFUSED = THIMBLEROUTE_HOST_32BIT ? 2 : 1;
  // For each suite, the refused version gives kSPSuiteNotFoundError and leaves suite null; the
  // served one is acquired and released once.
  for (const char* name : {kPFHandleSuite, kPFParamUtilsSuite}) {
    SCOPED_TRACE(name);
    Run([&](SuiteCache&, PF_InData* in_data, PF_OutData*) {
      const void* suite = nullptr;
      EXPECT_EQ(in_data->pica_basicP->AcquireSuite(name, REFUSED, &suite), kSPSuiteNotFoundError);
      EXPECT_EQ(suite, nullptr);
      EXPECT_EQ(in_data->pica_basicP->AcquireSuite(name, SERVED, &suite), kSPNoError);
      EXPECT_NE(suite, nullptr);
      in_data->pica_basicP->ReleaseSuite(name, SERVED);
      return PF_Err_NONE;
    });
  }
  // The header's version constant for the handle suite holds the served number, so a module asking
  // for it is given the suite.
  EXPECT_EQ(kPFHandleSuiteVersion1, SERVED);
  ExpectClean();
}

TEST_F(HostInterfaceTest, HandleLocksAreBalancedWithinACommand) {
  PF_Handle handle = nullptr;
  Run([&](SuiteCache& suites, PF_InData*, PF_OutData*) {
    const PF_HandleSuite1* handles = suites.HandleSuite();
    handle = handles->host_new_handle(8);
    handles->host_unlock_handle(handle);  // never locked
    handles->host_lock_handle(handle);    // and left locked
    return PF_Err_NONE;
  });
  // Both misuses are recorded, and the handle is named by the host's own label, h1.
  EXPECT_TRUE(HasViolation(host_, "host_unlock_handle of handle h1, which is not locked"));
  EXPECT_TRUE(HasViolation(host_, "handle h1 left locked by"));
  // The host took the lock back with the command.
  EXPECT_EQ(host_.handles.LockCount(handle), 0);
}

TEST_F(HostInterfaceTest, SprintfRefusesAFormatThatIsNotSafe) {
  struct Case {
    const char* format;
    const char* fault;  // null: a safe format
  };
  // Every format gets the same arguments, "x", 1 and 2; a lone "%" at the end and an unknown
  // conversion are refused like %n.
  for (const Case& c : {Case{"%s, v%d.%d", nullptr}, Case{"%-8s|", nullptr}, Case{"100%%", nullptr},
                        Case{"%n", "writes through an argument"},
                        Case{"50%", "a conversion the C library does not know"},
                        Case{"%y", "a conversion the C library does not know"}}) {
    SCOPED_TRACE(c.format);
    host_.ledger.ClearViolations();
    int written = 0;
    Run([&](SuiteCache&, PF_InData* in_data, PF_OutData* out_data) {
      written = in_data->utils->ansi.sprintf(out_data->return_msg, c.format, "x", 1, 2);
      return PF_Err_NONE;
    });
    if (c.fault == nullptr) {
      EXPECT_GE(written, 0);
      EXPECT_TRUE(host_.Violations().empty()) << ::testing::PrintToString(host_.Violations());
    } else {
      // A refused format returns -1 and records a violation giving the reason.
      EXPECT_EQ(written, -1);
      EXPECT_TRUE(HasViolation(host_, c.fault)) << ::testing::PrintToString(host_.Violations());
    }
  }
}

TEST_F(HostInterfaceTest, TheTraceTellsAUtilityCallbackFromTheSuiteFunctionOfTheSameName) {
  Run([&](SuiteCache& suites, PF_InData* in_data, PF_OutData*) {
    // Each pair is made once through the utility callbacks and once through the handle suite, and
    // fmod likewise through the ANSI callbacks and the ANSI suite.
    in_data->utils->host_dispose_handle(in_data->utils->host_new_handle(4));
    const PF_HandleSuite1* handles = suites.HandleSuite();
    handles->host_dispose_handle(handles->host_new_handle(4));
    in_data->utils->ansi.fmod(7, 4);
    suites.AnsiSuite()->fmod(7, 4);
    return PF_Err_NONE;
  });
  std::vector<std::string> routes;
  for (const refhost::TraceEntry& e : host_.trace.Entries()) {
    // Only entries carrying a via argument are kept, so the list shows each routed call in the
    // order it was made.
    if (e.args.contains("via")) routes.push_back(e.call + " " + e.args["via"].get<std::string>());
  }
  EXPECT_EQ(routes, (std::vector<std::string>{"host_new_handle utils", "host_dispose_handle utils",
                                              "host_new_handle suite", "host_dispose_handle suite",
                                              "fmod utils", "fmod suite"}));
  ExpectClean();
}

#if !defined(_WIN32)
// A module's fault ends its command, not the host: the report names the place
// (here the test program, which stands in for the module) and the access, and
// the host does not call that module again.
TEST_F(HostInterfaceTest, ACrashInsideACommandIsReportedAndEndsOnlyTheModule) {
  struct Case {
    const char* what;
    bool write;
    const char* report;
  };
  const Case cases[] = {
      {"a write", true, "writing address 0x10"},
      {"a read", false, "reading address 0x10"},
  };
  for (const Case& c : cases) {
    // A fresh host on the same entry for each case, so the crash ends only that host's use of the
    // module and the fixture's host is left alone.
    refhost::Host host(host_.Entry());
    const bool write = c.write;
    const Script crash = [write](SuiteCache&, PF_InData*, PF_OutData*) -> PF_Err {
      // Address 16 is the 0x10 in the expected report; volatile makes the read or write actually
      // happen.
      auto* bad = reinterpret_cast<volatile int*>(std::uintptr_t{16});
      if (write) *bad = 1;
      return *bad;
    };
    // The crashed command returns PF_Err_INTERNAL_STRUCT_DAMAGED, and the report names SIGSEGV and
    // an offset inside the test program.
    EXPECT_EQ(RunOn(host, crash), PF_Err_INTERNAL_STRUCT_DAMAGED) << c.what;
    EXPECT_TRUE(HasViolation(host, "PF_Cmd_SMART_RENDER crashed: SIGSEGV in thimbleroute_tests+0x"))
        << c.what << ": " << ::testing::PrintToString(host.Violations());
    EXPECT_TRUE(HasViolation(host, c.report))
        << c.what << ": " << ::testing::PrintToString(host.Violations());
    // Once crashed, the host sends the module nothing more: the next command fails the same way
    // and is recorded as not sent.
    EXPECT_EQ(RunOn(host, [](SuiteCache&, PF_InData*, PF_OutData*) { return PF_Err_NONE; }),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(HasViolation(host, "PF_Cmd_SMART_RENDER not sent: the module crashed before"));
  }
  // The fixture's own host, which saw no crash, still runs commands.
  EXPECT_EQ(Run([](SuiteCache&, PF_InData*, PF_OutData*) { return PF_Err_NONE; }), PF_Err_NONE);
  ExpectClean();
}
#endif

}  // namespace
