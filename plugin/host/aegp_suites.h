// The AEGP suites: the host's project-level interface, reached with a plug-in id.
// Every slot is declared, in the host's order, up to the last one the effect calls.
#pragma once

#include "pf_param.h"
#include "pf_types.h"

// A suite's struct and version macro carry the host's own names, which need not
// agree with the version the host serves it under ("AEGP Stream Suite" 7 is the
// host's AEGP_StreamSuite2).
#define kAEGPUtilitySuite "AEGP Utility Suite"
// Each version number is asked for together with the name on the line above, and the pointer the
// host returns is read through the struct declared below for that pair; a slot added, dropped or
// moved in that struct would shift every later slot onto a different host function.
#define kAEGPUtilitySuiteVersion3 7
#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
#define kAEGPStreamSuite "AEGP Stream Suite"
#define kAEGPStreamSuiteVersion2 7
#define kAEGPDynamicStreamSuite "AEGP Dynamic Stream Suite"
#define kAEGPDynamicStreamSuiteVersion2 2
#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion2 2
#define kAEGPKeyframeSuite "AEGP Keyframe Suite"
#define kAEGPKeyframeSuiteVersion3 3
// The layer-mask suite: the effect does not use it. Named here only because its
// name is easily confused with "AEGP Mask Suite" (kPF_MaskSuite), which it does.
#define kAEGPMaskSuite "AEGP Layer Mask Suite"
// Declared only so the two similar names can be told apart; no struct for this suite is declared
// below.
#define kAEGPMaskSuiteVersion1 2

// The id AEGP_RegisterWithAEGP hands out. The bake code reads it from the global data block and
// passes it to every AEGP call; PluginIdOrFail returns 0 only together with an error.
typedef A_long AEGP_PluginID;
typedef struct _AEGP_GlobalRefcon* AEGP_GlobalRefcon;
// Each handle points to a pointer to its own undefined struct, so this code can only pass it back
// to the host, and the compiler rejects a stream handle where an effect handle is expected.
typedef struct _AEGP_Effect** AEGP_EffectRefH;
typedef struct _AEGPp_Stream** AEGP_StreamRefH;
typedef struct _AEGP_AddKeyframesInfo** AEGP_AddKeyframesInfoH;
typedef struct _AEGP_Layer** AEGP_LayerH;
typedef struct _AEGP_Mask** AEGP_MaskRefH;
typedef struct _AEGP_MemHandle** AEGP_MemHandle;
typedef struct _AEGP_ErrReportState* AEGP_ErrReportStateP;
typedef struct _AEGP_ArbBlock** AEGP_ArbBlockVal;
typedef struct _AEGP_MarkerVal* AEGP_MarkerValP;
typedef struct _AEGP_MaskOutline** AEGP_MaskOutlineValH;
typedef struct _AEGP_TextDocument** AEGP_TextDocumentH;
// Plain aliases of A_long, so the compiler does not tell these apart: a keyframe index passed
// where an effect index belongs compiles without complaint.
typedef A_long AEGP_LayerIDVal;
typedef A_long AEGP_MaskIDVal;
typedef A_long AEGP_LayerStream;
typedef A_long AEGP_MaskStream;
typedef A_long AEGP_StreamFlags;
typedef A_long AEGP_StreamType;
typedef A_long AEGP_KeyInterpolationMask;
typedef A_long AEGP_KeyframeIndex;
typedef A_long AEGP_EffectIndex;
typedef A_long AEGP_InstalledEffectKey;
typedef A_long AEGP_EffectFlags;
typedef A_long AEGP_KeyframeFlags;
typedef A_long AEGP_KeyframeInterpolationType;

typedef A_short AEGP_LTimeMode;
// The fixed underlying type gives both constants the A_short type the suite slots take. The bake
// uses layer time throughout, so a keyframe at A_Time {t, time_scale} sits at t / time_scale
// seconds of the layer, not of the composition.
enum : AEGP_LTimeMode { AEGP_LTimeMode_LayerTime = 0, AEGP_LTimeMode_CompTime = 1 };

typedef A_u_long AEGP_DynStreamFlags;
// One bit per flag, so read flags can be tested with a mask; AEGP_SetDynamicStreamFlag takes one
// of them at a time.
enum : AEGP_DynStreamFlags {
  AEGP_DynStreamFlag_ACTIVE_EYEBALL = 1 << 0,
  AEGP_DynStreamFlag_HIDDEN = 1 << 1,
  AEGP_DynStreamFlag_DISABLED = 1 << 4,
};

// The bake writes the heading in degrees, BAKE_ITEM_IDLE and GUIDE_OFF (0.0) through this type.
typedef A_FpLong AEGP_OneDVal;

