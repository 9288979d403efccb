// The reference host's parameter streams: values over time, check-out and check-in,
// the copies add_param keeps, flags and revisions. The module side is played by a
// test entry point, with the effect's own parameter setup linked in-process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plugin/host/handlers.h"
#include "plugin/params/param_index.h"
#include "refhost/machinery/host.h"

namespace {

using refhost::ColorValue;
using refhost::OneDValue;
using refhost::ParamKeyframe;
using refhost::TwoDValue;

using Body = std::function<PF_Err(PF_InData*, PF_OutData*, PF_ParamDef*[])>;
// Global that TestEntry reads. It is set only by Run and cleared after each command and again in
// the fixture's destructor, so a body from one test never reaches another fixture's parameter
// setup.
Body test_body;

// Runs the test's body for any command when one is set; otherwise parameter setup
// is the effect's own.
PF_Err TestEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                 PF_LayerDef* output, void* /*extra*/) {
  // A set body takes every command, PF_Cmd_PARAMS_SETUP included, so a test can replace the
  // effect's own setup with add_param calls of its own.
  if (test_body) return test_body(in_data, out_data, params);
  if (cmd == PF_Cmd_PARAMS_SETUP) return ParamsSetup(in_data, out_data, params, output);
  return PF_Err_NONE;
}

// 16.16 fixed point: FIXED(50) is 50 × 65536 = 3276800, and FIXED(-22.5) is -1474560. The cast
// truncates toward zero any part finer than 1/65536.
constexpr PF_Fixed FIXED(double n) { return static_cast<PF_Fixed>(n * 65536); }

class ParamStreamsTest : public ::testing::Test {
 protected:
  // The layer is sized before setup runs. The point's default then reads as the layer's centre, x
  // 100 of 200, which a later test checks.
  ParamStreamsTest() : host_(TestEntry) {
    host_.params.SetLayerSize(200, 100);
    EXPECT_EQ(host_.ParamsSetup(), PF_Err_NONE);
  }
  // Clears the global even when a test ends between setting and clearing it, so the next fixture's
  // ParamsSetup runs the effect's own setup.
  ~ParamStreamsTest() override { test_body = nullptr; }

  // Runs `body` as the module's code within one command.
  PF_Err Run(Body body, PF_Cmd cmd = PF_Cmd_UPDATE_PARAMS_UI) {
    // The body is installed only for this one Send. The default command, PF_Cmd_UPDATE_PARAMS_UI,
    // is the command the violation messages name when a body misuses a callback.
    test_body = std::move(body);
    const PF_Err err = host_.Send(cmd);
    test_body = nullptr;
    return err;
  }

  // Clean means two things: no violations were recorded and no check-out is still outstanding. On
  // failure, both lists are printed into the message.
  void ExpectClean() {
    EXPECT_TRUE(host_.Violations().empty()) << ::testing::PrintToString(host_.Violations());
    EXPECT_TRUE(host_.Outstanding().empty()) << ::testing::PrintToString(host_.Outstanding());
  }

  refhost::Host host_;
  // The reference binds to host_, which is constructed first because members initialise in
  // declaration order. Declaring params_ above host_ would bind it to an unconstructed object.
  refhost::ParamStreams& params_ = host_.params;
};

// The value fields of a checked-out record, whatever its type.
std::vector<A_long> RecordValue(const PF_ParamDef& def) {
  // Picks the value fields by param_type. Colour comes out as alpha, red, green, blue, in
  // PF_Pixel's own field order. An unknown type yields an empty list, which never equals a
  // non-empty expectation.
  const PF_ParamDefUnion& u = def.u;
  switch (def.param_type) {
    case PF_Param_FIX_SLIDER: return {u.fd.value};
    case PF_Param_ANGLE: return {u.ad.value};
    case PF_Param_POINT: return {u.td.x_value, u.td.y_value};
    case PF_Param_CHECKBOX: return {u.bd.value};
    case PF_Param_POPUP: return {u.pd.value};
    case PF_Param_PATH: return {static_cast<A_long>(u.path_d.path_id)};
    case PF_Param_COLOR:
      return {u.cd.value.alpha, u.cd.value.red, u.cd.value.green, u.cd.value.blue};
    default: return {};
  }
}

