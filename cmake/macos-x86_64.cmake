# Cross build of the macOS module's Intel slice: x86_64, macOS 10.13 and later.
# Below macOS 12 the linker writes classic rebase and bind information, not
# chained fixups, which the reference host's loader reads.
#   cmake -S . -B build/mac/x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/macos-x86_64.cmake
set(THIMBLEROUTE_MACOS_ARCH x86_64)
set(THIMBLEROUTE_MACOS_MIN 10.13)
include(${CMAKE_CURRENT_LIST_DIR}/macos-common.cmake)
