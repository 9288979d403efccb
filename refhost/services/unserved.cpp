/*
 * Fills every slot of the host's callback tables that no service has set with a stub from
 * REFHOST_UNSERVED, and gives all those stubs one place to report. Since FILL writes only null
 * slots, a slot a service already set keeps its function. When a module calls a stub with no
 * running host, the stub only returns its fixed result. With a running host, it also logs a
 * violation and, when tracing is on, a trace entry marked unserved.
 */
#include "unserved.h"

#include <string>

#include "refhost/machinery/host.h"

namespace refhost {

// The slot is the member's byte offset divided by the pointer size. A violation therefore names
// the member's place counted in pointers, alongside the table and function names.
void RecordUnservedCall(const char* table, std::size_t slot, const char* function) {
  Host* host = Host::Current();
  // With no running host there is nowhere to record the call. The stub still returns its error,
  // NaN, null or zero.
  if (host == nullptr) return;
  host->ledger.Violation(std::string(table) + " slot " + std::to_string(slot) + " (" + function +
                         "): the host holds this slot's place, and the module has no business "
                         "calling it");
  // The violation is logged every time, but the trace entry only when tracing is enabled.
  if (host->trace.Enabled()) {
    host->trace.Record({function, {{"table", table}, {"slot", slot}}, "unserved", false});
  }
}

}  // namespace refhost

namespace refhost {

namespace {

// Only the slots no service filled are given a stub.
#define FILL(record, Table, member) \
  if ((record).member == nullptr) (record).member = REFHOST_UNSERVED(Table, member)

// The colour callbacks nested in colorCB are filled by the same rule, since they live inside the
// utility table.
void FillUtilCallbacks(PF_UtilCallbacks& u) {
  FILL(u, PF_UtilCallbacks, begin_sampling);
  FILL(u, PF_UtilCallbacks, subpixel_sample);
  FILL(u, PF_UtilCallbacks, area_sample);
  FILL(u, PF_UtilCallbacks, end_sampling);
  FILL(u, PF_UtilCallbacks, composite_rect);
  FILL(u, PF_UtilCallbacks, blend);
  FILL(u, PF_UtilCallbacks, convolve);
  FILL(u, PF_UtilCallbacks, copy);
  FILL(u, PF_UtilCallbacks, fill);
  FILL(u, PF_UtilCallbacks, gaussian_kernel);
  FILL(u, PF_UtilCallbacks, iterate);
  FILL(u, PF_UtilCallbacks, premultiply);
  FILL(u, PF_UtilCallbacks, premultiply_color);
  FILL(u, PF_UtilCallbacks, new_world);
  FILL(u, PF_UtilCallbacks, dispose_world);
  FILL(u, PF_UtilCallbacks, iterate_origin);
  FILL(u, PF_UtilCallbacks, iterate_lut);
  FILL(u, PF_UtilCallbacks, transfer_rect);
  FILL(u, PF_UtilCallbacks, transform_world);
  FILL(u, PF_UtilCallbacks, host_new_handle);
  FILL(u, PF_UtilCallbacks, host_lock_handle);
  FILL(u, PF_UtilCallbacks, host_unlock_handle);
  FILL(u, PF_UtilCallbacks, host_dispose_handle);
  FILL(u, PF_UtilCallbacks, get_callback_addr);
  FILL(u, PF_UtilCallbacks, app);
  FILL(u, PF_UtilCallbacks, get_platform_data);
  FILL(u, PF_UtilCallbacks, host_get_handle_size);
  FILL(u, PF_UtilCallbacks, iterate_origin_non_clip_src);
  FILL(u, PF_UtilCallbacks, iterate_generic);
  FILL(u, PF_UtilCallbacks, host_resize_handle);
  FILL(u, PF_UtilCallbacks, subpixel_sample16);
  FILL(u, PF_UtilCallbacks, area_sample16);
  FILL(u, PF_UtilCallbacks, fill16);
  FILL(u, PF_UtilCallbacks, premultiply_color16);
  FILL(u, PF_UtilCallbacks, iterate16);
  FILL(u, PF_UtilCallbacks, iterate_origin16);
  FILL(u, PF_UtilCallbacks, iterate_origin_non_clip_src16);
  FILL(u, PF_UtilCallbacks, get_pixel_data8);
  FILL(u, PF_UtilCallbacks, get_pixel_data16);
  PF_ColorCallbacks& c = u.colorCB;
  FILL(c, PF_ColorCallbacks, RGBtoHLS);
  FILL(c, PF_ColorCallbacks, HLStoRGB);
  FILL(c, PF_ColorCallbacks, RGBtoYIQ);
  FILL(c, PF_ColorCallbacks, YIQtoRGB);
  FILL(c, PF_ColorCallbacks, Luminance);
  FILL(c, PF_ColorCallbacks, Hue);
  FILL(c, PF_ColorCallbacks, Lightness);
  FILL(c, PF_ColorCallbacks, Saturation);
}

void FillInteractCallbacks(PF_InteractCallbacks& i) {
  FILL(i, PF_InteractCallbacks, checkout_param);
  FILL(i, PF_InteractCallbacks, checkin_param);
  FILL(i, PF_InteractCallbacks, add_param);
  FILL(i, PF_InteractCallbacks, abort);
  FILL(i, PF_InteractCallbacks, progress);
  FILL(i, PF_InteractCallbacks, register_ui);
  FILL(i, PF_InteractCallbacks, checkout_layer_audio);
  FILL(i, PF_InteractCallbacks, checkin_layer_audio);
  FILL(i, PF_InteractCallbacks, get_audio_data);
}

void FillBasicSuite(SPBasicSuite& b) {
  FILL(b, SPBasicSuite, AcquireSuite);
  FILL(b, SPBasicSuite, ReleaseSuite);
  FILL(b, SPBasicSuite, IsEqual);
  FILL(b, SPBasicSuite, AllocateBlock);
  FILL(b, SPBasicSuite, FreeBlock);
  FILL(b, SPBasicSuite, ReallocateBlock);
  FILL(b, SPBasicSuite, Undefined);
}

#undef FILL

}  // namespace

// Utils(), Inter() and BasicSuite() are taken by reference, so the stubs land in the host's own
// tables rather than in copies.
void InstallUnservedSlots(Host& host) {
  FillUtilCallbacks(host.Utils());
  FillInteractCallbacks(host.Inter());
  FillBasicSuite(host.BasicSuite());
}

}  // namespace refhost
