// Slots of the host's tables that the reference host fills only to hold their
// place: the real host serves a function there, this module has no business
// calling it. A call is recorded as a violation naming the table and the slot,
// traced, and answered with an error (or null, NaN or 0 where the slot gives back
// a value instead of an error code).
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "plugin/host/host_contract.h"

namespace refhost {

// Records the call with the running host, if there is one.
void RecordUnservedCall(const char* table, std::size_t slot, const char* function);

// A string literal as a template argument, so each slot gets a function of its own.
template <std::size_t N>
struct SlotName {
  char text[N];
  constexpr SlotName(const char (&literal)[N]) { std::copy_n(literal, N, text); }
};

template <class R>
R UnservedResult() {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else if constexpr (std::is_floating_point_v<R>) {
    return std::numeric_limits<R>::quiet_NaN();
  } else if constexpr (std::is_signed_v<R>) {
    return static_cast<R>(PF_Err_BAD_CALLBACK_PARAM);
  } else {
    return R{};
  }
}

template <SlotName Table, SlotName Function, std::size_t Slot, class Fn>
struct UnservedSlot;

template <SlotName Table, SlotName Function, std::size_t Slot, class R, class... Args>
struct UnservedSlot<Table, Function, Slot, R (*)(Args...)> {
  static R Call(Args...) {
    RecordUnservedCall(Table.text, Slot, Function.text);
    return UnservedResult<R>();
  }
};

template <SlotName Table, SlotName Function, std::size_t Slot, class R, class... Args>
struct UnservedSlot<Table, Function, Slot, R (*)(Args..., ...)> {
  static R Call(Args..., ...) {
    RecordUnservedCall(Table.text, Slot, Function.text);
    return UnservedResult<R>();
  }
};

}  // namespace refhost

// The strict stub for member `member` of the table type `Table`; its slot is the
// member's place counted in pointers.
#define REFHOST_UNSERVED(Table, member)                                             \
  ::refhost::UnservedSlot<#Table, #member, offsetof(Table, member) / sizeof(void*), \
                          decltype(Table::member)>::Call
