// The host's 16.16 fixed-point numbers (PF_Fixed): percentages, angles and points.
#pragma once

#include "pf_types.h"

constexpr PF_Fixed FIXED_ONE = 1 << 16;  // 1.0
