# nlohmann_json::nlohmann_json for a cross build (Windows, WebAssembly), where the
# build machine's packages cannot be linked: the library is header-only, so the
# build machine's headers serve. They are staged in a folder of their own, because
# adding the system's include folder to a cross compilation would bring in the
# build machine's C library headers as well.

# /usr/include named: emscripten's toolchain searches no system folder.
find_path(THIMBLEROUTE_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp
          PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          DOC "Folder holding nlohmann/json.hpp (Debian: nlohmann-json3-dev)")
if(NOT THIMBLEROUTE_NLOHMANN_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found (Debian: nlohmann-json3-dev)")
endif()
set(_staged ${CMAKE_BINARY_DIR}/cross-include)
file(COPY ${THIMBLEROUTE_NLOHMANN_JSON_INCLUDE}/nlohmann DESTINATION ${_staged})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${_staged})
