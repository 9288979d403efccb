// The suite cache and the one-shot routines against a host that misbehaves when
// handing out suites.
#include <string>

#include "module_host.h"
#include "script_host.h"

namespace {

using SuiteCacheTest = ScriptHostTest;

TEST_F(SuiteCacheTest, AnErrorWithASuiteIsAFailureToTheCacheAndTheSuiteGoesBack) {
  // This quirk makes the host return an error from AcquireSuite for the ANSI suite while still
  // setting the pointer.
  host_.faults.SetAcquireQuirk(kPFANSISuite, kPFANSISuiteVersion1,
                               refhost::AcquireQuirk::ERROR_WITH_POINTER);
  bool reached = false;
  const PF_Err err = Run([&](SuiteCache& suites, PF_InData*, PF_OutData*) {
    // The body never goes past this call: the cache treats the error as a failure and the command
    // ends with PF_Err_BAD_CALLBACK_PARAM, so reached stays false.
    suites.AnsiSuite();
    reached = true;
    return PF_Err_NONE;
  });
  EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_FALSE(reached);
  // One acquire and one release: the pointer handed out with the error is still given back.
  EXPECT_EQ(host_.trace.Count("AcquireSuite"), 1u);
  EXPECT_EQ(host_.trace.Count("ReleaseSuite"), 1u);
  ExpectClean();
}

TEST_F(SuiteCacheTest, AOneShotFailureAddsOnlyTheErrorFlagAndReplacesTheMessage) {
  host_.faults.MakeSuiteUnavailable(kPFWorldSuite, kPFWorldSuiteVersion2);
  // Two unrelated flags set beforehand show that a failure only ORs in
  // PF_OutFlag_DISPLAY_ERROR_MESSAGE and clears nothing.
  constexpr PF_OutFlags OTHERS = PF_OutFlag_USE_OUTPUT_EXTENT | PF_OutFlag_REFRESH_UI;
  PF_OutFlags flags = 0;
  std::string message;
  Run([&](SuiteCache&, PF_InData* in_data, PF_OutData* out_data) {
    out_data->out_flags = OTHERS;
    // An earlier message shows that the failure text replaces return_msg rather than being
    // appended to it.
    std::snprintf(out_data->return_msg, sizeof(out_data->return_msg), "an earlier text");
    const void* suite = nullptr;
    const PF_Err err = AcquireSuiteOrReport(in_data, out_data, kPFWorldSuite, kPFWorldSuiteVersion2,
                                            "Couldn't load suite.", &suite);
    flags = out_data->out_flags;
    message = out_data->return_msg;
    return err;
  });
  EXPECT_EQ(flags, OTHERS | PF_OutFlag_DISPLAY_ERROR_MESSAGE);
  EXPECT_EQ(message, "Couldn't load suite.");
  ExpectClean();
}

using NoBasicSuiteTest = ModuleHostTest;

// Every handler that makes a suite cache ends with 516 at once without a basic
// suite, and writes no message.
TEST_F(NoBasicSuiteTest, EveryCommandThatNeedsSuitesEndsWith516) {
  ASSERT_EQ(host_.StartInstance(), PF_Err_NONE);
  // Withdrawn only after StartInstance, so the instance is set up and only the commands below run
  // without a basic suite.
  host_.SetOffersBasicSuite(false);
  for (PF_Cmd cmd :
       {PF_Cmd_ABOUT, PF_Cmd_GLOBAL_SETUP, PF_Cmd_SEQUENCE_SETUP, PF_Cmd_SEQUENCE_RESETUP,
        PF_Cmd_UPDATE_PARAMS_UI, PF_Cmd_USER_CHANGED_PARAM, PF_Cmd_COMPLETELY_GENERAL}) {
    SCOPED_TRACE(cmd);
    host_.trace.Clear();
    EXPECT_EQ(host_.Send(cmd), PF_Err_BAD_CALLBACK_PARAM);
    // Each handler leaves return_msg empty.
    EXPECT_STREQ(host_.OutData().return_msg, "");
  }
  EXPECT_TRUE(host_.Violations().empty()) << ::testing::PrintToString(host_.Violations());
}

}  // namespace