// The records between this and THIMBLEROUTE_HOST_RECORDS_END are filled and read by the host in
// place, so their members must keep the order and types given.
THIMBLEROUTE_HOST_RECORDS_BEGIN

struct AEGP_TwoDVal {
  A_FpLong x, y;
};
struct AEGP_ThreeDVal {
  A_FpLong x, y, z;
};
struct AEGP_FourDVal {
  A_FpLong a, b, c, d;
};
struct AEGP_ColorVal {
  A_FpLong alphaF, redF, greenF, blueF;
};
struct A_Ratio {
  // The numerator is signed and the denominator unsigned.
  A_long num;
  A_u_long den;
};
// Left incomplete: the suites below take these only through pointers or handles, so this code
// never makes one itself.
struct AEGP_KeyframeEase;
struct AEGP_AddKeyframesInfo;

// Which member holds the value depends on the stream's type; the bake writes one_d for the Angle,
// guide and popup streams and two_d for Point. Members the code does not write keep what the host
// put there.
union AEGP_StreamVal2 {
  AEGP_FourDVal four_d;
  AEGP_ThreeDVal three_d;
  AEGP_TwoDVal two_d;
  AEGP_OneDVal one_d;
  AEGP_ColorVal color;
  AEGP_ArbBlockVal arbH;
  AEGP_MarkerValP markerP;
  AEGP_LayerIDVal layer_id;
  AEGP_MaskIDVal mask_id;
  AEGP_MaskOutlineValH mask;
  AEGP_TextDocumentH text_documentH;
};

// A value of one stream at one time; the host owns it until AEGP_DisposeStreamValue.
struct AEGP_StreamValue2 {
  // Filled by AEGP_GetNewStreamValue. The bake takes a value from the host and overwrites only
  // val, so the record it hands to AEGP_SetStreamValue or AEGP_SetAddKeyframe still names the
  // stream it came from.
  AEGP_StreamRefH streamH;
  AEGP_StreamVal2 val;
};

// AEGP_RegisterWithAEGP gives the plug-in id the other suites' calls take. AEGP_StartUndoGroup and
// AEGP_EndUndoGroup open and close a group as a pair.
struct AEGP_UtilitySuite3 {
  A_Err (*AEGP_ReportInfo)(AEGP_PluginID aegp_plugin_id, const A_char* info_string);
  A_Err (*AEGP_GetDriverPluginInitFuncVersion)(A_short* major_versionPS, A_short* minor_versionPS);
  A_Err (*AEGP_GetDriverImplementationVersion)(A_short* major_versionPS, A_short* minor_versionPS);
  A_Err (*AEGP_StartQuietErrors)(AEGP_ErrReportStateP err_stateP);
  A_Err (*AEGP_EndQuietErrors)(A_Boolean report_quieted_errorsB, AEGP_ErrReportStateP err_stateP);
  A_Err (*AEGP_StartUndoGroup)(const A_char* undo_name);
  A_Err (*AEGP_EndUndoGroup)(void);
  A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                 AEGP_PluginID* plugin_id);
};

// Turns the effect_ref a PF command receives into AEGP handles. EffectRef::Take holds the
// reference it returns until the holder disposes of it.
struct AEGP_PFInterfaceSuite1 {
  A_Err (*AEGP_GetEffectLayer)(PF_ProgPtr effect_ref, AEGP_LayerH* layerPH);
  // A new reference to this effect instance; dispose with AEGP_DisposeEffect.
  A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_ref,
                                      AEGP_EffectRefH* effectPH);
};

