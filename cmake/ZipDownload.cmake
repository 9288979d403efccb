# thimbleroute_zip_download(STAGE FOLDER ARCHIVE LABEL): writes ARCHIVE, a zip of
# STAGE/FOLDER as it stands (permissions kept, every entry dated 2000-01-01 and
# carrying no other time), so the same files always give the same archive; then
# removes STAGE. LABEL names the calling script in a failure. (cmake -E tar would
# record each file's access and change times as well.)
function(thimbleroute_zip_download stage folder archive label)
  find_program(THIMBLEROUTE_PYTHON NAMES python3 REQUIRED)
  file(REMOVE ${archive})
  execute_process(
    COMMAND ${THIMBLEROUTE_PYTHON} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zip_download.py
            ${stage} ${folder} ${archive}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${label}: could not write ${archive}")
  endif()
  file(REMOVE_RECURSE ${stage})
  message(STATUS "Download: ${archive}")
endfunction()
