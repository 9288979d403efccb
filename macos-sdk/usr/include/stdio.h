// Stand-in for the macOS SDK's <stdio.h>: the names libc++'s <string> refers to.
// The module does no file or console output.
#pragma once

#include <stddef.h>

#define EOF (-1)

typedef struct __sFILE FILE;

#ifdef __cplusplus
extern "C" {
#endif

// Named here because libc++'s <cstdio> brings it into std beside the algorithm
// std::remove; left undeclared, the two names collide.
int remove(const char* path);

#ifdef __cplusplus
}
#endif
