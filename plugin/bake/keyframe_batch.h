// A batch of keyframes being added to one stream, ended when the holder goes: with
// its keyframes when the command has met no error, without them otherwise, so a
// failed bake leaves the stream as it was and nothing open in the host. The end's
// result counts by the first-error rule.
#pragma once

#include "../host/aegp_refs.h"
#include "../host/host_contract.h"
#include "../host/keep_first.h"

class KeyframeBatch {
 public:
  KeyframeBatch(const AEGP_KeyframeSuite3* keyframes, PF_Err& err)
      : keyframes_(keyframes), err_(err) {}
  ~KeyframeBatch() {
    if (batch_ != nullptr) {
      KeepFirst(err_, keyframes_->AEGP_EndAddKeyframes(err_ == PF_Err_NONE, batch_));
    }
  }
  KeyframeBatch(const KeyframeBatch&) = delete;
  KeyframeBatch& operator=(const KeyframeBatch&) = delete;

  // Starts the batch while the command's error is still clear.
  void Start(const StreamRef& stream) {
    if (err_ == PF_Err_NONE) err_ = keyframes_->AEGP_StartAddKeyframes(stream.Get(), &batch_);
  }
  AEGP_AddKeyframesInfoH Get() const { return batch_; }

 private:
  const AEGP_KeyframeSuite3* keyframes_;
  PF_Err& err_;
  AEGP_AddKeyframesInfoH batch_ = nullptr;
};
