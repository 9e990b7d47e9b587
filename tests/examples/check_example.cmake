# One example deck against its checked-in report.
# Set PROGRAM, DECK, EXPECTED and WORK with -D.
include(${CMAKE_CURRENT_LIST_DIR}/run_deck.cmake)
check_deck("${PROGRAM}" "${DECK}" "${EXPECTED}" "${WORK}")
