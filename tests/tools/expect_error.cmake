# Runs HTCLI with ARGS (a list) and requires a refusal: exit code 1, one message on standard error, nothing on
# standard output (a crash or a sanitizer report exits otherwise). With MATCH, the message must match it.
execute_process(COMMAND ${HTCLI} ${ARGS} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "htcli ${ARGS} exited with ${rc}, not 1: ${err}")
endif()
if(err STREQUAL "" OR NOT out STREQUAL "")
  message(FATAL_ERROR "htcli ${ARGS}: expected only a message on stderr, got stdout '${out}' stderr '${err}'")
endif()
if(DEFINED MATCH AND NOT err MATCHES "${MATCH}")
  message(FATAL_ERROR "htcli ${ARGS}: the message '${err}' does not match '${MATCH}'")
endif()
