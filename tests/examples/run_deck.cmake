# check_deck(program deck expected work): runs `program` on `deck` in the
# fresh folder `work` and requires the run of a complete deck (the stop
# message alone on standard output, nothing on standard error, status 0)
# and a report equal to `expected` byte for byte.
function(check_deck program deck expected work)
  if(NOT EXISTS "${deck}")
    message(FATAL_ERROR "${expected} has no deck: ${deck} is missing")
  endif()
  if(NOT EXISTS "${expected}")
    message(FATAL_ERROR "${deck} has no checked-in report: ${expected} is missing")
  endif()
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  get_filename_component(deck_name "${deck}" NAME)
  file(COPY "${deck}" DESTINATION "${work}")
  execute_process(
    COMMAND "${program}" "${deck_name}" report
    WORKING_DIRECTORY "${work}"
    INPUT_FILE /dev/null
    RESULT_VARIABLE status
    OUTPUT_FILE "${work}/stdout"
    ERROR_VARIABLE err)
  # Read back as bytes: the stop message ends in a carriage return, which
  # text reading would not keep.
  file(READ "${work}/stdout" out HEX)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${program} ${deck_name}: exit status ${status}\n${err}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "${program} ${deck_name}: standard error is not empty:\n${err}")
  endif()
  # "Stop - Program terminated." with carriage return and line feed.
  if(NOT out STREQUAL "53746f70202d2050726f6772616d207465726d696e617465642e0d0a")
    message(FATAL_ERROR "${program} ${deck_name}: standard output is not the stop message "
                        "(bytes in hexadecimal: ${out})")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E compare_files "${work}/report" "${expected}"
    RESULT_VARIABLE differ)
  if(NOT differ STREQUAL "0")
    message(FATAL_ERROR "The report of ${deck} differs from ${expected}; "
                        "see: diff ${work}/report ${expected}")
  endif()
endfunction()
