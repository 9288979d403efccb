// The path locator driven through the reference host's path suites: the calls it
// makes, where it lands at segment boundaries, what it costs, and how it gives
// everything back when a host call fails.
#include "plugin/path/path_locator.h"

#include <cmath>
#include <string>
#include <vector>

#include "plugin/path/conversions.h"
#include "script_host.h"

namespace {

using refhost::Vec2;

// Plain std::fmod, passed wherever the conversions take the host's fmod, so headings in these
// tests are computed by the C library.
PF_FpLong Fmod(PF_FpLong x, PF_FpLong y) { return std::fmod(x, y); }

// Turns a located point's derivative into the heading convention of the conversions: 0 points up
// and degrees grow clockwise, so a derivative of (0, 1) reads as 180.
double Heading(const LocatedPoint& point) { return HeadingDegrees(point.dx, point.dy, Fmod); }

// Compares every field exactly, to prove that a failed or fruitless locate wrote nothing. Because
// == treats -0.0 and 0.0 as equal, a sign flip alone would not be caught.
bool SamePoint(const LocatedPoint& a, const LocatedPoint& b) {
  return a.x == b.x && a.y == b.y && a.dx == b.dx && a.dy == b.dy && a.found == b.found;
}

// Builds a failure message only. std::to_string prints six decimals, so values that differ further
// down than that print the same.
std::string Describe(const LocatedPoint& p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") d(" + std::to_string(p.dx) +
         ", " + std::to_string(p.dy) + ")" + (p.found ? " found" : " not found");
}

// Each test registers this id with host_.masks.Add before opening it. Cases that need several
// shapes count up from 100 or 200 instead.
constexpr PF_PathID MASK = 1;

// Runs module code as one render command through Run, then reads the reference host's call trace,
// its ledger of outstanding resources and its violations.
class PathLocatorTest : public ScriptHostTest {
 protected:
  struct Outcome {
    PF_Err err = PF_Err_NONE;
    // Copied only after Close, so the fields show the state Close leaves rather than the state
    // during locating.
    PathLocator locator;               // as close left it
    std::vector<LocatedPoint> points;  // after each locate
  };

  // One render command: open, the locates in order on one point record, close.
  Outcome OpenLocateClose(PF_PathID id, const std::vector<double>& fractions,
                          LocatedPoint start = {}) {
    Outcome outcome;
    // Run executes the lambda as one command, and its return value becomes outcome.err. The suite
    // cache releases its suites when the command ends, which is why the trace ends with
    // ReleaseSuite calls after PF_CheckinPath.
    outcome.err = Run([&](SuiteCache& suites, PF_InData* in_data, PF_OutData* out_data) {
      PF_Err err = PF_Err_NONE;
      PathLocator locator;
      // One error variable is threaded through Open, every Locate and Close. After the first
      // failure the later calls see a non-NONE value.
      locator.Open(suites, in_data, out_data, id, err);
      // The same record is reused across locates and seeded with start, so a test can see exactly
      // what a locate that finds nothing leaves behind.
      LocatedPoint point = start;
      for (double fraction : fractions) {
        locator.Locate(fraction, point, err);
        outcome.points.push_back(point);
      }
      // Close runs even when err is already set, so the give-back calls are exercised on every
      // failure path.
      locator.Close(err);
      outcome.locator = locator;
      return err;
    });
    return outcome;
  }

  // Returns pointers into the host's trace, which stay valid only until host_.trace.Clear.
  std::vector<const refhost::TraceEntry*> Entries(const std::string& call) const {
    std::vector<const refhost::TraceEntry*> found;
    for (const refhost::TraceEntry& entry : host_.trace.Entries()) {
      if (entry.call == call) found.push_back(&entry);
    }
    return found;
  }

