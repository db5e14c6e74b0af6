#!/usr/bin/env bash
# Builds Qt for Windows x64 (Core, Gui, Widgets, Network) once per machine with the MinGW-w64
# cross compiler into a cache folder outside the clone, and prints that folder (the install prefix)
# as the last line of standard output. Later runs find the finished build and return at once.
#
# The source is Debian's own qt6-base source package, the same version as the host Qt whose tools
# (moc, rcc, uic) the cross build uses, fetched and checked by scripts/lib/debian-source.sh.
#
# Environment: QUILLARA_CACHE (default ~/.cache/quillara), QUILLARA_JOBS (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/cache.sh
. "$here/lib/cache.sh"
# shellcheck source=lib/debian-source.sh
. "$here/lib/debian-source.sh"

version=6.4.2
debian_version=6.4.2+dfsg-10

prefix="$cache/qt-$version-mingw-x86_64"

log() { echo "build-qt-windows: $*" >&2; }
cache_claim "$prefix"

dsc=$(debian_fetch_source "$cache" qt6-base "$debian_version")
src="$cache/qt-$version-src"
debian_extract_source "$dsc" "$src"

build="$cache/qt-$version-build-mingw-x86_64"
rm -rf "$build"
mkdir -p "$build"
log "configuring Qt for Windows"
# -no-feature-tabletevent: the dfsg tarball drops src/3rdparty/wintab, which that feature needs.
# TLS comes from Schannel (Debian has no OpenSSL for MinGW).
(cd "$build" && "$src/configure" -prefix "$prefix" \
  -release -shared -nomake tests -nomake examples \
  -no-opengl -no-dbus -no-pkg-config \
  -no-feature-sql -no-feature-testlib -no-feature-concurrent -no-feature-xml \
  -no-feature-printsupport -no-feature-tabletevent \
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion \
  -- -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/toolchain-mingw64.cmake" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >&2
log "building Qt for Windows with $jobs jobs"
cache_install build-qt-windows "$build" "$prefix"
