# The workbook's library (libxlsxwriter) and zlib, which it deflates with,
# compiled here as static libraries from Debian's own source packages,
# with the toolchain of the build: every build carries them inside, the
# program stays static, and a cross build (ARM, Windows, WebAssembly) and
# the position-independent code of the shared library get the same
# recipe. cmake/debian_source.sh fetches the sources once into
# FLOODEVAL_DEBIAN_SOURCES and every build folder reuses them.
#
# They are Debian's code, not ours: compiled without the project's
# warnings (nor -Werror), their symbols hidden from the shared library.
# zlib's names carry its z_ prefix (Z_PREFIX), so that a program linking
# the static library may bring a zlib of its own.
set(FLOODEVAL_DEBIAN_SOURCES "${PROJECT_SOURCE_DIR}/.deps/debian" CACHE PATH
    "Where Debian's source packages of the libraries built here are unpacked (fetched when missing)")
execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/debian_source.sh ${FLOODEVAL_DEBIAN_SOURCES} libxlsxwriter zlib
                RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "Debian's sources of libxlsxwriter and zlib could not be had (cmake/debian_source.sh)")
endif()
foreach(package libxlsxwriter zlib)
  file(READ ${FLOODEVAL_DEBIAN_SOURCES}/${package}/.unpacked version)
  string(STRIP "${version}" version)
  message(STATUS "${package} ${version}, from Debian's sources")
endforeach()

enable_language(C)

function(floodeval_debian_library target)
  set_target_properties(${target} PROPERTIES C_STANDARD 99 C_EXTENSIONS ON C_VISIBILITY_PRESET hidden
                        POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -w)
endfunction()

set(zlib_dir ${FLOODEVAL_DEBIAN_SOURCES}/zlib)
add_library(floodeval_zlib STATIC
  ${zlib_dir}/adler32.c ${zlib_dir}/compress.c ${zlib_dir}/crc32.c ${zlib_dir}/deflate.c ${zlib_dir}/infback.c
  ${zlib_dir}/inffast.c ${zlib_dir}/inflate.c ${zlib_dir}/inftrees.c ${zlib_dir}/trees.c ${zlib_dir}/uncompr.c
  ${zlib_dir}/zutil.c)
floodeval_debian_library(floodeval_zlib)
target_include_directories(floodeval_zlib SYSTEM PUBLIC ${zlib_dir})
target_compile_definitions(floodeval_zlib PUBLIC Z_PREFIX)
if(NOT WIN32)
  target_compile_definitions(floodeval_zlib PRIVATE Z_HAVE_UNISTD_H)
endif()

set(xlsx_dir ${FLOODEVAL_DEBIAN_SOURCES}/libxlsxwriter)
file(GLOB xlsx_sources CONFIGURE_DEPENDS ${xlsx_dir}/src/*.c)
# Its own minizip (the zip writer), temporary files and MD5, as its
# upstream build takes them by default.
add_library(floodeval_xlsxwriter STATIC ${xlsx_sources}
  ${xlsx_dir}/third_party/minizip/ioapi.c ${xlsx_dir}/third_party/minizip/zip.c
  ${xlsx_dir}/third_party/tmpfileplus/tmpfileplus.c ${xlsx_dir}/third_party/md5/md5.c)
floodeval_debian_library(floodeval_xlsxwriter)
target_include_directories(floodeval_xlsxwriter SYSTEM PUBLIC ${xlsx_dir}/include)
target_compile_definitions(floodeval_xlsxwriter PRIVATE NOCRYPT NOUNCRYPT)
# Its console messages dropped (cmake/quiet_host/R.h says how), and its
# MD5 under names of its own, so that a program linking the static
# library with another MD5 (a TLS library's, say) meets no clash.
target_compile_definitions(floodeval_xlsxwriter PRIVATE USE_R_LANG MD5_Init=floodeval_lxw_md5_init
                           MD5_Update=floodeval_lxw_md5_update MD5_Final=floodeval_lxw_md5_final)
target_include_directories(floodeval_xlsxwriter PRIVATE ${PROJECT_SOURCE_DIR}/cmake/quiet_host)
if(WIN32)
  # MinGW's C library has no fopen64: the 32-bit file interface, as the
  # upstream build takes it there.
  target_compile_definitions(floodeval_xlsxwriter PRIVATE USE_FILE32API)
elseif(EMSCRIPTEN)
  target_compile_definitions(floodeval_xlsxwriter PRIVATE IOAPI_NO_64)
endif()
target_link_libraries(floodeval_xlsxwriter PUBLIC floodeval_zlib)
