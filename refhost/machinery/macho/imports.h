// The imports this host binds a Mac module's to, by name, in this process: the C
// library and the C++ runtime. Only functions and objects whose types are laid
// out, and whose arguments are passed, alike on macOS and Linux (x86_64 or
// aarch64) are bound; the others are refused with the
// reason, and any name not listed is refused as unknown, so a new import is a
// decision made here, not a surprise at run time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace refhost::macho {

// The C library's install name, which a bind by flat lookup is taken from.
inline constexpr std::string_view SYSTEM_LIBRARY = "/usr/lib/libSystem.B.dylib";

struct ImportRequest {
  std::string symbol;   // as the Mach-O file spells it: "_atan2"
  std::string library;  // the install name it is imported from
  bool weak = false;    // may be missing
};

// The address each request binds to, in order. Throws ModuleError listing every
// request that cannot be bound, each with its reason.
std::vector<void*> ResolveImports(const std::vector<ImportRequest>& requests);

}  // namespace refhost::macho
