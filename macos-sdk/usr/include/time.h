// Stand-in for the macOS SDK's <time.h>: the types libc++'s <chrono> (reached
// from <string>) names. macOS's time_t and clock_t are both long-sized.
#pragma once

typedef long time_t;
typedef unsigned long clock_t;
