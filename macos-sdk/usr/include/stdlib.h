// Stand-in for the macOS SDK's <stdlib.h>: what libc++'s <cstdlib>, <new> and
// <string> refer to by name. The module calls none of these.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct { int quot; int rem; } div_t;
typedef struct { long quot; long rem; } ldiv_t;
typedef struct { long long quot; long long rem; } lldiv_t;

div_t div(int numer, int denom);
ldiv_t ldiv(long numer, long denom);
lldiv_t lldiv(long long numer, long long denom);
int abs(int j);
long labs(long j);
long long llabs(long long j);
void* malloc(size_t size);
void free(void* ptr);
int posix_memalign(void** memptr, size_t alignment, size_t size);
void* aligned_alloc(size_t alignment, size_t size);
void abort(void) __attribute__((__noreturn__));

#ifdef __cplusplus
}
#endif