  // Every failure test expects exactly one release, whatever call failed.
  std::size_t MaskSuiteReleases() const {
    std::size_t count = 0;
    for (const refhost::TraceEntry* entry : Entries("ReleaseSuite")) {
      if (entry->args["name"] == kPF_MaskSuite) ++count;
    }
    return count;
  }
};

// The open path has segments of 100 and 50, for a total of 150. A fraction of 0.8 gives 120, which
// passes segment 0 and lands 20 down segment 1, from (100, 0) toward (100, 50). The point is
// therefore (100, 20) with heading 180.
TEST_F(PathLocatorTest, OpenLocateAndCloseMakeTheHostCallsInOrder) {
  host_.masks.Add(MASK, false, Corners({{0, 0}, {100, 0}, {100, 50}}));
  // These three values must reach PF_CheckoutPath unchanged as what_time, time_step and
  // time_scale.
  host_.Time().current_time = 3;
  host_.Time().time_step = 2;
  host_.Time().time_scale = 30;

  const Outcome outcome = OpenLocateClose(MASK, {0.8});
  ASSERT_EQ(outcome.err, PF_Err_NONE);
  // The mask suite and path query suite are acquired before check-out, and the path data suite
  // after it. The mask suite is released right after check-in, while the other two wait for the
  // end of the command.
  const std::vector<std::string> expected = {
      "AcquireSuite", "AcquireSuite", "PF_CheckoutPath", "AcquireSuite", "PF_PathIsOpen",
      "PF_PathNumSegments",
      // measuring
      "PF_PathPrepareSegLength", "PF_PathGetSegLength", "PF_PathCleanupSegLength",
      "PF_PathPrepareSegLength", "PF_PathGetSegLength", "PF_PathCleanupSegLength",
      // locating at 120 of 150: past segment 0, 20 into segment 1
      "PF_PathPrepareSegLength", "PF_PathGetSegLength", "PF_PathCleanupSegLength",
      "PF_PathPrepareSegLength", "PF_PathGetSegLength", "PF_PathEvalSegLengthDeriv1",
      "PF_PathCleanupSegLength", "PF_CheckinPath", "ReleaseSuite",
      // the suite cache, when the command ends
      "ReleaseSuite", "ReleaseSuite"};
  EXPECT_EQ(host_.trace.Calls(), expected);

  const auto acquired = Entries("AcquireSuite");
  EXPECT_EQ(acquired[0]->args["name"], kPF_MaskSuite);
  EXPECT_EQ(acquired[1]->args["name"], kPFPathQuerySuite);
  EXPECT_EQ(acquired[2]->args["name"], kPFPathDataSuite);
  EXPECT_EQ(Entries("ReleaseSuite")[0]->args["name"], kPF_MaskSuite);

  const nlohmann::json& checkout = Entries("PF_CheckoutPath")[0]->args;
  EXPECT_EQ(checkout["path_id"], MASK);
  EXPECT_EQ(checkout["what_time"], 3);
  EXPECT_EQ(checkout["time_step"], 2);
  EXPECT_EQ(checkout["time_scale"], 30);
  const nlohmann::json& checkin = Entries("PF_CheckinPath")[0]->args;
  EXPECT_EQ(checkin["path_id"], MASK);
  EXPECT_EQ(checkin["changed"], false);
  // Check-in must hand back the very path handle that check-out produced, flagged as unchanged.
  EXPECT_EQ(checkin["path"], checkout["path"]);

  std::vector<int> prepared;
  for (const auto* entry : Entries("PF_PathPrepareSegLength")) {
    EXPECT_EQ(entry->args["frequency"], SEGMENT_LENGTH_FREQUENCY);
    prepared.push_back(entry->args["segment"]);
  }
  // Open measures segments 0 and 1, and the locate prepares them again: stored lengths do not
  // spare the host calls.
  EXPECT_EQ(prepared, (std::vector<int>{0, 1, 0, 1}));
  // Every segment call works on the preparation just made, and cleans it up.
  const auto gets = Entries("PF_PathGetSegLength");
  const auto cleanups = Entries("PF_PathCleanupSegLength");
  // Pairing by index works only because each preparation gets its length and is cleaned up before
  // the next preparation is made.
  for (std::size_t i = 0; i < prepared.size(); ++i) {
    const nlohmann::json& made = Entries("PF_PathPrepareSegLength")[i]->args["preparation"];
    EXPECT_EQ(gets[i]->args["preparation"], made);
    EXPECT_EQ(cleanups[i]->args["preparation"], made);
  }
  const nlohmann::json& eval = Entries("PF_PathEvalSegLengthDeriv1")[0]->args;
  EXPECT_EQ(eval["segment"], 1);
  // The evaluated length is the distance into the found segment: 120 - 100 = 20.
  EXPECT_EQ(eval["length"], 20.0);

  // The shape was added with the closed flag false, so is_open reads true, and three corners give
  // two segments.
  EXPECT_TRUE(outcome.locator.is_open);
  EXPECT_EQ(outcome.locator.segment_count, 2);
  EXPECT_DOUBLE_EQ(outcome.locator.total_length, 150.0);
  const LocatedPoint& point = outcome.points[0];
  EXPECT_TRUE(point.found);
  EXPECT_NEAR(point.x, 100.0, 1e-9);
  EXPECT_NEAR(point.y, 20.0, 1e-9);
  EXPECT_DOUBLE_EQ(Heading(point), 180.0);
  ExpectClean();
}

TEST_F(PathLocatorTest, SegmentBoundariesBelongToTheNextSegmentWithALength) {
  struct Case {
    const char* what;
    bool closed;
    std::vector<Vec2> corners;
    double fraction;
    int segment;    // the one evaluated
    double length;  // along it
    double x, y, heading;
  };
  const std::vector<Case> cases = {
      {"0 passes over a zero-length first segment",
       false,
       {{10, 10}, {10, 10}, {50, 10}},
       0.0,
       1,
       0.0,
       10,
       10,
       90},
      {"-0.0 locates like 0", false, {{10, 10}, {10, 10}, {50, 10}}, -0.0, 1, -0.0, 10, 10, 90},
      {"1.0 is the end of the last segment",
       false,
       {{0, 0}, {100, 0}, {100, 50}},
       1.0,
       1,
       50.0,
       100,
       50,
       180},
      {"0.5 of two equal segments is the start of the second",
       false,
       {{0, 0}, {100, 0}, {100, 100}},
       0.5,
       1,
       0.0,
       100,
       0,
       180},
      {"a segment's end passes over zero-length segments after it",
       false,
       {{0, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 100}},
       0.5,
       3,
       0.0,
       100,
       0,
       180},
      {"a closed path's last segment closes it",
       true,
       {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
       0.9,
       3,
       60.0,
       0,
       40,
       0},
      {"a closed path's start",
       true,
       {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
       0.0,
       0,
       0.0,
       0,
       0,
       90},
  };
  PF_PathID id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh id for each case means every shape is registered once and never reuses another
    // case's corners.
    host_.masks.Add(++id, c.closed, Corners(c.corners));
    const Outcome outcome = OpenLocateClose(id, {c.fraction});
    ASSERT_EQ(outcome.err, PF_Err_NONE);
    const LocatedPoint& point = outcome.points[0];
    ASSERT_TRUE(point.found);
    EXPECT_NEAR(point.x, c.x, 1e-9);
    EXPECT_NEAR(point.y, c.y, 1e-9);
    EXPECT_DOUBLE_EQ(Heading(point), c.heading);
    const auto evals = Entries("PF_PathEvalSegLengthDeriv1");
    // Exactly one evaluation: boundaries and zero-length segments are passed over by measuring,
    // never by evaluating.
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals[0]->args["segment"], c.segment);
    const double length = evals[0]->args["length"];
    EXPECT_DOUBLE_EQ(length, c.length);
    // The sign of the fraction survives into the evaluated length. A fraction of -0.0 times 40
    // gives -0.0, which must still evaluate at the start.
    EXPECT_EQ(std::signbit(length), std::signbit(c.length));
    // Clearing the trace keeps the next case's Entries free of this case's calls.
    host_.trace.Clear();
  }
  ExpectClean();
}

// These cases have no segment with length, no segment at all, a target past the end or NaN. In
// each, the locate must return without error, leave the point as seeded and evaluate nothing.
TEST_F(PathLocatorTest, NothingFoundLeavesThePointAsItWas) {
  struct Case {
    const char* what;
    bool closed;
    std::vector<Vec2> corners;
    double fraction;
  };
  const std::vector<Case> cases = {
      {"every segment of length 0, at 0", false, {{5, 5}, {5, 5}, {5, 5}}, 0.0},
      {"every segment of length 0, at 0.5", true, {{5, 5}, {5, 5}, {5, 5}}, 0.5},
      {"no segment (one vertex)", false, {{5, 5}}, 0.5},
      // No last segment for the end-of-path rule: no call with segment -1.
      {"no segment (one vertex), at exactly 1.0", false, {{5, 5}}, 1.0},
      {"no vertex at all, at exactly 1.0", true, {}, 1.0},
      {"a fraction past the end", false, {{0, 0}, {10, 0}}, 1.5},
      {"a fraction that is not a number", false, {{0, 0}, {10, 0}}, std::nan("")},
  };
  // One start is empty and one is filled with found true, so a locate that reset the point or set
  // found would both be caught.
  const std::vector<LocatedPoint> starts = {LocatedPoint{}, LocatedPoint{7, 8, 1, 2, true}};
  PF_PathID id = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.masks.Add(++id, c.closed, Corners(c.corners));
    for (const LocatedPoint& start : starts) {
      const Outcome outcome = OpenLocateClose(id, {c.fraction}, start);
      EXPECT_EQ(outcome.err, PF_Err_NONE);
      EXPECT_TRUE(SamePoint(outcome.points[0], start)) << Describe(outcome.points[0]);
      EXPECT_EQ(Entries("PF_PathEvalSegLengthDeriv1").size(), 0u);
      // With zero segments, the rule for exactly 1.0 must not fall back to a last segment of index
      // -1.
      for (const refhost::TraceEntry& entry : host_.trace.Entries()) {
        if (entry.args.contains("segment")) {
          EXPECT_GE(entry.args["segment"], 0);
        }
      }
      host_.trace.Clear();
    }
  }
  ExpectClean();
}

