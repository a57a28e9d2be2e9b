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

# Stops with one line per wrong-direction include.
function(kestrune_check_layers root)
  kestrune_layer_violations("${root}" violations)
  if(violations)
    list(LENGTH violations count)
    list(JOIN violations "\n  " lines)
    message(FATAL_ERROR
      "${count} include(s) against the layer direction (base <- platform <- core <- ui <- app) in ${root}:\n  ${lines}")
  endif()
endfunction()
