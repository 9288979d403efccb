# The web players (players/package.json, pinned by its lock file) installed with
# npm into the build folder, with the scripts that drive them in headless Chromium
# (tests/players/*.mjs) beside them: an ES module finds its packages only in a
# node_modules folder above it. Sets THIMBLEROUTE_PLAYERS_DIR and makes the target
# web_players.
function(thimbleroute_web_players)
  find_program(NODE_PROGRAM node REQUIRED)
  find_program(NPM_PROGRAM npm REQUIRED)
  find_program(CHROMIUM_PROGRAM chromium REQUIRED)
  set(dir ${CMAKE_BINARY_DIR}/players)
  foreach(file package.json package-lock.json)
    configure_file(${PROJECT_SOURCE_DIR}/players/${file} ${dir}/${file} COPYONLY)
  endforeach()
  file(GLOB scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/players/*.mjs)
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME)
    configure_file(${script} ${dir}/${name} COPYONLY)
  endforeach()
  add_custom_command(
    OUTPUT ${dir}/node_modules/.package-lock.json
    COMMAND ${NPM_PROGRAM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
    DEPENDS ${dir}/package.json ${dir}/package-lock.json
    WORKING_DIRECTORY ${dir}
    COMMENT "Installing the web players from their lock file")
  add_custom_target(web_players DEPENDS ${dir}/node_modules/.package-lock.json)
  set(THIMBLEROUTE_PLAYERS_DIR ${dir} PARENT_SCOPE)
  set(THIMBLEROUTE_CHROMIUM ${CHROMIUM_PROGRAM} PARENT_SCOPE)
endfunction()
