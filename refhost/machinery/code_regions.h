// Where loaded module code lies in this process, with what the host must know
// of it beyond its functions: a name for reports (the crash guard's), and
// whether its variadic calls follow Darwin arm64's convention (every variadic
// argument on the stack), which the host's variadic callbacks must then follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace refhost {

struct CodeRegion {
  char name[128] = {};  // the module file's name, cut to fit
  std::uintptr_t base = 0;
  std::size_t size = 0;
  bool variadic_on_stack = false;
};

// Registers a region for its lifetime. Throws ModuleError when too many are
// registered at once.
class CodeRegionRegistration {
 public:
  CodeRegionRegistration(const std::string& name, const void* base, std::size_t size,
                         bool variadic_on_stack);
  ~CodeRegionRegistration();
  CodeRegionRegistration(const CodeRegionRegistration&) = delete;
  CodeRegionRegistration& operator=(const CodeRegionRegistration&) = delete;

 private:
  int slot_;
};

// Copies the registered region holding `address` into `region`; false if none
// does. Takes no lock and allocates nothing, so a signal handler may call it.
bool FindCodeRegion(const void* address, CodeRegion& region);

}  // namespace refhost
