// The blocks that travel with every command, and the callback tables inside them.
// Every member is declared, in the host's order, so each lands where the host
// puts it; the effect reads only the few its comments name.
#pragma once

#include "pf_param.h"
#include "pf_types.h"
#include "pf_world.h"
#include "sp_basic_suite.h"

// Records of host services the effect never uses: only their pointers travel.
struct PF_SampPB;
struct PF_CompositeMode;
struct PF_FloatMatrix;
struct PF_CustomUIInfo;
// Declared ahead because the pixel-iteration slots of PF_UtilCallbacks take a PF_InData pointer,
// while PF_InData is defined further down and itself holds a pointer to that table.
struct PF_InData;
// Masks passed to transfer_rect and transform_world have the same layout as a layer, so the alias
// adds no record of its own.
typedef PF_LayerDef PF_MaskWorld;
typedef void* PF_LayerAudio;
typedef void* PF_SndSamplePtr;
// get_callback_addr hands back every function under this one generic type; the caller must convert
// it to the function's real signature before calling it.
typedef void (*PF_CallbackFunc)(void);
// Called by iterate and the other 8-bit iterators for each pixel, with the caller's refcon, the
// pixel's coordinates and its input and output pixels.
typedef PF_Err (*PF_IteratePixel8Func)(void* refcon, A_long x, A_long y, PF_Pixel* in,
                                       PF_Pixel* out);
// The same callback for 16-bit worlds, used by iterate16 and its origin variants; their channels
// reach at most PF_MAX_CHAN16, which is 32768, not 65535.
typedef PF_Err (*PF_IteratePixel16Func)(void* refcon, A_long x, A_long y, PF_Pixel16* in,
                                        PF_Pixel16* out);

// Two-byte fields, the host's sizes, so PF_SoundFormatInfo and every record that holds it keep the
// host's offsets.
typedef A_short PF_SoundChannels;
typedef A_short PF_SoundFormat;
typedef A_short PF_SoundSampleSize;

// On 32-bit builds this opens 2-byte packing for every record down to the matching end marker; a
// record placed outside the pair would take natural alignment and no longer match the host's
// offsets.
THIMBLEROUTE_HOST_RECORDS_BEGIN

// The host's C library routines, so the module needs none of its own for these.
struct PF_ANSICallbacks {
  // Slots are in the host's order, not alphabetical: asin and acos come after strcpy. The first
  // seventeen, atan through strcpy, match PF_ANSICallbacksSuite1 slot for slot.
  A_FpLong (*atan)(A_FpLong);
  A_FpLong (*atan2)(A_FpLong y, A_FpLong x);
  A_FpLong (*ceil)(A_FpLong);
  A_FpLong (*cos)(A_FpLong);
  A_FpLong (*exp)(A_FpLong);
  A_FpLong (*fabs)(A_FpLong);
  A_FpLong (*floor)(A_FpLong);
  A_FpLong (*fmod)(A_FpLong x, A_FpLong y);  // C semantics: sign of x, |result| < |y|
  A_FpLong (*hypot)(A_FpLong x, A_FpLong y);
  A_FpLong (*log)(A_FpLong);
  A_FpLong (*log10)(A_FpLong);
  A_FpLong (*pow)(A_FpLong x, A_FpLong y);
  A_FpLong (*sin)(A_FpLong);
  A_FpLong (*sqrt)(A_FpLong);
  A_FpLong (*tan)(A_FpLong);
  int (*sprintf)(A_char* buffer, const A_char* format, ...);
  A_char* (*strcpy)(A_char* dest, const A_char* src);
  A_FpLong (*asin)(A_FpLong);
  A_FpLong (*acos)(A_FpLong);
  // A placeholder that keeps the table at its full size, so colorCB, which follows this table by
  // value inside PF_UtilCallbacks, starts where the host puts it.
  A_long ansi_procs[1];
};

