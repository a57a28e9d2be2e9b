# Checks that no file under a source tree includes against the layer
# direction or the room order of its layer and that the layers without SQL
# run none; fails naming each file and include (or line) that does.
#
#   cmake -DLAYER_ROOT=<src> [-DROOMS=<file>] -P check_layers.cmake
#
# ROOMS names a file that sets the rooms (KESTRUNE_ROOMS_<layer>,
# KESTRUNE_CHECK_ROOMS) in place of the program's own, for a tree with rooms
# of its own (tests/layers).

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/KestruneLayers.cmake)
if(ROOMS)
  include("${ROOMS}")
endif()

if(NOT LAYER_ROOT OR NOT IS_DIRECTORY "${LAYER_ROOT}")
  message(FATAL_ERROR "check_layers: LAYER_ROOT must name a folder (got \"${LAYER_ROOT}\")")
endif()
# A relative folder is taken from where cmake runs: the globs below would
# otherwise find nothing under it and pass every tree.
get_filename_component(LAYER_ROOT "${LAYER_ROOT}" ABSOLUTE)
kestrune_check_layers("${LAYER_ROOT}")
if(KESTRUNE_CHECK_ROOMS)
  set(rooms_kept ", every file stands in a room of its layer and includes keep the room order")
else()
  set(rooms_kept " (the room order is not checked yet)")
endif()
message(STATUS "Includes under ${LAYER_ROOT} keep the layer direction${rooms_kept}, and no SQL runs in ${KESTRUNE_LAYERS_WITHOUT_SQL}")