// Five segments of 10 give a total of 50. The fraction 0.3 targets 15, so segment 0 is measured
// and segment 1 found. The fraction 1.0 goes straight to segment 4 without measuring the earlier
// ones. The fraction 1.5 targets 75: all five are measured and nothing is evaluated.
TEST_F(PathLocatorTest, ALocateMeasuresTheSegmentsUpToTheOneFoundAndNoMore) {
  host_.masks.Add(MASK, false, Corners({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}}));
  struct Cost {
    double fraction;
    std::vector<int> prepared;
    std::size_t evaluations;
  };
  const std::vector<Cost> costs = {
      {0.1, {0}, 1},
      {0.3, {0, 1}, 1},
      {0.5, {0, 1, 2}, 1},
      {0.7, {0, 1, 2, 3}, 1},
      {0.9, {0, 1, 2, 3, 4}, 1},
      {1.0, {4}, 1},
      {1.5, {0, 1, 2, 3, 4}, 0},
  };
  // One Open serves every locate, and the trace is cleared before each one, so the measuring done
  // by Open never shows up in the per-locate counts.
  const PF_Err err = Run([&](SuiteCache& suites, PF_InData* in_data, PF_OutData* out_data) {
    PF_Err run_err = PF_Err_NONE;
    PathLocator locator;
    locator.Open(suites, in_data, out_data, MASK, run_err);
    for (const Cost& cost : costs) {
      SCOPED_TRACE(cost.fraction);
      host_.trace.Clear();
      LocatedPoint point;
      locator.Locate(cost.fraction, point, run_err);
      std::vector<int> prepared, measured, cleaned;
      for (const refhost::TraceEntry& entry : host_.trace.Entries()) {
        if (entry.call == "PF_PathPrepareSegLength") prepared.push_back(entry.args["segment"]);
        if (entry.call == "PF_PathGetSegLength") measured.push_back(entry.args["segment"]);
        if (entry.call == "PF_PathCleanupSegLength") cleaned.push_back(entry.args["segment"]);
      }
      EXPECT_EQ(prepared, cost.prepared);
      EXPECT_EQ(measured, cost.prepared);
      EXPECT_EQ(cleaned, cost.prepared);
      EXPECT_EQ(host_.trace.Count("PF_PathEvalSegLengthDeriv1"), cost.evaluations);
      // Every preparation is cleaned up before the locate returns.
      EXPECT_EQ(host_.ledger.Outstanding(refhost::ledger_kind::PREPARATION), 0);
    }
    locator.Close(run_err);
    return run_err;
  });
  EXPECT_EQ(err, PF_Err_NONE);
  ExpectClean();
}

