# thimbleroute_add_module(TARGET OBJECTS): the loadable module, Thimbleroute.aex,
# exporting EntryPointFunc and nothing else, with its property list.

if(WIN32)
  enable_language(RC)
  include(ExternalProject)
  # A build folder keeps the compilers it was first configured with, so one made
  # before the toolchain chose a thread model can hold the other model's.
  if(THIMBLEROUTE_MINGW_THREADS AND NOT CMAKE_CXX_COMPILER MATCHES "-${THIMBLEROUTE_MINGW_THREADS}$")
    message(FATAL_ERROR "This build uses ${CMAKE_CXX_COMPILER}, not the "
                        "${THIMBLEROUTE_MINGW_THREADS} thread model's compiler: "
                        "delete ${CMAKE_BINARY_DIR} and configure it again")
  endif()
endif()

set(THIMBLEROUTE_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR}/../plugin/resources)
cmake_path(NORMAL_PATH THIMBLEROUTE_RESOURCES_DIR)

# The property list names the entry function under the key of the module's
# architecture: "wx86" for 32-bit x86, "8664" for 64-bit x86. Other builds (Linux)
# are 64-bit and write the 64-bit list; the reference host reads the key of its own
# architecture.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(THIMBLEROUTE_ENTRY_KEY wx86)
else()
  set(THIMBLEROUTE_ENTRY_KEY 8664)
endif()

# pipl_generator runs during the build, so it is built for the build machine. A
# native build makes it an ordinary target; a cross build compiles it with the
# build machine's own compiler.
function(_thimbleroute_pipl_generator out_command out_depends)
  set(source ${THIMBLEROUTE_RESOURCES_DIR}/pipl_generator.cpp)
  if(NOT CMAKE_CROSSCOMPILING)
    if(NOT TARGET thimbleroute_pipl_generator)
      add_executable(thimbleroute_pipl_generator ${source})
    endif()
    set(${out_command} thimbleroute_pipl_generator PARENT_SCOPE)
    set(${out_depends} thimbleroute_pipl_generator PARENT_SCOPE)
    return()
  endif()
  find_program(THIMBLEROUTE_BUILD_CXX NAMES c++ g++ clang++
               DOC "C++ compiler of the build machine, for the build's own tools")
  if(NOT THIMBLEROUTE_BUILD_CXX)
    message(FATAL_ERROR "No C++ compiler for the build machine (needed for pipl_generator)")
  endif()
  set(generator ${CMAKE_BINARY_DIR}/build-tools/pipl_generator)
  if(NOT TARGET thimbleroute_pipl_generator_build)
    add_custom_command(
      OUTPUT ${generator}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/build-tools
      COMMAND ${THIMBLEROUTE_BUILD_CXX} -std=c++20 -Wall -Wextra -Wpedantic -Wshadow
              -Wconversion -Wno-sign-conversion -MD -MF ${generator}.d -o ${generator} ${source}
      DEPENDS ${source}
      DEPFILE ${generator}.d
      COMMENT "Building pipl_generator for the build machine"
      VERBATIM)
    add_custom_target(thimbleroute_pipl_generator_build DEPENDS ${generator})
  endif()
  set(${out_command} ${generator} PARENT_SCOPE)
  set(${out_depends} ${generator} thimbleroute_pipl_generator_build PARENT_SCOPE)
endfunction()

