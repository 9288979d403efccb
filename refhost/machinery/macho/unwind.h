// The slice's unwind rules registered with this process's unwinder, so that a C++
// exception thrown inside the module is caught inside it. The linker keeps a
// DWARF entry (in __eh_frame) only for a function its compact unwind encoding
// cannot describe; every other function's rules are the compact entries in
// __unwind_info. Those are turned into DWARF entries here; the others are
// registered as they are. Deregistered when destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"
#include "slice.h"

namespace refhost::macho {

class UnwindEntries {
 public:
  // Reads __unwind_info of the mapped image (its personality pointers bound) and
  // registers an entry for every function it describes. Throws ModuleError when
  // the section is malformed or this process's unwinder is not LLVM's libunwind.
  UnwindEntries(const Slice& slice, const Image& image);
  ~UnwindEntries();
  UnwindEntries(const UnwindEntries&) = delete;
  UnwindEntries& operator=(const UnwindEntries&) = delete;

 private:
  std::vector<std::uint8_t> converted_;  // the CIEs and FDEs made here; never resized once built
  std::vector<std::uintptr_t> registered_;
  void (*remove_)(std::uintptr_t) = nullptr;
};

}  // namespace refhost::macho
