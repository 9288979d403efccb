#include "crash_guard.h"

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
namespace refhost {

// Windows reports a fault as a structured exception, which this guard does not
// catch: the call runs unguarded, and a crash ends the host as it would have.
// WebAssembly has no signals: a fault traps, which ends the core's call with a
// JavaScript error that the caller sees.
std::optional<std::string> RunGuarded(void (*call)(void*), void* context) {
  call(context);
  return std::nullopt;
}

}  // namespace refhost
#else
#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>

#include <array>
#include <cinttypes>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__aarch64__)
#include <asm/sigcontext.h>
#endif

#include "code_regions.h"

namespace refhost {

namespace {

constexpr std::array<int, 4> SIGNALS = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// The landing of the innermost guarded call on this thread, and the report the
// handler writes for it (written in the handler, so a fixed buffer).
thread_local sigjmp_buf* landing = nullptr;
thread_local char report[512];

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
  }
  return "a signal";
}

struct FaultPlace {
  std::uintptr_t pc = 0;
  const char* access = "";  // "writing", "reading", or the reason it is not known
};

// The faulting instruction and, for a memory fault, the access, from the frame
// the kernel (or the emulator) saved.
FaultPlace ReadFrame(int signal, const ucontext_t& context) {
  FaultPlace place;
#if defined(__x86_64__)
  place.pc = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
  // A page fault (trap 14) has the write bit (1) in its error code.
  if (signal == SIGSEGV && context.uc_mcontext.gregs[REG_TRAPNO] == 14) {
    place.access = (context.uc_mcontext.gregs[REG_ERR] & 2) != 0 ? "writing" : "reading";
  }
#elif defined(__aarch64__)
  place.pc = static_cast<std::uintptr_t>(context.uc_mcontext.pc);
  if (signal == SIGSEGV || signal == SIGBUS) {
    // The exception syndrome, when the frame carries it (Linux does; QEMU 7.2's
    // user-mode emulation does not): a data abort's WnR bit tells a write.
    place.access = "read or write unknown: the signal frame carries no fault status";
    const auto* reserved = context.uc_mcontext.__reserved;
    for (std::size_t at = 0; at + sizeof(_aarch64_ctx) <= sizeof(context.uc_mcontext.__reserved);) {
      _aarch64_ctx head;
      std::memcpy(&head, reserved + at, sizeof head);
      if (head.magic == 0 || head.size == 0) break;
      if (head.magic == ESR_MAGIC &&
          at + sizeof(esr_context) <= sizeof(context.uc_mcontext.__reserved)) {
        esr_context esr;
        std::memcpy(&esr, reserved + at, sizeof esr);
        const std::uint64_t exception_class = esr.esr >> 26;
        if (exception_class == 0x24 || exception_class == 0x25) {
          place.access = (esr.esr & (1u << 6)) != 0 ? "writing" : "reading";
        }
        break;
      }
      at += head.size;
    }
  }
#else
  (void)signal, (void)context;
#endif
  return place;
}

// "Name+0xoffset": the registered module holding `address`, else the shared
// object the system's loader knows it in, else the bare address.
void Place(char* out, std::size_t size, std::uintptr_t address) {
  CodeRegion region;
  if (FindCodeRegion(reinterpret_cast<const void*>(address), region)) {
    std::snprintf(out, size, "%s+0x%" PRIxPTR, region.name, address - region.base);
    return;
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fname != nullptr) {
    const char* name = std::strrchr(info.dli_fname, '/');
    std::snprintf(out, size, "%s+0x%" PRIxPTR, name != nullptr ? name + 1 : info.dli_fname,
                  address - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
    return;
  }
  std::snprintf(out, size, "0x%" PRIxPTR, address);
}

// The handlers that were there before this guard's, one per signal of SIGNALS:
// a fault outside any guarded call goes on to them.
std::array<struct sigaction, SIGNALS.size()> previous{};

void PassOn(int signal, siginfo_t* info, void* context) {
  for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
    if (SIGNALS[i] != signal) continue;
    const struct sigaction& before = previous[i];
    if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
      before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
      before.sa_handler(signal);
    } else {
      // The faulting instruction runs again on return, and meets the default.
      ::signal(signal, SIG_DFL);
    }
  }
}

void OnCrash(int signal, siginfo_t* info, void* context) {
  if (landing == nullptr) {
    PassOn(signal, info, context);
    return;
  }
  const FaultPlace place = ReadFrame(signal, *static_cast<const ucontext_t*>(context));
  char where[192];
  Place(where, sizeof where, place.pc);
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (signal == SIGSEGV || signal == SIGBUS) {
    const bool known =
        std::strcmp(place.access, "writing") == 0 || std::strcmp(place.access, "reading") == 0;
    if (known) {
      std::snprintf(report, sizeof report, "%s in %s (pc 0x%" PRIxPTR "), %s address 0x%" PRIxPTR,
                    SignalName(signal), where, place.pc, place.access, address);
    } else {
      std::snprintf(report, sizeof report,
                    "%s in %s (pc 0x%" PRIxPTR "), at address 0x%" PRIxPTR " (%s)",
                    SignalName(signal), where, place.pc, address,
                    *place.access != '\0' ? place.access : "read or write unknown");
    }
  } else {
    std::snprintf(report, sizeof report, "%s in %s (pc 0x%" PRIxPTR ")", SignalName(signal), where,
                  place.pc);
  }
  siglongjmp(*landing, 1);
}

// The handlers are installed once for the process, at the first guarded call, and
// stay: signal actions are shared by all threads, so installing and restoring
// them around each call would let one thread's restore unguard another's call.
void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) sigaction(SIGNALS[i], &action, &previous[i]);
  });
}

// A stack of the thread's own for the handler (a crash may be a stack
// overflow), unless the thread has one already (a sanitizer's, say).
void EnsureAlternateStack() {
  thread_local std::vector<char> alternate;
  if (!alternate.empty()) return;
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  alternate.resize(64 * 1024);
  stack_t stack{};
  stack.ss_sp = alternate.data();
  stack.ss_size = alternate.size();
  sigaltstack(&stack, nullptr);
}

}  // namespace

std::optional<std::string> RunGuarded(void (*call)(void*), void* context) {
  InstallHandlers();
  EnsureAlternateStack();
  sigjmp_buf here;
  sigjmp_buf* const outer = landing;
  // Saves the signal mask: the handler's signal is unblocked again on landing.
  if (sigsetjmp(here, 1) != 0) {
    landing = outer;
    return std::string(report);
  }
  landing = &here;
  call(context);
  landing = outer;
  return std::nullopt;
}

}  // namespace refhost
#endif
