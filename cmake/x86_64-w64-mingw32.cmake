# Cross build for 64-bit Windows with Debian's MinGW-w64 compiler in its
# POSIX threads flavour (std::thread needs it). `long double` is the x87
# format there, so the hardware extended backend is used. Everything is
# linked statically: the program needs no DLL beyond the system's own.
# Programs built here run under Wine, in a prefix of the build folder's
# own, with its messages off, so that nothing but the program's own output
# reaches the tests. Wine reads the arguments in the locale's encoding;
# the tests' names are UTF-8.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

if(NOT FLOODEVAL_WINEPREFIX)
  set(FLOODEVAL_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix the cross-built programs run in")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${FLOODEVAL_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 wine)
