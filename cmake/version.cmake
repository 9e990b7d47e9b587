# The version is the project's (project(... VERSION ...)): the program
# reads it from a generated header, the package takes it from CPack, and
# the manual page's title line must give the same one.
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
               ${PROJECT_BINARY_DIR}/generated/floodeval/version.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)

file(STRINGS ${PROJECT_SOURCE_DIR}/doc/floodeval.1 manual_title REGEX "^\\.TH ")
if(NOT manual_title MATCHES "\"floodeval ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "doc/floodeval.1: the title line must give \"floodeval ${PROJECT_VERSION}\", "
                      "the project's version: ${manual_title}")
endif()
