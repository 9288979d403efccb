// The host's variadic callbacks as a Darwin arm64 caller calls them. On Darwin
// arm64 every variadic argument is passed on the stack, each in an 8-byte slot;
// on aarch64 Linux they go in registers as named ones do. A Mac module's arm64
// slice calls in Darwin's way, so the host serves it entries that read them
// there, as the real host on Apple silicon (a Darwin program) does.
//
// Each entry builds an aarch64 va_list whose __stack is the caller's stack
// pointer at the call and whose __gr_offs and __vr_offs are 0, so every
// argument is read from the stack, and calls the service's va_list version with
// the named arguments as they came.
#pragma once

#include <cstdarg>

#include "plugin/host/host_contract.h"

namespace refhost {

// Whether the module whose entry function is `entry` calls in that way.
bool CallsVariadicOnStack(PF_EntryPointFunc entry);

}  // namespace refhost

#if defined(__aarch64__)
extern "C" {
// The ANSI sprintf, by the route it was reached (the suite, or the utility
// callbacks): the Darwin entries, and the va_list versions they call.
int refhost_darwin_sprintf_suite(A_char* buffer, const A_char* format, ...);
int refhost_darwin_sprintf_utils(A_char* buffer, const A_char* format, ...);
int refhost_vsprintf_suite(A_char* buffer, const A_char* format, va_list args);
int refhost_vsprintf_utils(A_char* buffer, const A_char* format, va_list args);
}
#endif
