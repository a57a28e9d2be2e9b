# Writes the open-source notices of the program from the Debian packages
# the build used, so they stay true when a dependency changes:
#
#   cmake -DOUTPUT=<file> "-DELF_FILES=<program>;<library>;..."
#         "-DPACKAGES=<package>;..." "-DOWN_ROOTS=<folder>;..."
#         -DMAX_BYTES=<n> -P third_party_notices.cmake
#
# ELF_FILES are the program and what it loads itself (a library it opens at
# run time, the Qt plugins it needs; a folder stands for the .so files in
# it); each of them and every library they link (ldd) is traced to the
# package that installed it (dpkg-query -S).
# PACKAGES are compiled in without a library of their own (header-only).
# Files below OWN_ROOTS are the program's own and need no notice. Every
# package's /usr/share/doc/<package>/copyright goes in once per distinct
# text, under the packages that share it. A library no package owns, a
# package without a copyright file, a text that is not UTF-8 or a result
# larger than MAX_BYTES (what the legal viewer reads) stops the build.

cmake_minimum_required(VERSION 3.25)

foreach(required OUTPUT ELF_FILES MAX_BYTES)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "third_party_notices: ${required} is not set")
  endif()
endforeach()

function(notices_fail message)
  message(FATAL_ERROR "third_party_notices: ${message}")
endfunction()

function(is_own_file path out)
  set(own FALSE)
  foreach(root IN LISTS OWN_ROOTS)
    string(FIND "${path}" "${root}/" at)
    if(at EQUAL 0)
      set(own TRUE)
    endif()
  endforeach()
  set(${out} ${own} PARENT_SCOPE)
endfunction()

# ---- the files to trace --------------------------------------------------------

set(elf_files "")
foreach(entry IN LISTS ELF_FILES)
  if(IS_DIRECTORY "${entry}")
    file(GLOB in_folder "${entry}/*.so")
    list(APPEND elf_files ${in_folder})
  else()
    list(APPEND elf_files "${entry}")
  endif()
endforeach()

set(libraries "")
foreach(elf IN LISTS elf_files)
  if(NOT EXISTS "${elf}")
    notices_fail("${elf} does not exist")
  endif()
  file(REAL_PATH "${elf}" real)
  list(APPEND libraries "${real}")
  execute_process(COMMAND ldd "${elf}" OUTPUT_VARIABLE linked RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    notices_fail("ldd ${elf} failed: ${error}")
  endif()
  string(REGEX MATCHALL "[^\n\t ]+ => not found" missing "${linked}")
  if(missing)
    notices_fail("${elf} links libraries that are not installed: ${missing}")
  endif()
  string(REGEX MATCHALL "=> /[^\n ]+" paths "${linked}")
  foreach(entry IN LISTS paths)
    string(SUBSTRING "${entry}" 3 -1 path)
    file(REAL_PATH "${path}" real)
    list(APPEND libraries "${real}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES libraries)

set(foreign "")
foreach(library IN LISTS libraries)
  is_own_file("${library}" own)
  if(NOT own)
    list(APPEND foreign "${library}")
  endif()
endforeach()

# ---- the package of each file --------------------------------------------------

# dpkg knows a file by the path its package installed, which on a merged /usr
# may be the /lib spelling of a /usr/lib file: both are asked at once.
set(spellings "")
foreach(library IN LISTS foreign)
  list(APPEND spellings "${library}")
  if(library MATCHES "^/usr(/lib.*)$")
    list(APPEND spellings "${CMAKE_MATCH_1}")
  endif()
endforeach()
execute_process(COMMAND dpkg-query -S ${spellings} OUTPUT_VARIABLE owners ERROR_QUIET)
string(REPLACE "\n" ";" owner_lines "${owners}")

set(packages ${PACKAGES})
foreach(line IN LISTS owner_lines)
  string(FIND "${line}" ": /" at)
  if(at LESS 0 OR line MATCHES "^diversion ")
    continue()
  endif()
  string(SUBSTRING "${line}" 0 ${at} names)
  math(EXPR path_at "${at} + 2")
  string(SUBSTRING "${line}" ${path_at} -1 path)
  string(REGEX REPLACE "^/usr(/lib)" "\\1" path "${path}")
  string(REPLACE ", " ";" names "${names}")
  foreach(name IN LISTS names)
    string(REGEX REPLACE ":[^:]+$" "" name "${name}")
    list(APPEND packages "${name}")
    get_filename_component(file_name "${path}" NAME)
    list(APPEND files_of_${name} "${file_name}")
    set(owned_${path} TRUE)
  endforeach()
endforeach()

foreach(library IN LISTS foreign)
  string(REGEX REPLACE "^/usr(/lib)" "\\1" key "${library}")
  if(NOT owned_${key})
    notices_fail("no Debian package owns ${library}, so its notice cannot be found")
  endif()
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

execute_process(COMMAND dpkg-query -W --showformat=\${Package}\t\${Version}\n ${packages}
  OUTPUT_VARIABLE versions RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  notices_fail("dpkg-query -W failed: ${error}")
endif()
string(REPLACE "\n" ";" version_lines "${versions}")
foreach(line IN LISTS version_lines)
  if(line MATCHES "^([^\t]+)\t(.+)$")
    set(version_of_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()

# ---- one text per distinct copyright file ------------------------------------

set(texts "")
foreach(package IN LISTS packages)
  set(copyright "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${copyright}")
    notices_fail("${package} keeps no ${copyright}")
  endif()
  execute_process(COMMAND iconv -f UTF-8 -t UTF-8 "${copyright}" OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    notices_fail("${copyright} is not UTF-8 text")
  endif()
  file(SHA256 "${copyright}" digest)
  if(NOT DEFINED text_file_${digest})
    set(text_file_${digest} "${copyright}")
    list(APPEND texts ${digest})
  endif()
  list(APPEND packages_of_${digest} ${package})
endforeach()

# ---- the file ------------------------------------------------------------------

set(rule "================================================================================")
set(partial "${OUTPUT}.part")
file(WRITE "${partial}" "Kestrune: open-source licenses and notices

Kestrune runs with the libraries below. Each text after the list is
the copyright file of the Debian package that this copy of Kestrune
was built with, as the package installs it in
/usr/share/doc/<package>/copyright; packages that share one text are
named together above it. Licences those texts name by path
(/usr/share/common-licenses/...) are installed on every Debian system
by its base-files package.

Kestrune's own licence is in EULA.txt, beside this file.

")
foreach(package IN LISTS packages)
  if(DEFINED files_of_${package})
    list(REMOVE_DUPLICATES files_of_${package})
    list(SORT files_of_${package})
    list(JOIN files_of_${package} ", " what)
  else()
    set(what "compiled in")
  endif()
  file(APPEND "${partial}" "  ${package} ${version_of_${package}}: ${what}\n")
endforeach()
foreach(digest IN LISTS texts)
  list(JOIN packages_of_${digest} ", " names)
  file(READ "${text_file_${digest}}" text)
  file(APPEND "${partial}" "\n\n${rule}\n${names}\n${rule}\n\n${text}")
endforeach()

file(SIZE "${partial}" size)
if(size GREATER MAX_BYTES)
  file(REMOVE "${partial}")
  notices_fail("the notices come to ${size} bytes, more than the ${MAX_BYTES} the legal viewer reads")
endif()
file(RENAME "${partial}" "${OUTPUT}")
