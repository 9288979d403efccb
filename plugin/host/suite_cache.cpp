/*
 * Hands out host suites by slot, asking the basic suite only on a slot's first use and keeping the
 * pointer, so each slot is acquired at most once. The destructor releases every filled slot under
 * the same name and version from SLOT_KEYS, so a command's suites go back when its cache goes out
 * of scope. Cache failures throw a PF_Err. The two free functions do one-shot acquire and release
 * without a cache, and on failure return an error code through Report instead of throwing.
 */
#include "suite_cache.h"

namespace {

struct SuiteKey {
  const char* name;
  A_long version;
};

// Indexed by SuiteCache::Slot; each slot is acquired and released under its own pair.
constexpr SuiteKey SLOT_KEYS[] = {
    {kPFANSISuite, kPFANSISuiteVersion1},
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion3},
    {kPFHandleSuite, kPFHandleSuiteVersion1},
    {kAEGPStreamSuite, kAEGPStreamSuiteVersion2},
    {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2},
    {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1},
    {kPFPathQuerySuite, kPFPathQuerySuiteVersion1},
    {kPFPathDataSuite, kPFPathDataSuiteVersion1},
    {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1},
    {kAEGPEffectSuite, kAEGPEffectSuiteVersion2},
    {kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion3},
};

const char* const DEFAULT_ACQUIRE_MESSAGE = "Not able to acquire AEFX Suite.";
const char* const DEFAULT_RELEASE_MESSAGE = "Not able to release AEFX Suite.";

// The caller's text ends up in return_msg with the display flag set, and the result is always
// PF_Err_BAD_CALLBACK_PARAM, so both free functions fail with the same code.
PF_Err Report(PF_InData* in_data, PF_OutData* out_data, const char* message) {
  out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
  in_data->utils->ansi.sprintf(out_data->return_msg, message);
  return PF_Err_BAD_CALLBACK_PARAM;
}

}  // namespace

// Acquire and the destructor index SLOT_KEYS by Slot, so the table needs one key for each of the
// 11 slots before SLOT_COUNT; a slot without a key would read past the table.
static_assert(sizeof(SLOT_KEYS) / sizeof(SLOT_KEYS[0]) == 11, "one key per slot");

SuiteCache::SuiteCache(const SPBasicSuite* basic) : basic_(basic) {
  // Every acquire and release goes through basic_, so a cache without one is refused at
  // construction.
  if (basic_ == nullptr) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
}

SuiteCache::~SuiteCache() {
  // Only filled slots are released: one release matches the single acquisition, however often an
  // accessor was called.
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    if (slots_[slot] != nullptr) {
      basic_->ReleaseSuite(SLOT_KEYS[slot].name, SLOT_KEYS[slot].version);
    }
  }
}

const void* SuiteCache::Acquire(Slot slot) {
  // Returning the cached pointer keeps acquisitions at one per slot, which the destructor's single
  // release relies on.
  if (slots_[slot] != nullptr) return slots_[slot];
  const void* suite = nullptr;
  const SPErr err = basic_->AcquireSuite(SLOT_KEYS[slot].name, SLOT_KEYS[slot].version, &suite);
  if (err != kSPNoError || suite == nullptr) {
    // A suite handed out along with an error has still been handed out: give it
    // back, or the host would hold it for good.
    if (suite != nullptr) basic_->ReleaseSuite(SLOT_KEYS[slot].name, SLOT_KEYS[slot].version);
    throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
  }
  // The slot is filled only after a clean acquisition, so the destructor never releases a suite
  // that was already given back here.
  slots_[slot] = suite;
  return suite;
}

const PF_ANSICallbacksSuite1* SuiteCache::AnsiSuite() {
  return static_cast<const PF_ANSICallbacksSuite1*>(Acquire(SLOT_ANSI));
}
const AEGP_UtilitySuite3* SuiteCache::UtilitySuite() {
  return static_cast<const AEGP_UtilitySuite3*>(Acquire(SLOT_UTILITY));
}
const PF_HandleSuite1* SuiteCache::HandleSuite() {
  return static_cast<const PF_HandleSuite1*>(Acquire(SLOT_HANDLE));
}
const AEGP_StreamSuite2* SuiteCache::StreamSuite() {
  return static_cast<const AEGP_StreamSuite2*>(Acquire(SLOT_STREAM));
}
const AEGP_DynamicStreamSuite2* SuiteCache::DynamicStreamSuite() {
  return static_cast<const AEGP_DynamicStreamSuite2*>(Acquire(SLOT_DYNAMIC_STREAM));
}
const AEGP_PFInterfaceSuite1* SuiteCache::PFInterfaceSuite() {
  return static_cast<const AEGP_PFInterfaceSuite1*>(Acquire(SLOT_PF_INTERFACE));
}
const PF_PathQuerySuite1* SuiteCache::PathQuerySuite() {
  return static_cast<const PF_PathQuerySuite1*>(Acquire(SLOT_PATH_QUERY));
}
const PF_PathDataSuite1* SuiteCache::PathDataSuite() {
  return static_cast<const PF_PathDataSuite1*>(Acquire(SLOT_PATH_DATA));
}
const PF_ParamUtilsSuite1* SuiteCache::ParamUtilsSuite() {
  return static_cast<const PF_ParamUtilsSuite1*>(Acquire(SLOT_PARAM_UTILS));
}
const AEGP_EffectSuite2* SuiteCache::EffectSuite() {
  return static_cast<const AEGP_EffectSuite2*>(Acquire(SLOT_EFFECT));
}
const AEGP_KeyframeSuite3* SuiteCache::KeyframeSuite() {
  return static_cast<const AEGP_KeyframeSuite3*>(Acquire(SLOT_KEYFRAME));
}

PF_Err AcquireSuiteOrReport(PF_InData* in_data, PF_OutData* out_data, const char* name,
                            A_long version, const char* message, const void** suite) {
  if (in_data->pica_basicP != nullptr) {
    // Only the pointer counts here: a host that reports an error but hands out a
    // suite has still handed it out, and it must be released.
    in_data->pica_basicP->AcquireSuite(name, version, suite);
    // The SPErr is not examined; a non-null pointer counts as success.
    if (*suite != nullptr) return PF_Err_NONE;
  }
  return Report(in_data, out_data, message != nullptr ? message : DEFAULT_ACQUIRE_MESSAGE);
}

PF_Err ReleaseSuiteOrReport(PF_InData* in_data, PF_OutData* out_data, const char* name,
                            A_long version, const char* message) {
  if (in_data->pica_basicP != nullptr) {
    in_data->pica_basicP->ReleaseSuite(name, version);
    // The host's answer to the release is not examined: with a basic suite present, the result is
    // always PF_Err_NONE.
    return PF_Err_NONE;
  }
  return Report(in_data, out_data, message != nullptr ? message : DEFAULT_RELEASE_MESSAGE);
}
