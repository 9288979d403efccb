// Images as the host hands them over: a world is rows of pixels, `rowbytes` apart.
#pragma once

#include "pf_types.h"

typedef A_long PF_PixelFormat;
// Four-character codes, as the host spells them in memory.
enum : PF_PixelFormat {
  PF_PixelFormat_ARGB32 = 0x62677261,   // 'bgra' 8 bits a channel
  PF_PixelFormat_ARGB64 = 0x36316561,   // '61ea' 16 bits a channel, 0..32768
  PF_PixelFormat_ARGB128 = 0x32336561,  // '23ea' 32-bit float a channel
  PF_PixelFormat_INVALID = 0x66646162,  // 'fdab'
};

typedef A_long PF_WorldFlags;
enum : PF_WorldFlags {
  PF_WorldFlag_DEEP = 1 << 0,
  PF_WorldFlag_WRITEABLE = 1 << 1,
};

typedef PF_Pixel* PF_PixelPtr;

THIMBLEROUTE_HOST_RECORDS_BEGIN

struct PF_LayerDef {
  void* reserved0;
  void* reserved1;
  PF_WorldFlags world_flags;
  PF_PixelPtr data;  // first pixel of the first row
  A_long rowbytes;   // distance between rows, may exceed width times pixel size
  A_long width;
  A_long height;
  PF_UnionableRect extent_hint;
  void* platform_ref;
  A_long reserved_long1;
  void* reserved_long4;
  PF_RationalScale pix_aspect_ratio;
  void* reserved_long2;
  A_long origin_x;
  A_long origin_y;
  A_long reserved_long3;
  A_long dephault;  // layer parameter default (unused for worlds)
};

THIMBLEROUTE_HOST_RECORDS_END

typedef PF_LayerDef PF_EffectWorld;