TEST_F(ParamStreamsTest, CheckoutInterpolatesSlidersAnglesAndPointAndHoldsTheRest) {
  struct Keys {
    PF_ParamIndex index;
    std::vector<ParamKeyframe> keys;
  };
  const PF_Pixel red{255, 255, 0, 0};
  const PF_Pixel white{255, 255, 255, 255};
  // Each stream gets two keyframes. Times are {value, scale}, so {10, 1} is 10 seconds.
  const Keys streams[] = {
      {PARAM_OFFSET_PERCENT, {{{0, 1}, OneDValue(0)}, {{10, 1}, OneDValue(100)}}},
      {PARAM_OFFSET_ANGLE, {{{0, 1}, OneDValue(0)}, {{4, 1}, OneDValue(-90)}}},
      {PARAM_ANGLE, {{{0, 1}, OneDValue(0)}, {{2, 1}, OneDValue(720)}}},
      {PARAM_POINT, {{{0, 1}, TwoDValue(0, 0)}, {{2, 1}, TwoDValue(100, 50)}}},
      {PARAM_PATH, {{{0, 1}, OneDValue(3)}, {{5, 1}, OneDValue(7)}}},
      {PARAM_ON_TRANSPARENT, {{{0, 1}, OneDValue(0)}, {{10, 1}, OneDValue(1)}}},
      {PARAM_BAKE, {{{0, 1}, OneDValue(1)}, {{5, 1}, OneDValue(2)}}},
      {PARAM_GUIDE, {{{0, 1}, OneDValue(1)}, {{5, 1}, OneDValue(0)}}},
      {PARAM_GUIDE_COLOR, {{{0, 1}, ColorValue(red)}, {{10, 1}, ColorValue(white)}}},
  };
  for (const Keys& s : streams) ASSERT_TRUE(params_.SetKeyframes(s.index, s.keys)) << s.index;

  struct Query {
    PF_ParamIndex index;
    A_long time;
    A_u_long scale;
    std::vector<A_long> expected;
  };
  // The worked numbers, with time as value/scale. Percent runs 0→100 over 10 s, so 5/1 gives 50
  // and 25/10 (2.5 s) gives 25. Offset angle runs 0→-90 over 4 s, so 1 s gives -22.5. Angle runs
  // 0→720 over 2 s, so 1 s gives 360, unwrapped. The point at 1 s is (50, 25). Path, checkbox,
  // popup and colour hold a key's value until the next key: path reads 3 at 4 s and 7 at 5 s.
  const Query queries[] = {
      {PARAM_OFFSET_PERCENT, 5, 1, {FIXED(50)}},
      {PARAM_OFFSET_PERCENT, 25, 10, {FIXED(25)}},  // the same stream over another scale
      {PARAM_OFFSET_PERCENT, -3, 1, {FIXED(0)}},    // before the first keyframe
      {PARAM_OFFSET_PERCENT, 12, 1, {FIXED(100)}},  // after the last
      {PARAM_OFFSET_ANGLE, 1, 1, {FIXED(-22.5)}},
      {PARAM_ANGLE, 1, 1, {FIXED(360)}},
      {PARAM_POINT, 1, 1, {FIXED(50), FIXED(25)}},
      {PARAM_POINT, 2, 1, {FIXED(100), FIXED(50)}},
      {PARAM_PATH, 4, 1, {3}},
      {PARAM_PATH, 5, 1, {7}},
      {PARAM_ON_TRANSPARENT, 9, 1, {0}},
      {PARAM_ON_TRANSPARENT, 10, 1, {1}},
      {PARAM_BAKE, 4, 1, {1}},
      {PARAM_BAKE, 5, 1, {2}},
      {PARAM_GUIDE, 4, 1, {1}},
      {PARAM_GUIDE_COLOR, 9, 1, {255, 255, 0, 0}},
      {PARAM_GUIDE_COLOR, 10, 1, {255, 255, 255, 255}},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(std::to_string(q.index) + " at " + std::to_string(q.time) + "/" +
                 std::to_string(q.scale));
    PF_ParamDef def{};
    // checkout_param is a callback handed to the module, so it runs inside a command. Its
    // arguments are index, time, time step 1, scale, and the record. The ledger must show exactly
    // one param outstanding between check-out and check-in.
    ASSERT_EQ(Run([&](PF_InData* in, PF_OutData*, PF_ParamDef*[]) {
                PF_Err err =
                    in->inter.checkout_param(in->effect_ref, q.index, q.time, 1, q.scale, &def);
                // Check-in happens only after a successful check-out, so a refused query leaves
                // nothing outstanding and ExpectClean still holds.
                if (err == PF_Err_NONE) {
                  EXPECT_EQ(host_.ledger.Outstanding(refhost::ledger_kind::PARAM), 1);
                  in->inter.checkin_param(in->effect_ref, &def);
                }
                return err;
              }),
              PF_Err_NONE);
    // The record is read after check-in and after Run returns. The test therefore relies on
    // check-in leaving the value fields in place.
    EXPECT_EQ(RecordValue(def), q.expected);
    // For the effect's own setup, each parameter's id equals its index.
    EXPECT_EQ(def.uu.id, q.index);
  }
  ExpectClean();
}

