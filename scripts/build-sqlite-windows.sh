#!/usr/bin/env bash
# Cross-builds SQLite (with FTS5, for the translation history) as a static library for Windows x64
# with the MinGW-w64 compiler, once per machine, into a cache folder outside the clone, and prints
# that folder (the install prefix) as the last line of standard output. Debian has no MinGW build of
# SQLite; the source is Debian's own sqlite3 source package of bookworm (the upstream version of the
# machine's libsqlite3-dev), fetched and checked by scripts/lib/debian-source.sh. Its source tree
# makes the one-file form (sqlite3.c) with the build machine's compiler and tclsh; that file is then
# compiled for Windows.
#
# Environment: QUILLARA_CACHE (default ~/.cache/quillara), QUILLARA_JOBS (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/cache.sh
. "$here/lib/cache.sh"
# shellcheck source=lib/debian-source.sh
. "$here/lib/debian-source.sh"

debian_version=3.40.1-2+deb12u2

toolchain=$here/../cmake/toolchain-mingw64.cmake
# The cache key covers this script (its compile options and the library's CMake file are written
# here) and the toolchain's content: a changed option builds a new folder.
key=$({ cat "${BASH_SOURCE[0]}"; cat "$toolchain"; } | cache_key)
prefix="$cache/sqlite-$debian_version-mingw-x86_64-$key"

log() { echo "build-sqlite-windows: $*" >&2; }
cache_claim "$prefix"

dsc=$(debian_fetch_source "$cache" sqlite3 "$debian_version")
src="$cache/sqlite-$debian_version-src"
debian_extract_source "$dsc" "$src"

build="$cache/sqlite-$debian_version-build-mingw-x86_64-$key"
rm -rf "$build"
mkdir -p "$build/one-file"
log "making sqlite3.c"
(cd "$build/one-file" && "$src/configure" --disable-tcl >&2 && make -j "$jobs" sqlite3.c >&2)

# The Windows library: the one file, its header, and the options the history needs.
cat >"$build/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(sqlite3 C)
add_library(sqlite3 STATIC one-file/sqlite3.c)
target_compile_definitions(sqlite3 PRIVATE SQLITE_ENABLE_FTS5 SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DQS=0 SQLITE_DEFAULT_WAL_SYNCHRONOUS=1)
install(TARGETS sqlite3 ARCHIVE DESTINATION lib)
install(FILES one-file/sqlite3.h one-file/sqlite3ext.h DESTINATION include)
CMAKE
log "building SQLite for Windows with $jobs jobs"
cmake -S "$build" -B "$build/cmake" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" >&2
cache_install build-sqlite-windows "$build/cmake" "$prefix"
