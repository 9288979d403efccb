// The effect-side suites, each a table of host functions served by name and version.
// Every slot is declared, in the host's order, up to the last one the effect
// calls: a slot it never calls still holds its place in the table.
#pragma once

#include "pf_data.h"
#include "pf_types.h"
#include "pf_world.h"

// The suites' names, and the versions a host of this build serves them under. A
// 64-bit host serves the handle and parameter-utilities suites in the same layout
// under version 2; the 32-bit hosts under version 1. Only this block decides.
#define kPFHandleSuite "PF Handle Suite"
#define kPFParamUtilsSuite "PF Param Utils Suite"
#if THIMBLEROUTE_HOST_32BIT
#define kPFHandleSuiteVersion1 1
#define kPFParamUtilsSuiteVersion1 1
#else
#define kPFHandleSuiteVersion1 2
#define kPFParamUtilsSuiteVersion1 2
#endif
#define kPFANSISuite "PF ANSI Suite"
#define kPFANSISuiteVersion1 1
#define kPFPathQuerySuite "PF Path Query Suite"
#define kPFPathQuerySuiteVersion1 1
#define kPFPathDataSuite "PF Path Data Suite"
#define kPFPathDataSuiteVersion1 1
#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2
// The effect holds this suite while it has a path checked out; it calls nothing on it.
#define kPF_MaskSuite "AEGP Mask Suite"
#define kPF_MaskSuiteVersion1 1

// A mask path checked out of the host, and the host's preparation of one of its
// segments for length queries. Both are opaque to the effect.
typedef struct PF_PathOutline* PF_PathOutlinePtr;
typedef struct PF_PathSegPrep* PF_PathSegPrepPtr;

THIMBLEROUTE_HOST_RECORDS_BEGIN

struct PF_HandleSuite1 {
  PF_Handle (*host_new_handle)(A_HandleSize size);
  void* (*host_lock_handle)(PF_Handle pf_handle);
  void (*host_unlock_handle)(PF_Handle pf_handle);
  void (*host_dispose_handle)(PF_Handle pf_handle);
  A_HandleSize (*host_get_handle_size)(PF_Handle pf_handle);
};

struct PF_ANSICallbacksSuite1 {
  A_FpLong (*atan)(A_FpLong);
  A_FpLong (*atan2)(A_FpLong y, A_FpLong x);
  A_FpLong (*ceil)(A_FpLong);
  A_FpLong (*cos)(A_FpLong);
  A_FpLong (*exp)(A_FpLong);
  A_FpLong (*fabs)(A_FpLong);
  A_FpLong (*floor)(A_FpLong);
  A_FpLong (*fmod)(A_FpLong x, A_FpLong y);
  A_FpLong (*hypot)(A_FpLong x, A_FpLong y);
  A_FpLong (*log)(A_FpLong);
  A_FpLong (*log10)(A_FpLong);
  A_FpLong (*pow)(A_FpLong x, A_FpLong y);
  A_FpLong (*sin)(A_FpLong);
  A_FpLong (*sqrt)(A_FpLong);
  A_FpLong (*tan)(A_FpLong);
  int (*sprintf)(A_char* buffer, const A_char* format, ...);
  A_char* (*strcpy)(A_char* dest, const A_char* src);
};

struct PF_PathQuerySuite1 {
  PF_Err (*PF_NumPaths)(PF_ProgPtr effect_ref, A_long* num_pathsPL);
  PF_Err (*PF_PathInfo)(PF_ProgPtr effect_ref, A_long indexL, PF_PathID* unique_idP);
  // The path's shape at what_time; balance with PF_CheckinPath in the same command.
  PF_Err (*PF_CheckoutPath)(PF_ProgPtr effect_ref, PF_PathID unique_id, A_long what_time,
                            A_long time_step, A_u_long time_scale, PF_PathOutlinePtr* pathPP);
  PF_Err (*PF_CheckinPath)(PF_ProgPtr effect_ref, PF_PathID unique_id, PF_Boolean changedB,
                           PF_PathOutlinePtr pathP);
};

struct PF_PathVertex;

struct PF_PathDataSuite1 {
  PF_Err (*PF_PathIsOpen)(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP, PF_Boolean* openPB);
  PF_Err (*PF_PathNumSegments)(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP,
                               A_long* num_segmentsPL);
  PF_Err (*PF_PathVertexInfo)(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP, A_long which_pointL,
                              PF_PathVertex* vertexP);
  // Samples segment which_segL at `frequency` steps so that lengths can be queried.
  PF_Err (*PF_PathPrepareSegLength)(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP,
                                    A_long which_segL, A_long frequency,
                                    PF_PathSegPrepPtr* lengthPrepPP);
  PF_Err (*PF_PathGetSegLength)(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP, A_long which_segL,
                                PF_PathSegPrepPtr* lengthPrepP0, PF_FpLong* lengthPF);
  PF_Err (*PF_PathEvalSegLength)(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP,
                                 PF_PathSegPrepPtr* lengthPrepP0, A_long which_segL,
                                 PF_FpLong lengthF, PF_FpLong* x, PF_FpLong* y);
  // Note the order: the preparation comes before the segment index here.
  PF_Err (*PF_PathEvalSegLengthDeriv1)(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP,
                                       PF_PathSegPrepPtr* lengthPrepP0, A_long which_segL,
                                       PF_FpLong lengthF, PF_FpLong* x, PF_FpLong* y,
                                       PF_FpLong* deriv1x, PF_FpLong* deriv1y);
  PF_Err (*PF_PathCleanupSegLength)(PF_ProgPtr effect_ref, PF_PathOutlinePtr pathP,
                                    A_long which_segL, PF_PathSegPrepPtr* lengthPrepP);
};

struct PF_ParamUtilsSuite1 {
  PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index,
                             const PF_ParamDef* defP);
  PF_Err (*PF_GetCurrentState)(PF_ProgPtr effect_ref, PF_State* stateP);
  // Whether the parameter (or all of them, with a negative index) changed since stateP.
  PF_Err (*PF_HasParamChanged)(PF_ProgPtr effect_ref, const PF_State* stateP,
                               PF_ParamIndex param_index, PF_Boolean* changedPB);
};

struct PF_WorldSuite2 {
  PF_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, A_long widthL, A_long heightL, PF_Boolean clear_pixB,
                        PF_PixelFormat pixel_format, PF_EffectWorld* worldP);
  PF_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld* worldP);
  PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* worldP, PF_PixelFormat* pixel_formatP);
};

struct PF_MaskSuite1 {
  A_Err (*PF_MaskWorldWithPath)(PF_ProgPtr effect_ref, PF_PathOutlinePtr* maskPP,
                                PF_FpLong feather_x, PF_FpLong feather_y, PF_Boolean invert,
                                PF_FpLong opacity, PF_Quality quality, PF_EffectWorld* worldP,
                                PF_Rect* bboxPR0);
};

THIMBLEROUTE_HOST_RECORDS_END
