cmake_minimum_required(VERSION 3.25)

# Runs the layer check on the tree beside this file with the rooms of
# rooms.cmake and expects it to fail, naming every include that runs up to
# a later room of its layer and every file that stands in no room, and
# nothing else; with the room check switched off the same tree passes.
#
#   cmake -DCHECKER=<cmake/check_layers.cmake> -P expect_violations.cmake

set(tree ${CMAKE_CURRENT_LIST_DIR}/tree)

# One row per line the check must name: "<row name>=<reported line>".
set(expected
  "a circle, at its include that runs up=core/store/rows.h: room core/store includes core/sync/watch.h, of the later room core/sync"
  "the top reaching a later room, angle brackets and blanks=core/names.cpp: room core (top) includes core/sync/watch.h, of the later room core/sync"
  "a nested room is later than the room it sits in=core/sync/watch.cpp: room core/sync includes core/sync/deep/scan.h, of the later room core/sync/deep"
  "a circle in another layer=ui/widgets/button.cpp: room ui/widgets includes ui/windows/main.h, of the later room ui/windows")
set(expected_loose
  "a folder no list names=core/loose/odd.h: core file in no room (core/loose is not listed)"
  "a top the list leaves out=ui/menu.cpp: ui file in no room (ui is not listed)")

execute_process(
  COMMAND ${CMAKE_COMMAND} -DLAYER_ROOT=${tree} -DROOMS=${CMAKE_CURRENT_LIST_DIR}/rooms.cmake -P ${CHECKER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with a circle between rooms:\n${output}")
endif()

set(failures "")
foreach(row IN LISTS expected expected_loose)
  string(FIND "${row}" "=" split)
  string(SUBSTRING "${row}" 0 ${split} name)
  math(EXPR start "${split} + 1")
  string(SUBSTRING "${row}" ${start} -1 line)
  string(FIND "${output}" "  ${line}\n" at)
  if(at EQUAL -1)
    list(APPEND failures "not named: ${name} (${line})")
  endif()
endforeach()

# Fails unless the output names as many lines holding `marker` as the
# list `expected_var` has rows.
function(expect_named_count marker expected_var what)
  string(REGEX MATCHALL "[^\n]*${marker}[^\n]*" reported "${output}")
  list(LENGTH reported reported_count)
  list(LENGTH ${expected_var} expected_count)
  if(NOT reported_count EQUAL expected_count)
    set(failures ${failures} "${reported_count} ${what} named, ${expected_count} expected" PARENT_SCOPE)
  endif()
endfunction()

# Nothing else: not an include of the own room or an earlier one, a
# commented-out include, an include into another layer or into a file in no
# room, nor anything of the platform, which lists no rooms.
expect_named_count(", of the later room " expected "includes against the room order")
expect_named_count(" file in no room " expected_loose "files in no room")
# The tree keeps the layer direction and runs no SQL: only rooms are named.
set(no_rooms_expected "")
expect_named_count(" file includes " no_rooms_expected "includes against the layer direction")

# Switched off, the room order is not judged (the tree keeps the layers).
execute_process(
  COMMAND ${CMAKE_COMMAND} -DLAYER_ROOT=${tree} -DROOMS=${CMAKE_CURRENT_LIST_DIR}/rooms_off.cmake -P ${CHECKER}
  RESULT_VARIABLE off_result
  OUTPUT_VARIABLE off_output
  ERROR_VARIABLE off_output)
if(NOT off_result EQUAL 0)
  list(APPEND failures "with the room check off the tree failed:\n${off_output}")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "room check on the tree:\n  ${text}\nits output:\n${output}")
endif()
list(LENGTH expected expected_count)
list(LENGTH expected_loose loose_count)
message(STATUS "the room check named all ${expected_count} includes against the room order and ${loose_count} files in no room of the tree")
