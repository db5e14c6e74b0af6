#!/usr/bin/env bash
# Cross-builds PCRE2's 16-bit library (with JIT) for Windows x64 with the MinGW-w64 compiler, once
# per machine, into a cache folder outside the clone, and prints that folder (the install prefix)
# as the last line of standard output. Debian has no MinGW build of PCRE2; the source is Debian's
# own pcre2 source package of bookworm (the upstream version of the machine's libpcre2-dev; the
# security suite's source files are not served by every mirror), fetched and checked by
# scripts/lib/debian-source.sh.
#
# Environment: QUILLARA_CACHE (default ~/.cache/quillara), QUILLARA_JOBS (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/cache.sh
. "$here/lib/cache.sh"
# shellcheck source=lib/debian-source.sh
. "$here/lib/debian-source.sh"

version=10.42
debian_version=10.42-1

toolchain=$here/../cmake/toolchain-mingw64.cmake
config=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DPCRE2_BUILD_PCRE2_8=OFF -DPCRE2_BUILD_PCRE2_16=ON -DPCRE2_BUILD_PCRE2_32=OFF
  -DPCRE2_SUPPORT_JIT=ON -DPCRE2_SUPPORT_UNICODE=ON
  -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
)
# The cache key covers the configure line and the toolchain's content (not its path, which is the
# clone's): a changed flag builds a new folder.
key=$({ printf '%s\n' "${config[@]}"; cat "$toolchain"; } | cache_key)
prefix="$cache/pcre2-$debian_version-mingw-x86_64-$key"

log() { echo "build-pcre2-windows: $*" >&2; }
cache_claim "$prefix"

dsc=$(debian_fetch_source "$cache" pcre2 "$debian_version")
src="$cache/pcre2-$debian_version-src"
debian_extract_source "$dsc" "$src"

build="$cache/pcre2-$debian_version-build-mingw-x86_64-$key"
rm -rf "$build"
log "building PCRE2 $version for Windows with $jobs jobs"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${config[@]}" >&2
cache_install build-pcre2-windows "$build" "$prefix"
