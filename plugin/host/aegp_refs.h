// AEGP references a command takes from the host, each held so that it goes back
// however the command ends. A holder takes nothing when it is made: its Take makes
// the host call only while the command's error is still clear, and its destructor
// gives back whatever the host handed out, also after a failure, with the result
// counted by the first-error rule. The suite a holder gives back through is handed
// in already acquired: giving back must never acquire one, as that could throw.
#pragma once

#include "host_contract.h"
#include "keep_first.h"

class EffectRef {
 public:
  EffectRef(const AEGP_EffectSuite2* effects, PF_Err& err) : effects_(effects), err_(err) {}
  ~EffectRef() { GiveBack(); }
  EffectRef(const EffectRef&) = delete;
  EffectRef& operator=(const EffectRef&) = delete;

  // A reference to the effect instance the command runs for.
  void Take(const AEGP_PFInterfaceSuite1* pf_interface, AEGP_PluginID plugin_id,
            PF_ProgPtr effect_ref) {
    if (err_ == PF_Err_NONE) {
      err_ = pf_interface->AEGP_GetNewEffectForEffect(plugin_id, effect_ref, &ref_);
    }
  }
  // Gives the reference back now, for a caller that needs it gone before the holder.
  void GiveBack() {
    if (ref_ == nullptr) return;
    KeepFirst(err_, effects_->AEGP_DisposeEffect(ref_));
    ref_ = nullptr;
  }
  AEGP_EffectRefH Get() const { return ref_; }

 private:
  const AEGP_EffectSuite2* effects_;
  PF_Err& err_;
  AEGP_EffectRefH ref_ = nullptr;
};

class StreamRef {
 public:
  StreamRef(const AEGP_StreamSuite2* streams, PF_Err& err) : streams_(streams), err_(err) {}
  ~StreamRef() { GiveBack(); }
  StreamRef(const StreamRef&) = delete;
  StreamRef& operator=(const StreamRef&) = delete;

  // The stream of the effect's parameter `index`.
  void Take(AEGP_PluginID plugin_id, const EffectRef& effect, PF_ParamIndex index) {
    if (err_ == PF_Err_NONE) {
      err_ = streams_->AEGP_GetNewEffectStreamByIndex(plugin_id, effect.Get(), index, &ref_);
    }
  }
  // Gives the reference back now, for a caller that needs it gone before the holder.
  void GiveBack() {
    if (ref_ == nullptr) return;
    KeepFirst(err_, streams_->AEGP_DisposeStream(ref_));
    ref_ = nullptr;
  }
  AEGP_StreamRefH Get() const { return ref_; }

 private:
  const AEGP_StreamSuite2* streams_;
  PF_Err& err_;
  AEGP_StreamRefH ref_ = nullptr;
};

class StreamValue {
 public:
  StreamValue(const AEGP_StreamSuite2* streams, PF_Err& err) : streams_(streams), err_(err) {}
  ~StreamValue() {
    if (held_) KeepFirst(err_, streams_->AEGP_DisposeStreamValue(&value_));
  }
  StreamValue(const StreamValue&) = delete;
  StreamValue& operator=(const StreamValue&) = delete;

  // The stream's value at `time` in layer time, as it is before expressions. A
  // value is a record, not a pointer: it is held only when the host gave it
  // without an error.
  void Take(AEGP_PluginID plugin_id, const StreamRef& stream, const A_Time& time) {
    if (err_ != PF_Err_NONE) return;
    err_ = streams_->AEGP_GetNewStreamValue(plugin_id, stream.Get(), AEGP_LTimeMode_LayerTime,
                                            &time, 1, &value_);
    held_ = err_ == PF_Err_NONE;
  }
  AEGP_StreamValue2& Value() { return value_; }

 private:
  const AEGP_StreamSuite2* streams_;
  PF_Err& err_;
  AEGP_StreamValue2 value_{};
  bool held_ = false;
};
