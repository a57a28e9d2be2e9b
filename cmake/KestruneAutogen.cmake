# AutoMoc under Ninja runs again only when one of the files it read last
# time changes. A Qt header that a re-glob adds is not one of them, so its
# moc code would never be made and the next link would fail. The globbed
# source list, written to a file that CMake reads (rewritten only when the
# list changes), makes every new or removed file one of them.
function(kestrune_autogen_follows_sources name)
  set(listing_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.cmake)
  string(REPLACE ";" "\n# " listing "${ARGN}")
  file(CONFIGURE OUTPUT ${listing_file} CONTENT "# ${listing}\n")
  include(${listing_file})
endfunction()

# kestrune_automoc_if_needed(<target> <source>): a one-file program needs moc
# only when that file declares a Qt object; every other one is spared the
# AutoMoc step and the empty moc unit it would compile (with the precompiled
# headers that unit weighs as much as a real one).
function(kestrune_automoc_if_needed target source)
  file(STRINGS ${source} qt_object_lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
  if(NOT qt_object_lines)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()
