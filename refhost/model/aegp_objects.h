// The AEGP references the host has handed out: effects, streams, stream values and
// keyframe batches. Each is a token the module cannot dereference; the host looks
// every one up before it acts on it. What is still out when a command ends is
// expired with it, as the masks' hand-outs are: a reference kept into the next
// command is no longer found.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "plugin/host/host_contract.h"

namespace refhost {

struct AegpStream {
  PF_ParamIndex index;
};

struct AegpBatch {
  PF_ParamIndex index;  // the stream the keyframes go to
  struct Key {
    A_Time time;
    std::optional<AEGP_StreamVal2> value;
  };
  std::vector<Key> keys;
};

class AegpObjects {
 public:
  // Each Dispose gives false, and changes nothing, for a reference that is not out.

  AEGP_EffectRefH MakeEffect();
  bool HasEffect(AEGP_EffectRefH effect) const { return effects_.count(effect) != 0; }
  bool DisposeEffect(AEGP_EffectRefH effect) { return effects_.erase(effect) != 0; }

  AEGP_StreamRefH MakeStream(PF_ParamIndex index);
  const AegpStream* FindStream(AEGP_StreamRefH stream) const;
  bool DisposeStream(AEGP_StreamRefH stream) { return streams_.erase(stream) != 0; }

  // A value lives in the module's own record: the host notes which record it
  // filled, and for which parameter, until the record is disposed. Filling a
  // record again makes it a value of the new parameter.
  void MakeValue(const AEGP_StreamValue2* value, PF_ParamIndex index) { values_[value] = index; }
  std::optional<PF_ParamIndex> ValueParam(const AEGP_StreamValue2* value) const;
  bool DisposeValue(const AEGP_StreamValue2* value) { return values_.erase(value) != 0; }

  AEGP_AddKeyframesInfoH StartBatch(PF_ParamIndex index);
  AegpBatch* FindBatch(AEGP_AddKeyframesInfoH batch);
  bool EndBatch(AEGP_AddKeyframesInfoH batch) { return batches_.erase(batch) != 0; }

  // The parameter a stream or a batch that is out is for; -1 for anything else.
  PF_ParamIndex ParamOf(const void* stream_or_batch) const;

  // Everything still out belongs to a command that has ended.
  void ExpireHandouts();

 private:
  const void* NewToken() {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(next_++ * 16));
  }

  std::set<const void*> effects_;
  std::map<const void*, AegpStream> streams_;
  std::map<const AEGP_StreamValue2*, PF_ParamIndex> values_;
  std::map<const void*, AegpBatch> batches_;
  std::uintptr_t next_ = 0x1000;
};

}  // namespace refhost
