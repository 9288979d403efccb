/*
 * Finds the effect module: the compiled-in module under Emscripten; otherwise Thimbleroute.aex
 * beside the running executable when it exists; otherwise the built module's path.
 */
#include <system_error>

#include "commands.h"
#include "refhost/machinery/loaded_code.h"

namespace thimbleroute_cli {

std::filesystem::path DefaultModulePath() {
#if defined(__EMSCRIPTEN__)
  return refhost::COMPILED_IN_MODULE;
#else
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path beside = self.parent_path() / "Thimbleroute.aex";
    if (std::filesystem::exists(beside, ec)) return beside;
  }
  return THIMBLEROUTE_BUILT_MODULE;
#endif
}

}  // namespace thimbleroute_cli
