// A mask path checked out of the host, checked back in when the holder goes,
// however the command ends. The check-in's result counts by the first-error rule.
#pragma once

#include "../host/host_contract.h"
#include "../host/keep_first.h"

class PathCheckout {
 public:
  // `held` adopts a path checked out earlier and handed over, to be checked in here.
  PathCheckout(const PF_PathQuerySuite1* query, PF_ProgPtr effect_ref, PF_PathID path_id,
               PF_Err& err, PF_PathOutlinePtr held = nullptr)
      : query_(query), effect_ref_(effect_ref), path_id_(path_id), err_(err), path_(held) {}
  // A check-out that produced no path has nothing to give back, and a null path
  // is not one the host could take back.
  ~PathCheckout() {
    if (path_ != nullptr) {
      KeepFirst(err_, query_->PF_CheckinPath(effect_ref_, path_id_, false, path_));
    }
  }
  PathCheckout(const PathCheckout&) = delete;
  PathCheckout& operator=(const PathCheckout&) = delete;

  // Checks the path out at the command's current time while its error is still clear.
  void CheckOut(const PF_InData* in_data) {
    if (err_ != PF_Err_NONE) return;
    err_ = query_->PF_CheckoutPath(effect_ref_, path_id_, in_data->current_time, in_data->time_step,
                                   in_data->time_scale, &path_);
  }
  PF_PathOutlinePtr Get() const { return path_; }
  // Hands the path over to a caller that keeps it past this holder.
  PF_PathOutlinePtr HandOver() {
    PF_PathOutlinePtr path = path_;
    path_ = nullptr;
    return path;
  }

 private:
  const PF_PathQuerySuite1* query_;
  PF_ProgPtr effect_ref_;
  PF_PathID path_id_;
  PF_Err& err_;
  PF_PathOutlinePtr path_;
};