// In each fault, nth counts calls of that name across the whole command. When preparation 2 fails,
// only preparation 1 was made, so there is one clean-up. When length 3 fails, three clean-ups
// happen, including one for the preparation whose length failed. The total stays 0 unless all four
// segments were measured.
TEST_F(PathLocatorTest, TheFirstErrorWinsAndEverythingIsGivenBack) {
  // A closed square of four 100-pixel edges, located at 0.3: 20 into segment 1.
  // Measuring makes preparations 1 to 4, the locate 5 and 6.
  host_.masks.Add(MASK, true, Corners({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
  // This code differs from the 99 and 98 given to later faults, so the returned error shows which
  // failure won.
  constexpr PF_Err CODE = 1234;
  struct Fault {
    const char* call;
    int nth;
    PF_Err code;
  };
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    std::size_t checkins;
    std::size_t cleanups;
    bool is_open;
    A_long segments;
    double total;
    bool found;
  };
  const std::vector<Case> cases = {
      {"check-out", {{"PF_CheckoutPath", 1, CODE}}, 0, 0, true, 0, 0, false},
      {"is-open", {{"PF_PathIsOpen", 1, CODE}}, 1, 0, true, 0, 0, false},
      {"segment count", {{"PF_PathNumSegments", 1, CODE}}, 1, 0, false, 0, 0, false},
      {"measuring: preparation", {{"PF_PathPrepareSegLength", 2, CODE}}, 1, 1, false, 4, 0, false},
      {"measuring: length", {{"PF_PathGetSegLength", 3, CODE}}, 1, 3, false, 4, 0, false},
      {"measuring: clean-up", {{"PF_PathCleanupSegLength", 1, CODE}}, 1, 1, false, 4, 0, false},
      {"locating: preparation", {{"PF_PathPrepareSegLength", 6, CODE}}, 1, 5, false, 4, 400, false},
      {"locating: length", {{"PF_PathGetSegLength", 6, CODE}}, 1, 6, false, 4, 400, false},
      {"locating: evaluation",
       {{"PF_PathEvalSegLengthDeriv1", 1, CODE}},
       1,
       6,
       false,
       4,
       400,
       false},
      // The point was evaluated before the failure, and is kept.
      {"locating: clean-up", {{"PF_PathCleanupSegLength", 6, CODE}}, 1, 6, false, 4, 400, true},
      {"check-in", {{"PF_CheckinPath", 1, CODE}}, 1, 6, false, 4, 400, true},
      {"later failures of the give-back calls lose to the first",
       {{"PF_PathGetSegLength", 6, CODE},
        {"PF_PathCleanupSegLength", 6, 99},
        {"PF_CheckinPath", 1, 98}},
       1,
       6,
       false,
       4,
       400,
       false},
  };
  // The start has found false, so a point that was kept can be told apart from one left untouched.
  const LocatedPoint start{3, 4, 5, 6, false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.faults.Clear();
    host_.trace.Clear();
    host_.ledger.ClearViolations();
    for (const Fault& f : c.faults) host_.faults.FailCall(f.call, f.nth, f.code);

    std::size_t calls_after_second_locate = 0;
    const PF_Err err = Run([&](SuiteCache& suites, PF_InData* in_data, PF_OutData* out_data) {
      PF_Err run_err = PF_Err_NONE;
      PathLocator locator;
      locator.Open(suites, in_data, out_data, MASK, run_err);
      LocatedPoint point = start;
      locator.Locate(0.3, point, run_err);
      // Under a recorded error a locate makes no host call at all.
      const std::size_t before = host_.trace.Entries().size();
      LocatedPoint again = start;
      // A second locate is tried only under an error, where it must make no host call and leave
      // its record as it was.
      if (run_err != PF_Err_NONE) locator.Locate(0.3, again, run_err);
      calls_after_second_locate = host_.trace.Entries().size() - before;
      EXPECT_TRUE(SamePoint(again, start));
      locator.Close(run_err);

      EXPECT_EQ(locator.is_open, c.is_open);
      EXPECT_EQ(locator.segment_count, c.segments);
      EXPECT_EQ(locator.total_length, c.total);
      EXPECT_EQ(point.found, c.found) << Describe(point);
      if (!c.found) {
        EXPECT_TRUE(SamePoint(point, start)) << Describe(point);
      }
      return run_err;
    });
    // Every case returns CODE, even when the clean-up and check-in fail afterwards with 99 and 98.
    EXPECT_EQ(err, CODE);
    EXPECT_EQ(calls_after_second_locate, 0u);
    EXPECT_EQ(host_.trace.Count("PF_CheckinPath"), c.checkins);
    EXPECT_EQ(host_.trace.Count("PF_PathCleanupSegLength"), c.cleanups);
    EXPECT_EQ(MaskSuiteReleases(), 1u);
    // The module misused nothing, and a give-back the host failed still gave back.
    EXPECT_TRUE(host_.Violations().empty()) << ::testing::PrintToString(host_.Violations());
    EXPECT_TRUE(host_.Outstanding().empty()) << ::testing::PrintToString(host_.Outstanding());
  }
}

// When the mask suite cannot be acquired, the only calls are its acquisition and the sprintf of
// the message. The command fails with PF_Err_BAD_CALLBACK_PARAM, shows the message and never
// checks anything out.
TEST_F(PathLocatorTest, WithoutTheMaskSuiteNothingIsCheckedOut) {
  host_.masks.Add(MASK, false, Corners({{0, 0}, {10, 0}}));
  host_.faults.MakeSuiteUnavailable(kPF_MaskSuite, kPF_MaskSuiteVersion1);
  const LocatedPoint start{1, 2, 3, 4, true};
  const Outcome outcome = OpenLocateClose(MASK, {0.5}, start);
  EXPECT_EQ(outcome.err, PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_STREQ(host_.OutData().return_msg, "Couldn't load suite.");
  EXPECT_NE(host_.OutData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
  EXPECT_EQ(host_.trace.Calls(), (std::vector<std::string>{"AcquireSuite", "sprintf"}));
  EXPECT_TRUE(SamePoint(outcome.points[0], start));
  ExpectClean();
}

// A missing path suite ends the command inside Open, so the lambda never resumes. The query suite
// is acquired before check-out, so no check-out happens. The data suite is acquired after
// check-out, so one check-out is followed by its check-in.
TEST_F(PathLocatorTest, AMissingPathSuiteEndsTheCommandWithNothingLeftOut) {
  host_.masks.Add(MASK, false, Corners({{0, 0}, {10, 0}}));
  struct Case {
    const char* suite;
    std::size_t checkouts;
  };
  for (const Case& c : {Case{kPFPathQuerySuite, 0}, Case{kPFPathDataSuite, 1}}) {
    SCOPED_TRACE(c.suite);
    host_.faults.Clear();
    host_.trace.Clear();
    host_.faults.MakeSuiteUnavailable(c.suite, 1);
    bool closed = false;
    const PF_Err err = Run([&](SuiteCache& suites, PF_InData* in_data, PF_OutData* out_data) {
      PF_Err run_err = PF_Err_NONE;
      PathLocator locator;
      locator.Open(suites, in_data, out_data, MASK, run_err);
      closed = true;  // not reached: the suite error ends the command
      return run_err;
    });
    EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_FALSE(closed);
    EXPECT_EQ(host_.trace.Count("PF_CheckoutPath"), c.checkouts);
    EXPECT_EQ(host_.trace.Count("PF_CheckinPath"), c.checkouts);
    EXPECT_EQ(MaskSuiteReleases(), 1u);
    ExpectClean();
  }
}

// Removing the mask makes check-out fail. Nothing is held, so there is no check-in, but the mask
// suite is still released.
TEST_F(PathLocatorTest, AChosenMaskThatIsGoneFailsTheOpenWithoutACheckIn) {
  host_.masks.Add(MASK, false, Corners({{0, 0}, {10, 0}}));
  host_.masks.Remove(MASK);
  const Outcome outcome = OpenLocateClose(MASK, {0.5});
  EXPECT_EQ(outcome.err, PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_FALSE(outcome.points[0].found);
  EXPECT_EQ(host_.trace.Count("PF_CheckinPath"), 0u);
  EXPECT_EQ(MaskSuiteReleases(), 1u);
  ExpectClean();
}

// With a downsample of 1/2, the shape is 100 then 200 render pixels, for a total of 300. A
// fraction of 0.255 gives 76.5 along segment 0. KeyframePoint divides by 0.5 to get 153 layer
// pixels, and GuidePixel truncates 76.5 to column 76.
TEST_F(PathLocatorTest, PointsAreInThePixelsOfTheRenderAndKeyframesInThoseOfTheLayer) {
  host_.masks.Add(MASK, false, Corners({{0, 0}, {200, 0}, {200, 400}}));
  host_.Time().downsample_x = {1, 2};
  host_.Time().downsample_y = {1, 2};
  const Outcome outcome = OpenLocateClose(MASK, {0.255});
  ASSERT_EQ(outcome.err, PF_Err_NONE);
  EXPECT_DOUBLE_EQ(outcome.locator.total_length, 300.0);
  const LocatedPoint& point = outcome.points[0];
  EXPECT_NEAR(point.x, 76.5, 1e-9);
  EXPECT_NEAR(point.y, 0.0, 1e-9);
  const KeyframeXY keyframe = KeyframePoint(point.x, point.y, 0.5, 0.5);
  EXPECT_NEAR(keyframe.x, 153.0, 1e-9);
  EXPECT_NEAR(keyframe.y, 0.0, 1e-9);
  const GuideCenter guide = GuidePixel(point.x, point.y);
  EXPECT_TRUE(guide.paints);
  EXPECT_EQ(guide.column, 76);
  EXPECT_EQ(guide.row, 0);
  ExpectClean();
}

// The keyframes at times 0 and 30, on a time scale of 30, give lengths of 100 and 300. Times
// outside that range take the nearer key, so 0.5 gives 50 or 150. At time 15 the length is 200, so
// 0.5 gives 100.
TEST_F(PathLocatorTest, TheShapeIsTheOneAtTheCommandsTime) {
  host_.masks.Add(MASK, false, Corners({{0, 0}, {100, 0}}));
  host_.masks.AddKeyframe(MASK, {0, 30}, Corners({{0, 0}, {100, 0}}));
  host_.masks.AddKeyframe(MASK, {30, 30}, Corners({{0, 0}, {300, 0}}));
  host_.Time().time_scale = 30;
  struct Case {
    A_long time;
    double x;
  };
  for (const Case& c : {Case{-10, 50}, Case{0, 50}, Case{15, 100}, Case{30, 150}, Case{90, 150}}) {
    SCOPED_TRACE(c.time);
    host_.Time().current_time = c.time;
    const Outcome outcome = OpenLocateClose(MASK, {0.5});
    ASSERT_EQ(outcome.err, PF_Err_NONE);
    EXPECT_NEAR(outcome.points[0].x, c.x, 1e-9);
  }
  ExpectClean();
}

}  // namespace