// The HLS and YIQ forms travel as arrays of PF_Fixed values, where 65536 stands for 1.0.
struct PF_ColorCallbacks {
  PF_Err (*RGBtoHLS)(PF_ProgPtr effect_ref, PF_Pixel* rgb, PF_Fixed* hls);
  PF_Err (*HLStoRGB)(PF_ProgPtr effect_ref, PF_Fixed* hls, PF_Pixel* rgb);
  PF_Err (*RGBtoYIQ)(PF_ProgPtr effect_ref, PF_Pixel* rgb, PF_Fixed* yiq);
  PF_Err (*YIQtoRGB)(PF_ProgPtr effect_ref, PF_Fixed* yiq, PF_Pixel* rgb);
  PF_Err (*Luminance)(PF_ProgPtr effect_ref, PF_Pixel* rgb, A_long* lum100);
  PF_Err (*Hue)(PF_ProgPtr effect_ref, PF_Pixel* rgb, A_long* hue);
  PF_Err (*Lightness)(PF_ProgPtr effect_ref, PF_Pixel* rgb, A_long* lightness);
  PF_Err (*Saturation)(PF_ProgPtr effect_ref, PF_Pixel* rgb, A_long* saturation);
};

// Reached through in_data->utils rather than embedded. Every slot, used or not, must stay in
// place, because the host fills each one at its offset in the table.
struct PF_UtilCallbacks {
  PF_Err (*begin_sampling)(PF_ProgPtr, PF_Quality, PF_ModeFlags, PF_SampPB*);
  PF_Err (*subpixel_sample)(PF_ProgPtr, PF_Fixed, PF_Fixed, const PF_SampPB*, PF_Pixel*);
  PF_Err (*area_sample)(PF_ProgPtr, PF_Fixed, PF_Fixed, const PF_SampPB*, PF_Pixel*);
  // Keeps the place of a function the host no longer offers; removing the slot would shift every
  // later pointer, host_new_handle among them.
  void* get_batch_func_is_deprecated;
  PF_Err (*end_sampling)(PF_ProgPtr, PF_Quality, PF_ModeFlags, PF_SampPB*);
  PF_Err (*composite_rect)(PF_ProgPtr, PF_Rect*, A_long, PF_EffectWorld*, A_long, A_long, PF_Field,
                           PF_XferMode, PF_EffectWorld*);
  PF_Err (*blend)(PF_ProgPtr, const PF_EffectWorld*, const PF_EffectWorld*, PF_Fixed,
                  PF_EffectWorld*);
  PF_Err (*convolve)(PF_ProgPtr, PF_EffectWorld*, const PF_Rect*, PF_KernelFlags, A_long, void*,
                     void*, void*, void*, PF_EffectWorld*);
  // Copies src into dst; null rectangles mean the whole world.
  PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
                 PF_Rect* dst_r);
  // Sets every pixel of dst_rect (the whole world when null) to color.
  PF_Err (*fill)(PF_ProgPtr effect_ref, const PF_Pixel* color, const PF_Rect* dst_rect,
                 PF_EffectWorld* world);
  PF_Err (*gaussian_kernel)(PF_ProgPtr, A_FpLong, PF_KernelFlags, A_FpLong, A_long*, void*);
  PF_Err (*iterate)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*, void*,
                    PF_IteratePixel8Func, PF_EffectWorld*);
  PF_Err (*premultiply)(PF_ProgPtr, A_long, PF_EffectWorld*);
  PF_Err (*premultiply_color)(PF_ProgPtr, PF_EffectWorld*, const PF_Pixel*, A_long,
                              PF_EffectWorld*);
  PF_Err (*new_world)(PF_ProgPtr, A_long, A_long, PF_NewWorldFlags, PF_EffectWorld*);
  PF_Err (*dispose_world)(PF_ProgPtr, PF_EffectWorld*);
  PF_Err (*iterate_origin)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*,
                           const PF_Point*, void*, PF_IteratePixel8Func, PF_EffectWorld*);
  PF_Err (*iterate_lut)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*, A_u_char*,
                        A_u_char*, A_u_char*, A_u_char*, PF_EffectWorld*);
  PF_Err (*transfer_rect)(PF_ProgPtr, PF_Quality, PF_ModeFlags, PF_Field, const PF_Rect*,
                          const PF_EffectWorld*, const PF_CompositeMode*, const PF_MaskWorld*,
                          A_long, A_long, PF_EffectWorld*);
  PF_Err (*transform_world)(PF_ProgPtr, PF_Quality, PF_ModeFlags, PF_Field, const PF_EffectWorld*,
                            const PF_CompositeMode*, const PF_MaskWorld*, const PF_FloatMatrix*,
                            A_long, PF_Boolean, const PF_Rect*, PF_EffectWorld*);
  // Takes a 64-bit size at every build width, unlike host_new_handle in PF_HandleSuite1, whose
  // A_HandleSize is only 32 bits on 32-bit hosts.
  PF_Handle (*host_new_handle)(A_u_longlong size);  // null when out of memory
  void* (*host_lock_handle)(PF_Handle pf_handle);   // null when the block cannot be had
  void (*host_unlock_handle)(PF_Handle pf_handle);
  void (*host_dispose_handle)(PF_Handle pf_handle);
  PF_Err (*get_callback_addr)(PF_ProgPtr, PF_Quality, PF_ModeFlags, PF_CallbackID,
                              PF_CallbackFunc*);
  PF_Err (*app)(PF_ProgPtr, A_long, ...);
  // Held by value, not by pointer, so the whole of PF_ANSICallbacks, trailing slot included, and
  // then PF_ColorCallbacks count toward the offset of get_platform_data and of every slot after
  // it.
  PF_ANSICallbacks ansi;
  PF_ColorCallbacks colorCB;
  PF_Err (*get_platform_data)(PF_ProgPtr, PF_PlatDataID, void*);
  A_u_longlong (*host_get_handle_size)(PF_Handle pf_handle);
  PF_Err (*iterate_origin_non_clip_src)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*,
                                        const PF_Point*, void*, PF_IteratePixel8Func,
                                        PF_EffectWorld*);
  PF_Err (*iterate_generic)(A_long, void*, PF_Err (*)(void*, A_long, A_long, A_long));
  PF_Err (*host_resize_handle)(A_u_longlong, PF_Handle*);
  PF_Err (*subpixel_sample16)(PF_ProgPtr, PF_Fixed, PF_Fixed, const PF_SampPB*, PF_Pixel16*);
  PF_Err (*area_sample16)(PF_ProgPtr, PF_Fixed, PF_Fixed, const PF_SampPB*, PF_Pixel16*);
  PF_Err (*fill16)(PF_ProgPtr, const PF_Pixel16*, const PF_Rect*, PF_EffectWorld*);
  PF_Err (*premultiply_color16)(PF_ProgPtr, PF_EffectWorld*, const PF_Pixel16*, A_long,
                                PF_EffectWorld*);
  PF_Err (*iterate16)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*, void*,
                      PF_IteratePixel16Func, PF_EffectWorld*);
  PF_Err (*iterate_origin16)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*,
                             const PF_Point*, void*, PF_IteratePixel16Func, PF_EffectWorld*);
  PF_Err (*iterate_origin_non_clip_src16)(PF_InData*, A_long, A_long, PF_EffectWorld*,
                                          const PF_Rect*, const PF_Point*, void*,
                                          PF_IteratePixel16Func, PF_EffectWorld*);
  PF_Err (*get_pixel_data8)(PF_EffectWorld*, PF_PixelPtr, PF_Pixel8**);
  PF_Err (*get_pixel_data16)(PF_EffectWorld*, PF_PixelPtr, PF_Pixel16**);
  // Trailing placeholder that keeps the table's size equal to the host's.
  A_long reserved[1];
};

