cmake_minimum_required(VERSION 3.25)

# Runs the layer check on the fixture tree beside this file and expects it
# to fail, naming every wrong-direction include there and nothing else.
#
#   cmake -DCHECKER=<cmake/check_layers.cmake> -P expect_violations.cmake

set(fixture ${CMAKE_CURRENT_LIST_DIR}/fixture)

# One row per include the check must name: "<row name>=<reported line>".
set(expected
  "base file reaching core=base/textnum.h: base file includes core/engine.h (core)"
  "base file reaching the platform=base/profile.h: base file includes platform/native/hotkeys.h (platform)"
  "platform reaching core=platform/window.cpp: platform file includes core/engine.h (core)"
  "angle brackets and blanks after the hash=platform/window.cpp: platform file includes core/store.h (core)"
  "native folder reaching two layers up=platform/native/hotkeys.cpp: platform file includes ui/menu.h (ui)"
  "core reaching the program=core/engine.cpp: core file includes app/startup.h (app)"
  "ui reaching the program=ui/menu.cpp: ui file includes app/tray.h (app)")

execute_process(
  COMMAND ${CMAKE_COMMAND} -DLAYER_ROOT=${fixture} -P ${CHECKER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with wrong-direction includes:\n${output}")
endif()

set(failures "")
foreach(row IN LISTS expected)
  string(FIND "${row}" "=" split)
  string(SUBSTRING "${row}" 0 ${split} name)
  math(EXPR start "${split} + 1")
  string(SUBSTRING "${row}" ${start} -1 line)
  string(FIND "${output}" "  ${line}\n" at)
  if(at EQUAL -1)
    list(APPEND failures "not named: ${name} (${line})")
  endif()
endforeach()

# Nothing else is named: not an include a layer may make, a commented-out
# one, a header outside every layer nor a file outside every layer.
string(REGEX MATCHALL "[^\n]* file includes [^\n]*" reported "${output}")
list(LENGTH reported reported_count)
list(LENGTH expected expected_count)
if(NOT reported_count EQUAL expected_count)
  list(APPEND failures "${reported_count} includes named, ${expected_count} expected")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "layer check on the fixture:\n  ${text}\nits output:\n${output}")
endif()
message(STATUS "the layer check named all ${expected_count} wrong-direction includes of the fixture")
