# Cross-compiles for Windows x64 with Debian's MinGW-w64 compilers (posix thread model, which gives
# std::thread and std::mutex). Programs, headers and libraries of the build machine stay usable for
# build tools; headers, libraries and CMake packages come only from the MinGW sysroot and from the
# prefixes named in CMAKE_FIND_ROOT_PATH (the cross-built Qt and llama.cpp).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUILLARA_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QUILLARA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLARA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLARA_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QUILLARA_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUILLARA_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${QUILLARA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
