// A parameter's definition and value record, as added at setup and checked out later.
#pragma once

#include "pf_types.h"
#include "pf_world.h"

// The host's own numbering, written into PF_ParamDef's param_type; it tells which member of the
// union u holds the parameter's data.
typedef A_long PF_ParamType;
enum : PF_ParamType {
  PF_Param_LAYER = 0,
  PF_Param_SLIDER = 1,
  PF_Param_FIX_SLIDER = 2,
  PF_Param_ANGLE = 3,
  PF_Param_CHECKBOX = 4,
  PF_Param_COLOR = 5,
  PF_Param_POINT = 6,
  PF_Param_POPUP = 7,
  PF_Param_CUSTOM = 8,
  PF_Param_NO_DATA = 9,
  PF_Param_FLOAT_SLIDER = 10,
  PF_Param_ARBITRARY_DATA = 11,
  PF_Param_PATH = 12,
};

typedef A_long PF_ParamFlags;
typedef A_long PF_ParamUIFlags;
typedef A_long PF_ChangeFlags;
typedef A_long PF_FSliderFlags;

typedef A_short PF_ValueDisplayFlags;
// Bits for the display_flags of the fixed and float sliders, combined with bitwise or.
enum : PF_ValueDisplayFlags {
  PF_ValueDisplayFlag_NONE = 0,
  PF_ValueDisplayFlag_PERCENT = 1 << 0,
  PF_ValueDisplayFlag_PIXEL = 1 << 1,
};

// Each limit excludes the terminating zero, which is why the arrays below are declared one longer.
constexpr int PF_MAX_EFFECT_PARAM_NAME_LEN = 31;
constexpr int PF_MAX_PARAM_VALUE_LEN = 31;
constexpr int PF_MAX_PARAM_DESCRIPTION_LEN = 31;

THIMBLEROUTE_HOST_RECORDS_BEGIN

struct PF_SliderDef {
  PF_ParamValue value;
  A_char value_str[PF_MAX_PARAM_VALUE_LEN + 1];
  A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
  PF_ParamValue valid_min, valid_max;
  PF_ParamValue slider_min, slider_max;
  PF_ParamValue dephault;
};

struct PF_FixedSliderDef {
  PF_Fixed value;
  A_char value_str[PF_MAX_PARAM_VALUE_LEN + 1];
  A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
  PF_Fixed valid_min, valid_max;
  PF_Fixed slider_min, slider_max;
  PF_Fixed dephault;
  A_short precision;  // decimal places shown
  PF_ValueDisplayFlags display_flags;
};

struct PF_FloatSliderDef {
  PF_FpLong value;
  PF_FpLong phase;
  A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
  PF_FpShort valid_min, valid_max;
  PF_FpShort slider_min, slider_max;
  PF_FpShort dephault;
  A_short precision;
  PF_ValueDisplayFlags display_flags;
  PF_FSliderFlags fs_flags;
  PF_FpShort curve_tolerance;
  PF_Boolean useExponent;
  PF_FpShort exponent;
};

// Angles travel in 16.16 fixed point: 90 degrees is 90 × 65536 = 5898240.
struct PF_AngleDef {
  PF_Fixed value;  // degrees
  PF_Fixed dephault;
  PF_Fixed valid_min, valid_max;
};

// value is four bytes wide and dephault one; reserved and reserved1 fill bytes 5 to 7, so the name
// pointer starts at offset 8.
struct PF_CheckBoxDef {
  PF_ParamValue value;
  PF_Boolean dephault;
  A_char reserved;
  A_short reserved1;
  union {
    const A_char* nameptr;  // text shown beside the box
  } u;
};

struct PF_ColorDef {
  PF_UnionablePixel value;
  PF_UnionablePixel dephault;
};

struct PF_PointDef {
  PF_Fixed x_value, y_value;  // layer pixels when checked out
  // These three bytes plus restrict_bounds make four, so x_dephault starts at offset 12 on a
  // four-byte boundary.
  A_char reserved[3];
  PF_Boolean restrict_bounds;
  // For example, 50 per cent is 50 × 65536 = 3276800, the layer's centre on that axis.
  PF_Fixed x_dephault, y_dephault;  // per cent of the layer's width and height
};

struct PF_PopupDef {
  // With namesptr "Fast|Best", num_choices is 2 and a value of 2 picks Best.
  PF_ParamValue value;  // 1-based item number
  A_short num_choices;
  A_short dephault;
  union {
    const A_char* namesptr;  // items separated by '|'
  } u;
};

struct PF_ArbitraryDef {
  A_short id;
  A_short pad;
  PF_ArbitraryH dephault;
  PF_ArbitraryH value;
  void* refconPV;
};

struct PF_PathDef {
  PF_PathID path_id;
  A_long reserved0;
  A_long dephault;
};

struct PF_ButtonDef {
  PF_ParamValue value;
  union {
    const A_char* namesptr;
  } u;
};

struct PF_Point3DDef {
  PF_FpLong x_value, y_value, z_value;
  PF_FpLong x_dephault, y_dephault, z_dephault;
  char reserved[16];
};

// Sized to its largest member, which fixes the size of every PF_ParamDef whatever its type.
union PF_ParamDefUnion {
  PF_LayerDef ld;
  PF_SliderDef sd;
  PF_FixedSliderDef fd;
  PF_AngleDef ad;
  PF_CheckBoxDef bd;
  PF_ColorDef cd;
  PF_PointDef td;
  PF_PopupDef pd;
  PF_FloatSliderDef fs_d;
  PF_ArbitraryDef arb_d;
  PF_PathDef path_d;
  PF_ButtonDef button_d;
  PF_Point3DDef point3d_d;
};

// Passed to add_param at setup and filled by checkout_param later; the fixed header comes first,
// so the union always starts at the same offset.
struct PF_ParamDef {
  union {
    // id and change_flags share the same four bytes.
    A_long id;
    PF_ChangeFlags change_flags;
  } uu;
  PF_ParamUIFlags ui_flags;
  A_short ui_width;
  A_short ui_height;
  PF_ParamType param_type;
  A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
  PF_ParamFlags flags;
  A_long unused;
  PF_ParamDefUnion u;
};

THIMBLEROUTE_HOST_RECORDS_END

typedef PF_ParamDef* PF_ParamDefPtr;
// The parameter list the host passes: an array of pointers, one per parameter, indexed by
// parameter number.
typedef PF_ParamDef** PF_ParamList;
