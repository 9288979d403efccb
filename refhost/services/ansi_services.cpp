// The C library routines the host lends the module, as utility callbacks and as
// "PF ANSI Suite" 1. Text is written only into buffers the host knows the size of.
// Each routine is served twice, and the trace says which way a call came ("via").
// sprintf is variadic: a module calling in Darwin arm64's convention is served
// entries that read its arguments from the stack (darwin_variadic.h).
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "darwin_variadic.h"
#include "lent_routes.h"
#include "refhost/host_calls.h"
#include "serve.h"
#include "unserved.h"

namespace refhost {

namespace {

template <Route via>
A_FpLong Atan2(A_FpLong y, A_FpLong x) {
  return ServeValueCall<A_FpLong>(
      host_call::atan2, 0.0,
      [&] {
        return WithRoute(via, {{"y", y}, {"x", x}});
      },
      [&](Host&) { return std::atan2(y, x); }, [](Host&, A_FpLong r) { return nlohmann::json(r); });
}

template <Route via>
A_FpLong Fmod(A_FpLong x, A_FpLong y) {
  return ServeValueCall<A_FpLong>(
      host_call::fmod, 0.0,
      [&] {
        return WithRoute(via, {{"x", x}, {"y", y}});
      },
      [&](Host&) { return std::fmod(x, y); }, [](Host&, A_FpLong r) { return nlohmann::json(r); });
}

// The only buffer the module may format into is out_data's return_msg, and only
// with a format whose every conversion is one the host knows.
template <Route via>
int VSprintf(A_char* buffer, const A_char* format, va_list args) {
  std::string written;
  return ServeValueCall<int>(
      host_call::sprintf, -1,
      [&] {
        return WithRoute(via, {{"format", format ? format : ""}, {"text", written}});
      },
      [&](Host& host) -> int {
        PF_OutData& out = host.OutData();
        if (buffer != out.return_msg || format == nullptr) {
          host.ledger.Violation("sprintf into a buffer other than return_msg");
          return -1;
        }
        if (const std::string fault = FormatFault(format); !fault.empty()) {
          host.ledger.Violation("sprintf with the format \"" + std::string(format) +
                                "\": " + fault);
          return -1;
        }
        const int needed = std::vsnprintf(buffer, sizeof(out.return_msg), format, args);
        if (needed >= static_cast<int>(sizeof(out.return_msg))) {
          host.ledger.Violation("sprintf of " + std::to_string(needed) +
                                " characters into the 256-byte return_msg");
        }
        written = buffer;
        return needed;
      },
      [](Host&, int r) { return nlohmann::json(r); });
}

template <Route via>
int Sprintf(A_char* buffer, const A_char* format, ...) {
  va_list args;
  va_start(args, format);
  const int count = VSprintf<via>(buffer, format, args);
  va_end(args);
  return count;
}

template <Route via>
A_char* Strcpy(A_char* dest, const A_char* src) {
  return ServeValueCall<A_char*>(
      host_call::strcpy, nullptr,
      [&] {
        return WithRoute(via, {{"src", src ? src : ""}});
      },
      [&](Host& host) -> A_char* {
        if (dest == nullptr || src == nullptr) {
          host.ledger.Violation("strcpy with a null pointer");
          return nullptr;
        }
        PF_OutData& out = host.OutData();
        if (dest == out.return_msg && std::strlen(src) >= sizeof(out.return_msg)) {
          host.ledger.Violation("strcpy past the end of return_msg");
          return nullptr;
        }
        return std::strcpy(dest, src);
      },
      [](Host&, A_char* r) { return r != nullptr ? nlohmann::json("dest") : nullptr; });
}

// The routines a caller in Darwin arm64's variadic convention reaches.
#if defined(__aarch64__)
constexpr auto DARWIN_SPRINTF_SUITE = refhost_darwin_sprintf_suite;
constexpr auto DARWIN_SPRINTF_UTILS = refhost_darwin_sprintf_utils;
#else
constexpr int (*DARWIN_SPRINTF_SUITE)(A_char*, const A_char*, ...) = nullptr;
constexpr int (*DARWIN_SPRINTF_UTILS)(A_char*, const A_char*, ...) = nullptr;
#endif

#define UNSERVED(member) REFHOST_UNSERVED(PF_ANSICallbacksSuite1, member)
const PF_ANSICallbacksSuite1 ANSI_SUITE = {
    UNSERVED(atan),        Atan2<Route::SUITE>,  UNSERVED(ceil),     UNSERVED(cos),   UNSERVED(exp),
    UNSERVED(fabs),        UNSERVED(floor),      Fmod<Route::SUITE>, UNSERVED(hypot), UNSERVED(log),
    UNSERVED(log10),       UNSERVED(pow),        UNSERVED(sin),      UNSERVED(sqrt),  UNSERVED(tan),
    Sprintf<Route::SUITE>, Strcpy<Route::SUITE>,
};
#undef UNSERVED

#define UNSERVED(member) REFHOST_UNSERVED(PF_ANSICallbacks, member)
const PF_ANSICallbacks ANSI_CALLBACKS = {
    UNSERVED(atan),        Atan2<Route::UTILS>,  UNSERVED(ceil),     UNSERVED(cos),   UNSERVED(exp),
    UNSERVED(fabs),        UNSERVED(floor),      Fmod<Route::UTILS>, UNSERVED(hypot), UNSERVED(log),
    UNSERVED(log10),       UNSERVED(pow),        UNSERVED(sin),      UNSERVED(sqrt),  UNSERVED(tan),
    Sprintf<Route::UTILS>, Strcpy<Route::UTILS>, UNSERVED(asin),     UNSERVED(acos),  {0},
};
#undef UNSERVED

// The same, for a module that calls variadic functions in Darwin arm64's way.
PF_ANSICallbacksSuite1 DarwinAnsiSuite() {
  PF_ANSICallbacksSuite1 suite = ANSI_SUITE;
  suite.sprintf = DARWIN_SPRINTF_SUITE;
  return suite;
}
const PF_ANSICallbacksSuite1 DARWIN_ANSI_SUITE = DarwinAnsiSuite();

}  // namespace

#if defined(__aarch64__)
extern "C" int refhost_vsprintf_suite(A_char* buffer, const A_char* format, va_list args) {
  return VSprintf<Route::SUITE>(buffer, format, args);
}
extern "C" int refhost_vsprintf_utils(A_char* buffer, const A_char* format, va_list args) {
  return VSprintf<Route::UTILS>(buffer, format, args);
}
#endif

std::string FormatFault(const char* format) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    // Flags, a width and a precision, each possibly given as an argument.
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    while (*p == '*' || (*p >= '0' && *p <= '9')) ++p;
    if (*p == '.') {
      ++p;
      while (*p == '*' || (*p >= '0' && *p <= '9')) ++p;
    }
    while (*p != '\0' && std::strchr("hlLjzt", *p) != nullptr) ++p;
    if (*p == 'n') return "a %n conversion writes through an argument";
    if (*p == '\0' || std::strchr("diouxXeEfFgGaAcsp", *p) == nullptr) {
      return "a conversion the C library does not know";
    }
  }
  return "";
}

void InstallAnsiServices(Host& host) {
  host.Utils().ansi = ANSI_CALLBACKS;
  if (CallsVariadicOnStack(host.Entry()) && DARWIN_SPRINTF_UTILS != nullptr) {
    host.Utils().ansi.sprintf = DARWIN_SPRINTF_UTILS;
    host.ServeSuite(kPFANSISuite, kPFANSISuiteVersion1, &DARWIN_ANSI_SUITE);
    return;
  }
  host.ServeSuite(kPFANSISuite, kPFANSISuiteVersion1, &ANSI_SUITE);
}

}  // namespace refhost
