// A program built without the module compiled in (every native build: they load
// the module from its file) has none to open by name.
#include "loaded_code.h"

#if !defined(THIMBLEROUTE_COMPILED_IN)
namespace refhost {

std::unique_ptr<LoadedCode> OpenCompiledIn(const std::filesystem::path&) { return nullptr; }

}  // namespace refhost
#endif
