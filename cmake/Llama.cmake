# Finds (building it once per machine if needed) llama.cpp and ggml, and exposes them as the
# imported targets `llama::llama` and `llama::common` plus the variables LLAMA_PREFIX and
# LLAMA_BENCH (path of llama-bench) and LLAMA_QUANTIZE (path of llama-quantize; both built only for
# a tree with tests or benchmarks).
include(CachedBuild)
if(WIN32)
  # Windows: the MinGW cross build of scripts/build-llama-windows.sh, or on Windows itself a
  # llama.cpp installation named by LLAMA_PREFIX.
  if(CMAKE_CROSSCOMPILING)
    set(_llama_windows_args)
    if(QUILLARA_LLAMA_PACKAGE)
      list(APPEND _llama_windows_args --package)
    endif()
    quillara_cached_build(LLAMA_PREFIX "llama.cpp for Windows" build-llama-windows.sh ${_llama_windows_args})
  elseif(NOT LLAMA_PREFIX)
    message(FATAL_ERROR "set LLAMA_PREFIX to a llama.cpp installation (built with BUILD_SHARED_LIBS=ON)")
  endif()
  message(STATUS "llama.cpp for Windows: ${LLAMA_PREFIX}")
  find_library(_llama_implib NAMES llama PATHS ${LLAMA_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_library(_ggml_implib NAMES ggml PATHS ${LLAMA_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_library(_ggml_base_implib NAMES ggml-base PATHS ${LLAMA_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_file(_llama_dll NAMES libllama.dll llama.dll PATHS ${LLAMA_PREFIX}/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  add_library(llama::llama SHARED IMPORTED GLOBAL)
  set_target_properties(llama::llama PROPERTIES
    IMPORTED_IMPLIB ${_llama_implib}
    IMPORTED_LOCATION ${_llama_dll}
    INTERFACE_INCLUDE_DIRECTORIES ${LLAMA_PREFIX}/include
    INTERFACE_LINK_LIBRARIES "${_ggml_implib};${_ggml_base_implib}")
  # Windows finds DLLs in the program's folder: keep llama.cpp's beside our own.
  file(GLOB _llama_dlls ${LLAMA_PREFIX}/bin/*.dll)
  file(COPY ${_llama_dlls} DESTINATION ${CMAKE_BINARY_DIR}/bin)
  return()
endif()

set(_llama_args)
if(QUILLARA_LLAMA_CUDA)
  list(APPEND _llama_args --cuda)
endif()
# The installers' build unless the native one is asked for (a package tree always ships the
# installers' build).
if(QUILLARA_LLAMA_PACKAGE OR NOT QUILLARA_LLAMA_NATIVE)
  list(APPEND _llama_args --package)
endif()
if(QUILLARA_LLAMA_VULKAN)
  list(APPEND _llama_args --vulkan)
endif()
# llama-bench and llama-quantize serve only the benchmarks and the tests; a native build for a tree
# with neither (scripts/run.sh) goes without them. The installers' build keeps them, so that every
# tree that uses it shares the one build.
if(QUILLARA_LLAMA_NATIVE AND NOT QUILLARA_LLAMA_PACKAGE AND NOT QUILLARA_TESTS AND NOT QUILLARA_BENCH)
  list(APPEND _llama_args --no-tools)
endif()
quillara_cached_build(LLAMA_PREFIX llama.cpp build-llama.sh ${_llama_args})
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
