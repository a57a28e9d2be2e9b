# The layers of the program's sources, bottom to top. A file may include
# only files of its own layer and of the layers before it in this list:
#
#   base <- platform <- core <- ui <- app
#
# Each layer is its own library, linked only against the layers below it, so
# a call against the direction fails to link as well as failing this check.
set(KESTRUNE_LAYERS base platform core ui app)

# The rooms of a layer, bottom to top, each a folder below the layer's own
# ("." is the layer's folder itself). As with the layers, a file may include
# only files of its own room and of the rooms before it in its layer's list;
# a nested folder is a room of its own, not part of the one above it. A
# layer without a list is one room. README.md names every room in this
# order.
set(KESTRUNE_ROOMS_platform
  native native/mac native/shell native/win32 native/store
  .
  windows linux mac)
set(KESTRUNE_ROOMS_core
  storage text net wallpaper web engine workspace index sync sharing update)
set(KESTRUNE_ROOMS_ui
  styles glass icons widgets . thumbs about
  desktop/drops desktop/icon desktop
  dialogs/add dialogs/index dialogs/update dialogs/wallpaper dialogs/workspace dialogs/sharing
  dialogs/folder_window
  companion
  desktop/fence desktop/changes desktop/dock/shared desktop/dock
  desktop/canvas/wallpaper desktop/canvas/shared desktop/canvas/editing desktop/canvas/items
  desktop/canvas/adding desktop/canvas
  dialogs/settings
  desktop/session)
# Whether the sources stand in the rooms above. Until tools/rooms/move.py
# has moved them the layers keep their flat folders, which the room check
# would take for files in no room; the script turns it on.
set(KESTRUNE_CHECK_ROOMS ON)

# The layer of a file named relative to the source root ("core/engine/engine.h"):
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

# The room of a file or include named relative to the source root
# ("core/sync/target_sync.h" is in the room sync of core): its folder below
# the layer, "." for the layer's own, when the layer lists that folder as a
# room; "" otherwise (a layer without rooms, a folder no list names).
function(kestrune_room_of layer relative_path out_var)
  set(${out_var} "" PARENT_SCOPE)
  if(NOT KESTRUNE_ROOMS_${layer})
    return()
  endif()
  get_filename_component(folder "${relative_path}" DIRECTORY)
  if(folder STREQUAL layer)
    set(room ".")
  else()
    string(LENGTH "${layer}/" skip)
    string(SUBSTRING "${folder}" ${skip} -1 room)
  endif()
  if(room IN_LIST KESTRUNE_ROOMS_${layer})
    set(${out_var} "${room}" PARENT_SCOPE)
  endif()
endfunction()

# A room as the reports name it: "core/sync", or "core (top)" for ".".
function(_kestrune_room_label layer room out_var)
  if(room STREQUAL ".")
    set(${out_var} "${layer} (top)" PARENT_SCOPE)
  else()
    set(${out_var} "${layer}/${room}" PARENT_SCOPE)
  endif()
endfunction()

# Every include under root that reaches a later room of the including file's
# own layer, as "<file>: room <room> includes <target>, of the later room
# <room>" lines, and every file of a layer with rooms that stands in none,
# as "<file>: <layer> file in no room (<folder> is not listed)" lines, in
# out_var. Includes into another layer are the layer check's.
function(kestrune_room_violations root out_var)
  set(found "")
  foreach(layer IN LISTS KESTRUNE_LAYERS)
    if(NOT KESTRUNE_ROOMS_${layer})
      continue()
    endif()
    file(GLOB_RECURSE sources RELATIVE "${root}"
      "${root}/${layer}/*.h" "${root}/${layer}/*.hpp" "${root}/${layer}/*.cpp" "${root}/${layer}/*.cc")
    list(SORT sources)
    foreach(source IN LISTS sources)
      kestrune_room_of(${layer} "${source}" own_room)
      if(own_room STREQUAL "")
        get_filename_component(folder "${source}" DIRECTORY)
        list(APPEND found "${source}: ${layer} file in no room (${folder} is not listed)")
        continue()
      endif()
      list(FIND KESTRUNE_ROOMS_${layer} "${own_room}" own_rank)
      file(STRINGS "${root}/${source}" includes
        REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" target "${line}")
        kestrune_layer_of("${target}" target_layer)
        if(NOT target_layer STREQUAL layer)
          continue()
        endif()
        kestrune_room_of(${layer} "${target}" target_room)
        if(target_room STREQUAL "")
          continue()
        endif()
        list(FIND KESTRUNE_ROOMS_${layer} "${target_room}" target_rank)
        if(target_rank GREATER own_rank)
          _kestrune_room_label(${layer} "${own_room}" own_label)
          _kestrune_room_label(${layer} "${target_room}" target_label)
          list(APPEND found "${source}: room ${own_label} includes ${target}, of the later room ${target_label}")
        endif()
      endforeach()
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
  set(room_violations "")
  if(KESTRUNE_CHECK_ROOMS)
    kestrune_room_violations("${root}" room_violations)
  endif()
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
  if(room_violations)
    list(LENGTH room_violations count)
    list(JOIN room_violations "\n  " lines)
    set(orders "")
    foreach(layer IN LISTS KESTRUNE_LAYERS)
      if(KESTRUNE_ROOMS_${layer})
        list(JOIN KESTRUNE_ROOMS_${layer} " " order)
        string(APPEND orders "\n    ${layer}: ${order}")
      endif()
    endforeach()
    string(APPEND reports
      "${count} file(s) or include(s) against the room order in ${root}, each layer's rooms bottom to top (cmake/KestruneLayers.cmake):${orders}\n  ${lines}\n")
  endif()
  if(reports)
    message(FATAL_ERROR "${reports}")
  endif()
endfunction()

# Sorts a list of source paths by their file names, whatever their folders.
function(kestrune_sort_by_file_name var)
  set(keyed "")
  foreach(path IN LISTS ${var})
    get_filename_component(name "${path}" NAME)
    list(APPEND keyed "${name}|${path}")
  endforeach()
  list(SORT keyed)
  list(TRANSFORM keyed REPLACE "^[^|]*[|]" "")
  set(${var} "${keyed}" PARENT_SCOPE)
endfunction()
