// The layer's mask paths, served as "PF Path Query Suite" 1 (check-out and
// check-in), "PF Path Data Suite" 1 (the path's answers and its segments'
// lengths and points) and "AEGP Mask Suite" 1. The ledger counts paths out
// ("path") and live segment preparations ("seg_prep").
#include <cmath>
#include <string>

#include "refhost/host_calls.h"
#include "serve.h"
#include "unserved.h"

namespace refhost {

namespace {

// Sampling beyond this buys no precision and only costs the host memory.
constexpr A_long MAX_FREQUENCY = 1 << 20;
// The sampling used when a length or a point is asked for without a preparation.
constexpr int UNPREPARED_FREQUENCY = 100;

// The render commands carry the downsample factors that checked-out paths follow.
bool InRender(const Host& host) {
  // Only these three commands take the in_data downsample factors into account; during any other
  // command a checked-out path keeps a scale of 1.0 on both axes.
  const PF_Cmd command = host.RunningCommand();
  return command == PF_Cmd_SMART_RENDER || command == PF_Cmd_SMART_PRE_RENDER ||
         command == PF_Cmd_RENDER;
}

// A zero denominator counts as a factor of 1.0 instead of dividing by zero. For example, {1, 2}
// gives 0.5 and {3, 0} gives 1.0.
double Factor(PF_RationalScale scale) {
  return scale.den == 0 ? 1.0 : static_cast<double>(scale.num) / static_cast<double>(scale.den);
}

// The path every data call works on must be out; anything else is a misuse. The
// names in the messages are made only for a misuse: this runs on every segment
// call of every locate.
const MaskModel::Outline* CheckPath(Host& host, PF_PathOutlinePtr path, const char* call) {
  // A path the mask model still finds is out and is returned at once, so the common case builds no
  // strings. Only a miss goes on to ask the model why the path is not usable.
  if (const MaskModel::Outline* outline = host.masks.FindOutline(path)) return outline;
  // Each standing gets its own message, so the ledger tells apart a path given back, a path
  // outliving its command, and a pointer the host never produced.
  switch (host.masks.StandingOf(path)) {
    case MaskModel::Standing::GIVEN_BACK:
      host.ledger.Violation(std::string(call) + " of " + host.masks.Name(path) +
                            " after its check-in");
      return nullptr;
    case MaskModel::Standing::EXPIRED:
      host.ledger.Violation(std::string(call) + " of " + host.masks.Name(path) +
                            " after the command that checked it out ended");
      return nullptr;
    // OUT falls through with UNKNOWN, so a path that reports OUT but has no outline is treated as
    // one never handed out.
    case MaskModel::Standing::OUT:  // found above
    case MaskModel::Standing::UNKNOWN:
    default:
      host.ledger.Violation(std::string(call) + " of " +
                            (path == nullptr ? "a null path" : "a path the host never handed out"));
      return nullptr;
  }
}

// Valid segments run from 0 to count minus 1. SegmentCount works out the count from the vertex
// count and whether the outline is closed, and every other index is logged with that count.
bool CheckSegment(Host& host, const MaskModel::Outline& outline, PF_PathOutlinePtr path,
                  A_long segment, const char* call) {
  const int count = SegmentCount(outline.vertices.size(), outline.closed);
  if (segment >= 0 && segment < count) return true;
  host.ledger.Violation(std::string(call) + " of segment " + std::to_string(segment) + " of " +
                        host.masks.Name(path) + ", which has " + std::to_string(count));
  return false;
}

// This works for any output pointer type. A null pointer means the module gave nowhere to write
// the answer, so the call fails before it writes anything.
template <class T>
bool CheckOutput(Host& host, T* out, const char* what, const char* call) {
  if (out != nullptr) return true;
  host.ledger.Violation(std::string(call) + " without a place for " + what);
  return false;
}

// What a segment call is given as its preparation.
struct PreparationCheck {
  // The defaults (not ok, no preparation) are what a bare {} returns, which every failure branch
  // below relies on.
  bool ok = false;
  // This is null only when ok is true and the slot was optional and empty. Callers then sample
  // without a preparation.
  const MaskModel::Preparation* preparation = nullptr;  // null: none given (where optional)
};

// A preparation is valid only if it is still live and was made for this same path and segment. The
// `optional` flag decides whether an empty slot is allowed.
PreparationCheck CheckPreparation(Host& host, PF_PathSegPrepPtr* slot, PF_PathOutlinePtr path,
                                  A_long segment, bool optional, const char* call) {
  // A null slot and a slot holding null both count as "none given".
  if (slot == nullptr || *slot == nullptr) {
    if (optional) return {true, nullptr};
    host.ledger.Violation(std::string(call) + " without a preparation");
    return {};
  }
  const MaskModel::Preparation* preparation = host.masks.FindPreparation(*slot);
  if (preparation == nullptr) {
    // Like CheckPath, this looks up the standing only after a miss, to tell a cleaned-up or
    // expired preparation from one the host never made.
    switch (host.masks.StandingOf(*slot)) {
      case MaskModel::Standing::GIVEN_BACK:
        host.ledger.Violation(std::string(call) + " of " + host.masks.Name(*slot) +
                              ", already cleaned up");
        return {};
      case MaskModel::Standing::EXPIRED:
        host.ledger.Violation(std::string(call) + " of " + host.masks.Name(*slot) +
                              " after the command that prepared it ended");
        return {};
      case MaskModel::Standing::OUT:  // found above
      case MaskModel::Standing::UNKNOWN:
      default:
        host.ledger.Violation(std::string(call) + " of a preparation the host never made");
        return {};
    }
  }
  // Preparations are bound to their path and segment. For example, one made for segment 2 and then
  // passed with segment 3 is rejected, even on the same path.
  if (preparation->path != path || preparation->segment != segment) {
    host.ledger.Violation(std::string(call) + " of " + host.masks.Name(*slot) + " (made for " +
                          host.masks.Name(preparation->path) + " segment " +
                          std::to_string(preparation->segment) + ") for " + host.masks.Name(path) +
                          " segment " + std::to_string(segment));
    return {};
  }
  return {true, preparation};
}

// The trace lambdas use this. It resolves names through the current host because it takes no Host
// argument, and a null slot is traced as "null" rather than dereferenced.
std::string PrepName(PF_PathSegPrepPtr* slot) {
  if (slot == nullptr) return "null";
  return Host::Current()->masks.Name(*slot);
}

// ---- "PF Path Query Suite" 1 ----

PF_Err CheckoutPath(PF_ProgPtr effect_ref, PF_PathID unique_id, A_long what_time, A_long time_step,
                    A_u_long time_scale, PF_PathOutlinePtr* pathPP) {
  // This stays null unless the checkout succeeds, so the trace (built after the body) names the
  // path actually handed out, or null on failure or an injected fault.
  PF_PathOutlinePtr given = nullptr;
  return ServeEffectCall(
      host_call::PF_CheckoutPath, effect_ref,
      [&] {
        return nlohmann::json{{"path_id", unique_id},
                              {"what_time", what_time},
                              {"time_step", time_step},
                              {"time_scale", time_scale},
                              {"path", Host::Current()->masks.Name(given)}};
      },
      [&](Host& host) -> PF_Err {
        const char* call = host_call::PF_CheckoutPath;
        // The output is cleared only after it is known to exist, so every later refusal leaves the
        // module holding null, never a stale pointer.
        if (!CheckOutput(host, pathPP, "the path", call)) return PF_Err_BAD_CALLBACK_PARAM;
        *pathPP = nullptr;
        // These two misuses are logged as violations. The deleted-mask case below fails quietly.
        if (unique_id == 0) {
          host.ledger.Violation("PF_CheckoutPath of path id 0, which names no path");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (time_scale == 0) {
          host.ledger.Violation("PF_CheckoutPath with a time scale of 0");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The Path parameter can still name a mask the user has deleted: that is
        // the host's answer to give, not a misuse by the module.
        if (!host.masks.Has(unique_id)) return PF_Err_BAD_CALLBACK_PARAM;
        // Outside a render command the scale stays 1.0. During a render, a downsample of {1, 2} on
        // x gives scale_x 0.5.
        double scale_x = 1.0, scale_y = 1.0;
        if (InRender(host)) {
          scale_x = Factor(host.InData().downsample_x);
          scale_y = Factor(host.InData().downsample_y);
        }
        // The ledger is charged only after the model has handed out the path, so each PATH taken
        // matches one live checkout that PF_CheckinPath must return.
        given = host.masks.CheckOut(unique_id, what_time, time_scale, scale_x, scale_y);
        host.ledger.Take(ledger_kind::PATH);
        *pathPP = given;
        return PF_Err_NONE;
      });
}

// This is served as a give-back: under a planned fault the body still runs and the path is checked
// in, and only the returned code carries the fault.
PF_Err CheckinPath(PF_ProgPtr effect_ref, PF_PathID unique_id, PF_Boolean changedB,
                   PF_PathOutlinePtr pathP) {
  return ServeEffectGiveBackCall(
      host_call::PF_CheckinPath, effect_ref,
      [&] {
        return nlohmann::json{{"path_id", unique_id},
                              {"changed", changedB != 0},
                              {"path", Host::Current()->masks.Name(pathP)}};
      },
      [&](Host& host) -> PF_Err {
        // The name is read before CheckIn, so the violation and ledger messages below use the name
        // the path had while it was out.
        const std::string name = host.masks.Name(pathP);
        const MaskModel::Outline* outline = CheckPath(host, pathP, host_call::PF_CheckinPath);
        if (outline == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        // The id is checked against the outline's own id, not the path pointer alone. Checking a
        // path in under a different id is refused, and the path stays out.
        if (outline->id != unique_id) {
          host.ledger.Violation("PF_CheckinPath of " + name + " (path id " +
                                std::to_string(outline->id) + ") under path id " +
                                std::to_string(unique_id));
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The model releases the path first and the ledger count follows. If the ledger has no
        // PATH out, it reports the given message.
        host.masks.CheckIn(pathP);
        host.ledger.Give(ledger_kind::PATH, "PF_CheckinPath of " + name + " that is not out");
        return PF_Err_NONE;
      });
}

// The initializers follow the suite's field order. The two unserved members are filled by
// REFHOST_UNSERVED.
const PF_PathQuerySuite1 PATH_QUERY_SUITE = {REFHOST_UNSERVED(PF_PathQuerySuite1, PF_NumPaths),
                                             REFHOST_UNSERVED(PF_PathQuerySuite1, PF_PathInfo),
                                             CheckoutPath, CheckinPath};

// ---- "PF Path Data Suite" 1 ----

PF_Err PathIsOpen(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP, PF_Boolean* openPB) {
  // The trace arguments are built after the body, but the output is read only once the body has
  // stored it. A refused or faulted call never traces an unwritten or null pointer.
  bool written = false;
  return ServeEffectCall(
      host_call::PF_PathIsOpen, effect_ref,
      [&] {
        nlohmann::json args{{"path", Host::Current()->masks.Name(pathP)}};
        if (written) args["open"] = *openPB != 0;
        return args;
      },
      [&](Host& host) -> PF_Err {
        const char* call = host_call::PF_PathIsOpen;
        const MaskModel::Outline* outline = CheckPath(host, pathP, call);
        if (outline == nullptr || !CheckOutput(host, openPB, "the answer", call)) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        *openPB = outline->closed ? 0 : 1;
        written = true;
        return PF_Err_NONE;
      });
}

PF_Err PathNumSegments(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP, A_long* num_segmentsPL) {
  bool written = false;
  return ServeEffectCall(
      host_call::PF_PathNumSegments, effect_ref,
      [&] {
        nlohmann::json args{{"path", Host::Current()->masks.Name(pathP)}};
        if (written) args["segments"] = *num_segmentsPL;
        return args;
      },
      [&](Host& host) -> PF_Err {
        const char* call = host_call::PF_PathNumSegments;
        const MaskModel::Outline* outline = CheckPath(host, pathP, call);
        if (outline == nullptr || !CheckOutput(host, num_segmentsPL, "the count", call)) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        *num_segmentsPL = SegmentCount(outline->vertices.size(), outline->closed);
        written = true;
        return PF_Err_NONE;
      });
}

PF_Err PathPrepareSegLength(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP, A_long which_segL,
                            A_long frequency, PF_PathSegPrepPtr* lengthPrepPP) {
  // This is null until the preparation exists, so a failed or faulted call traces a null
  // preparation.
  PF_PathSegPrepPtr given = nullptr;
  return ServeEffectCall(
      host_call::PF_PathPrepareSegLength, effect_ref,
      [&] {
        return nlohmann::json{{"path", Host::Current()->masks.Name(pathP)},
                              {"segment", which_segL},
                              {"frequency", frequency},
                              {"preparation", Host::Current()->masks.Name(given)}};
      },
      [&](Host& host) -> PF_Err {
        const char* call = host_call::PF_PathPrepareSegLength;
        const MaskModel::Outline* outline = CheckPath(host, pathP, call);
        // The checks run in order (path, segment, output), and the first failure stops the call,
        // so the ledger gets one violation per call.
        if (outline == nullptr || !CheckSegment(host, *outline, pathP, which_segL, call) ||
            !CheckOutput(host, lengthPrepPP, "the preparation", call)) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The frequency must be between 1 and 1 << 20 (1048576). For example, 0 or -5 is refused
        // before the model samples anything.
        if (frequency < 1 || frequency > MAX_FREQUENCY) {
          host.ledger.Violation("PF_PathPrepareSegLength at frequency " +
                                std::to_string(frequency) + ", outside 1 to " +
                                std::to_string(MAX_FREQUENCY));
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Each successful preparation is counted in the ledger, and only PF_PathCleanupSegLength
        // gives it back.
        given = host.masks.Prepare(pathP, which_segL, frequency);
        host.ledger.Take(ledger_kind::PREPARATION);
        *lengthPrepPP = given;
        return PF_Err_NONE;
      });
}

// Without a preparation (the slot is optional) the segment's samples at the usual
// frequency answer, as a preparation at that frequency would hold them.
template <class Use>
PF_Err WithTable(Host& host, PF_PathOutlinePtr path, A_long segment,
                 const MaskModel::Preparation* preparation, Use&& use) {
  // With a preparation, its stored table answers. Without one, the model measures the segment
  // afresh at UNPREPARED_FREQUENCY (100) on every call.
  if (preparation != nullptr) return use(*preparation->table);
  return use(*host.masks.Measure(path, segment, UNPREPARED_FREQUENCY));
}

PF_Err PathGetSegLength(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP, A_long which_segL,
                        PF_PathSegPrepPtr* lengthPrepP0, PF_FpLong* lengthPF) {
  bool written = false;
  return ServeEffectCall(
      host_call::PF_PathGetSegLength, effect_ref,
      [&] {
        nlohmann::json args{{"path", Host::Current()->masks.Name(pathP)},
                            {"segment", which_segL},
                            {"preparation", PrepName(lengthPrepP0)}};
        if (written) args["length"] = *lengthPF;
        return args;
      },
      [&](Host& host) -> PF_Err {
        const char* call = host_call::PF_PathGetSegLength;
        const MaskModel::Outline* outline = CheckPath(host, pathP, call);
        if (outline == nullptr || !CheckSegment(host, *outline, pathP, which_segL, call)) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        const PreparationCheck prep =
            CheckPreparation(host, lengthPrepP0, pathP, which_segL, true, call);
        if (!prep.ok || !CheckOutput(host, lengthPF, "the length", call)) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The length is written and `written` is set only inside the callback, so a refused call
        // leaves *lengthPF untouched.
        return WithTable(host, pathP, which_segL, prep.preparation,
                         [&](const SegmentLengthTable& table) {
                           *lengthPF = table.Length();
                           written = true;
                           return PF_Err_NONE;
                         });
      });
}

PF_Err PathEvalSegLengthDeriv1(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP,
                               PF_PathSegPrepPtr* lengthPrepP0, A_long which_segL,
                               PF_FpLong lengthF, PF_FpLong* x, PF_FpLong* y, PF_FpLong* deriv1x,
                               PF_FpLong* deriv1y) {
  bool written = false;
  return ServeEffectCall(
      host_call::PF_PathEvalSegLengthDeriv1, effect_ref,
      [&] {
        nlohmann::json args{{"path", Host::Current()->masks.Name(pathP)},
                            {"preparation", PrepName(lengthPrepP0)},
                            {"segment", which_segL},
                            {"length", lengthF}};
        if (written) {
          args["x"] = *x;
          args["y"] = *y;
          args["dx"] = *deriv1x;
          args["dy"] = *deriv1y;
        }
        return args;
      },
      [&](Host& host) -> PF_Err {
        const char* call = host_call::PF_PathEvalSegLengthDeriv1;
        const MaskModel::Outline* outline = CheckPath(host, pathP, call);
        if (outline == nullptr || !CheckSegment(host, *outline, pathP, which_segL, call)) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        const PreparationCheck prep =
            CheckPreparation(host, lengthPrepP0, pathP, which_segL, true, call);
        if (!prep.ok || !CheckOutput(host, x, "x", call) || !CheckOutput(host, y, "y", call) ||
            !CheckOutput(host, deriv1x, "the x-derivative", call) ||
            !CheckOutput(host, deriv1y, "the y-derivative", call)) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Only NaN is refused. Any other length, including negative ones or ones beyond the
        // segment, goes to AtLength unchanged.
        if (std::isnan(lengthF)) {
          host.ledger.Violation("PF_PathEvalSegLengthDeriv1 at a length that is not a number");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        return WithTable(host, pathP, which_segL, prep.preparation,
                         [&](const SegmentLengthTable& table) {
                           // One evaluation gives both position and first derivative, and all four
                           // outputs are stored from it together.
                           const SegmentLengthTable::Evaluation at = table.AtLength(lengthF);
                           *x = at.position.x;
                           *y = at.position.y;
                           *deriv1x = at.derivative.x;
                           *deriv1y = at.derivative.y;
                           written = true;
                           return PF_Err_NONE;
                         });
      });
}

// The slot keeps its value: the host frees the preparation, not the module's
// variable, so a second clean-up through it is recognised as one.
PF_Err PathCleanupSegLength(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP, A_long which_segL,
                            PF_PathSegPrepPtr* lengthPrepP) {
  // This is a give-back: under a planned fault the preparation is still cleaned up, and only the
  // result reports the fault.
  return ServeEffectGiveBackCall(
      host_call::PF_PathCleanupSegLength, effect_ref,
      [&] {
        return nlohmann::json{{"path", Host::Current()->masks.Name(pathP)},
                              {"segment", which_segL},
                              {"preparation", PrepName(lengthPrepP)}};
      },
      [&](Host& host) -> PF_Err {
        const char* call = host_call::PF_PathCleanupSegLength;
        const MaskModel::Outline* outline = CheckPath(host, pathP, call);
        if (outline == nullptr || !CheckSegment(host, *outline, pathP, which_segL, call)) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        const PreparationCheck prep =
            CheckPreparation(host, lengthPrepP, pathP, which_segL, false, call);
        if (!prep.ok) return PF_Err_BAD_CALLBACK_PARAM;
        // This frees the model's record through *lengthPrepP and leaves the module's slot as it
        // is. A second clean-up through the same slot then reaches the GIVEN_BACK branch of
        // CheckPreparation.
        host.masks.CleanUp(*lengthPrepP);
        // This balances the Take in PathPrepareSegLength. It runs only after the preparation was
        // found live and matching.
        host.ledger.Give(ledger_kind::PREPARATION,
                         "PF_PathCleanupSegLength of a preparation not out");
        return PF_Err_NONE;
      });
}

// The entries follow the suite's field order. PF_PathVertexInfo and PF_PathEvalSegLength are left
// unserved.
const PF_PathDataSuite1 PATH_DATA_SUITE = {
    PathIsOpen,
    PathNumSegments,
    REFHOST_UNSERVED(PF_PathDataSuite1, PF_PathVertexInfo),
    PathPrepareSegLength,
    PathGetSegLength,
    REFHOST_UNSERVED(PF_PathDataSuite1, PF_PathEvalSegLength),
    PathEvalSegLengthDeriv1,
    PathCleanupSegLength,
};

// ---- "AEGP Mask Suite" 1 ----

// The effect holds this suite while a path is checked out and calls nothing on it.
const PF_MaskSuite1 MASK_SUITE = {REFHOST_UNSERVED(PF_MaskSuite1, PF_MaskWorldWithPath)};

}  // namespace

// Each suite is registered under its name at version 1. The tables are namespace-scope constants,
// so the pointers handed over stay valid for the whole program.
void InstallMaskServices(Host& host) {
  host.ServeSuite(kPFPathQuerySuite, kPFPathQuerySuiteVersion1, &PATH_QUERY_SUITE);
  host.ServeSuite(kPFPathDataSuite, kPFPathDataSuiteVersion1, &PATH_DATA_SUITE);
  host.ServeSuite(kPF_MaskSuite, kPF_MaskSuiteVersion1, &MASK_SUITE);
}

}  // namespace refhost
