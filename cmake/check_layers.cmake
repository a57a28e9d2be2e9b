# Checks that no file under a source tree includes against the layer
# direction and that the layers without SQL run none; fails naming each
# file and include (or line) that does.
#
#   cmake -DLAYER_ROOT=<src> -P check_layers.cmake

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/KestruneLayers.cmake)

if(NOT LAYER_ROOT OR NOT IS_DIRECTORY "${LAYER_ROOT}")
  message(FATAL_ERROR "check_layers: LAYER_ROOT must name a folder (got \"${LAYER_ROOT}\")")
endif()
# A relative folder is taken from where cmake runs: the globs below would
# otherwise find nothing under it and pass every tree.
get_filename_component(LAYER_ROOT "${LAYER_ROOT}" ABSOLUTE)
kestrune_check_layers("${LAYER_ROOT}")
message(STATUS "Includes under ${LAYER_ROOT} keep the layer direction, and no SQL runs in ${KESTRUNE_LAYERS_WITHOUT_SQL}")
