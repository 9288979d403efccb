// Pixels: the utility callbacks copy and fill, "PF World Suite" 2, and the
// smart-render callbacks through which the module takes its input and output.
#include <algorithm>
#include <string>

#include "refhost/host_calls.h"
#include "refhost/machinery/frame.h"
#include "serve.h"
#include "unserved.h"

namespace refhost {

namespace {

// The world the module names must be one the host lent it.
World* LentWorld(Host& host, const PF_EffectWorld* def, const char* call) {
  // A null def is rejected without a lookup, but it still records the violation that names the
  // call. Callers turn a null result into PF_Err_BAD_CALLBACK_PARAM.
  World* world = def != nullptr ? host.images.Find(def) : nullptr;
  if (world == nullptr)
    host.ledger.Violation(std::string(call) + " of a world the host did not lend");
  return world;
}

// The rectangle a call names, or its whole world for null; false when it does
// not lie within the world.
bool WholeOrNull(const PF_Rect* rect, const World& world, PF_Rect& out) {
  // out is written even when the rectangle fails Holds, so callers must check the result before
  // using it.
  out = rect != nullptr ? *rect : world.Bounds();
  return world.Holds(out);
}

// The checks run in this order: both worlds lent, both rectangles inside their worlds, the same
// pixel format, then matching sizes. Pixels are copied only after every check passes.
PF_Err Copy(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
            PF_Rect* dst_r) {
  return ServeEffectCall(
      host_call::copy, effect_ref,
      [&] {
        return nlohmann::json{{"src_rect", src_r != nullptr}, {"dst_rect", dst_r != nullptr}};
      },
      [&](Host& host) -> PF_Err {
        World* from = LentWorld(host, src, host_call::copy);
        World* to = LentWorld(host, dst, host_call::copy);
        if (from == nullptr || to == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        PF_Rect s{}, d{};
        if (!WholeOrNull(src_r, *from, s) || !WholeOrNull(dst_r, *to, d)) {
          host.ledger.Violation("copy with a rectangle outside its world");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (from->Format() != to->Format()) {
          host.ledger.Violation("copy between worlds of different pixel formats");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Without rectangles the overlap of the two worlds is copied; this host
        // does not scale, so explicit rectangles must match in size.
        if ((src_r != nullptr || dst_r != nullptr) &&
            (s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top)) {
          // A size mismatch is refused without a ledger violation. For example, s = {0,0,10,10}
          // and d = {0,0,20,10} give widths 10 and 20, so the call returns an error. If only one
          // rectangle is given, the other is its whole world, so the given one must match that
          // world's size.
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        to->CopyFrom(*from, s, d);
        return PF_Err_NONE;
      });
}

PF_Err Fill(PF_ProgPtr effect_ref, const PF_Pixel* color, const PF_Rect* dst_rect,
            PF_EffectWorld* def) {
  return ServeEffectCall(
      host_call::fill, effect_ref,
      [&] {
        nlohmann::json args = {{"rect", dst_rect != nullptr}};
        // The color is recorded in alpha, red, green, blue order. With a null color the trace has
        // no color entry at all.
        if (color != nullptr) args["color"] = {color->alpha, color->red, color->green, color->blue};
        return args;
      },
      [&](Host& host) -> PF_Err {
        World* world = LentWorld(host, def, host_call::fill);
        if (world == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        PF_Rect r{};
        if (!WholeOrNull(dst_rect, *world, r)) {
          host.ledger.Violation("fill with a rectangle outside its world");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        world->Fill(r, color != nullptr ? *color : PF_Pixel{0, 0, 0, 0});  // null: transparent
        return PF_Err_NONE;
      });
}

PF_Err GetPixelFormat(const PF_EffectWorld* def, PF_PixelFormat* format) {
  return ServeCall(
      host_call::PF_GetPixelFormat, [&] { return nlohmann::json::object(); },
      [&](Host& host) -> PF_Err {
        World* world = LentWorld(host, def, host_call::PF_GetPixelFormat);
        // A null format is refused without a ledger violation of its own. A pixel format set by
        // the fault injector replaces the world's real format in the answer.
        if (world == nullptr || format == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        *format = host.faults.ReportedPixelFormat().value_or(world->Format());
        return PF_Err_NONE;
      });
}

// Of the World Suite, only GetPixelFormat is served; the slots for creating and disposing worlds
// are unserved.
const PF_WorldSuite2 WORLD_SUITE = {REFHOST_UNSERVED(PF_WorldSuite2, PF_NewWorld),
                                    REFHOST_UNSERVED(PF_WorldSuite2, PF_DisposeWorld),
                                    GetPixelFormat};

PF_Err CheckoutLayer(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                     const PF_RenderRequest* req, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_CheckoutResult* result) {
  return ServeEffectCall(
      host_call::checkout_layer, effect_ref,
      [&] {
        nlohmann::json args = {{"index", index},
                               {"checkout_id", checkout_id},
                               {"time", what_time},
                               {"time_step", time_step},
                               {"time_scale", time_scale}};
        if (req != nullptr) {
          args["rect"] = {req->rect.left, req->rect.top, req->rect.right, req->rect.bottom};
          args["preserve_rgb_of_zero_alpha"] = req->preserve_rgb_of_zero_alpha;
        }
        return args;
      },
      [&](Host& host) -> PF_Err {
        // Only layer index 0, the input, can be checked out.
        if (req == nullptr || result == nullptr || index != 0) {
          host.ledger.Violation(
              "checkout_layer of a layer other than the input, or without a record");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The checkout is recorded so that a later checkout_layer_pixels can match its id; nothing
        // in this file ever removes entries.
        host.images.checkouts.push_back(
            {index, checkout_id, *req, what_time, time_step, time_scale});
        const TimeSettings& t = host.Time();
        // The layer's width and height pass through ScaledSize with the current downsample factors
        // before the request is clipped to them.
        const A_long width = ScaledSize(host.images.LayerWidth(), t.downsample_x);
        const A_long height = ScaledSize(host.images.LayerHeight(), t.downsample_y);
        // The input covers the request where it overlaps the layer.
        PF_LRect rect = {std::max(0, req->rect.left), std::max(0, req->rect.top),
                         std::min(width, req->rect.right), std::min(height, req->rect.bottom)};
        // Worked example: on a 100x50 layer, the request {-10,5,80,70} becomes {0,5,80,50}. A
        // request starting at left 120 gives left 120 >= right 100, which leaves no overlap, so
        // the result is the empty rectangle {0,0,0,0}.
        if (rect.left >= rect.right || rect.top >= rect.bottom) rect = {0, 0, 0, 0};
        *result = PF_CheckoutResult{};
        result->result_rect = rect;
        result->max_result_rect = {0, 0, width, height};
        result->par = {1, 1};
        result->ref_width = width;
        result->ref_height = height;
        return PF_Err_NONE;
      });
}

PF_Err CheckoutLayerPixels(PF_ProgPtr effect_ref, A_long checkout_id, PF_EffectWorld** pixels) {
  return ServeEffectCall(
      host_call::checkout_layer_pixels, effect_ref,
      [&] {
        return nlohmann::json{{"checkout_id", checkout_id}};
      },
      [&](Host& host) -> PF_Err {
        if (pixels == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        // Any id recorded by checkout_layer is accepted, and every accepted id returns the same
        // frame_input world.
        const bool requested =
            std::any_of(host.images.checkouts.begin(), host.images.checkouts.end(),
                        [&](const LayerCheckout& c) { return c.checkout_id == checkout_id; });
        if (!requested || host.images.frame_input == nullptr) {
          host.ledger.Violation("checkout_layer_pixels of an id the pre-render never checked out");
          *pixels = nullptr;
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        *pixels = &host.images.frame_input->Def();
        return PF_Err_NONE;
      });
}

// The host takes the input back when the frame ends; an early check-in is allowed.
PF_Err CheckinLayerPixels(PF_ProgPtr effect_ref, A_long checkout_id) {
  // Check-in changes no state and always succeeds; the input stays lent until the frame ends.
  return ServeEffectCall(
      host_call::checkin_layer_pixels, effect_ref,
      [&] {
        return nlohmann::json{{"checkout_id", checkout_id}};
      },
      [&](Host&) -> PF_Err { return PF_Err_NONE; });
}

PF_Err CheckoutOutput(PF_ProgPtr effect_ref, PF_EffectWorld** output) {
  return ServeEffectCall(
      host_call::checkout_output, effect_ref, [&] { return nlohmann::json::object(); },
      [&](Host& host) -> PF_Err {
        // A null place or a missing frame output is refused without a ledger violation.
        if (output == nullptr || host.images.frame_output == nullptr)
          return PF_Err_BAD_CALLBACK_PARAM;
        *output = &host.images.frame_output->Def();
        return PF_Err_NONE;
      });
}

// Both initializers are positional, so their order must match the callback records' fields.
const PF_PreRenderCallbacks PRE_RENDER_CALLBACKS = {
    CheckoutLayer, REFHOST_UNSERVED(PF_PreRenderCallbacks, GuidMixInPtr)};
const PF_SmartRenderCallbacks SMART_RENDER_CALLBACKS = {CheckoutLayerPixels, CheckinLayerPixels,
                                                        CheckoutOutput};

}  // namespace

// These accessors return references to tables kept for the whole program, so a caller can hold on
// to the returned address.
const PF_PreRenderCallbacks& PreRenderCallbacks() { return PRE_RENDER_CALLBACKS; }
const PF_SmartRenderCallbacks& SmartRenderCallbacks() { return SMART_RENDER_CALLBACKS; }

void InstallImageServices(Host& host) {
  host.Utils().copy = Copy;
  host.Utils().fill = Fill;
  host.ServeSuite(kPFWorldSuite, kPFWorldSuiteVersion2, &WORLD_SUITE);
}

}  // namespace refhost
