// The error rule of every handler: the first error a command meets is its result.
#pragma once

#include "pf_types.h"

// Replaces `err` with `result` only when no error came before.
inline void KeepFirst(PF_Err& err, PF_Err result) {
  if (err == PF_Err_NONE) err = result;
}
