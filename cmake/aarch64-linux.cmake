# Cross build of the reference host and the Mac module tests for aarch64 Linux,
# which run the Mac bundle's Apple silicon slice under qemu-aarch64-static.
#   cmake -S . -B build/mac-host-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux.cmake \
#         -DTHIMBLEROUTE_MAC_BUNDLE=.../Thimbleroute.plugin
# One C++ runtime, LLVM's, as on macOS: clang 16 with libc++, libc++abi and
# libunwind built for arm64 (Debian's packages, unpacked into
# THIMBLEROUTE_AARCH64_RUNTIME by ./run, with clang's runtime for the
# sanitizers); glibc and the start files from Debian's cross packages
# (libc6-dev-arm64-cross; libgcc-12-dev-arm64-cross, where clang finds them).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
# GoogleTest's project enables C as well.
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)

cmake_path(ABSOLUTE_PATH CMAKE_CURRENT_LIST_DIR NORMALIZE OUTPUT_VARIABLE _here)
cmake_path(GET _here PARENT_PATH _root)
set(THIMBLEROUTE_AARCH64_RUNTIME ${_root}/build/aarch64-runtime CACHE PATH
    "Debian's arm64 libc++, libc++abi, libunwind and clang runtime, unpacked (./run fetches them)")
set(THIMBLEROUTE_AARCH64_GLIBC /usr/aarch64-linux-gnu CACHE PATH
    "The cross glibc (Debian: libc6-dev-arm64-cross)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES THIMBLEROUTE_AARCH64_RUNTIME
     THIMBLEROUTE_AARCH64_GLIBC)
set(_llvm ${THIMBLEROUTE_AARCH64_RUNTIME}/usr/lib/llvm-16)
if(NOT EXISTS ${_llvm}/lib/libc++.so.1)
  message(FATAL_ERROR "No arm64 libc++ in ${THIMBLEROUTE_AARCH64_RUNTIME} (./run test fetches it)")
endif()

# clang looks for its sanitizer runtimes in its resource folder; this one joins
# the build machine's headers to the arm64 libraries.
set(_resource ${CMAKE_BINARY_DIR}/aarch64-clang-resource)
if(NOT EXISTS ${_resource}/lib/linux)
  file(MAKE_DIRECTORY ${_resource}/lib)
  file(CREATE_LINK /usr/lib/llvm-16/lib/clang/16/include ${_resource}/include SYMBOLIC)
  file(CREATE_LINK ${_llvm}/lib/clang/16/lib/linux ${_resource}/lib/linux SYMBOLIC)
endif()

# Headers from the cross glibc only; the link takes glibc's own linker scripts,
# which name its files by their full path, so it has no sysroot.
set(CMAKE_SYSROOT_COMPILE ${THIMBLEROUTE_AARCH64_GLIBC})
# libc++'s headers are the same for every architecture: the build machine's
# (libc++-16-dev) serve.
set(CMAKE_CXX_FLAGS_INIT "-resource-dir=${_resource} -stdlib=libc++")
set(CMAKE_C_FLAGS_INIT "-resource-dir=${_resource}")
# The run path: the unpacked runtime, then the cross glibc (which qemu's -L also
# serves the loader from).
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-rtlib=compiler-rt -unwindlib=libunwind -fuse-ld=lld -L${_llvm}/lib -Wl,-rpath,${_llvm}/lib -Wl,-rpath,${THIMBLEROUTE_AARCH64_GLIBC}/lib")

# Run explicitly under qemu (no binfmt registration needed): test discovery and
# the tests themselves.
find_program(THIMBLEROUTE_QEMU_AARCH64 qemu-aarch64-static REQUIRED
             DOC "QEMU's aarch64 user-mode emulator (Debian: qemu-user-static)")
set(CMAKE_CROSSCOMPILING_EMULATOR ${THIMBLEROUTE_QEMU_AARCH64} -L ${THIMBLEROUTE_AARCH64_GLIBC})

set(CMAKE_FIND_ROOT_PATH ${THIMBLEROUTE_AARCH64_GLIBC})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
