cmake_minimum_required(VERSION 3.25)

# Runs the layer check on the fixture tree beside this file and expects it
# to fail, naming every wrong-direction include and every line of the ui
# layer that runs SQL there, and nothing else.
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

# One row per line of SQL in the ui layer the check must name, the same way.
set(expected_sql
  "a connection of the core=ui/store/history.cpp: ui file runs SQL: core::Connection"
  "a statement inside a call=ui/store/history.cpp: ui file runs SQL: \"DELETE FROM"
  "SQLite's own API, a blank before the bracket=ui/store/history.cpp: ui file runs SQL: sqlite3_exec ("
  "a query=ui/store/history.cpp: ui file runs SQL: \"SELECT"
  "an update=ui/store/history.cpp: ui file runs SQL: \"UPDATE file_change_events SET"
  "a raw literal with a conflict clause=ui/store/history.cpp: ui file runs SQL: \"(  INSERT OR REPLACE INTO"
  "a pragma=ui/store/history.cpp: ui file runs SQL: \"PRAGMA"
  "a table made=ui/store/history.cpp: ui file runs SQL: \"CREATE TABLE")

execute_process(
  COMMAND ${CMAKE_COMMAND} -DLAYER_ROOT=${fixture} -P ${CHECKER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with wrong-direction includes:\n${output}")
endif()

set(failures "")
foreach(row IN LISTS expected expected_sql)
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
  string(REGEX MATCHALL "[^\n]* ${marker} [^\n]*" reported "${output}")
  list(LENGTH reported reported_count)
  list(LENGTH ${expected_var} expected_count)
  if(NOT reported_count EQUAL expected_count)
    set(failures ${failures} "${reported_count} ${what} named, ${expected_count} expected" PARENT_SCOPE)
  endif()
endfunction()

# Nothing else is named: not an include a layer may make, a commented-out
# one, a header outside every layer nor a file outside every layer.
expect_named_count("file includes" expected includes)
# Nor SQL that is not: a comment, a text that only reads like a keyword,
# an SQLite result code, the include of sqlite3.h or the core's own SQL.
expect_named_count("file runs SQL:" expected_sql "lines of SQL")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "layer check on the fixture:\n  ${text}\nits output:\n${output}")
endif()
list(LENGTH expected expected_count)
list(LENGTH expected_sql expected_sql_count)
message(STATUS "the layer check named all ${expected_count} wrong-direction includes and ${expected_sql_count} lines of SQL in the ui layer of the fixture")
