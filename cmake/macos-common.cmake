# Shared by the macOS toolchain files: the module for one Mac architecture
# (THIMBLEROUTE_MACOS_ARCH, THIMBLEROUTE_MACOS_MIN), cross-built with Debian's
# LLVM 16: clang for the code, ld64.lld for the Mach-O link (lld 14 writes a wrong
# __eh_frame address for x86_64). There is no Apple SDK here: macos-sdk/ holds
# stand-ins for the few system headers the module reaches and text stubs of the
# two system libraries it may import from. Only the module is built: nothing
# built for the Mac can run here but through the reference host's loader.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${THIMBLEROUTE_MACOS_ARCH})
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_COMPILER_TARGET ${THIMBLEROUTE_MACOS_ARCH}-apple-macos${THIMBLEROUTE_MACOS_MIN})
set(CMAKE_OSX_ARCHITECTURES ${THIMBLEROUTE_MACOS_ARCH})
set(CMAKE_OSX_DEPLOYMENT_TARGET ${THIMBLEROUTE_MACOS_MIN})
cmake_path(ABSOLUTE_PATH CMAKE_CURRENT_LIST_DIR NORMALIZE OUTPUT_VARIABLE _here)
cmake_path(GET _here PARENT_PATH _root)
set(CMAKE_OSX_SYSROOT ${_root}/macos-sdk)
set(THIMBLEROUTE_MODULE_ONLY ON CACHE BOOL "Build only the module (cross builds)" FORCE)

# The compiler's checks compile and archive, never link: a Mac program cannot be
# linked without the real SDK's start files.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES THIMBLEROUTE_MACOS_ARCH THIMBLEROUTE_MACOS_MIN)

# libc++'s headers as Debian ships them are the Mac's (same std::__1 names). The
# module uses no wide characters and starts no threads: configured without them,
# libc++ asks the stand-in headers for neither wchar.h nor pthread.h.
set(CMAKE_CXX_FLAGS_INIT "-D_LIBCPP_HAS_NO_WIDE_CHARACTERS -D_LIBCPP_HAS_NO_THREADS")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld --ld-path=ld64.lld-16")

set(CMAKE_FIND_ROOT_PATH ${CMAKE_OSX_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