// A span's handles ease it as players ease a keyframe: with time handles at a
// third and two thirds the time is the curve's own parameter, so the progress is
// the cubic of the progress handles, here smoothstep (3t² − 2t³) and its
// overshooting cousin; a hold keeps the key's value up to the next key.
TEST_F(ParamStreamsTest, EasedAndHoldKeysShapeTheirSpans) {
  using refhost::KeyEase;
  // As the values here bear out, a span takes its out handle from its first key's first pair and
  // its in handle from its second key's second pair. The flag makes a key hold.
  const KeyEase smooth_out{1.0 / 3, 0, 1, 1, false};
  const KeyEase smooth_in{0, 0, 2.0 / 3, 1, false};
  const KeyEase smooth_in_then_hold{0, 0, 2.0 / 3, 1, true};
  const KeyEase hold{0, 0, 1, 1, true};
  // The progress handle 1.5 carries the curve past the end value. At t = 0.5 the cubic gives
  // 0.5625 + 0.375 + 0.125 = 1.0625, so 95.625 degrees against a key of 90.
  const KeyEase overshoot_out{1.0 / 3, 1.5, 1, 1, false};
  // Percent eases 0→80 over 0..8 s. At 2 s, t = 0.25 and smoothstep gives 0.15625, so 12.5. At 4
  // s, t = 0.5 gives 40. The key at 8 s holds 80 through 10 s until the key at 12 s gives 100.
  ASSERT_TRUE(params_.SetKeyframes(PARAM_OFFSET_PERCENT,
                                   {{{0, 1}, OneDValue(0), smooth_out},
                                    {{8, 1}, OneDValue(80), smooth_in_then_hold},
                                    {{12, 1}, OneDValue(100), {}}}));
  ASSERT_TRUE(params_.SetKeyframes(PARAM_ANGLE, {{{0, 1}, OneDValue(0), overshoot_out},
                                                  {{4, 1}, OneDValue(90), smooth_in}}));
  // The hold on the first point key keeps (0, 0) until 4 s, so x reads 0 at 3 s.
  ASSERT_TRUE(params_.SetKeyframes(PARAM_POINT, {{{0, 1}, TwoDValue(0, 0), hold},
                                                  {{4, 1}, TwoDValue(40, 20), {}}}));
  auto smoothstep = [](double t) { return 3 * t * t - 2 * t * t * t; };
  struct Case {
    PF_ParamIndex index;
    A_long time;
    double expected;
  };
  const Case cases[] = {
      {PARAM_OFFSET_PERCENT, 2, 80 * smoothstep(0.25)},
      {PARAM_OFFSET_PERCENT, 4, 40},
      {PARAM_OFFSET_PERCENT, 7, 80 * smoothstep(0.875)},
      {PARAM_OFFSET_PERCENT, 10, 80},  // held
      {PARAM_OFFSET_PERCENT, 12, 100},
      // Progress handles 1.5 and 1: 4.5t(1 − t)² + 3t²(1 − t) + t³ passes 1.
      {PARAM_ANGLE, 2, 90 * (4.5 * 0.5 * 0.25 + 3 * 0.25 * 0.5 + 0.125)},
      {PARAM_POINT, 3, 0},
  };
  for (const Case& c : cases) {
    // ValueAt reads a stream directly, with no command and no check-out. It returns an empty
    // optional when there is nothing to read.
    const std::optional<AEGP_StreamVal2> value = params_.ValueAt(c.index, A_Time{c.time, 1});
    ASSERT_TRUE(value);
    const double got = c.index == PARAM_POINT ? value->two_d.x : value->one_d;
    EXPECT_NEAR(got, c.expected, 1e-9) << c.index << " at " << c.time;
  }
  // A time handle outside its span would run time backwards: refused.
  EXPECT_FALSE(params_.SetKeyframes(PARAM_ANGLE, {{{0, 1}, OneDValue(0), {1.5, 0, 1, 1, false}},
                                                   {{4, 1}, OneDValue(90), {}}}));
}

