#include "imports.h"

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <set>
#include <string_view>

#include "../loaded_code.h"

namespace refhost::macho {

namespace {

// The libraries a Mac module may import from; the names they export are bound to
// this process's C library and its one C++ runtime (libc++, libc++abi, LLVM's
// libunwind), which use the same names as the Mac's.
constexpr std::array<std::string_view, 3> SYSTEM_LIBRARIES = {
    SYSTEM_LIBRARY, "/usr/lib/libc++.1.dylib", "/usr/lib/libc++abi.dylib"};

// Functions and objects bound by their C name (the Mach-O name without its
// leading underscore) to the same name here: their arguments are scalars,
// pointers and records laid out alike on both systems.
const std::set<std::string_view>& BoundByName() {
  static const std::set<std::string_view> names = {
      // <math.h>
      "acos", "asin", "atan", "atan2", "ceil", "cos", "exp", "fabs", "floor", "fmod", "hypot",
      "log", "log10", "lround", "pow", "round", "sin", "sqrt", "tan", "trunc", "acosf", "asinf",
      "atanf", "atan2f", "ceilf", "cosf", "expf", "fabsf", "floorf", "fmodf", "hypotf", "logf",
      "powf", "roundf", "sinf", "sqrtf", "tanf", "truncf",
      // <string.h>, <stdlib.h>: plain memory
      "memchr", "memcmp", "memcpy", "memmove", "memset", "strchr", "strcmp", "strlen", "strncmp",
      "malloc", "calloc", "realloc", "free", "abort",
      // The compiler's stack protector and fortified copies.
      "__stack_chk_fail", "__memcpy_chk", "__memmove_chk", "__memset_chk",
      // The C++ runtime: exceptions, their unwinding, allocation, guards.
      "__cxa_allocate_exception", "__cxa_free_exception", "__cxa_throw", "__cxa_rethrow",
      "__cxa_begin_catch", "__cxa_end_catch", "__cxa_get_exception_ptr",
      "__cxa_current_exception_type", "__cxa_pure_virtual", "__cxa_deleted_virtual",
      "__cxa_guard_acquire", "__cxa_guard_release", "__cxa_guard_abort", "__gxx_personality_v0",
      "_Unwind_Resume", "_ZSt9terminatev", "_Znwm", "_Znam", "_ZdlPv", "_ZdaPv", "_ZdlPvm",
      "_ZdaPvm", "_ZnwmRKSt9nothrow_t", "_ZnamRKSt9nothrow_t",
      // Type information of the fundamental types, and the classes that describe
      // class types (the vtables of their type information).
      "_ZTIi", "_ZTIj", "_ZTIl", "_ZTIm", "_ZTIx", "_ZTIy", "_ZTIs", "_ZTIt", "_ZTIc", "_ZTIh",
      "_ZTIa", "_ZTIb", "_ZTIf", "_ZTId", "_ZTIPKc", "_ZTIPc", "_ZTIPv",
      "_ZTVN10__cxxabiv117__class_type_infoE", "_ZTVN10__cxxabiv120__si_class_type_infoE",
      "_ZTVN10__cxxabiv121__vmi_class_type_infoE"};
  return names;
}

// Names this host knows and will not bind, with the reason.
struct Refusal {
  std::string_view prefix;  // a whole name, or a family when it ends in '_'
  std::string_view why;
};
constexpr std::array<Refusal, 14> REFUSED = {{
    {"pthread_", "the pthread types are laid out differently on macOS and Linux"},
    {"stat", "struct stat is laid out differently on macOS and Linux"},
    {"fstat", "struct stat is laid out differently on macOS and Linux"},
    {"lstat", "struct stat is laid out differently on macOS and Linux"},
    {"setjmp", "jmp_buf is laid out differently on macOS and Linux"},
    {"_setjmp", "jmp_buf is laid out differently on macOS and Linux"},
    {"sigsetjmp", "jmp_buf is laid out differently on macOS and Linux"},
    {"longjmp", "jmp_buf is laid out differently on macOS and Linux"},
    {"_longjmp", "jmp_buf is laid out differently on macOS and Linux"},
    {"siglongjmp", "jmp_buf is laid out differently on macOS and Linux"},
    {"__error", "errno is reached differently on macOS and Linux"},
    {"__cxa_atexit", "a destructor registered against the module would outlive its unloading"},
    {"_tlv_bootstrap", "thread-local variables are not set up by this loader"},
    {"__chkstk_darwin", "Darwin's stack probe for large frames, with no counterpart here"},
}};

// Names refused only where the two systems' conventions part: on arm64, Darwin
// passes variadic arguments on the stack, where glibc reads them from
// registers; its va_list is a pointer, glibc's a record; and its long double is
// a double, glibc's a 128-bit float. Bound to glibc, each would read or return
// the wrong values silently. (On x86_64 both systems agree on all three; these
// names are refused there as unknown, like any name not listed.)
#if defined(__aarch64__)
struct RefusedNames {
  std::initializer_list<std::string_view> names;
  std::string_view why;
};
const RefusedNames ARM64_REFUSED[] = {
    {{"printf", "fprintf", "sprintf", "snprintf", "asprintf", "dprintf", "scanf", "fscanf",
      "sscanf", "open", "openat", "fcntl", "ioctl", "execl", "execle", "execlp", "syslog",
      "__sprintf_chk", "__snprintf_chk"},
     "variadic: Darwin arm64 passes variadic arguments on the stack, glibc reads them from "
     "registers"},
    {{"vprintf", "vfprintf", "vsprintf", "vsnprintf", "vasprintf", "vdprintf", "vscanf",
      "vfscanf", "vsscanf", "vsyslog", "__vsprintf_chk", "__vsnprintf_chk"},
     "va_list is a pointer on Darwin arm64 and a record on aarch64 Linux"},
    {{"acosl", "asinl", "atanl", "atan2l", "cbrtl", "ceill", "copysignl", "cosl", "coshl", "expl",
      "exp2l", "fabsl", "floorl", "fmal", "fmaxl", "fminl", "fmodl", "frexpl", "hypotl", "ldexpl",
      "llroundl", "logl", "log10l", "log2l", "lroundl", "modfl", "nearbyintl", "powl",
      "remainderl", "rintl", "roundl", "scalbnl", "sinl", "sinhl", "sqrtl", "strtold", "tanl",
      "tanhl", "truncl"},
     "long double is 64-bit on Darwin arm64 and 128-bit on aarch64 Linux"},
};
#endif

// The value the module's stack protector compares against: random per process.
std::uintptr_t stack_guard = [] {
  std::random_device random;
  return (std::uintptr_t{random()} << 32) ^ random() ^ 0xFF0A0000u;  // with a NUL and a newline
}();

// Lazy binds are all bound at load, so the module's stub helper never calls the
// binder; should it, that is this loader's fault and no place to go on from.
[[noreturn]] void LazyBinderCalled() {
  std::fputs("refhost: a Mac module called dyld_stub_binder, but its lazy binds were bound at load\n",
             stderr);
  std::abort();
}

// The address `name` (C spelling) binds to, or null with `why` said.
void* Resolve(const std::string& name, std::string& why) {
  if (name == "__stack_chk_guard") return &stack_guard;
  if (name.find('$') != std::string::npos) {
    why = "a macOS variant of a C library function, with no counterpart here";
    return nullptr;
  }
#if defined(__aarch64__)
  for (const RefusedNames& refused : ARM64_REFUSED) {
    for (std::string_view refused_name : refused.names) {
      if (name == refused_name) {
        why = std::string(refused.why);
        return nullptr;
      }
    }
  }
#endif
  for (const Refusal& refusal : REFUSED) {
    const bool family = refusal.prefix.back() == '_';
    if (family ? name.starts_with(refusal.prefix) : name == refusal.prefix) {
      why = std::string(refusal.why);
      return nullptr;
    }
  }
  if (BoundByName().count(name) == 0) {
    why = "not among the imports this host binds (refhost/machinery/macho/imports.cpp)";
    return nullptr;
  }
  void* address = dlsym(RTLD_DEFAULT, name.c_str());
  if (address == nullptr) why = "not found in this process";
  return address;
}

}  // namespace

std::vector<void*> ResolveImports(const std::vector<ImportRequest>& requests) {
  std::vector<void*> addresses;
  std::set<std::string> refused;  // a symbol bound in several places is named once
  for (const ImportRequest& request : requests) {
    std::string why;
    void* address = nullptr;
    bool known_library = false;
    for (std::string_view library : SYSTEM_LIBRARIES) known_library |= request.library == library;
    if (!known_library) {
      why = "imported from " + request.library + ", which this host does not stand in for";
    } else if (request.symbol == "dyld_stub_binder") {
      address = reinterpret_cast<void*>(&LazyBinderCalled);
    } else if (request.symbol.empty() || request.symbol[0] != '_') {
      why = "not a C symbol";
    } else {
      address = Resolve(request.symbol.substr(1), why);
    }
    if (address == nullptr && !(request.weak && known_library)) {
      refused.insert(request.symbol + ": " + why);
    }
    addresses.push_back(address);
  }
  if (!refused.empty()) {
    std::string list;
    for (const std::string& line : refused) list += "\n  " + line;
    throw ModuleError("imports this host cannot bind:" + list);
  }
  return addresses;
}

}  // namespace refhost::macho