// Each AEGP_GetNew call here hands out something the caller disposes of: a stream through
// AEGP_DisposeStream, a value through AEGP_DisposeStreamValue.
struct AEGP_StreamSuite2 {
  A_Err (*AEGP_IsStreamLegal)(AEGP_LayerH layerH, AEGP_LayerStream which_stream,
                              A_Boolean* is_legalP);
  A_Err (*AEGP_CanVaryOverTime)(AEGP_StreamRefH streamH, A_Boolean* can_varyPB);
  A_Err (*AEGP_GetValidInterpolations)(AEGP_StreamRefH streamH,
                                       AEGP_KeyInterpolationMask* valid_interpP);
  A_Err (*AEGP_GetNewLayerStream)(AEGP_PluginID aegp_plugin_id, AEGP_LayerH layerH,
                                  AEGP_LayerStream which_stream, AEGP_StreamRefH* streamPH);
  A_Err (*AEGP_GetEffectNumParamStreams)(AEGP_EffectRefH effectH, A_long* num_paramsPL);
  // param_index counts the effect's parameters as the PARAM_ constants do, for example PARAM_POINT
  // in StreamRef::Take.
  A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effectH,
                                          PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
  A_Err (*AEGP_GetNewMaskStream)(AEGP_PluginID aegp_plugin_id, AEGP_MaskRefH maskH,
                                 AEGP_MaskStream which_stream, AEGP_StreamRefH* mask_streamPH);
  A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH streamH);
  A_Err (*AEGP_GetStreamName)(AEGP_StreamRefH streamH, A_Boolean force_englishB, A_char* nameZ);
  A_Err (*AEGP_GetStreamUnitsText)(AEGP_StreamRefH streamH, A_Boolean force_englishB,
                                   A_char* unitsZ);
  A_Err (*AEGP_GetStreamProperties)(AEGP_StreamRefH streamH, AEGP_StreamFlags* flagsP,
                                    A_FpLong* minP0, A_FpLong* maxP0);
  A_Err (*AEGP_IsStreamTimevarying)(AEGP_StreamRefH streamH, A_Boolean* is_timevaryingPB);
  A_Err (*AEGP_GetStreamType)(AEGP_StreamRefH streamH, AEGP_StreamType* stream_typeP);
  // StreamValue::Take passes 1 for pre_expressionB, so the bake reads values as set, before any
  // expression applies.
  A_Err (*AEGP_GetNewStreamValue)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH,
                                  AEGP_LTimeMode time_mode, const A_Time* timeP,
                                  A_Boolean pre_expressionB, AEGP_StreamValue2* valueP);
  A_Err (*AEGP_DisposeStreamValue)(AEGP_StreamValue2* valueP);
  // ResetControls calls this for the popup first and then the guide, and skips the guide once the
  // popup's write has failed.
  A_Err (*AEGP_SetStreamValue)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH,
                               AEGP_StreamValue2* valueP);
};

// A stream handle from AEGP_GetNewStreamRefForLayer is one more reference for AEGP_DisposeStream
// to give back.
struct AEGP_DynamicStreamSuite2 {
  A_Err (*AEGP_GetNewStreamRefForLayer)(AEGP_PluginID aegp_plugin_id, AEGP_LayerH layerH,
                                        AEGP_StreamRefH* streamPH);
  A_Err (*AEGP_GetStreamDepth)(AEGP_StreamRefH streamH, A_long* depthPL);
  A_Err (*AEGP_GetStreamGroupingType)(AEGP_StreamRefH streamH, A_long* group_typeP);
  A_Err (*AEGP_GetNumStreamsInGroup)(AEGP_StreamRefH streamH, A_long* num_streamsPL);
  A_Err (*AEGP_GetDynamicStreamFlags)(AEGP_StreamRefH streamH, AEGP_DynStreamFlags* flagsP);
  // Outside the undo history when undoableB is false.
  A_Err (*AEGP_SetDynamicStreamFlag)(AEGP_StreamRefH streamH, AEGP_DynStreamFlags one_flag,
                                     A_Boolean undoableB, A_Boolean setB);
};

// AEGP_DisposeEffect gives back the handles from AEGP_GetLayerEffectByIndex here and from
// AEGP_GetNewEffectForEffect; EffectRef calls it from its destructor.
struct AEGP_EffectSuite2 {
  A_Err (*AEGP_GetLayerNumEffects)(AEGP_LayerH layerH, A_long* num_effectsPL);
  A_Err (*AEGP_GetLayerEffectByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_LayerH layerH,
                                      AEGP_EffectIndex layer_effect_index,
                                      AEGP_EffectRefH* effectPH);
  A_Err (*AEGP_GetInstalledKeyFromLayerEffect)(AEGP_EffectRefH effectH,
                                               AEGP_InstalledEffectKey* installed_keyP);
  A_Err (*AEGP_GetEffectParamUnionByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effectH,
                                           PF_ParamIndex param_index, PF_ParamType* param_typeP,
                                           PF_ParamDefUnion* uP0);
  A_Err (*AEGP_GetEffectFlags)(AEGP_EffectRefH effectH, AEGP_EffectFlags* effect_flagsP);
  A_Err (*AEGP_SetEffectFlags)(AEGP_EffectRefH effectH, AEGP_EffectFlags mask,
                               AEGP_EffectFlags effect_flags);
  A_Err (*AEGP_ReorderEffect)(AEGP_EffectRefH effectH, A_long effect_indexL);
  A_Err (*AEGP_EffectCallGeneric)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effectH,
                                  const A_Time* timePT, void* extraPV);
  A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effectH);
};

