# thimbleroute_host_layout_assertions(JSON OUT): writes OUT, a header of
# compile-time assertions that the host contract's records, suite slots and suite
# versions sit where the host's binary interface (JSON, the host's numbers) puts
# them, for the 64-bit layout and the 32-bit Windows one alike. Compiled into
# every build, so a layout that drifts fails the build, not a user's host.

function(_thimbleroute_layout_pair json record member layout out_offset out_size)
  string(JSON offset GET "${json}" records ${record} members ${member} ${layout} 0)
  string(JSON size GET "${json}" records ${record} members ${member} ${layout} 1)
  set(${out_offset} ${offset} PARENT_SCOPE)
  set(${out_size} ${size} PARENT_SCOPE)
endfunction()

# The name the contract declares an entry under: the host's, or the other name
# the host also gives it ("as").
function(_thimbleroute_project_name json out_name)
  string(JSON name GET "${json}" ${ARGN} name)
  string(JSON as ERROR_VARIABLE no_alias GET "${json}" ${ARGN} as)
  if(NOT no_alias)
    set(name ${as})
  endif()
  set(${out_name} ${name} PARENT_SCOPE)
endfunction()

# The assertions of one layout (win64 or win32), as lines.
function(_thimbleroute_layout_lines json layout out_lines)
  set(lines "")
  string(JSON record_count LENGTH "${json}" records)
  math(EXPR last_record "${record_count} - 1")
  foreach(r RANGE ${last_record})
    string(JSON record MEMBER "${json}" records ${r})
    string(JSON size GET "${json}" records ${record} size ${layout})
    list(APPEND lines "static_assert(sizeof(${record}) == ${size}, \"size of ${record}\")\;")
    string(JSON member_count LENGTH "${json}" records ${record} members)
    if(member_count GREATER 0)
      math(EXPR last_member "${member_count} - 1")
      foreach(m RANGE ${last_member})
        _thimbleroute_project_name("${json}" name records ${record} members ${m})
        _thimbleroute_layout_pair("${json}" ${record} ${m} ${layout} offset member_size)
        list(APPEND lines
          "static_assert(THIMBLEROUTE_OFFSET(${record}, ${name}) == ${offset}, \"${record}.${name} at ${offset}\")\;"
          "static_assert(sizeof(static_cast<${record}*>(nullptr)->${name}) == ${member_size}, \"${record}.${name} of ${member_size} bytes\")\;")
      endforeach()
    endif()
  endforeach()

  string(JSON suite_count LENGTH "${json}" suites)
  math(EXPR last_suite "${suite_count} - 1")
  foreach(s RANGE ${last_suite})
    string(JSON suite MEMBER "${json}" suites ${s})
    string(JSON macro GET "${json}" suites ${suite} macro)
    string(JSON version GET "${json}" suites ${suite} version ${layout})
    list(APPEND lines "static_assert(${macro} == ${version}, \"${suite} is served as version ${version}\")\;")
    string(JSON slot_count LENGTH "${json}" suites ${suite} slots)
    if(slot_count GREATER 0)
      math(EXPR last_slot "${slot_count} - 1")
      foreach(f RANGE ${last_slot})
        _thimbleroute_project_name("${json}" name suites ${suite} slots ${f})
        string(JSON slot GET "${json}" suites ${suite} slots ${f} slot)
        list(APPEND lines
          "static_assert(THIMBLEROUTE_OFFSET(${suite}, ${name}) == ${slot} * sizeof(void*), \"${suite}.${name} in slot ${slot}\")\;")
      endforeach()
    endif()
  endforeach()
  set(${out_lines} "${lines}" PARENT_SCOPE)
endfunction()

function(thimbleroute_host_layout_assertions json_file out_file)
  file(READ ${json_file} json)
  _thimbleroute_layout_lines("${json}" win64 lines64)
  _thimbleroute_layout_lines("${json}" win32 lines32)
  list(JOIN lines64 "\n" text64)
  list(JOIN lines32 "\n" text32)
  file(CONFIGURE OUTPUT ${out_file} CONTENT
"// Generated from host_layout.json at configure time; do not edit.
#pragma once

#include <cstddef>

#include \"host_contract.h\"

// offsetof of a member that may sit inside a nested record (\"uu.id\").
#define THIMBLEROUTE_OFFSET(type, member) __builtin_offsetof(type, member)

#if THIMBLEROUTE_HOST_32BIT
${text32}
#else
${text64}
#endif
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${json_file})
endfunction()
