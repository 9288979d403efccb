// A crash inside a module turned into a report and a failed call, instead of the
// end of the host: while guarded code runs, the signals a fault raises (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE) are caught, the fault is described at its place (the
// module and the offset from its load base, the address it touched, and whether
// it read or wrote there when the signal frame tells), and control jumps back
// out of the call. Whatever the call was doing is abandoned where it stood: the
// host that sees a crash must not call the module again. (Linux only: on
// Windows and in WebAssembly the call runs unguarded.)
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace refhost {

// Runs call(context) guarded; the crash's report if it crashed, else nothing.
std::optional<std::string> RunGuarded(void (*call)(void*), void* context);

template <class Call>
std::optional<std::string> RunGuarded(Call&& call) {
  return RunGuarded([](void* context) { (*static_cast<Call*>(context))(); },
                    const_cast<void*>(static_cast<const void*>(&call)));
}

}  // namespace refhost