// Values that must still read as numbers: a time between keyframes at instants a
// double cannot tell apart (1000000004/1000000005 < 1000000005/1000000006 <
// 1000000006/1000000007), and a value that is not a number, which only a test stores.
TEST_F(ParamStreamsTest, CheckoutReadsNumbersBetweenCloseInstantsAndForNaN) {
  // Check-out takes index, time, step and scale. The query 1000000005/1000000006 lies strictly
  // between these two keys, though a double rounds all three instants together.
  ASSERT_TRUE(params_.SetKeyframes(
      PARAM_OFFSET_PERCENT,
      {{{1000000004, 1000000005}, OneDValue(10)}, {{1000000006, 1000000007}, OneDValue(90)}}));
  PF_ParamDef def{};
  ASSERT_TRUE(params_.Checkout(PARAM_OFFSET_PERCENT, 1000000005, 1, 1000000006, def));
  EXPECT_EQ(def.u.fd.value, FIXED(10));

  // SetValueUnchecked stores a value that SetValue's checks would refuse. Here a NaN angle checks
  // out as a fixed 0.
  ASSERT_TRUE(params_.SetValueUnchecked(PARAM_OFFSET_ANGLE, OneDValue(std::nan(""))));
  ASSERT_TRUE(params_.Checkout(PARAM_OFFSET_ANGLE, 0, 1, 1, def));
  EXPECT_EQ(def.u.ad.value, 0);
}

TEST_F(ParamStreamsTest, CommandParamsCarryTheValuesAtTheCommandsTime) {
  ASSERT_TRUE(params_.SetKeyframes(PARAM_OFFSET_PERCENT,
                                   {{{0, 24}, OneDValue(0)}, {{48, 24}, OneDValue(80)}}));
  // The command runs at 12/24 = 0.5 s. The keys are 0 at 0 s and 80 at 2 s, so a quarter of the
  // way gives 20.
  host_.Time().current_time = 12;
  host_.Time().time_scale = 24;
  PF_Fixed seen = -1;
  ASSERT_EQ(Run([&](PF_InData*, PF_OutData*, PF_ParamDef* params[]) {
              // The params array a command receives already carries each value at the command's
              // time, with no check-out needed.
              seen = params[PARAM_OFFSET_PERCENT]->u.fd.value;
              return PF_Err_NONE;
            }),
            PF_Err_NONE);
  EXPECT_EQ(seen, FIXED(20));
  ExpectClean();
}

