# cmake -DSLICE_X86_64=... -DSLICE_ARM64=... -DCONTENTS=... -DBUNDLE=... -P MacBundle.cmake
#
# Assembles the Mac bundle BUNDLE (Thimbleroute.plugin) from the two slices' Mac
# builds: Contents/MacOS/Thimbleroute, one universal file joining the x86_64 and
# arm64 executables as linked (each keeps its own ad-hoc signature), and the files
# that describe the bundle, as the x86_64 build wrote them under CONTENTS (its
# Info.plist names the lower of the two minimum systems). The bundle is made
# afresh each time, so nothing stale stays inside it.

foreach(var SLICE_X86_64 SLICE_ARM64 CONTENTS BUNDLE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "MacBundle: ${var} is not set")
  endif()
endforeach()
foreach(input ${SLICE_X86_64} ${SLICE_ARM64} ${CONTENTS}/Info.plist ${CONTENTS}/PkgInfo)
  if(NOT EXISTS "${input}")
    message(FATAL_ERROR "MacBundle: no ${input}")
  endif()
endforeach()
foreach(var SLICE_X86_64 SLICE_ARM64 CONTENTS BUNDLE)
  file(REAL_PATH ${${var}} ${var})
endforeach()

find_program(LIPO NAMES llvm-lipo-16 llvm-lipo REQUIRED)
cmake_path(GET SLICE_X86_64 FILENAME executable)

file(REMOVE_RECURSE ${BUNDLE})
file(MAKE_DIRECTORY ${BUNDLE}/Contents/MacOS)
file(COPY ${CONTENTS}/Info.plist ${CONTENTS}/PkgInfo ${CONTENTS}/Resources
     DESTINATION ${BUNDLE}/Contents)
execute_process(
  COMMAND ${LIPO} -create ${SLICE_X86_64} ${SLICE_ARM64}
          -output ${BUNDLE}/Contents/MacOS/${executable}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "MacBundle: ${LIPO} could not join the slices")
endif()
file(CHMOD ${BUNDLE}/Contents/MacOS/${executable}
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)
message(STATUS "Mac bundle: ${BUNDLE}")
