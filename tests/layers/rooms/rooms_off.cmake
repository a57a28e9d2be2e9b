# The same rooms with the check switched off, as the program's tree is
# before its files moved into their rooms.
include(${CMAKE_CURRENT_LIST_DIR}/rooms.cmake)
set(KESTRUNE_CHECK_ROOMS OFF)