TEST_F(ParamStreamsTest, UnbalancedOrForeignCheckinsAreViolations) {
  struct Case {
    const char* what;
    std::function<void(PF_InData*)> misuse;
    const char* violation;
  };
  // Each misuse must leave exactly one violation, with that exact text, and nothing outstanding
  // afterwards.
  const Case cases[] = {
      {"no check-in",
       [](PF_InData* in) {
         PF_ParamDef def{};
         // The check-out is never given back. The ledger reports it when the command ends, with
         // the count in brackets.
         in->inter.checkout_param(in->effect_ref, PARAM_GUIDE, 0, 1, 1, &def);
       },
       "param not given back by PF_Cmd_UPDATE_PARAMS_UI (1)"},
      {"check-in of a record never checked out",
       [](PF_InData* in) {
         PF_ParamDef def{};
         EXPECT_EQ(in->inter.checkin_param(in->effect_ref, &def), PF_Err_BAD_CALLBACK_PARAM);
       },
       "checkin_param of a parameter never checked out"},
      {"check-in of a copy",
       [](PF_InData* in) {
         PF_ParamDef def{};
         in->inter.checkout_param(in->effect_ref, PARAM_GUIDE, 0, 1, 1, &def);
         // The copy has identical bytes at another address and is refused. Check-in therefore goes
         // by the record itself, not by its contents.
         PF_ParamDef copy = def;
         EXPECT_EQ(in->inter.checkin_param(in->effect_ref, &copy), PF_Err_BAD_CALLBACK_PARAM);
         // The original is checked in afterwards, so only the copy's violation remains and nothing
         // stays outstanding.
         in->inter.checkin_param(in->effect_ref, &def);
       },
       "checkin_param of a parameter never checked out"},
      {"second check-in",
       [](PF_InData* in) {
         PF_ParamDef def{};
         in->inter.checkout_param(in->effect_ref, PARAM_GUIDE, 0, 1, 1, &def);
         in->inter.checkin_param(in->effect_ref, &def);
         EXPECT_EQ(in->inter.checkin_param(in->effect_ref, &def), PF_Err_BAD_CALLBACK_PARAM);
       },
       "checkin_param of a parameter never checked out"},
      {"index past the parameters",
       [](PF_InData* in) {
         PF_ParamDef def{};
         // PARAM_COUNT is one past the last index. The message shows the effect has 10 parameters.
         EXPECT_EQ(in->inter.checkout_param(in->effect_ref, PARAM_COUNT, 0, 1, 1, &def),
                   PF_Err_BAD_CALLBACK_PARAM);
       },
       "checkout_param of index 10 among 10 parameters"},
      {"time scale zero",
       [](PF_InData* in) {
         PF_ParamDef def{};
         // A time scale of 0 leaves the time a division by zero, so the call is refused before any
         // value is read.
         EXPECT_EQ(in->inter.checkout_param(in->effect_ref, PARAM_GUIDE, 0, 1, 0, &def),
                   PF_Err_BAD_CALLBACK_PARAM);
       },
       "checkout_param with time_scale 0"},
      {"add outside parameter setup",
       [](PF_InData* in) {
         // add_param is accepted only during parameter setup. Outside it the call is refused and
         // the count stays at 10.
         PF_ParamDef def{};
         def.param_type = PF_Param_ANGLE;
         def.uu.id = 42;
         EXPECT_EQ(in->inter.add_param(in->effect_ref, -1, &def), PF_Err_BAD_CALLBACK_PARAM);
       },
       "add_param during PF_Cmd_UPDATE_PARAMS_UI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Violations are cleared per case, so the list holds only this case's message.
    host_.ledger.ClearViolations();
    Run([&](PF_InData* in, PF_OutData*, PF_ParamDef*[]) {
      c.misuse(in);
      return PF_Err_NONE;
    });
    EXPECT_EQ(host_.Violations(), std::vector<std::string>{c.violation});
    EXPECT_TRUE(host_.Outstanding().empty());
    EXPECT_EQ(params_.Count(), 10);
  }
}

TEST_F(ParamStreamsTest, AddParamKeepsCopiesOfTheRecordAndItsTexts) {
  ASSERT_EQ(Run(
                [](PF_InData* in, PF_OutData*, PF_ParamDef*[]) {
                  // The labels go through this stack buffer, which the body reuses and scribbles
                  // over after each add_param.
                  char text[16] = "Guide";
                  PF_ParamDef def{};
                  def.param_type = PF_Param_CHECKBOX;
                  std::strcpy(def.name, "Box");
                  def.uu.id = 1;
                  def.u.bd.u.nameptr = text;
                  PF_Err err = in->inter.add_param(in->effect_ref, -1, &def);
                  // The module reuses both its record and its buffer.
                  std::strcpy(text, "One|Two");
                  std::memset(&def, 0, sizeof(def));
                  def.param_type = PF_Param_POPUP;
                  std::strcpy(def.name, "Menu");
                  def.uu.id = 2;
                  def.u.pd.num_choices = 2;
                  def.u.pd.dephault = 2;
                  def.u.pd.u.namesptr = text;
                  // The second add runs only if the first succeeded, so a refusal returns the
                  // first error.
                  if (err == PF_Err_NONE) err = in->inter.add_param(in->effect_ref, -1, &def);
                  // Final scribbles after the last add. If any stored pointer still led into
                  // module memory, the reads below would see '#' or 0x5A.
                  std::memset(text, '#', sizeof(text) - 1);
                  std::memset(&def, 0x5A, sizeof(def));
                  return err;
                },
                PF_Cmd_PARAMS_SETUP),
            PF_Err_NONE);
  // Index 0 plus the two added. The effect's ten parameters from the fixture's setup are gone.
  ASSERT_EQ(params_.Count(), 3);  // a new setup starts again from the input layer
  EXPECT_STREQ(params_.Definition(1)->name, "Box");
  EXPECT_STREQ(params_.Definition(1)->u.bd.u.nameptr, "Guide");
  EXPECT_STREQ(params_.Definition(2)->name, "Menu");
  EXPECT_STREQ(params_.Definition(2)->u.pd.u.namesptr, "One|Two");
  // The popup's default of 2 becomes its stream's static value.
  EXPECT_EQ(params_.ValueAt(2, {0, 1})->one_d, 2.0);
  ExpectClean();
}

TEST_F(ParamStreamsTest, MalformedOrExcessAdditionsAreRefused) {
  // A minimal checkbox record with the given id. Each case spoils one part of it.
  auto checkbox = [](A_long id) {
    PF_ParamDef def{};
    def.param_type = PF_Param_CHECKBOX;
    def.uu.id = id;
    return def;
  };
  struct Case {
    const char* what;
    std::function<PF_ParamDef()> def;
    PF_ParamIndex index;
    PF_Err expected;
    const char* violation;
  };
  const Case cases[] = {
      {"unterminated name",
       [&] {
         PF_ParamDef def = checkbox(1);
         // Fills every byte of the name, leaving no NUL inside it.
         std::memset(def.name, 'n', sizeof(def.name));
         return def;
       },
       -1, PF_Err_BAD_CALLBACK_PARAM, "add_param refused: name without a terminator"},
      {"type the host does not keep",
       [&] {
         PF_ParamDef def = checkbox(1);
         def.param_type = PF_Param_ARBITRARY_DATA;
         return def;
       },
       -1, PF_Err_BAD_CALLBACK_PARAM,
       "add_param refused: parameter type 11 is not one this host keeps"},
      {"popup items not matching its count",
       [&] {
         PF_ParamDef def = checkbox(1);
         def.param_type = PF_Param_POPUP;
         def.u.pd.num_choices = 3;
         def.u.pd.dephault = 1;
         // Two items against num_choices 3, so the record is refused.
         def.u.pd.u.namesptr = "a|b";
         return def;
       },
       -1, PF_Err_BAD_CALLBACK_PARAM,
       "add_param refused: popup of 3 choices with 2 items and default 1"},
      {"slider default outside its range",
       [&] {
         PF_ParamDef def = checkbox(1);
         def.param_type = PF_Param_FIX_SLIDER;
         // The maximum is 10 and the default 11 lies above it; the minimum stays 0.
         def.u.fd.valid_max = def.u.fd.slider_max = FIXED(10);
         def.u.fd.dephault = FIXED(11);
         return def;
       },
       -1, PF_Err_BAD_CALLBACK_PARAM,
       "add_param refused: fixed slider ranges or default out of order"},
      {"index other than the next", [&] { return checkbox(1); }, 3, PF_Err_BAD_CALLBACK_PARAM,
       "add_param at index 3 with 1 parameters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.ledger.ClearViolations();
    PF_Err result = PF_Err_NONE;
    Run(
        [&](PF_InData* in, PF_OutData*, PF_ParamDef*[]) {
          PF_ParamDef def = c.def();
          result = in->inter.add_param(in->effect_ref, c.index, &def);
          return PF_Err_NONE;
        },
        PF_Cmd_PARAMS_SETUP);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(host_.Violations(), std::vector<std::string>{c.violation});
    // Each refused case leaves only the input layer, because this setup starts again from index 0.
    EXPECT_EQ(params_.Count(), 1);
  }

  // A duplicate id, and a module that never stops adding.
  host_.ledger.ClearViolations();
  std::vector<PF_Err> results;
  Run(
      [&](PF_InData* in, PF_OutData*, PF_ParamDef*[]) {
        // The same record twice: the second add hits the id already in use. Then ids 2..64 are
        // added on top of index 0 and id 1. The 64th parameter is id 63, so id 64 is the one
        // excess add, refused with out-of-memory.
        PF_ParamDef def = checkbox(1);
        results.push_back(in->inter.add_param(in->effect_ref, -1, &def));
        results.push_back(in->inter.add_param(in->effect_ref, -1, &def));
        for (A_long id = 2; id <= refhost::ParamStreams::MAX_PARAMS; ++id) {
          def = checkbox(id);
          results.push_back(in->inter.add_param(in->effect_ref, -1, &def));
        }
        return PF_Err_NONE;
      },
      PF_Cmd_PARAMS_SETUP);
  EXPECT_EQ(results[0], PF_Err_NONE);
  EXPECT_EQ(results[1], PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(results.back(), PF_Err_OUT_OF_MEMORY);
  EXPECT_EQ(params_.Count(), refhost::ParamStreams::MAX_PARAMS);
  EXPECT_EQ(host_.Violations(),
            (std::vector<std::string>{"add_param refused: id 1 already in use",
                                      "add_param refused: more than 64 parameters"}));
}

TEST_F(ParamStreamsTest, StaticValuesAndKeyframesFollowTheHostsRules) {
  // Values out of range or of the wrong shape change nothing.
  EXPECT_FALSE(params_.SetValue(PARAM_INPUT, 1.0));
  EXPECT_FALSE(params_.SetValue(PARAM_COUNT, 1.0));
  EXPECT_FALSE(params_.SetValue(PARAM_POINT, 1.0));
  EXPECT_FALSE(params_.SetValue(PARAM_ANGLE, 1.0, 2.0));
  EXPECT_FALSE(params_.SetValue(PARAM_OFFSET_PERCENT, 100.5));
  EXPECT_FALSE(params_.SetValue(PARAM_BAKE, 3.0));
  EXPECT_FALSE(params_.SetValue(PARAM_BAKE, 1.5));
  EXPECT_FALSE(params_.SetValue(PARAM_GUIDE, 0.5));
  EXPECT_FALSE(params_.SetValue(PARAM_PATH, -1.0));
  EXPECT_FALSE(params_.AddKeyframe(PARAM_ANGLE, {1, 0}, OneDValue(1)));
  EXPECT_EQ(params_.ValueAt(PARAM_BAKE, {0, 1})->one_d, 1.0);

  // The point's default sits at the layer's centre and moves with the layer.
  EXPECT_EQ(params_.ValueAt(PARAM_POINT, {0, 1})->two_d.x, 100.0);
  // The default point follows the layer: 640×360 puts its y at 180. Once it is set to 12.5, 7,
  // resizing back leaves it there.
  params_.SetLayerSize(640, 360);
  EXPECT_EQ(params_.ValueAt(PARAM_POINT, {0, 1})->two_d.y, 180.0);
  ASSERT_TRUE(params_.SetValue(PARAM_POINT, 12.5, 7.0));
  params_.SetLayerSize(200, 100);
  EXPECT_EQ(params_.ValueAt(PARAM_POINT, {0, 1})->two_d.x, 12.5);

  // A keyframe at an instant that has one replaces it, whatever the scale.
  ASSERT_TRUE(params_.AddKeyframe(PARAM_ANGLE, {2, 1}, OneDValue(10)));
  ASSERT_TRUE(params_.AddKeyframe(PARAM_ANGLE, {0, 1}, OneDValue(0)));
  ASSERT_TRUE(params_.AddKeyframe(PARAM_ANGLE, {20, 10}, OneDValue(30)));
  const std::vector<ParamKeyframe> keys = params_.Keyframes(PARAM_ANGLE);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].value.one_d, 0.0);
  EXPECT_EQ(keys[1].value.one_d, 30.0);
  // Keyframed values are changed through keyframes only.
  EXPECT_FALSE(params_.SetValue(PARAM_ANGLE, 5.0));
  // At 1 s the angle is halfway from 0 to 30.
  EXPECT_EQ(params_.ValueAt(PARAM_ANGLE, {1, 1})->one_d, 15.0);
  // Without keyframes the stream is static again, at its last static value.
  ASSERT_TRUE(params_.SetKeyframes(PARAM_ANGLE, {}));
  EXPECT_EQ(params_.ValueAt(PARAM_ANGLE, {1, 1})->one_d, 0.0);
  // SetValue is accepted again once the stream has no keyframes.
  EXPECT_TRUE(params_.SetValue(PARAM_ANGLE, 5.0));

  // Colours read back as the host's 0..1 channels and check out as the same bytes.
  ASSERT_TRUE(params_.SetValue(PARAM_GUIDE_COLOR, PF_Pixel{255, 1, 128, 254}));
  const AEGP_ColorVal color = params_.ValueAt(PARAM_GUIDE_COLOR, {0, 1})->color;
  EXPECT_DOUBLE_EQ(color.greenF, 128 / 255.0);
  PF_ParamDef def{};
  ASSERT_TRUE(params_.Checkout(PARAM_GUIDE_COLOR, 0, 1, 1, def));
  EXPECT_EQ(RecordValue(def), (std::vector<A_long>{255, 1, 128, 254}));
}

TEST_F(ParamStreamsTest, ManyKeyframesInAnyOrderReadBackInTimeOrder) {
  // Keyframe k at k/4 s holds 10 k; they come in an order mixing appends, inserts
  // and replacements at the same instant in another scale.
  std::vector<int> order;
  // Evens ascending append, and odds descending insert between them. Every key first holds k +
  // 0.5.
  for (int k = 0; k < 60; k += 2) order.push_back(k);
  for (int k = 59; k > 0; k -= 2) order.push_back(k);
  for (int k : order) ASSERT_TRUE(params_.AddKeyframe(PARAM_ANGLE, {k, 4}, OneDValue(k + 0.5)));
  // {k·25, 100} is k/4 s in another scale, so every third key is replaced, not added.
  for (int k = 0; k < 60; k += 3)
    ASSERT_TRUE(params_.AddKeyframe(PARAM_ANGLE, {k * 25, 100}, OneDValue(10 * k)));
  for (int k = 0; k < 60; ++k) {
    if (k % 3 != 0) {
      ASSERT_TRUE(params_.AddKeyframe(PARAM_ANGLE, {k, 4}, OneDValue(10 * k)));
    }
  }
  const std::vector<ParamKeyframe> keys = params_.Keyframes(PARAM_ANGLE);
  ASSERT_EQ(keys.size(), 60u);
  for (int k = 0; k < 60; ++k) {
    EXPECT_EQ(keys[static_cast<std::size_t>(k)].value.one_d, 10.0 * k) << k;
    // On a keyframe, between two, and before the first and after the last.
    EXPECT_EQ(params_.ValueAt(PARAM_ANGLE, {k, 4})->one_d, 10.0 * k) << k;
    // {2k+1, 8} is (k + 0.5)/4 s, halfway between key k and key k+1, so 10k + 5. Past the last
    // key, k = 59, it holds 590.
    EXPECT_DOUBLE_EQ(params_.ValueAt(PARAM_ANGLE, {2 * k + 1, 8})->one_d,
                     k < 59 ? 10.0 * k + 5 : 590.0)
        << k;
  }
  EXPECT_EQ(params_.ValueAt(PARAM_ANGLE, {-1, 4})->one_d, 0.0);
}

TEST_F(ParamStreamsTest, RevisionMovesOnlyWhenSomethingChanges) {
  struct Case {
    const char* what;
    PF_ParamIndex stream;
    std::function<bool(refhost::ParamStreams&)> action;
    bool changes;
  };
  // The cases run in order on the same streams, and each one's expectation depends on the state
  // the earlier ones left.
  const Case cases[] = {
      {"new static value", PARAM_GUIDE, [](auto& p) { return p.SetValue(PARAM_GUIDE, 0.0); }, true},
      {"same static value", PARAM_GUIDE, [](auto& p) { return p.SetValue(PARAM_GUIDE, 0.0); },
       false},
      {"default written again", PARAM_BAKE, [](auto& p) { return p.SetValue(PARAM_BAKE, 1.0); },
       false},
      {"hidden", PARAM_OFFSET_ANGLE, [](auto& p) { return p.SetHidden(PARAM_OFFSET_ANGLE, true); },
       true},
      {"hidden again", PARAM_OFFSET_ANGLE,
       [](auto& p) { return p.SetHidden(PARAM_OFFSET_ANGLE, true); }, false},
      {"keyframe", PARAM_ANGLE,
       [](auto& p) {
         return p.AddKeyframe(PARAM_ANGLE, {3, 1}, OneDValue(9));
       },
       true},
      {"same keyframe", PARAM_ANGLE,
       [](auto& p) {
         return p.AddKeyframe(PARAM_ANGLE, {3, 1}, OneDValue(9));
       },
       false},
      {"same keyframe list", PARAM_ANGLE,
       [](auto& p) {
         // {30, 10} is 3 s with value 9, the same single keyframe already there, so nothing
         // changes.
         return p.SetKeyframes(PARAM_ANGLE, {{{30, 10}, OneDValue(9)}});
       },
       false},
      {"keyframes removed", PARAM_ANGLE, [](auto& p) { return p.SetKeyframes(PARAM_ANGLE, {}); },
       true},
      {"layer resized under a default point", PARAM_POINT,
       [](auto& p) {
         // The point was never set in this test, so its default moves with the new layer width and
         // its stream changes.
         p.SetLayerSize(300, 100);
         return true;
       },
       true},
      {"refused value", PARAM_BAKE, [](auto& p) { return !p.SetValue(PARAM_BAKE, 9.0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Revision is one counter for all streams. ChangedAt records the revision at a stream's last
    // change, so after a change the two are equal.
    const auto revision = params_.Revision();
    const auto changed_at = params_.ChangedAt(c.stream);
    ASSERT_TRUE(c.action(params_));
    EXPECT_EQ(params_.Revision() != revision, c.changes);
    EXPECT_EQ(params_.ChangedAt(c.stream) != changed_at, c.changes);
    if (c.changes) {
      EXPECT_EQ(params_.ChangedAt(c.stream), params_.Revision());
    }
  }
  EXPECT_TRUE(params_.Hidden(PARAM_OFFSET_ANGLE));
  EXPECT_FALSE(params_.Hidden(PARAM_OFFSET_PERCENT));
}

}  // namespace
