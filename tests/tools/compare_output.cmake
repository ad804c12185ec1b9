# Runs HTCLI with ARGS (a list) and compares its standard output with the file EXPECTED.
execute_process(COMMAND ${HTCLI} ${ARGS} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "htcli ${ARGS} failed (${rc}): ${err}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "htcli ${ARGS} wrote:\n${out}\nexpected:\n${expected}")
endif()
