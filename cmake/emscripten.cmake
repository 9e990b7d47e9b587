# Build for WebAssembly with Debian's emscripten: `make wasm`. Programs
# come out as one JavaScript file each with the module inside
# (-sSINGLE_FILE=1): this version's loader fetches a separate .wasm file
# with node 20's built-in fetch and fails, and one file is also what a
# page opened from disk can load. Built programs run under node.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# The linker's JavaScript optimiser needs acorn, which Debian installs as
# a node module of the system; it runs when the programs are linked.
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# No x87 here: the software extended backend.
set(FLOODEVAL_SOFT_EXTENDED ON CACHE BOOL "Use the software extended arithmetic" FORCE)

# A run's ending unwinds to the run's entry as a C++ exception:
# WebAssembly's own exception handling, which node and the browsers have.
# Optimised across the libraries when linked: the run's arithmetic calls
# into the software backend many times a case, and the linker inlines
# those steps there (about a tenth of the time under node). The vector
# instructions, which node 16 and later and every current browser run,
# take some 8% more off the run under node. The bulk memory instructions
# and the conversions of floating point to integer that do not trap (the
# same engines) take another 9%: memcpy and memset become one instruction
# each, where the library's loop in WebAssembly and a call out to
# JavaScript for the large ones took about a tenth of the run, and a
# conversion of a value in its integer's range needs no guard around it.
# None of these changes a bit of any result.
set(floodeval_wasm_features "-msimd128 -mbulk-memory -mnontrapping-fptoint")
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -flto ${floodeval_wasm_features}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fwasm-exceptions -flto ${floodeval_wasm_features} -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1")
set(CMAKE_CROSSCOMPILING_EMULATOR node)

