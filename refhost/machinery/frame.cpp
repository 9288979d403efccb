/*
 * Drives one frame through the module. PreRender sets the host clock and resolution and sends
 * smart pre-render for the downsampled layer. SmartRender lends both worlds, sends smart render
 * with that pre-render data, then takes the worlds back. EndFrame frees the pre-render data and
 * sends the interface update if the parameters' revision moved. The render runs only when the
 * pre-render returned no error, but EndFrame always runs, so data a failed frame produced is still
 * deleted.
 */
#include "frame.h"

#include <algorithm>
#include <cstring>

namespace refhost {

namespace {

std::string ShownMessage(const PF_OutData& out) {
  if ((out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) == 0) return "";
  // A message that fills the field has no terminator: read no further than the field.
  return std::string(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
}

// The smart pre-render of a frame at the request's time and resolution.
void PreRender(Host& host, const FrameRequest& request, PF_PreRenderInput& pre_input,
               FrameResult& frame) {
  TimeSettings& time = host.Time();
  time.current_time = request.time;
  time.downsample_x = request.downsample;
  time.downsample_y = request.DownsampleY();
  // Cleared so checkouts recorded for an earlier frame do not carry into this one.
  host.images.checkouts.clear();

  const A_long width = ScaledSize(host.images.LayerWidth(), request.downsample);
  const A_long height = ScaledSize(host.images.LayerHeight(), request.DownsampleY());
  pre_input.output_request.rect = {0, 0, width, height};
  pre_input.output_request.channel_mask = 0xF;
  // Bits per channel for four channels, bytes per pixel times 8 over 4: a 4-byte pixel gives 8, a
  // 16-byte pixel gives 32.
  pre_input.bitdepth = static_cast<A_short>(BytesPerPixel(request.format) * 2);
  PF_PreRenderCallbacks pre_callbacks = PreRenderCallbacks();
  PF_PreRenderExtra pre_extra{&pre_input, &frame.pre_render, &pre_callbacks};
  frame.pre_render_err = host.Send(PF_Cmd_SMART_PRE_RENDER, &pre_extra);
  frame.message = ShownMessage(host.OutData());
}

// The smart render of the same frame into the worlds given.
void SmartRender(Host& host, const PF_PreRenderInput& pre_input, World& in, World& out,
                 FrameResult& frame) {
  host.images.Lend(in);
  host.images.Lend(out);
  // Set only while the render runs, so host callbacks can reach these worlds; cleared before they
  // are taken back.
  host.images.frame_input = &in;
  host.images.frame_output = &out;

  PF_SmartRenderInput input{};
  input.output_request = pre_input.output_request;
  input.bitdepth = pre_input.bitdepth;
  input.pre_render_data = frame.pre_render.pre_render_data;
  PF_SmartRenderCallbacks callbacks = SmartRenderCallbacks();
  PF_SmartRenderExtra extra{&input, &callbacks};
  frame.render_err = host.Send(PF_Cmd_SMART_RENDER, &extra);
  // Set whatever render_err is: it records that the command was sent, not that it succeeded.
  frame.rendered = true;
  const std::string message = ShownMessage(host.OutData());
  // A message shown by the render replaces the pre-render's; an empty one keeps it.
  if (!message.empty()) frame.message = message;

  host.images.frame_input = nullptr;
  host.images.frame_output = nullptr;
  host.images.TakeBack(in);
  host.images.TakeBack(out);
}

// The end of a frame, and the interface update a frame that changed the effect's
// parameters (a bake) is followed by, as any parameter change is.
void EndFrame(Host& host, std::uint64_t revision, FrameResult& frame) {
  host.EndFrame(frame.pre_render);
  frame.update_err = host.AfterParamChange(revision);
}

}  // namespace

FrameResult RenderFrame(Host& host, const FrameRequest& request) {
  FrameResult frame;
  // Taken before any command, so a parameter change made by either pass triggers the interface
  // update in EndFrame.
  const std::uint64_t revision = host.params.Revision();
  PF_PreRenderInput pre_input{};
  PreRender(host, request, pre_input, frame);
  if (frame.pre_render_err == PF_Err_NONE) {
    frame.input = host.images.LayerWorld(request.format, request.downsample, request.DownsampleY(),
                                         request.row_padding);
    const PF_LRect& r = frame.pre_render.result_rect;
    // Clamped so an inverted result rectangle gives an empty world instead of a negative size:
    // left 10, right 4 gives width 0.
    A_long out_width = std::max(0, r.right - r.left);
    A_long out_height = std::max(0, r.bottom - r.top);
    if (request.output_width > 0) out_width = request.output_width;
    if (request.output_height > 0) out_height = request.output_height;
    frame.output =
        std::make_unique<World>(out_width, out_height, request.format, request.row_padding);
    SmartRender(host, pre_input, *frame.input, *frame.output, frame);
  }
  EndFrame(host, revision, frame);
  return frame;
}

FrameResult RenderFrameInto(Host& host, const FrameRequest& request, World& input, World& output) {
  FrameResult frame;
  const std::uint64_t revision = host.params.Revision();
  PF_PreRenderInput pre_input{};
  PreRender(host, request, pre_input, frame);
  // The caller's worlds are used as they are; the result rectangle sizes nothing here.
  if (frame.pre_render_err == PF_Err_NONE) SmartRender(host, pre_input, input, output, frame);
  EndFrame(host, revision, frame);
  return frame;
}

}  // namespace refhost
