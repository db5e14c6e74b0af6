# Compiles our own targets through ccache (Debian's `ccache`) where it is installed, with its
# cache inside the cache folder (QUILLARA_CACHE/ccache), so that an empty QUILLARA_CACHE is a cold
# build through and through. Paths under the clone are hashed relative to it (base_dir) and the
# working directory is left out of the hash (hash_dir off), so a fresh clone in another folder
# finds the objects an earlier clone compiled. (The debug information of such an object names the
# earlier clone's folder.) -DQUILLARA_CCACHE=OFF compiles without it.
include(CachedBuild)
option(QUILLARA_CCACHE "Compile through ccache, its cache in QUILLARA_CACHE/ccache" ON)
find_program(QUILLARA_CCACHE_PROGRAM ccache)
if(QUILLARA_CCACHE AND QUILLARA_CCACHE_PROGRAM)
  set(_ccache ${CMAKE_COMMAND} -E env CCACHE_DIR=${QUILLARA_CACHE_DIR}/ccache
    CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${QUILLARA_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_ccache})
  message(STATUS "ccache: ${QUILLARA_CACHE_DIR}/ccache")
endif()
