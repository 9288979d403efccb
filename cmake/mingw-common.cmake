# Shared by the MinGW-w64 toolchain files: Debian's cross compilers for the target
# named by THIMBLEROUTE_MINGW_TRIPLE, in one of their two thread models:
# - win32: the C++ runtime keeps its few locks on Windows' own critical sections
#   and needs no threading library. The module is built with it, so it carries no
#   threading runtime and imports only what every Windows it is meant for has.
# - posix: the C++ runtime runs on winpthreads, which gives it std::thread and
#   std::mutex; the reference host and the tests (GoogleTest) are built with it.
# A module-only build takes win32, any other posix; a build with posix gets its
# module from a win32 build of its own (see ThimblerouteModule.cmake).
set(CMAKE_SYSTEM_NAME Windows)

if(NOT THIMBLEROUTE_MINGW_THREADS)
  if(THIMBLEROUTE_MODULE_ONLY)
    set(THIMBLEROUTE_MINGW_THREADS win32)
  else()
    set(THIMBLEROUTE_MINGW_THREADS posix)
  endif()
endif()
if(NOT THIMBLEROUTE_MINGW_THREADS MATCHES "^(win32|posix)$")
  message(FATAL_ERROR "THIMBLEROUTE_MINGW_THREADS is win32 or posix, not ${THIMBLEROUTE_MINGW_THREADS}")
endif()
set(THIMBLEROUTE_MINGW_THREADS ${THIMBLEROUTE_MINGW_THREADS} CACHE STRING
    "Thread model of the MinGW-w64 compilers: win32 (the module's) or posix")
# try_compile's test projects read this file again: they must pick the same compilers.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES THIMBLEROUTE_MINGW_THREADS)

set(CMAKE_C_COMPILER ${THIMBLEROUTE_MINGW_TRIPLE}-gcc-${THIMBLEROUTE_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${THIMBLEROUTE_MINGW_TRIPLE}-g++-${THIMBLEROUTE_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${THIMBLEROUTE_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the target's tree only; programs
# (the build's own tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${THIMBLEROUTE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry the C and C++ runtimes inside, so they run with no MinGW DLL
# beside them (the module does the same, in ThimblerouteModule.cmake).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
