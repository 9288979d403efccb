#include "keyframe_baker.h"

#include <cstdint>
#include <cstring>

#include "../host/aegp_refs.h"
#include "../lifecycle/global_data.h"
#include "../params/param_index.h"
#include "../path/conversions.h"
#include "keyframe_batch.h"

namespace {

constexpr double GUIDE_OFF = 0.0;

// The AEGP calls need the plug-in id from global setup; without the block there
// is no id to give, and the command fails instead of reading through null.
AEGP_PluginID PluginIdOrFail(const PF_InData* in_data, PF_Err& err) {
  if (in_data->global_data == nullptr || *in_data->global_data == nullptr) {
    err = PF_Err_INTERNAL_STRUCT_DAMAGED;
    return 0;
  }
  return static_cast<const GlobalData*>(*in_data->global_data)->plugin_id;
}

// The suites that give back what the bake takes are acquired before anything is
// taken, so a missing suite can never strand a reference in the host.
struct BakeSuites {
  const AEGP_PFInterfaceSuite1* pf_interface;
  const AEGP_StreamSuite2* stream;
  const AEGP_EffectSuite2* effect;
};

BakeSuites AcquireBakeSuites(SuiteCache& suites) {
  return {suites.PFInterfaceSuite(), suites.StreamSuite(), suites.EffectSuite()};
}

// The offset at time t as a fraction of the path's length: the percentage on an
// open path, the angle on a closed one.
double OffsetFractionAt(PF_InData* in_data, bool is_open, A_long t, PF_Err& err) {
  if (err != PF_Err_NONE) return 0.0;
  const PF_ParamIndex index = is_open ? PARAM_OFFSET_PERCENT : PARAM_OFFSET_ANGLE;
  PF_ParamDef def;
  std::memset(&def, 0, sizeof(def));
  err = in_data->inter.checkout_param(in_data->effect_ref, index, t, in_data->time_step,
                                      in_data->time_scale, &def);
  // A failed check-out holds nothing the host filled in, so it is not checked in.
  if (err != PF_Err_NONE) return 0.0;
  const double fraction = is_open ? PercentFraction(def.u.fd.value)
                                  : AngleFraction(def.u.ad.value, in_data->utils->ansi.fmod);
  in_data->inter.checkin_param(in_data->effect_ref, &def);
  return fraction;
}

}  // namespace

void KeyframeBaker::ResetControls(SuiteCache& suites, PF_InData* in_data, PF_Err& err) {
  if (err != PF_Err_NONE) return;
  const AEGP_PluginID plugin_id = PluginIdOrFail(in_data, err);
  if (err != PF_Err_NONE) return;
  const BakeSuites s = AcquireBakeSuites(suites);
  const A_Time now = {in_data->current_time, in_data->time_scale};
  // Guide before popup: each pair goes back in the order taken, as the host has always seen.
  EffectRef effect(s.effect, err);
  StreamRef guide(s.stream, err);
  StreamRef popup(s.stream, err);
  StreamValue guide_value(s.stream, err);
  StreamValue popup_value(s.stream, err);

  effect.Take(s.pf_interface, plugin_id, in_data->effect_ref);
  popup.Take(plugin_id, effect, PARAM_BAKE);
  guide.Take(plugin_id, effect, PARAM_GUIDE);
  popup_value.Take(plugin_id, popup, now);
  guide_value.Take(plugin_id, guide, now);
  if (!err) {
    popup_value.Value().val.one_d = BAKE_ITEM_IDLE;
    guide_value.Value().val.one_d = GUIDE_OFF;
    err = s.stream->AEGP_SetStreamValue(plugin_id, popup.Get(), &popup_value.Value());
  }
  if (!err) err = s.stream->AEGP_SetStreamValue(plugin_id, guide.Get(), &guide_value.Value());
}

void KeyframeBaker::Bake(SuiteCache& suites, PF_InData* in_data, PathLocator& locator,
                         const RenderInfo& info, PF_Err& err) {
  if (err != PF_Err_NONE) return;
  const AEGP_PluginID plugin_id = PluginIdOrFail(in_data, err);
  if (err != PF_Err_NONE) return;
  const BakeSuites s = AcquireBakeSuites(suites);
  const AEGP_KeyframeSuite3* keyframes = suites.KeyframeSuite();

  // Batches: kept on success; on a failure they are still ended, with their
  // keyframes dropped, so the user keeps the Point and Angle they had rather than a
  // bake cut off part way. Angle before point, so that of each pair the point's
  // goes back first: the Angle batch is kept only when the Point batch's end
  // succeeded too, so a failure there leaves no Angle keyframes without their Point.
  EffectRef effect(s.effect, err);
  StreamRef angle_stream(s.stream, err);
  StreamRef point_stream(s.stream, err);
  KeyframeBatch angle_batch(keyframes, err);
  KeyframeBatch point_batch(keyframes, err);
  A_long point_index = 0;
  A_long angle_index = 0;

  effect.Take(s.pf_interface, plugin_id, in_data->effect_ref);
  point_stream.Take(plugin_id, effect, PARAM_POINT);
  angle_stream.Take(plugin_id, effect, PARAM_ANGLE);
  point_batch.Start(point_stream);
  angle_batch.Start(angle_stream);

  // The walk. A step of zero or less would never reach the end, so it walks no
  // step; t is counted in 64 bits, so it cannot wrap past the largest host time.
  LocatedPoint point;
  const bool is_open = locator.is_open != 0;
  const std::int64_t step = in_data->time_step;
  for (std::int64_t t = 0; !err && step > 0 && t < in_data->total_time; t += step) {
    const A_long time_value = static_cast<A_long>(t);
    const double fraction = OffsetFractionAt(in_data, is_open, time_value, err);
    locator.Locate(fraction, point, err);
    // Until the walk has found a point there is nothing true to write: such steps
    // add no keyframe rather than invent a position.
    if (err || !point.found) continue;
    const double heading = HeadingDegrees(point.dx, point.dy, in_data->utils->ansi.fmod);
    const A_Time time = {time_value, in_data->time_scale};
    // Angle before point: the pair goes back in the order taken, as the host has always seen.
    StreamValue angle_value(s.stream, err);
    StreamValue point_value(s.stream, err);

    err = keyframes->AEGP_AddKeyframes(point_batch.Get(), AEGP_LTimeMode_LayerTime, &time,
                                       &point_index);
    if (!err) {
      err = keyframes->AEGP_AddKeyframes(angle_batch.Get(), AEGP_LTimeMode_LayerTime, &time,
                                         &angle_index);
    }
    point_value.Take(plugin_id, point_stream, time);
    if (!err) {
      const KeyframeXY xy = KeyframePoint(point.x, point.y, info.downsample_x, info.downsample_y);
      point_value.Value().val.two_d.x = xy.x;
      point_value.Value().val.two_d.y = xy.y;
    }
    angle_value.Take(plugin_id, angle_stream, time);
    if (!err) {
      angle_value.Value().val.one_d = heading;
      err = keyframes->AEGP_SetAddKeyframe(point_batch.Get(), point_index, &point_value.Value());
    }
    if (!err) {
      err = keyframes->AEGP_SetAddKeyframe(angle_batch.Get(), angle_index, &angle_value.Value());
    }
  }
}
