# Installs this build into a scratch prefix and builds the C program
# against the library there: through its CMake package (shared and
# static) and through pkg-config. Each program runs the example deck and
# must write the example's report.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(file include/floodeval.h lib/libfloodeval.a lib/pkgconfig/floodeval.pc lib/cmake/floodeval/floodevalConfig.cmake)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

function(run_program program label)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${PREFIX}/lib ${program}
                          ${SOURCE_DIR}/examples/example.dat ${WORK}/${label}.report
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${label}: status ${status}: ${errors}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${label}.report
                          ${SOURCE_DIR}/examples/example.report RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${label}: the report differs from examples/example.report")
  endif()
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/library -B ${WORK}/build
                        -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_BUILD_TYPE=Release
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "configuring the C program failed: ${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "building the C program failed: ${out}")
endif()
run_program(${WORK}/build/c_program_shared cmake_shared)
run_program(${WORK}/build/c_program_static cmake_static)

find_program(PKG_CONFIG pkg-config)
find_program(C_COMPILER NAMES cc gcc)
if(NOT PKG_CONFIG OR NOT C_COMPILER)
  message(FATAL_ERROR "pkg-config and a C compiler are needed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/lib/pkgconfig
                        ${PKG_CONFIG} --cflags --libs floodeval
                OUTPUT_VARIABLE flags RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed)
  message(FATAL_ERROR "pkg-config does not know floodeval")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${C_COMPILER} -std=c99 -Wall -Wextra -Werror -pedantic ${SOURCE_DIR}/tests/library/c_program.c
                        ${flags} -o ${WORK}/c_program_pkg_config
                RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "building with pkg-config failed: ${errors}")
endif()
run_program(${WORK}/c_program_pkg_config pkg_config)
message(STATUS "the C program ran on the installed library")
