// The AEGP side of the effect's parameters: effect and stream references, stream
// values, dynamic flags, keyframe batches, and the parameter-state snapshots of
// "PF Param Utils Suite" 1. All of them act on the same streams checkout_param reads.
#include <cstring>
#include <optional>
#include <string>

#include "refhost/host_calls.h"
#include "serve.h"
#include "unserved.h"

namespace refhost {

namespace {

// A null time is traced as JSON null, so a call made without a time still appears in the trace.
// Otherwise the value and scale are written as given, without reducing the fraction.
nlohmann::json TimeJson(const A_Time* time) {
  if (time == nullptr) return nullptr;
  return {{"value", time->value}, {"scale", time->scale}};
}

// Chooses the union member by the running host's definition of the parameter. A point gives [x,
// y], and a color gives [alpha, red, green, blue] from the float members. Any other type gives
// one_d, and so does an index the host has no definition for, such as the -1 of an unknown stream.
nlohmann::json ValueJson(const AEGP_StreamVal2& v, PF_ParamIndex index) {
  const PF_ParamDef* def = Host::Current()->params.Definition(index);
  if (def != nullptr && def->param_type == PF_Param_POINT) return {v.two_d.x, v.two_d.y};
  if (def != nullptr && def->param_type == PF_Param_COLOR) {
    return {v.color.alphaF, v.color.redF, v.color.greenF, v.color.blueF};
  }
  return v.one_d;
}

// The value record must be one the host filled for the same parameter: a value
// of another stream would put one parameter's value into another.
bool ValueOfStream(Host& host, const AEGP_StreamValue2* valueP, PF_ParamIndex index,
                   const char* call) {
  // ValueParam gives the parameter the host registered this record under when it filled it, or
  // nothing for a record it never filled. An empty optional never equals an index, so that case
  // falls through to the violation.
  const std::optional<PF_ParamIndex> given = host.aegp.ValueParam(valueP);
  if (given == index) return true;
  // For example, a record filled for parameter 3 and passed with a stream of parameter 5 is logged
  // as "… with a value of parameter 3 for parameter 5".
  const std::string what =
      !given ? "a value the host did not give" : "a value of parameter " + std::to_string(*given);
  host.ledger.Violation(std::string(call) + " with " + what + " for parameter " +
                        std::to_string(index));
  return false;
}

// The parameter a stream or batch is for, as the trace shows it also for a call
// the host was told to fail; -1 for one the host does not know.
PF_ParamIndex TracedIndex(const void* reference) {
  // It runs before a call is served, so the traced arguments carry an index even when the serve
  // step is never reached. With no running host, or a reference the host does not know, it gives
  // -1.
  const Host* host = Host::Current();
  return host != nullptr ? host->aegp.ParamOf(reference) : -1;
}

// LiveEffect, LiveStream and LiveBatch check a reference in the same way. For one the host never
// gave, each records a violation naming the calling function and answers false or null. The caller
// then returns PF_Err_BAD_CALLBACK_PARAM without touching the host's state.
bool LiveEffect(Host& host, AEGP_EffectRefH effect, const char* call) {
  if (host.aegp.HasEffect(effect)) return true;
  host.ledger.Violation(std::string(call) + " of an effect reference the host did not give");
  return false;
}

const AegpStream* LiveStream(Host& host, AEGP_StreamRefH stream, const char* call) {
  if (const AegpStream* found = host.aegp.FindStream(stream)) return found;
  host.ledger.Violation(std::string(call) + " of a stream reference the host did not give");
  return nullptr;
}

AegpBatch* LiveBatch(Host& host, AEGP_AddKeyframesInfoH batch, const char* call) {
  if (AegpBatch* found = host.aegp.FindBatch(batch)) return found;
  host.ledger.Violation(std::string(call) + " of a keyframe batch the host did not start");
  return nullptr;
}

// ---- AEGP PF Interface Suite 1 ----

A_Err GetNewEffectForEffect(AEGP_PluginID plugin_id, PF_ProgPtr effect_ref,
                            AEGP_EffectRefH* effectPH) {
  // The first lambda builds the arguments for the trace, and the second does the work against the
  // host. The reference it makes is counted by Take and is balanced by the Give in DisposeEffect.
  return ServeEffectCall(
      host_call::AEGP_GetNewEffectForEffect, effect_ref,
      [&] {
        return nlohmann::json{{"plugin_id", plugin_id}};
      },
      [&](Host& host) -> PF_Err {
        if (!CheckPluginId(host, plugin_id, host_call::AEGP_GetNewEffectForEffect) ||
            effectPH == nullptr) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        *effectPH = host.aegp.MakeEffect();
        host.ledger.Take(ledger_kind::AEGP_EFFECT);
        return PF_Err_NONE;
      });
}

// ---- AEGP Effect Suite 2 ----

A_Err DisposeEffect(AEGP_EffectRefH effect) {
  // The reference is checked before it is dropped. Disposing a reference the host did not give is
  // therefore a violation, and it neither changes the effects the host keeps nor touches the
  // ledger.
  return ServeGiveBackCall(
      host_call::AEGP_DisposeEffect, [] { return nlohmann::json::object(); },
      [&](Host& host) -> PF_Err {
        if (!LiveEffect(host, effect, host_call::AEGP_DisposeEffect)) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        host.aegp.DisposeEffect(effect);
        host.ledger.Give(ledger_kind::AEGP_EFFECT, "");
        return PF_Err_NONE;
      });
}

// ---- AEGP Stream Suite 7 ----

A_Err GetNewEffectStreamByIndex(AEGP_PluginID plugin_id, AEGP_EffectRefH effect,
                                PF_ParamIndex index, AEGP_StreamRefH* streamPH) {
  // The stream that MakeStream makes carries the parameter index. FindStream hands that index back
  // as s->index, and TracedIndex reads it for every later stream call, so a stream stays tied to
  // one parameter for its whole life.
  return ServeCall(
      host_call::AEGP_GetNewEffectStreamByIndex,
      [&] {
        return nlohmann::json{{"plugin_id", plugin_id}, {"index", index}};
      },
      [&](Host& host) -> PF_Err {
        if (!CheckPluginId(host, plugin_id, host_call::AEGP_GetNewEffectStreamByIndex) ||
            !LiveEffect(host, effect, host_call::AEGP_GetNewEffectStreamByIndex) ||
            streamPH == nullptr) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Index 0 is refused along with any index at or past Count(). For example, with Count() of
        // 4, only parameters 1 to 3 can give a stream.
        if (index <= 0 || index >= host.params.Count()) {
          host.ledger.Violation("AEGP_GetNewEffectStreamByIndex of parameter " +
                                std::to_string(index) + ", which the effect does not have");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        *streamPH = host.aegp.MakeStream(index);
        host.ledger.Take(ledger_kind::AEGP_STREAM);
        return PF_Err_NONE;
      });
}

A_Err DisposeStream(AEGP_StreamRefH stream) {
  return ServeGiveBackCall(
      host_call::AEGP_DisposeStream, [] { return nlohmann::json::object(); },
      [&](Host& host) -> PF_Err {
        // The stream must be live when it is disposed. A failed check leaves the AEGP_STREAM count
        // in the ledger unchanged.
        if (LiveStream(host, stream, host_call::AEGP_DisposeStream) == nullptr) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        host.aegp.DisposeStream(stream);
        host.ledger.Give(ledger_kind::AEGP_STREAM, "");
        return PF_Err_NONE;
      });
}

A_Err GetNewStreamValue(AEGP_PluginID plugin_id, AEGP_StreamRefH stream, AEGP_LTimeMode time_mode,
                        const A_Time* timeP, A_Boolean pre_expression, AEGP_StreamValue2* valueP) {
  // The index is read before serving so that the trace can name the parameter. The lambdas capture
  // it by reference, and the serve step resets it from the live stream.
  PF_ParamIndex index = TracedIndex(stream);
  return ServeCall(
      host_call::AEGP_GetNewStreamValue,
      [&] {
        return nlohmann::json{{"index", index},
                              {"time", TimeJson(timeP)},
                              {"time_mode", time_mode},
                              {"pre_expression", pre_expression}};
      },
      [&](Host& host) -> PF_Err {
        if (!CheckPluginId(host, plugin_id, host_call::AEGP_GetNewStreamValue))
          return PF_Err_BAD_CALLBACK_PARAM;
        const AegpStream* s = LiveStream(host, stream, host_call::AEGP_GetNewStreamValue);
        if (s == nullptr || timeP == nullptr || valueP == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        index = s->index;
        // A time mode other than layer time is recorded but not refused. The value is still read
        // at *timeP as though it were layer time.
        if (time_mode != AEGP_LTimeMode_LayerTime) {
          host.ledger.Violation("AEGP_GetNewStreamValue in a time mode this effect never uses");
        }
        // When ValueAt has no value for this parameter and time, the call fails before the record
        // is touched. Nothing is registered or counted.
        const auto value = host.params.ValueAt(index, *timeP);
        if (!value) return PF_Err_BAD_CALLBACK_PARAM;
        // The record is filled and then registered with MakeValue under this parameter. That
        // registration is what lets ValueOfStream accept the record later, and what lets
        // DisposeStreamValue find it; the ledger counts it until then.
        valueP->streamH = stream;
        valueP->val = *value;
        host.aegp.MakeValue(valueP, index);
        host.ledger.Take(ledger_kind::STREAM_VALUE);
        return PF_Err_NONE;
      });
}

A_Err DisposeStreamValue(AEGP_StreamValue2* valueP) {
  return ServeGiveBackCall(
      host_call::AEGP_DisposeStreamValue, [] { return nlohmann::json::object(); },
      [&](Host& host) -> PF_Err {
        // DisposeValue answers false for a record the host has no registration for. In that case
        // nothing is given back to the ledger.
        if (!host.aegp.DisposeValue(valueP)) {
          host.ledger.Violation("AEGP_DisposeStreamValue of a value the host did not give");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        host.ledger.Give(ledger_kind::STREAM_VALUE, "");
        return PF_Err_NONE;
      });
}

A_Err SetStreamValue(AEGP_PluginID plugin_id, AEGP_StreamRefH stream, AEGP_StreamValue2* valueP) {
  PF_ParamIndex index = TracedIndex(stream);
  return ServeCall(
      host_call::AEGP_SetStreamValue,
      [&] {
        // The value is traced only when a record is given. ValueJson reads it with the index as it
        // stands when the arguments are built.
        nlohmann::json args = {{"index", index}};
        if (valueP != nullptr) args["value"] = ValueJson(valueP->val, index);
        return args;
      },
      [&](Host& host) -> PF_Err {
        if (!CheckPluginId(host, plugin_id, host_call::AEGP_SetStreamValue))
          return PF_Err_BAD_CALLBACK_PARAM;
        const AegpStream* s = LiveStream(host, stream, host_call::AEGP_SetStreamValue);
        if (s == nullptr || valueP == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        index = s->index;
        // The record must have come from this same stream before anything is stored. A value read
        // from another parameter's stream is refused here rather than written across.
        if (!ValueOfStream(host, valueP, index, host_call::AEGP_SetStreamValue))
          return PF_Err_BAD_CALLBACK_PARAM;
        // A keyframed stream is changed through keyframes; the host refuses, as it
        // refuses a value outside the parameter's range.
        if (!host.params.SetValue(index, valueP->val)) return PF_Err_BAD_CALLBACK_PARAM;
        return PF_Err_NONE;
      });
}

// ---- AEGP Dynamic Stream Suite 2 ----

A_Err SetDynamicStreamFlag(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean undoable,
                           A_Boolean set) {
  // This suite's call takes no plugin id, so none is checked. The undoable argument only appears
  // in the trace.
  PF_ParamIndex index = TracedIndex(stream);
  return ServeCall(
      host_call::AEGP_SetDynamicStreamFlag,
      [&] {
        return nlohmann::json{
            {"index", index}, {"flag", flag}, {"undoable", undoable}, {"set", set}};
      },
      [&](Host& host) -> PF_Err {
        const AegpStream* s = LiveStream(host, stream, host_call::AEGP_SetDynamicStreamFlag);
        if (s == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        index = s->index;
        // The hidden flag is the only one the host keeps. Any other flag is refused with a
        // violation, even when it is being cleared.
        if (flag != AEGP_DynStreamFlag_HIDDEN) {
          host.ledger.Violation("AEGP_SetDynamicStreamFlag of a flag this host does not keep");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Any nonzero set hides the parameter, and zero shows it again.
        host.params.SetHidden(index, set != 0);
        return PF_Err_NONE;
      });
}

// ---- AEGP Keyframe Suite 3 ----

A_Err StartAddKeyframes(AEGP_StreamRefH stream, AEGP_AddKeyframesInfoH* batchPH) {
  PF_ParamIndex index = TracedIndex(stream);
  return ServeCall(
      host_call::AEGP_StartAddKeyframes,
      [&] {
        return nlohmann::json{{"index", index}};
      },
      [&](Host& host) -> PF_Err {
        // The batch is started with the stream's parameter index. The later batch calls read that
        // index from the batch, not from the stream, so disposing the stream first does not change
        // which parameter the keys go to.
        const AegpStream* s = LiveStream(host, stream, host_call::AEGP_StartAddKeyframes);
        if (s == nullptr || batchPH == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        index = s->index;
        *batchPH = host.aegp.StartBatch(index);
        host.ledger.Take(ledger_kind::KEYFRAME_BATCH);
        return PF_Err_NONE;
      });
}

A_Err AddKeyframes(AEGP_AddKeyframesInfoH batch, AEGP_LTimeMode time_mode, const A_Time* timeP,
                   A_long* key_indexPL) {
  PF_ParamIndex index = TracedIndex(batch);
  return ServeCall(
      host_call::AEGP_AddKeyframes,
      [&] {
        nlohmann::json args = {
            {"index", index}, {"time", TimeJson(timeP)}, {"time_mode", time_mode}};
        if (key_indexPL != nullptr) args["key_index"] = *key_indexPL;
        return args;
      },
      [&](Host& host) -> PF_Err {
        AegpBatch* b = LiveBatch(host, batch, host_call::AEGP_AddKeyframes);
        // A time with scale 0 is refused, as is a missing out-pointer, since the key's index has
        // nowhere to go. Nothing is appended in either case.
        if (b == nullptr || timeP == nullptr || key_indexPL == nullptr || timeP->scale == 0) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        index = b->index;
        // As in GetNewStreamValue, another time mode is only recorded. The time is kept as given.
        if (time_mode != AEGP_LTimeMode_LayerTime) {
          host.ledger.Violation("AEGP_AddKeyframes in a time mode this effect never uses");
        }
        *key_indexPL = static_cast<A_long>(b->keys.size());
        // The key starts without a value. SetAddKeyframe may fill it, and EndAddKeyframes supplies
        // one otherwise.
        b->keys.push_back({*timeP, std::nullopt});
        return PF_Err_NONE;
      });
}

A_Err SetAddKeyframe(AEGP_AddKeyframesInfoH batch, A_long key_index,
                     const AEGP_StreamValue2* valueP) {
  PF_ParamIndex index = TracedIndex(batch);
  return ServeCall(
      host_call::AEGP_SetAddKeyframe,
      [&] {
        nlohmann::json args = {{"index", index}, {"key_index", key_index}};
        if (valueP != nullptr) args["value"] = ValueJson(valueP->val, index);
        return args;
      },
      [&](Host& host) -> PF_Err {
        AegpBatch* b = LiveBatch(host, batch, host_call::AEGP_SetAddKeyframe);
        if (b == nullptr || valueP == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        index = b->index;
        // The record's origin is checked before the key index. A value from another stream is
        // therefore reported even when the index is also bad.
        if (!ValueOfStream(host, valueP, index, host_call::AEGP_SetAddKeyframe))
          return PF_Err_BAD_CALLBACK_PARAM;
        // Valid indices run from 0 to size − 1. With three keys added, key_index 3 is refused, as
        // is any negative index.
        if (key_index < 0 || key_index >= static_cast<A_long>(b->keys.size())) {
          host.ledger.Violation("AEGP_SetAddKeyframe of a key index the batch never gave");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Setting the same key again replaces its value, so the last value given wins.
        b->keys[static_cast<std::size_t>(key_index)].value = valueP->val;
        return PF_Err_NONE;
      });
}

A_Err EndAddKeyframes(A_Boolean add, AEGP_AddKeyframesInfoH batch) {
  PF_ParamIndex index = TracedIndex(batch);
  // The count stays 0 when the batch is unknown, so the trace shows no keys for a failed end.
  std::size_t count = 0;
  return ServeGiveBackCall(
      host_call::AEGP_EndAddKeyframes,
      [&] {
        return nlohmann::json{{"add", add}, {"index", index}, {"keys", count}};
      },
      [&](Host& host) -> PF_Err {
        AegpBatch* b = LiveBatch(host, batch, host_call::AEGP_EndAddKeyframes);
        if (b == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        index = b->index;
        // The count is taken before the keys are applied. It records how many keys the batch held,
        // not how many were added.
        count = b->keys.size();
        PF_Err err = PF_Err_NONE;
        // The batch is over either way; one whose end fails adds nothing.
        if (add && !host.faults.LatestFails(host_call::AEGP_EndAddKeyframes)) {
          // Each key is tried even after one fails. err keeps the failure, but the other keys are
          // still added. For example, with three keys where the second is refused, the first and
          // third land and the call returns PF_Err_BAD_CALLBACK_PARAM.
          for (const AegpBatch::Key& key : b->keys) {
            // A keyframe given no value takes the stream's value at its time.
            const auto value = key.value ? key.value : host.params.ValueAt(index, key.time);
            if (!value || !host.params.AddKeyframe(index, key.time, *value))
              err = PF_Err_BAD_CALLBACK_PARAM;
          }
        }
        // The batch is ended and given back whatever err is. After this call its reference is
        // unknown to the host in every case.
        host.aegp.EndBatch(batch);
        host.ledger.Give(ledger_kind::KEYFRAME_BATCH, "");
        return err;
      });
}

// ---- PF Param Utils Suite 1 ----

// A snapshot is the host's own: a mark that it made it, and the parameters'
// revision when it was taken.
constexpr A_long STATE_MARK = 0x53544154;  // 'STAT'

// A snapshot in a host block must fit in what is left of it: a shorter block (a
// one-byte placeholder handed over as a snapshot) is refused, not overrun.
bool SnapshotFits(Host& host, const PF_State* stateP, const char* call) {
  // RoomAt gives the bytes left in a host block from stateP to its end, or nothing when stateP
  // lies in no host block. In that case there is nothing to measure against, and the snapshot is
  // accepted.
  const auto room = host.handles.RoomAt(stateP);
  if (!room || *room >= sizeof(PF_State)) return true;
  host.ledger.Violation(std::string(call) + " with a block of " + std::to_string(*room) +
                        " bytes, too small for a snapshot");
  return false;
}

PF_Err GetCurrentState(PF_ProgPtr effect_ref, PF_State* stateP) {
  return ServeEffectCall(
      host_call::PF_GetCurrentState, effect_ref, [] { return nlohmann::json::object(); },
      [&](Host& host) -> PF_Err {
        if (stateP == nullptr || !SnapshotFits(host, stateP, host_call::PF_GetCurrentState)) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The 64-bit revision is split across two A_long words. For example, revision 0x100000005
        // stores 5 in reserved[1] and 1 in reserved[2]. The mark and its bitwise complement
        // bracket the two words.
        const std::uint64_t revision = host.params.Revision();
        stateP->reserved[0] = STATE_MARK;
        stateP->reserved[1] = static_cast<A_long>(revision & 0xFFFFFFFFu);
        stateP->reserved[2] = static_cast<A_long>(revision >> 32);
        stateP->reserved[3] = ~STATE_MARK;
        return PF_Err_NONE;
      });
}

PF_Err HasParamChanged(PF_ProgPtr effect_ref, const PF_State* stateP, PF_ParamIndex index,
                       PF_Boolean* changedPB) {
  return ServeEffectCall(
      host_call::PF_HasParamChanged, effect_ref,
      [&] {
        nlohmann::json args = {{"index", index}};
        if (changedPB != nullptr) args["changed"] = *changedPB;
        return args;
      },
      [&](Host& host) -> PF_Err {
        if (stateP == nullptr || changedPB == nullptr ||
            !SnapshotFits(host, stateP, host_call::PF_HasParamChanged)) {
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Both the mark and its complement must match. A block the module wrote itself passes only
        // if it reproduces both words exactly.
        if (stateP->reserved[0] != STATE_MARK || stateP->reserved[3] != ~STATE_MARK) {
          host.ledger.Violation("PF_HasParamChanged with a snapshot the host did not make");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Each half is cast through std::uint32_t first, so a negative low word does not
        // sign-extend across the high half. For example, reserved[1] of -1 contributes 0xFFFFFFFF
        // and nothing more.
        const std::uint64_t taken =
            static_cast<std::uint32_t>(stateP->reserved[1]) |
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(stateP->reserved[2])) << 32);
        // A non-negative index asks about one parameter: it has changed if its last change's
        // revision is later than the snapshot. A negative index asks whether anything changed,
        // through any difference in the overall revision.
        if (index >= 0) {
          *changedPB = host.params.ChangedAt(index) > taken;
        } else {
          *changedPB = host.params.Revision() != taken;
        }
        return PF_Err_NONE;
      });
}

// These tables are filled by position in member order. Each served function must sit at its own
// member's place, and every other slot is a stub that records a violation when called.
const AEGP_PFInterfaceSuite1 PF_INTERFACE_SUITE = {
    REFHOST_UNSERVED(AEGP_PFInterfaceSuite1, AEGP_GetEffectLayer), GetNewEffectForEffect};

// UNSERVED is redefined for each table and undefined after it, so every stub carries its own
// table's name and its own slot number.
#define UNSERVED(member) REFHOST_UNSERVED(AEGP_EffectSuite2, member)
const AEGP_EffectSuite2 EFFECT_SUITE = {
    UNSERVED(AEGP_GetLayerNumEffects),
    UNSERVED(AEGP_GetLayerEffectByIndex),
    UNSERVED(AEGP_GetInstalledKeyFromLayerEffect),
    UNSERVED(AEGP_GetEffectParamUnionByIndex),
    UNSERVED(AEGP_GetEffectFlags),
    UNSERVED(AEGP_SetEffectFlags),
    UNSERVED(AEGP_ReorderEffect),
    UNSERVED(AEGP_EffectCallGeneric),
    DisposeEffect,
};
#undef UNSERVED

#define UNSERVED(member) REFHOST_UNSERVED(AEGP_StreamSuite2, member)
// The three served stream functions sit at the places of AEGP_GetNewEffectStreamByIndex,
// AEGP_DisposeStream and the value functions. Moving a line would put a function in another
// member's slot.
const AEGP_StreamSuite2 STREAM_SUITE = {
    UNSERVED(AEGP_IsStreamLegal),
    UNSERVED(AEGP_CanVaryOverTime),
    UNSERVED(AEGP_GetValidInterpolations),
    UNSERVED(AEGP_GetNewLayerStream),
    UNSERVED(AEGP_GetEffectNumParamStreams),
    GetNewEffectStreamByIndex,
    UNSERVED(AEGP_GetNewMaskStream),
    DisposeStream,
    UNSERVED(AEGP_GetStreamName),
    UNSERVED(AEGP_GetStreamUnitsText),
    UNSERVED(AEGP_GetStreamProperties),
    UNSERVED(AEGP_IsStreamTimevarying),
    UNSERVED(AEGP_GetStreamType),
    GetNewStreamValue,
    DisposeStreamValue,
    SetStreamValue,
};
#undef UNSERVED

#define UNSERVED(member) REFHOST_UNSERVED(AEGP_DynamicStreamSuite2, member)
const AEGP_DynamicStreamSuite2 DYNAMIC_STREAM_SUITE = {
    UNSERVED(AEGP_GetNewStreamRefForLayer), UNSERVED(AEGP_GetStreamDepth),
    UNSERVED(AEGP_GetStreamGroupingType),   UNSERVED(AEGP_GetNumStreamsInGroup),
    UNSERVED(AEGP_GetDynamicStreamFlags),   SetDynamicStreamFlag,
};
#undef UNSERVED

#define UNSERVED(member) REFHOST_UNSERVED(AEGP_KeyframeSuite3, member)
// Only the last four members, the keyframe batch functions, are served. Every other keyframe call
// reaches a stub.
const AEGP_KeyframeSuite3 KEYFRAME_SUITE = {
    UNSERVED(AEGP_GetStreamNumKFs),
    UNSERVED(AEGP_GetKeyframeTime),
    UNSERVED(AEGP_InsertKeyframe),
    UNSERVED(AEGP_DeleteKeyframe),
    UNSERVED(AEGP_GetNewKeyframeValue),
    UNSERVED(AEGP_SetKeyframeValue),
    UNSERVED(AEGP_GetStreamValueDimensionality),
    UNSERVED(AEGP_GetStreamTemporalDimensionality),
    UNSERVED(AEGP_GetNewKeyframeSpatialTangents),
    UNSERVED(AEGP_SetKeyframeSpatialTangents),
    UNSERVED(AEGP_GetKeyframeTemporalEase),
    UNSERVED(AEGP_SetKeyframeTemporalEase),
    UNSERVED(AEGP_GetKeyframeFlags),
    UNSERVED(AEGP_SetKeyframeFlag),
    UNSERVED(AEGP_GetKeyframeInterpolation),
    UNSERVED(AEGP_SetKeyframeInterpolation),
    StartAddKeyframes,
    AddKeyframes,
    SetAddKeyframe,
    EndAddKeyframes,
};
#undef UNSERVED

const PF_ParamUtilsSuite1 PARAM_UTILS_SUITE = {
    REFHOST_UNSERVED(PF_ParamUtilsSuite1, PF_UpdateParamUI), GetCurrentState, HasParamChanged};

}  // namespace

// Each table is registered under one suite name and one version number.
void InstallStreamServices(Host& host) {
  host.ServeSuite(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &PF_INTERFACE_SUITE);
  host.ServeSuite(kAEGPEffectSuite, kAEGPEffectSuiteVersion2, &EFFECT_SUITE);
  host.ServeSuite(kAEGPStreamSuite, kAEGPStreamSuiteVersion2, &STREAM_SUITE);
  host.ServeSuite(kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2, &DYNAMIC_STREAM_SUITE);
  host.ServeSuite(kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion3, &KEYFRAME_SUITE);
  host.ServeSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1, &PARAM_UTILS_SUITE);
}

}  // namespace refhost