// Embedded by value as the first member of PF_InData, so its callbacks are reached as
// in_data->inter with no further pointer.
struct PF_InteractCallbacks {
  // Value of parameter `param_index` at what_time; balance with checkin_param.
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex param_index, A_long what_time,
                           A_long time_step, A_u_long time_scale, PF_ParamDef* param);
  // Gives back the record filled by checkout_param; pass the same record that checkout filled.
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  // Appends (index -1) a parameter; the host copies the record during the call.
  PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
  PF_Err (*abort)(PF_ProgPtr effect_ref);
  PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
  PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info);
  PF_Err (*checkout_layer_audio)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long start_time,
                                 A_long duration, A_u_long time_scale, PF_UFixed rate,
                                 A_long bytes_per_sample, A_long num_channels, A_long fmt_signed,
                                 PF_LayerAudio* audio);
  PF_Err (*checkin_layer_audio)(PF_ProgPtr effect_ref, PF_LayerAudio audio);
  PF_Err (*get_audio_data)(PF_ProgPtr effect_ref, PF_LayerAudio audio, PF_SndSamplePtr* data,
                           A_long* num_samples, PF_UFixed* rate, A_long* bytes_per_sample,
                           A_long* num_channels, A_long* fmt_signed);
  // Placeholders that, together with reserved below, fill the table to the host's size, so utils,
  // right after inter in PF_InData, sits where the host writes it.
  void* reserved_str[3];
  void* reserved[10];
};

