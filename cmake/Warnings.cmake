# Warning flags for our own targets only: link `quillara_warnings` to a target to get them.
# Dependencies (llama.cpp, Qt, PCRE2) are never built with these flags.
add_library(quillara_warnings INTERFACE)
if(MSVC)
  target_compile_options(quillara_warnings INTERFACE /W4 /WX /utf-8)
else()
  target_compile_options(quillara_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12's optimiser reports impossible overlaps and sizes inside std::basic_string, and
    # uninitialised std::map headers inside a std::variant being moved, at -O2/-O3 (false positives
    # in libstdc++ code, not ours). They stay warnings, so a real one is still seen.
    target_compile_options(quillara_warnings INTERFACE -Wno-restrict -Wno-stringop-overflow -Wno-array-bounds
      -Wno-error=maybe-uninitialized)
  endif()
endif()

# Sanitizer build (the `asan` preset).
option(QUILLARA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUILLARA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
