# Checks that the shared library LIB exports exactly the lxc_ functions of lexcore.h.
#   cmake -DNM=<nm> -DLIB=<liblexcore.so> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(symbols)
foreach(line ${lines})
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND symbols ${name})
endforeach()
list(SORT symbols)
set(expected lxc_auto_threads lxc_cancel lxc_free lxc_generate lxc_generate_batch lxc_generate_stream
  lxc_last_stats lxc_load lxc_set_cache lxc_set_threads lxc_unload lxc_warm)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "exports of ${LIB}:\n  ${symbols}\nexpected:\n  ${expected}")
endif()
