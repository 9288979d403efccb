// Keeps the controls honest while the user edits: only the "Offset" that fits the
// chosen path is shown, and the sequence data holds the parameters' latest state.
#include "../host/aegp_refs.h"
#include "../host/handlers.h"
#include "../host/suite_cache.h"
#include "../lifecycle/global_data.h"
#include "../path/path_checkout.h"
#include "param_index.h"

namespace {

const char* const STATE_ERROR_MESSAGE = "ERROR";

// Whether the chosen path is open. The path goes back to the host whenever it
// was checked out, also when the question failed.
void QueryPathOpen(SuiteCache& suites, PF_InData* in_data, PF_PathID path_id, PF_Boolean& open,
                   PF_Err& err) {
  const PF_PathQuerySuite1* query = suites.PathQuerySuite();
  const PF_PathDataSuite1* data = suites.PathDataSuite();  // before the path is out
  PathCheckout path(query, in_data->effect_ref, path_id, err);
  path.CheckOut(in_data);
  if (err == PF_Err_NONE) err = data->PF_PathIsOpen(in_data->effect_ref, path.Get(), &open);
}

// Renews the snapshot when the host reports a change. The placeholder that
// sequence setup leaves is told from a snapshot by its size: only a block of
// exactly a PF_State's size is ever handed to the host as one.
void RenewSnapshot(SuiteCache& suites, PF_InData* in_data, PF_OutData* out_data, PF_Err& err) {
  const PF_ParamUtilsSuite1* param_utils = suites.ParamUtilsSuite();
  const PF_HandleSuite1* handles = suites.HandleSuite();
  PF_Handle old_handle = in_data->sequence_data;
  const bool has_snapshot = old_handle != nullptr && *old_handle != nullptr &&
                            handles->host_get_handle_size(old_handle) == SEQUENCE_SNAPSHOT_SIZE;
  PF_Boolean changed = 1;
  if (has_snapshot) {
    err = param_utils->PF_HasParamChanged(in_data->effect_ref,
                                          static_cast<const PF_State*>(*old_handle),
                                          PF_ParamIndex_CHECK_ALL_HONOR_EXCLUDE, &changed);
  }
  if (err == PF_Err_NONE && changed) {
    // No handle: nothing is reported and the next pass asks again.
    PF_Handle new_handle = in_data->utils->host_new_handle(SEQUENCE_SNAPSHOT_SIZE);
    if (new_handle != nullptr) {
      err =
          param_utils->PF_GetCurrentState(in_data->effect_ref, static_cast<PF_State*>(*new_handle));
      if (err == PF_Err_NONE) {
        if (old_handle != nullptr) handles->host_dispose_handle(old_handle);
        out_data->sequence_data = new_handle;
        in_data->sequence_data = new_handle;
      } else {
        // Never installed, so nobody else would free it.
        handles->host_dispose_handle(new_handle);
      }
    }
  }
  if (err != PF_Err_NONE) {
    in_data->utils->ansi.strcpy(out_data->return_msg, STATE_ERROR_MESSAGE);
    out_data->out_flags = PF_OutFlag_DISPLAY_ERROR_MESSAGE;
  }
}

// Shows only the "Offset" that fits the path, then renews the snapshot, with the
// effect and both offset streams held throughout.
void UpdateControls(SuiteCache& suites, PF_InData* in_data, PF_OutData* out_data, PF_PathID path_id,
                    PF_Boolean open, PF_Err& err) {
  if (in_data->global_data == nullptr || *in_data->global_data == nullptr) {
    // No plug-in id to present: an error the host can show, never a read through null.
    err = PF_Err_INTERNAL_STRUCT_DAMAGED;
    return;
  }
  const AEGP_PluginID plugin_id = static_cast<const GlobalData*>(*in_data->global_data)->plugin_id;
  // The suites that give references back come first, so a missing one can never
  // strand a reference in the host.
  const AEGP_StreamSuite2* stream_suite = suites.StreamSuite();
  EffectRef effect(suites.EffectSuite(), err);
  StreamRef percent_stream(stream_suite, err);
  StreamRef angle_stream(stream_suite, err);

  effect.Take(suites.PFInterfaceSuite(), plugin_id, in_data->effect_ref);
  percent_stream.Take(plugin_id, effect, PARAM_OFFSET_PERCENT);
  angle_stream.Take(plugin_id, effect, PARAM_OFFSET_ANGLE);
  const A_Boolean hide_percent = path_id == 0 || !open;
  const A_Boolean hide_angle = path_id == 0 || open;
  if (!err) {
    err = suites.DynamicStreamSuite()->AEGP_SetDynamicStreamFlag(
        percent_stream.Get(), AEGP_DynStreamFlag_HIDDEN, 0, hide_percent);
  }
  if (!err) {
    err = suites.DynamicStreamSuite()->AEGP_SetDynamicStreamFlag(
        angle_stream.Get(), AEGP_DynStreamFlag_HIDDEN, 0, hide_angle);
  }
  if (!err) RenewSnapshot(suites, in_data, out_data, err);

  // Effect first, as the host has always seen; each stands alone, so unwinding in reverse is fine.
  effect.GiveBack();
  percent_stream.GiveBack();
  angle_stream.GiveBack();
}

}  // namespace

PF_Err UpdateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                      PF_LayerDef* /*output*/, void* /*extra*/) {
  PF_Err err = PF_Err_NONE;
  SuiteCache suites(in_data->pica_basicP);

  const PF_PathID path_id = params[PARAM_PATH]->u.path_d.path_id;
  PF_Boolean open = 1;
  if (path_id != 0) QueryPathOpen(suites, in_data, path_id, open, err);
  if (err == PF_Err_NONE) UpdateControls(suites, in_data, out_data, path_id, open, err);
  out_data->out_flags |= PF_OutFlag_REFRESH_UI;
  return err;
}
