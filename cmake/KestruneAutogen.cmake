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
