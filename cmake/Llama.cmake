# Finds (building it once per machine if needed) llama.cpp and ggml, and exposes them as the
# imported targets `llama::llama` and `llama::common` plus the variables LLAMA_PREFIX and
# LLAMA_BENCH (path of llama-bench) and LLAMA_QUANTIZE (path of llama-quantize).
set(_llama_args)
if(QUILLARA_LLAMA_CUDA)
  list(APPEND _llama_args --cuda)
endif()
if(QUILLARA_LLAMA_PACKAGE)
  list(APPEND _llama_args --package)
endif()
if(QUILLARA_LLAMA_VULKAN)
  list(APPEND _llama_args --vulkan)
endif()
execute_process(
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-llama.sh ${_llama_args}
  OUTPUT_VARIABLE _llama_out
  RESULT_VARIABLE _llama_rc
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _llama_rc EQUAL 0)
  message(FATAL_ERROR "building llama.cpp failed (scripts/build-llama.sh)")
endif()
string(REGEX REPLACE ".*\n" "" LLAMA_PREFIX "${_llama_out}")
message(STATUS "llama.cpp: ${LLAMA_PREFIX}")

# The cache keeps everything that runs or loads in lib/ (see the script).
set(LLAMA_BENCH ${LLAMA_PREFIX}/lib/llama-bench)
set(LLAMA_QUANTIZE ${LLAMA_PREFIX}/lib/llama-quantize)

add_library(llama::llama SHARED IMPORTED GLOBAL)
set_target_properties(llama::llama PROPERTIES
  IMPORTED_LOCATION ${LLAMA_PREFIX}/lib/libllama.so
  INTERFACE_INCLUDE_DIRECTORIES ${LLAMA_PREFIX}/include
  INTERFACE_LINK_LIBRARIES "${LLAMA_PREFIX}/lib/libggml.so;${LLAMA_PREFIX}/lib/libggml-base.so")
# Copy the shared libraries (and, in a package build, ggml's backend modules) next to our own so that
# lexcore and the programs load them from their own folder, whatever the machine's library path;
# their RUNPATH ($ORIGIN) leads each of them to its neighbours there.
file(GLOB _llama_libs ${LLAMA_PREFIX}/lib/lib*.so*)
file(COPY ${_llama_libs} DESTINATION ${CMAKE_BINARY_DIR}/bin)
