# The layers of the program's sources, bottom to top. A file may include
# only files of its own layer and of the layers before it in this list:
#
#   base <- platform <- core <- ui <- app
#
# Each layer is its own library, linked only against the layers below it, so
# a call against the direction fails to link as well as failing this check.
set(KESTRUNE_LAYERS base platform core ui app)

# The layer of a file named relative to the source root ("core/engine.h"):
# its top folder, or "" for a name outside every layer (a system or
# third-party header, a generated file).
function(kestrune_layer_of relative_path out_var)
  string(REGEX MATCH "^[^/]+/" top "${relative_path}")
  string(REGEX REPLACE "/$" "" top "${top}")
  if(top AND top IN_LIST KESTRUNE_LAYERS)
    set(${out_var} ${top} PARENT_SCOPE)
  else()
    set(${out_var} "" PARENT_SCOPE)
  endif()
endfunction()

# Every include under root that reaches a layer above the including file's
# own, as "<file>: <layer> file includes <target> (<layer>)" lines in
# out_var (empty when the tree keeps the direction).
function(kestrune_layer_violations root out_var)
  file(GLOB_RECURSE sources RELATIVE "${root}"
    "${root}/*.h" "${root}/*.hpp" "${root}/*.cpp" "${root}/*.cc")
  list(SORT sources)
  set(found "")
  foreach(source IN LISTS sources)
    kestrune_layer_of("${source}" own_layer)
    if(NOT own_layer)
      continue()
    endif()
    list(FIND KESTRUNE_LAYERS ${own_layer} own_rank)
    file(STRINGS "${root}/${source}" includes
      REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" target "${line}")
      kestrune_layer_of("${target}" target_layer)
      if(NOT target_layer)
        continue()
      endif()
      list(FIND KESTRUNE_LAYERS ${target_layer} target_rank)
      if(target_rank GREATER own_rank)
        list(APPEND found "${source}: ${own_layer} file includes ${target} (${target_layer})")
      endif()
    endforeach()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# The layers that show and ask but keep no data of their own: every read
# and write of the database goes through the engine or the settings of the
# layer below, so a change of the schema never reaches a widget.
set(KESTRUNE_LAYERS_WITHOUT_SQL ui)

# What running SQL looks like in a source line: a call into SQLite's own
# API, a connection of the core's storage, or a string literal that opens
# with a statement (upper-case keywords, as the program writes them). A
# word such as "Update" or "selected" in a text, an include of sqlite3.h or
# an SQLITE_ result code is none of these.
set(_kestrune_sql_statement
  "(SELECT|INSERT( OR [A-Z]+)? INTO|REPLACE INTO|UPDATE [A-Za-z_]+ SET|DELETE FROM|CREATE( UNIQUE| TEMP| TEMPORARY| VIRTUAL)? (TABLE|INDEX|VIEW|TRIGGER)|ALTER TABLE|DROP (TABLE|INDEX|VIEW|TRIGGER)|PRAGMA|WITH( RECURSIVE)? [A-Za-z_]+ AS)[ \t(\"]")
set(KESTRUNE_SQL_USE
  "sqlite3_[a-z0-9_]+[ \t]*\\(|core::Connection|\"\\(?[ \t]*${_kestrune_sql_statement}")

# Every line under root of a layer without SQL that runs SQL, as
# "<file>: <layer> file runs SQL: <what it matched>" lines in out_var.
# Comment lines are not read.
function(kestrune_sql_violations root out_var)
  set(found "")
  foreach(layer IN LISTS KESTRUNE_LAYERS_WITHOUT_SQL)
    file(GLOB_RECURSE sources RELATIVE "${root}"
      "${root}/${layer}/*.h" "${root}/${layer}/*.hpp" "${root}/${layer}/*.cpp" "${root}/${layer}/*.cc")
    list(SORT sources)
    foreach(source IN LISTS sources)
      file(STRINGS "${root}/${source}" lines REGEX "${KESTRUNE_SQL_USE}")
      foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*(//|/?\\*)" OR NOT line MATCHES "${KESTRUNE_SQL_USE}")
          continue()
        endif()
        # The match alone: a whole line may hold a ";", which would split it.
        string(REGEX MATCH "${KESTRUNE_SQL_USE}" what "${line}")
        string(STRIP "${what}" what)
        list(APPEND found "${source}: ${layer} file runs SQL: ${what}")
      endforeach()
    endforeach()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# Stops with one line per wrong-direction include and one per line of a
# layer without SQL that runs SQL.
function(kestrune_check_layers root)
  kestrune_layer_violations("${root}" violations)
  kestrune_sql_violations("${root}" sql_violations)
  set(reports "")
  if(violations)
    list(LENGTH violations count)
    list(JOIN violations "\n  " lines)
    string(APPEND reports
      "${count} include(s) against the layer direction (base <- platform <- core <- ui <- app) in ${root}:\n  ${lines}\n")
  endif()
  if(sql_violations)
    list(LENGTH sql_violations count)
    list(JOIN sql_violations "\n  " lines)
    string(APPEND reports
      "${count} line(s) running SQL in ${KESTRUNE_LAYERS_WITHOUT_SQL} (ask the engine or the settings) in ${root}:\n  ${lines}\n")
  endif()
  if(reports)
    message(FATAL_ERROR "${reports}")
  endif()
endfunction()
