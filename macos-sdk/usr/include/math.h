// Stand-in for the macOS SDK's <math.h>: the classification values libc++'s
// <cmath> builds on (macOS's numbers) and the functions the module calls.
#pragma once

#define FP_NAN 1
#define FP_INFINITE 2
#define FP_ZERO 3
#define FP_NORMAL 4
#define FP_SUBNORMAL 5

#ifdef __cplusplus
extern "C" {
#endif

double atan2(double y, double x);

#ifdef __cplusplus
}
#endif
