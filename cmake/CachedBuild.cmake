# quillara_cached_build(<out-var> <what> <script> [args...]): runs scripts/<script>, one of the
# scripts that build a library once per machine into the cache folder, and sets <out-var> to the
# install prefix it prints as its last line. A failed build stops the configure with
# "building <what> failed (scripts/<script>)".
include_guard(GLOBAL)

# The folder of everything built once per machine (scripts/lib/cache.sh reads the same variable).
if(DEFINED ENV{QUILLARA_CACHE})
  set(QUILLARA_CACHE_DIR $ENV{QUILLARA_CACHE})
else()
  set(QUILLARA_CACHE_DIR $ENV{HOME}/.cache/quillara)
endif()

function(quillara_cached_build out what script)
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/${script} ${ARGN}
    OUTPUT_VARIABLE _out
    RESULT_VARIABLE _rc
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "building ${what} failed (scripts/${script})")
  endif()
  string(REGEX REPLACE ".*\n" "" _prefix "${_out}")
  set(${out} ${_prefix} PARENT_SCOPE)
endfunction()
