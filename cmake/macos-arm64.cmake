# Cross build of the macOS module's Apple silicon slice: arm64, macOS 11 (the
# first release for those Macs) and later.
#   cmake -S . -B build/mac/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/macos-arm64.cmake
set(THIMBLEROUTE_MACOS_ARCH arm64)
set(THIMBLEROUTE_MACOS_MIN 11.0)
include(${CMAKE_CURRENT_LIST_DIR}/macos-common.cmake)
