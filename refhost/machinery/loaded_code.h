// A module's code once loaded, whatever its object format: the functions it
// exports and the property list it carries. One loader per format, each its own
// implementation of this: the system's own (dlopen, LoadLibrary) and the Mach-O
// bundle loader, and the module compiled into the program itself (the WebAssembly
// core, which can load no code); Module picks one by the file and knows nothing
// more of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "property_list.h"

namespace refhost {

class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opened first, started after: the host reads and checks the property list of an
// opened module before any of its code runs.
class LoadedCode {
 public:
  virtual ~LoadedCode() = default;
  // Makes the code ready to call: a Mac bundle is mapped, bound and initialised
  // here; the system's loader has done all that when it opened the file.
  // Throws ModuleError.
  virtual void Start() = 0;
  // The exported function `name`, as spelt in C source; null if there is none.
  // Only once started.
  virtual void* FindFunction(const std::string& name) const = 0;
  // The list's bytes as the module's system stores them. Throws PropertyListError.
  virtual std::vector<std::uint8_t> PropertyListBytes() const = 0;
  virtual PropertyListForm ListForm() const = 0;
};

// The name under which a program that holds the module compiled in (the
// WebAssembly core) finds it: a path, so that everything that names a module file
// can name it.
inline constexpr char COMPILED_IN_MODULE[] = "compiled-in:Thimbleroute.aex";

// Opens `file` with the loader its format needs: the compiled-in module by its
// name, where the program holds one; a Mac bundle (the .plugin folder,
// or a Mach-O file) with the Mach-O loader, anything else with the system's.
// Throws ModuleError saying why (without the file's name, which the caller adds).
std::unique_ptr<LoadedCode> OpenCode(const std::filesystem::path& file);

// The loaders OpenCode picks from.
std::unique_ptr<LoadedCode> OpenSystemLibrary(const std::filesystem::path& file);
// A Mac module's exceptions can be caught only with its unwind rules registered;
// `register_unwind_rules` false is for showing that (a test), never for a host.
std::unique_ptr<LoadedCode> OpenMachOBundle(const std::filesystem::path& file,
                                            bool register_unwind_rules = true);
// The module compiled into this program when `file` is its name, else null (and
// always null in a program built without it, see THIMBLEROUTE_COMPILED_IN).
std::unique_ptr<LoadedCode> OpenCompiledIn(const std::filesystem::path& file);

}  // namespace refhost