# A Windows build whose compilers use the posix thread model (one that builds the
# reference host and the tests) does not link the module from its own objects: its
# C++ runtime would bring winpthreads in. The module is built instead, from the
# same sources, by a module-only build with the win32 thread model inside this
# one, and written where this build's own would be. TARGET names that file, so
# the tests load the module as it ships.
function(_thimbleroute_lean_module target)
  set(module_file ${CMAKE_CURRENT_BINARY_DIR}/Thimbleroute.aex)
  ExternalProject_Add(${target}_lean_build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/lean-module
    PREFIX ${CMAKE_BINARY_DIR}/lean-module-steps
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DTHIMBLEROUTE_MODULE_ONLY=ON
               -DTHIMBLEROUTE_MINGW_THREADS=win32
               -DCMAKE_LIBRARY_OUTPUT_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
    INSTALL_COMMAND ""
    # Its configuration is shown only if it fails; its compilation always.
    LOG_CONFIGURE ON
    LOG_OUTPUT_ON_FAILURE ON
    # Its own build decides what is out of date.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${module_file})
  add_library(${target} MODULE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${module_file})
  add_dependencies(${target} ${target}_lean_build)
endfunction()

# One slice of the Mac bundle: the executable as Contents/MacOS holds it (a
# Mach-O bundle with no suffix), and beside it the bundle's other files
# (Contents/Info.plist, PkgInfo, Resources/Thimbleroute.rsrc) under Contents/,
# and the effect's identity for the download's install text.
# The link takes the system libraries from the stand-in SDK's text stubs, which
# list only what the module may import: a new import fails the link. lld signs
# the executable ad hoc (Apple silicon runs no unsigned code; asked for on Intel
# too, where it is not the default).
function(_thimbleroute_mac_module target generator generator_depends)
  set_target_properties(${target} PROPERTIES SUFFIX "")
  target_link_options(${target} PRIVATE -nostdlib -Wl,-exported_symbol,_EntryPointFunc
    -Wl,-adhoc_codesign -Wl,-dead_strip $<$<CONFIG:Release,MinSizeRel>:-Wl,-x>)
  target_link_libraries(${target} PRIVATE System c++)
  set(contents ${CMAKE_CURRENT_BINARY_DIR}/Contents)
  set(identity ${CMAKE_CURRENT_BINARY_DIR}/effect_identity.cmake)
  set(files ${contents}/Info.plist ${contents}/PkgInfo ${contents}/Resources/Thimbleroute.rsrc
            ${identity})
  add_custom_command(
    OUTPUT ${files}
    COMMAND ${generator} mac ${contents} ${PROJECT_VERSION} ${CMAKE_OSX_DEPLOYMENT_TARGET}
    COMMAND ${generator} identity ${identity}
    DEPENDS ${generator_depends}
    COMMENT "Writing the bundle's Info.plist, PkgInfo and resource file"
    VERBATIM)
  add_custom_target(${target}_bundle_files DEPENDS ${files})
  add_dependencies(${target} ${target}_bundle_files)
endfunction()

function(thimbleroute_add_module target objects)
  if(WIN32 AND THIMBLEROUTE_MINGW_THREADS STREQUAL "posix")
    _thimbleroute_lean_module(${target})
    return()
  endif()

  add_library(${target} MODULE $<TARGET_OBJECTS:${objects}>)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".aex"
    OUTPUT_NAME "Thimbleroute"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  # The property list, written beside the module: Windows modules embed it as a
  # resource, and the reference host reads it from there on other systems.
  _thimbleroute_pipl_generator(generator generator_depends)
  set(pipl ${CMAKE_CURRENT_BINARY_DIR}/Thimbleroute.pipl)
  add_custom_command(
    OUTPUT ${pipl}
    COMMAND ${generator} ${THIMBLEROUTE_ENTRY_KEY} ${pipl}
    DEPENDS ${generator_depends}
    COMMENT "Writing the property list (${THIMBLEROUTE_ENTRY_KEY}) of ${target}"
    VERBATIM)
  add_custom_target(${target}_property_list DEPENDS ${pipl})
  add_dependencies(${target} ${target}_property_list)

  if(WIN32)
    # The definition file pins the export's name (undecorated) and ordinal 1; the C
    # and C++ runtimes are linked in so the module imports system DLLs only.
    target_sources(${target} PRIVATE
      ${THIMBLEROUTE_RESOURCES_DIR}/Thimbleroute.def
      ${THIMBLEROUTE_RESOURCES_DIR}/Thimbleroute.rc)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    # Lean: unused sections are dropped, and a release build's symbols stripped.
    # std::terminate's default handler demangles the exception's type and prints
    # it to a console the host does not have before it aborts; it would bring in
    # the demangler and a printf, half the module. Defining the handler's name as
    # abort keeps the linker from taking it in: std::terminate aborts at once.
    # (The names are as linked: 32-bit x86 puts an underscore before each symbol.)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(symbol_prefix _)
    else()
      set(symbol_prefix "")
    endif()
    target_link_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s> -Wl,--gc-sections
      "-Wl,--defsym,${symbol_prefix}_ZN9__gnu_cxx27__verbose_terminate_handlerEv=${symbol_prefix}abort")
    # windres looks for the files the script names on its include path.
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}
                               ${THIMBLEROUTE_RESOURCES_DIR})
    set_source_files_properties(${THIMBLEROUTE_RESOURCES_DIR}/Thimbleroute.rc PROPERTIES
      OBJECT_DEPENDS "${pipl};${THIMBLEROUTE_RESOURCES_DIR}/Thimbleroute.manifest")
  elseif(APPLE)
    _thimbleroute_mac_module(${target} ${generator} "${generator_depends}")
  else()
    set(exports ${THIMBLEROUTE_RESOURCES_DIR}/exports.map)
    target_link_options(${target} PRIVATE -Wl,--version-script=${exports} -Wl,--no-undefined)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports})
  endif()
endfunction()
