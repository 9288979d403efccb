// A suite acquired for part of one command outside the suite cache, released when
// the holder goes, however the command ends. The release's result counts by the
// first-error rule.
#pragma once

#include "host_contract.h"
#include "keep_first.h"
#include "suite_cache.h"

template <typename Suite>
class OneShotSuite {
 public:
  // `held` adopts a suite acquired earlier and handed over, to be released here.
  OneShotSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
               const char* release_message, PF_Err& err, const Suite* held = nullptr)
      : in_data_(in_data),
        out_data_(out_data),
        name_(name),
        version_(version),
        release_message_(release_message),
        err_(err),
        suite_(held) {}
  ~OneShotSuite() {
    if (suite_ != nullptr) {
      KeepFirst(err_, ReleaseSuiteOrReport(in_data_, out_data_, name_, version_, release_message_));
    }
  }
  OneShotSuite(const OneShotSuite&) = delete;
  OneShotSuite& operator=(const OneShotSuite&) = delete;

  // Acquires the suite while the command's error is still clear; a failure is
  // reported with `load_message` and becomes the error.
  void Acquire(const char* load_message) {
    if (err_ != PF_Err_NONE) return;
    const void* suite = nullptr;
    err_ = AcquireSuiteOrReport(in_data_, out_data_, name_, version_, load_message, &suite);
    suite_ = static_cast<const Suite*>(suite);
  }
  const Suite* Get() const { return suite_; }
  // Hands the suite over to a caller that keeps it past this holder.
  const Suite* HandOver() {
    const Suite* suite = suite_;
    suite_ = nullptr;
    return suite;
  }

 private:
  PF_InData* in_data_;
  PF_OutData* out_data_;
  const char* name_;
  A_long version_;
  const char* release_message_;
  PF_Err& err_;
  const Suite* suite_;
};
