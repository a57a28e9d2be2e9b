# The rooms of the tree beside this file, in place of the program's own:
# the core has a top between two rooms and a room nested in another, the ui
# no top, the platform no rooms at all.
set(KESTRUNE_ROOMS_platform "")
set(KESTRUNE_ROOMS_core store . sync sync/deep)
set(KESTRUNE_ROOMS_ui widgets windows)
set(KESTRUNE_CHECK_ROOMS ON)
