# Checks that no file under a source tree includes against the layer
# direction; fails naming each file and include that does.
#
#   cmake -DLAYER_ROOT=<src> [-DLAYER_BASE_FILES=<a;b>] -P check_layers.cmake
#
# LAYER_BASE_FILES defaults to the program's own base list.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/KestruneLayers.cmake)

if(NOT LAYER_ROOT OR NOT IS_DIRECTORY "${LAYER_ROOT}")
  message(FATAL_ERROR "check_layers: LAYER_ROOT must name a folder (got \"${LAYER_ROOT}\")")
endif()
if(NOT DEFINED LAYER_BASE_FILES)
  set(LAYER_BASE_FILES ${KESTRUNE_BASE_FILES})
endif()

kestrune_check_layers("${LAYER_ROOT}" "${LAYER_BASE_FILES}")
message(STATUS "Includes under ${LAYER_ROOT} keep the layer direction")
