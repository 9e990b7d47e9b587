# Removes the files an install recorded in MANIFEST (the copy `make
# install` keeps of the build's install_manifest.txt), under $ENV{DESTDIR}
# when it is set, then the folders of floodeval's own (a folder named
# floodeval and the folders in it) that are left empty. Nothing else is
# touched: shared folders such as share/man/man1 stay.
#
#   cmake -DMANIFEST=build/installed-files.txt -P cmake/uninstall.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT DEFINED MANIFEST)
  message(FATAL_ERROR "uninstall.cmake needs -DMANIFEST=.../install_manifest.txt")
endif()
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from that build "
                      "(make install first, with the same BUILD)")
endif()

file(STRINGS "${MANIFEST}" installed)
set(folders)
foreach(file IN LISTS installed)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  else()
    message(STATUS "Already gone: ${path}")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()

# Deepest first, so that examples/ goes before the folder that holds it.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  while(TRUE)
    get_filename_component(name "${folder}" NAME)
    get_filename_component(parent "${folder}" DIRECTORY)
    get_filename_component(parent_name "${parent}" NAME)
    file(GLOB left LIST_DIRECTORIES true "${folder}/*")
    if(NOT (name STREQUAL "floodeval" OR parent_name STREQUAL "floodeval") OR left
       OR NOT IS_DIRECTORY "${folder}")
      break()
    endif()
    message(STATUS "Removing ${folder}/")
    file(REMOVE_RECURSE "${folder}")  # empty, as tested above
    set(folder "${parent}")
  endwhile()
endforeach()
file(REMOVE "${MANIFEST}")
