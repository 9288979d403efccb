/*
 * Picks the loader for a module path and opens it with that loader, trying the compiled-in
 * module's name before touching the filesystem. Folders count only as .plugin bundles. A regular
 * file goes to the Mach-O loader when its first four bytes match a known Mach-O magic number, and
 * otherwise to the system loader.
 */
#include "loaded_code.h"

#include <array>
#include <fstream>

namespace refhost {

namespace {

// The first four bytes of a Mach-O file: thin 64-bit, thin 32-bit or universal,
// in either byte order as read on this machine.
bool StartsLikeMachO(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 4> magic{};
  // A file shorter than four bytes fails the read and is treated as not Mach-O.
  if (!in.read(reinterpret_cast<char*>(magic.data()), magic.size())) return false;
  const std::uint32_t big = static_cast<std::uint32_t>(magic[0]) << 24 |
                            static_cast<std::uint32_t>(magic[1]) << 16 |
                            static_cast<std::uint32_t>(magic[2]) << 8 | magic[3];
  for (std::uint32_t known : {0xCAFEBABEu, 0xCAFEBABFu, 0xFEEDFACFu, 0xFEEDFACEu}) {
    // The byte-reversed form of `known`, so a file written in the other byte order also matches:
    // bytes CA FE BA BE give big 0xCAFEBABE, and bytes BE BA FE CA match the same entry through
    // `swapped`.
    const std::uint32_t swapped = (known >> 24) | (known >> 8 & 0xFF00u) |
                                  (known << 8 & 0xFF0000u) | (known << 24);
    if (big == known || big == swapped) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<LoadedCode> OpenCode(const std::filesystem::path& file) {
  // First, because that name is not a file on disk and the checks below would refuse it.
  if (std::unique_ptr<LoadedCode> compiled_in = OpenCompiledIn(file)) return compiled_in;
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    if (file.extension() == ".plugin") return OpenMachOBundle(file);
    throw ModuleError("a folder, and not a .plugin bundle");
  }
  // Filesystem errors land in `ec`, not in an exception, so an unreadable path also ends here.
  if (!std::filesystem::is_regular_file(file, ec)) throw ModuleError("no such file");
  if (StartsLikeMachO(file)) return OpenMachOBundle(file);
  return OpenSystemLibrary(file);
}

}  // namespace refhost
