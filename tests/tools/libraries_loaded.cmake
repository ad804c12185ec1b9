# Runs HTCLI with ARGS (a list) under the dynamic loader's trace and requires success, the libraries named in LOADED
# loaded (which shows the trace was read) and none of those named in NOT_LOADED: what a command never calls must not
# be loaded, mapped and initialised at its start. Only the trace of htcli's own process counts (it goes on in the
# program it runs for the command, under the same process id): a helper the sanitizers start loads what it likes.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files ${HTCLI} ${ARGS}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "htcli ${ARGS} exited with ${rc}: ${err}")
endif()
if(NOT err MATCHES "^[ \t]*([0-9]+):")
  message(FATAL_ERROR "htcli ${ARGS} wrote no loader trace: ${err}")
endif()
set(_pid ${CMAKE_MATCH_1})
foreach(_lib IN LISTS LOADED)
  if(NOT err MATCHES "(^|\n)[ \t]*${_pid}:[^\n]*file=[^ \n]*${_lib}")
    message(FATAL_ERROR "htcli ${ARGS} did not load ${_lib} (or the loader's trace is missing)")
  endif()
endforeach()
foreach(_lib IN LISTS NOT_LOADED)
  if(err MATCHES "(^|\n)[ \t]*${_pid}:[^\n]*file=[^ \n]*${_lib}")
    message(FATAL_ERROR "htcli ${ARGS} loaded ${_lib}, which it never calls")
  endif()
endforeach()
