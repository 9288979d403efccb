// Stand-in for the macOS SDK's mbstate_t, which libc++ reaches through this path
// when it is built without wide characters. Laid out as on macOS (128 bytes).
#pragma once

typedef union {
  char __mbstate8[128];
  long long _mbstateL;
} __mbstate_t;
typedef __mbstate_t mbstate_t;
