# A build of the reference host and the module tests that runs the Mac bundle's
# slice of this build's architecture (THIMBLEROUTE_MAC_BUNDLE names the .plugin
# folder): the Intel slice on x86_64, the Apple silicon slice on aarch64 (cross-built,
# see cmake/aarch64-linux.cmake). The Mach-O
# loader binds the module's C++ runtime imports to this process's, and that
# runtime must be the one that unwinds through the module, where the loader
# registers its unwind rules: so the process has one C++ runtime, as on macOS,
# LLVM's (libc++, libc++abi, libunwind), and is built with clang to link it.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "THIMBLEROUTE_MAC_BUNDLE needs clang (configure with CXX=clang++-16)")
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set(THIMBLEROUTE_MAC_SLICE_ARCH x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
  set(THIMBLEROUTE_MAC_SLICE_ARCH arm64)
else()
  message(FATAL_ERROR "The Mac bundle's slices run on x86_64 or aarch64 only")
endif()
set(THIMBLEROUTE_MACH_O ON)
add_compile_options(-stdlib=libc++)
add_link_options(-stdlib=libc++ -rtlib=compiler-rt -unwindlib=libunwind)

# The Mach-O format's declarations and the compact unwind encoding, from LLVM's
# headers (Debian: llvm-16-dev and libunwind-16-dev); the headers only, no library.
find_path(THIMBLEROUTE_LLVM_INCLUDE llvm/BinaryFormat/MachO.h
          HINTS /usr/lib/llvm-16/include NO_CMAKE_FIND_ROOT_PATH
          DOC "LLVM's headers (Debian: llvm-16-dev)")
find_path(THIMBLEROUTE_COMPACT_UNWIND_INCLUDE mach-o/compact_unwind_encoding.h
          HINTS /usr/lib/llvm-16/include NO_CMAKE_FIND_ROOT_PATH
          DOC "libunwind's headers (Debian: libunwind-16-dev)")
if(NOT THIMBLEROUTE_LLVM_INCLUDE OR NOT THIMBLEROUTE_COMPACT_UNWIND_INCLUDE)
  message(FATAL_ERROR "LLVM's Mach-O headers not found (Debian: llvm-16-dev, libunwind-16-dev)")
endif()
