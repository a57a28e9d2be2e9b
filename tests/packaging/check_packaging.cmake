# The desktop files of the installed program, checked from the source tree:
#
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder>
#         [-DNOTICES=<THIRD-PARTY-NOTICES.txt>] -P check_packaging.cmake
#
# - the desktop entry passes desktop-file-validate, opens a file (%f or %F)
#   and handles the type the MIME package declares;
# - update-mime-database takes the MIME package, and the type it declares
#   is given to a file by its name and by the first bytes the program writes;
# - the licence shipped with the program is the repository's LICENSE;
# - the open-source notices the build wrote name the libraries the program
#   is built on.
# Says it is skipped when the desktop tools are not installed.

cmake_minimum_required(VERSION 3.25)

set(entry ${SOURCE_DIR}/packaging/linux/kestrune.desktop)
set(mime ${SOURCE_DIR}/packaging/linux/kestrune.xml)
set(failures "")

find_program(VALIDATE desktop-file-validate)
find_program(UPDATE_MIME update-mime-database)
find_program(GIO gio)
if(NOT VALIDATE OR NOT UPDATE_MIME OR NOT GIO)
  message("packaging check skipped: the desktop tools are not installed")
  return()
endif()

# ---- the desktop entry -----------------------------------------------------------

execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  list(APPEND failures "desktop-file-validate: ${out}")
endif()
file(STRINGS ${entry} exec REGEX "^Exec=")
if(NOT exec MATCHES "^Exec=kestrune .*%[fF]")
  list(APPEND failures "the entry does not hand a file to the program: ${exec}")
endif()
# Read whole: a line read on its own would have its ";" escaped.
file(READ ${entry} entry_text)
if(NOT entry_text MATCHES "\nMimeType=application/x-kestrune;\n")
  list(APPEND failures "the entry does not handle application/x-kestrune alone")
endif()
file(STRINGS ${entry} icon REGEX "^Icon=")
if(NOT icon STREQUAL "Icon=kestrune")
  list(APPEND failures "the entry's icon is not the installed kestrune icon: ${icon}")
endif()

# ---- the MIME package --------------------------------------------------------------

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/data/mime/packages ${WORK_DIR}/home)
file(COPY ${mime} DESTINATION ${WORK_DIR}/data/mime/packages)
execute_process(COMMAND ${UPDATE_MIME} ${WORK_DIR}/data/mime RESULT_VARIABLE status ERROR_VARIABLE out OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK_DIR}/data/mime/application/x-kestrune.xml)
  list(APPEND failures "update-mime-database did not take the workspace type: ${out}")
endif()

# What the program writes (two spaces of indent, the format first), under
# the type's name and without it; a JSON file of another format keeps its
# own type.
file(WRITE ${WORK_DIR}/Home.kestrune "{\n  \"format\": \"kestrune_workspace\",\n  \"version\": 1\n}")
file(WRITE ${WORK_DIR}/workspace "{\n  \"format\": \"kestrune_workspace\",\n  \"version\": 1\n}")
file(WRITE ${WORK_DIR}/other.json "{\n  \"format\": \"something_else\"\n}")
foreach(case "Home.kestrune=application/x-kestrune" "workspace=application/x-kestrune" "other.json=application/json")
  string(REPLACE "=" ";" case "${case}")
  list(GET case 0 file)
  list(GET case 1 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HOME=${WORK_DIR}/home XDG_DATA_HOME=${WORK_DIR}/home/.local/share
            XDG_DATA_DIRS=${WORK_DIR}/data:/usr/share
            ${GIO} info -a standard::content-type ${WORK_DIR}/${file}
    OUTPUT_VARIABLE info RESULT_VARIABLE status)
  string(REGEX MATCH "standard::content-type: ([^\n]*)" ignored "${info}")
  if(NOT CMAKE_MATCH_1 STREQUAL expected)
    list(APPEND failures "${file} has the type '${CMAKE_MATCH_1}', not ${expected}")
  endif()
endforeach()

# ---- the legal texts ----------------------------------------------------------------

file(READ ${SOURCE_DIR}/LICENSE licence)
file(READ ${SOURCE_DIR}/assets/legal/EULA.txt eula)
if(NOT licence STREQUAL eula)
  list(APPEND failures "assets/legal/EULA.txt is not the repository's LICENSE")
endif()
if(NOTICES)
  if(NOT EXISTS ${NOTICES})
    list(APPEND failures "the build wrote no notices at ${NOTICES}")
  else()
    file(READ ${NOTICES} notices)
    foreach(package libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libsqlite3-0 libcurl4 libssl3 libidn12
                    libgmp10 nlohmann-json3-dev libstdc++6 libc6)
      string(FIND "${notices}" "\n  ${package} " at)
      if(at LESS 0)
        list(APPEND failures "the notices leave out ${package}")
      endif()
    endforeach()
    string(FIND "${notices}" "GNU Lesser General Public License" lgpl)
    if(lgpl LESS 0)
      list(APPEND failures "the notices hold no LGPL text (Qt, GMP)")
    endif()
  endif()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "packaging check:\n  ${text}")
endif()
message("packaging check: passed")
