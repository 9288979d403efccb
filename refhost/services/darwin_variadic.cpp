#include "darwin_variadic.h"

#include "refhost/machinery/code_regions.h"

namespace refhost {

bool CallsVariadicOnStack(PF_EntryPointFunc entry) {
  CodeRegion region;
  return FindCodeRegion(reinterpret_cast<const void*>(entry), region) && region.variadic_on_stack;
}

}  // namespace refhost

#if defined(__aarch64__)
// DARWIN_VARIADIC name, target, va_list register: an entry `name` that calls
// `target` with the named arguments in x0 up to the register before the
// va_list's, and a pointer to the va_list (AAPCS64 passes the 32-byte record by
// reference) in that register. The va_list lies in the entry's own frame:
//   [sp + 16] __stack = the caller's sp at the call, [sp + 24] __gr_top,
//   [sp + 32] __vr_top, [sp + 40] __gr_offs = 0, [sp + 44] __vr_offs = 0.
asm(R"(
  .macro DARWIN_VARIADIC name, target, va_list_register
  .text
  .p2align 2
  .globl \name
  .hidden \name
  .type \name, %function
\name:
  .cfi_startproc
  stp x29, x30, [sp, #-48]!
  .cfi_def_cfa_offset 48
  .cfi_offset x29, -48
  .cfi_offset x30, -40
  mov x29, sp
  add x9, sp, #48
  stp x9, xzr, [sp, #16]
  stp xzr, xzr, [sp, #32]
  add \va_list_register, sp, #16
  bl \target
  ldp x29, x30, [sp], #48
  .cfi_def_cfa_offset 0
  .cfi_restore x29
  .cfi_restore x30
  ret
  .cfi_endproc
  .size \name, . - \name
  .endm

  DARWIN_VARIADIC refhost_darwin_sprintf_suite, refhost_vsprintf_suite, x2
  DARWIN_VARIADIC refhost_darwin_sprintf_utils, refhost_vsprintf_utils, x2
)");
#endif
