// The basic suite: the host hands out every other suite by name and version.
#pragma once

#include "pf_types.h"

typedef A_long int32;
typedef int32 SPErr;
// The basic suite's own boolean: a byte on macOS, a 32-bit integer on Windows
// (and in the Linux build, which stands in for 64-bit Windows).
#if defined(__APPLE__)
typedef unsigned char SPBoolean;
#else
typedef int32 SPBoolean;
#endif
enum : SPErr {
  kSPNoError = 0,
  kSPSuiteNotFoundError = 0x53214664,  // 'S!Fd'
};

#define kSPBasicSuite "SP Basic Suite"
#define kSPBasicSuiteVersion 4

// Handed over in in_data, never acquired by name. Its header set was never packed
// to 2 bytes, so it keeps natural alignment in every build (only pointers anyway).
struct SPBasicSuite {
  // Fills *suite with the named suite's function table. A suite acquired must be
  // released again under the same name and version.
  SPErr (*AcquireSuite)(const char* name, int32 version, const void** suite);
  SPErr (*ReleaseSuite)(const char* name, int32 version);
  SPBoolean (*IsEqual)(const char* token1, const char* token2);
  SPErr (*AllocateBlock)(size_t size, void** block);
  SPErr (*FreeBlock)(void* block);
  SPErr (*ReallocateBlock)(void* block, size_t new_size, void** new_block);
  SPErr (*Undefined)(void);
};
