# The web players (players/package.json, pinned by its lock file) installed with
# npm into the build folder, with the scripts that drive them in headless Chromium
# (tests/players/*.mjs) beside them: an ES module finds its packages only in a
# node_modules folder above it.

# `npm ci` in DIR, whose package.json and lock file are already copied there:
# the target TARGET, out of date when either file changes.
function(thimbleroute_npm_ci target dir what)
  find_program(NPM_PROGRAM npm REQUIRED)
  add_custom_command(
    OUTPUT ${dir}/node_modules/.package-lock.json
    COMMAND ${NPM_PROGRAM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
    DEPENDS ${dir}/package.json ${dir}/package-lock.json
    WORKING_DIRECTORY ${dir}
    COMMENT "Installing ${what} from its lock file")
  add_custom_target(${target} DEPENDS ${dir}/node_modules/.package-lock.json)
endfunction()

# The install alone, made once however many parts ask for it: the target
# web_players. The host's playable preview needs only this (lottie-web's script);
# sets THIMBLEROUTE_PLAYERS_DIR.
function(thimbleroute_players_install)
  set(dir ${CMAKE_BINARY_DIR}/players)
  set(THIMBLEROUTE_PLAYERS_DIR ${dir} PARENT_SCOPE)
  if(TARGET web_players)
    return()
  endif()
  foreach(file package.json package-lock.json)
    configure_file(${PROJECT_SOURCE_DIR}/players/${file} ${dir}/${file} COPYONLY)
  endforeach()
  file(GLOB scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/players/*.mjs)
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME)
    configure_file(${script} ${dir}/${name} COPYONLY)
  endforeach()
  thimbleroute_npm_ci(web_players ${dir} "the web players")
endfunction()

# The install and what the player tests run it with. Sets THIMBLEROUTE_PLAYERS_DIR
# and THIMBLEROUTE_CHROMIUM.
function(thimbleroute_web_players)
  find_program(NODE_PROGRAM node REQUIRED)
  find_program(CHROMIUM_PROGRAM chromium REQUIRED)
  thimbleroute_players_install()
  set(THIMBLEROUTE_PLAYERS_DIR ${THIMBLEROUTE_PLAYERS_DIR} PARENT_SCOPE)
  set(THIMBLEROUTE_CHROMIUM ${CHROMIUM_PROGRAM} PARENT_SCOPE)
endfunction()
