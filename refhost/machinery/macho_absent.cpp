// A reference host built without the Mach-O loader (it needs LLVM's libunwind
// and libc++, see THIMBLEROUTE_MACH_O) says so when given a Mac bundle.
#include "loaded_code.h"

#if !defined(THIMBLEROUTE_MACH_O)
namespace refhost {

std::unique_ptr<LoadedCode> OpenMachOBundle(const std::filesystem::path&, bool) {
  throw ModuleError(
      "a Mac bundle, and this reference host was built without its Mach-O loader "
      "(configure with THIMBLEROUTE_MACH_O=ON, with clang and libc++)");
}

}  // namespace refhost
#endif