struct PF_SoundFormatInfo {
  PF_FpLong rateF;
  PF_SoundChannels num_channels;
  PF_SoundFormat format;
  PF_SoundSampleSize sample_size;
};

// Held by value as src_snd in PF_InData and dest_snd in PF_OutData, so its full size, the dataP
// pointer included, shifts every field that follows those.
struct PF_SoundWorld {
  PF_SoundFormatInfo fi;
  A_long num_samples;
  void* dataP;
};

// Filled by the host before each command. The field order is the host's own: inserting or
// reordering one field moves every later field, pica_basicP among them.
struct PF_InData {
  PF_InteractCallbacks inter;
  PF_UtilCallbacks* utils;
  PF_ProgPtr effect_ref;
  PF_Quality quality;
  PF_SpecVersion version;
  A_long serial_num;
  A_long appl_id;
  A_long num_params;
  A_long reserved;
  A_long what_cpu;
  A_long what_fpu;
  // current_time, time_step and time_scale form the time triplet that checkout_param and
  // PF_CheckoutPath take; for example, 48 over a time_scale of 24 is two seconds into the layer.
  A_long current_time;  // layer time, in time_scale units
  A_long time_step;
  A_long total_time;
  A_long local_time_step;
  A_u_long time_scale;
  PF_Field field;
  PF_Fixed shutter_angle;
  A_long width, height;
  PF_Rect extent_hint;
  A_long output_origin_x, output_origin_y;
  PF_RationalScale downsample_x, downsample_y;
  PF_RationalScale pixel_aspect_ratio;
  PF_InFlags in_flags;
  // The three handles the host keeps for the effect between commands; PF_OutData has a slot for
  // each under the same name.
  PF_Handle global_data;
  PF_Handle sequence_data;
  PF_Handle frame_data;
  A_long start_sampL, dur_sampL, total_sampL;
  PF_SoundWorld src_snd;
  // The basic suite through which the named suites of pf_suites.h are acquired and released by
  // name and version.
  SPBasicSuite* pica_basicP;
  A_long pre_effect_source_origin_x, pre_effect_source_origin_y;
  PF_Fixed shutter_phase;
};

// Written by the effect during a command. Like PF_InData, its fields follow the host's order
// exactly, so none may be added or moved.
struct PF_OutData {
  A_u_long my_version;
  // A fixed 32-byte buffer: at most 31 characters plus the terminating zero.
  A_char name[32];
  PF_Handle global_data;
  A_long num_params;
  PF_Handle sequence_data;
  A_long flat_sdata_size;
  PF_Handle frame_data;
  A_long width, height;
  PF_Point origin;
  // out_flags takes the PF_OutFlag_ bits and out_flags2, at the end, the PF_OutFlag2_ bits; the
  // two sets are numbered separately, so each bit must go into its own word.
  PF_OutFlags out_flags;
  // The message must end with a zero inside its 256 bytes, so at most 255 characters of text fit.
  A_char return_msg[256];  // shown to the user with PF_OutFlag_DISPLAY_ERROR_MESSAGE
  A_long start_sampL, dur_sampL;
  PF_SoundWorld dest_snd;
  PF_OutFlags2 out_flags2;
};

// Closes the packing opened before PF_ANSICallbacks; the two markers must stay paired, or the
// packing would spill into whatever is included after this header.
THIMBLEROUTE_HOST_RECORDS_END