// The bake uses only the batch slots at the end: start one batch per stream, add a time, set that
// key's value, then end the batch.
struct AEGP_KeyframeSuite3 {
  A_Err (*AEGP_GetStreamNumKFs)(AEGP_StreamRefH streamH, A_long* num_kfsPL);
  A_Err (*AEGP_GetKeyframeTime)(AEGP_StreamRefH streamH, AEGP_KeyframeIndex key_index,
                                AEGP_LTimeMode time_mode, A_Time* timePT);
  A_Err (*AEGP_InsertKeyframe)(AEGP_StreamRefH streamH, AEGP_LTimeMode time_mode,
                               const A_Time* timePT, AEGP_KeyframeIndex* key_indexP);
  A_Err (*AEGP_DeleteKeyframe)(AEGP_StreamRefH streamH, AEGP_KeyframeIndex key_index);
  A_Err (*AEGP_GetNewKeyframeValue)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH,
                                    AEGP_KeyframeIndex key_index, AEGP_StreamValue2* valueP);
  A_Err (*AEGP_SetKeyframeValue)(AEGP_StreamRefH streamH, AEGP_KeyframeIndex key_index,
                                 const AEGP_StreamValue2* valueP);
  A_Err (*AEGP_GetStreamValueDimensionality)(AEGP_StreamRefH streamH, A_short* value_dimPS);
  A_Err (*AEGP_GetStreamTemporalDimensionality)(AEGP_StreamRefH streamH, A_short* temporal_dimPS);
  A_Err (*AEGP_GetNewKeyframeSpatialTangents)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH,
                                              AEGP_KeyframeIndex key_index,
                                              AEGP_StreamValue2* in_tanP0,
                                              AEGP_StreamValue2* out_tanP0);
  A_Err (*AEGP_SetKeyframeSpatialTangents)(AEGP_StreamRefH streamH, AEGP_KeyframeIndex key_index,
                                           const AEGP_StreamValue2* in_tanP0,
                                           const AEGP_StreamValue2* out_tanP0);
  A_Err (*AEGP_GetKeyframeTemporalEase)(AEGP_StreamRefH streamH, AEGP_KeyframeIndex key_index,
                                        A_long dimensionL, AEGP_KeyframeEase* in_easeP0,
                                        AEGP_KeyframeEase* out_easeP0);
  A_Err (*AEGP_SetKeyframeTemporalEase)(AEGP_StreamRefH streamH, AEGP_KeyframeIndex key_index,
                                        A_long dimensionL, const AEGP_KeyframeEase* in_easeP0,
                                        const AEGP_KeyframeEase* out_easeP0);
  A_Err (*AEGP_GetKeyframeFlags)(AEGP_StreamRefH streamH, AEGP_KeyframeIndex key_index,
                                 AEGP_KeyframeFlags* flagsP);
  A_Err (*AEGP_SetKeyframeFlag)(AEGP_StreamRefH streamH, AEGP_KeyframeIndex key_index,
                                AEGP_KeyframeFlags flag, A_Boolean valueB);
  A_Err (*AEGP_GetKeyframeInterpolation)(AEGP_StreamRefH streamH, AEGP_KeyframeIndex key_index,
                                         AEGP_KeyframeInterpolationType* in_interpP0,
                                         AEGP_KeyframeInterpolationType* out_interpP0);
  A_Err (*AEGP_SetKeyframeInterpolation)(AEGP_StreamRefH streamH, AEGP_KeyframeIndex key_index,
                                         AEGP_KeyframeInterpolationType in_interp,
                                         AEGP_KeyframeInterpolationType out_interp);
  // KeyframeBatch::Start calls this only while the command's error is clear, and its destructor
  // ends a batch only when this gave back a handle.
  A_Err (*AEGP_StartAddKeyframes)(AEGP_StreamRefH streamH, AEGP_AddKeyframesInfoH* akPH);
  // The index written to key_indexPL belongs to this batch; Bake hands it straight to
  // AEGP_SetAddKeyframe on the same batch, so a key added to one stream never takes its value from
  // the other's counter.
  A_Err (*AEGP_AddKeyframes)(AEGP_AddKeyframesInfoH akH, AEGP_LTimeMode time_mode,
                             const A_Time* timePT, A_long* key_indexPL);
  A_Err (*AEGP_SetAddKeyframe)(AEGP_AddKeyframesInfoH akH, A_long key_indexL,
                               const AEGP_StreamValue2* valueP);
  // addB true: the batch's keyframes join the stream; false: they are dropped.
  A_Err (*AEGP_EndAddKeyframes)(A_Boolean addB, AEGP_AddKeyframesInfoH akH);
};

// Closes the records opened by THIMBLEROUTE_HOST_RECORDS_BEGIN.
THIMBLEROUTE_HOST_RECORDS_END
