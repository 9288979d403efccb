// Host memory a command holds: a lock on a block, and a new block that is the
// command's own until it is handed to the host. Both are given up when the holder
// goes, however the command ends; the host reports nothing on either give-back.
#pragma once

#include "host_contract.h"

// A lock that lasts as long as the holder. A lock that gave no block took nothing,
// so there is nothing to unlock either.
class HandleLock {
 public:
  HandleLock(const PF_HandleSuite1* handles, PF_Handle handle)
      : handles_(handles), handle_(handle), block_(handles->host_lock_handle(handle)) {}
  ~HandleLock() {
    if (block_ != nullptr) handles_->host_unlock_handle(handle_);
  }
  HandleLock(const HandleLock&) = delete;
  HandleLock& operator=(const HandleLock&) = delete;
  void* Block() const { return block_; }

 private:
  const PF_HandleSuite1* handles_;
  PF_Handle handle_;
  void* block_;
};

// A block that nobody else holds until it is handed over: one never handed over is
// disposed, or it would leak.
class NewHandle {
 public:
  NewHandle(const PF_HandleSuite1* handles, A_HandleSize size)
      : handles_(handles), handle_(handles->host_new_handle(size)) {}
  ~NewHandle() {
    if (handle_ != nullptr) handles_->host_dispose_handle(handle_);
  }
  NewHandle(const NewHandle&) = delete;
  NewHandle& operator=(const NewHandle&) = delete;
  PF_Handle Get() const { return handle_; }
  // Hands the block to its keeper, who frees it from then on.
  PF_Handle HandOver() {
    PF_Handle handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  const PF_HandleSuite1* handles_;
  PF_Handle handle_;
};
