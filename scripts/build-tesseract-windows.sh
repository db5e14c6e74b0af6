#!/usr/bin/env bash
# Cross-builds Leptonica and Tesseract (the libraries only) for Windows x64 with the MinGW-w64
# compiler, once per machine, into a cache folder outside the clone, and prints that folder (the
# install prefix of both) as the last line of standard output. The sources are Debian's own
# leptonlib and tesseract source packages of bookworm (the versions of the machine's
# libleptonica-dev and libtesseract-dev), fetched and checked by scripts/lib/debian-source.sh.
#
# The screen text path hands the recogniser raw pixels, so Leptonica is built without its picture
# file libraries, and Tesseract without training tools, libarchive, libcurl or OpenMP (its LSTM
# is threaded by OpenMP only; the MinGW runtime's OpenMP would be one more DLL to ship).
# The folder's name carries the versions and a key of both configure lines, the toolchain's content
# (not its path, which is the clone's) and the linker's library folder: changing any of them builds
# a new folder.
#
# Environment: QUILLARA_CACHE (default ~/.cache/quillara), QUILLARA_JOBS (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/cache.sh
. "$here/lib/cache.sh"
# shellcheck source=lib/debian-source.sh
. "$here/lib/debian-source.sh"

leptonica_debian_version=1.82.0-3
tesseract_debian_version=5.3.0-2

toolchain="$here/../cmake/toolchain-mingw64.cmake"
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON)
# Leptonica takes every picture library it finds; none is looked for, so that the build is the
# same on every machine.
leptonica_options=(-DSW_BUILD=OFF -DBUILD_PROG=OFF)
for lib in GIF JPEG PNG TIFF ZLIB PkgConfig; do leptonica_options+=("-DCMAKE_DISABLE_FIND_PACKAGE_$lib=ON"); done
tesseract_options=(
  -DSW_BUILD=OFF -DBUILD_TRAINING_TOOLS=OFF -DBUILD_TESTS=OFF -DGRAPHICS_DISABLED=ON
  -DDISABLE_ARCHIVE=ON -DDISABLE_CURL=ON -DOPENMP_BUILD=OFF
  -DENABLE_LTO=OFF -DINSTALL_CONFIGS=ON -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
)
# Tesseract links "Ws2_32", as Windows spells it; MinGW's import library is libws2_32.a, and this
# file system tells the two apart: a link of that name in a folder of the linker's points at it.
ws2_32=/usr/x86_64-w64-mingw32/lib/libws2_32.a
key=$({
  echo "$leptonica_debian_version $tesseract_debian_version $ws2_32"
  printf '%s\n' "${common[@]}" "${leptonica_options[@]}" "${tesseract_options[@]}"
  cat "$toolchain"
} | cache_key)
prefix="$cache/tesseract-$tesseract_debian_version-leptonica-$leptonica_debian_version-mingw-x86_64-$key"

log() { echo "build-tesseract-windows: $*" >&2; }
cache_claim "$prefix"

lept_dsc=$(debian_fetch_source "$cache" leptonlib "$leptonica_debian_version")
lept_src="$cache/leptonlib-$leptonica_debian_version-src"
debian_extract_source "$lept_dsc" "$lept_src"
tess_dsc=$(debian_fetch_source "$cache" tesseract "$tesseract_debian_version")
tess_src="$cache/tesseract-$tesseract_debian_version-src"
debian_extract_source "$tess_dsc" "$tess_src"

lept_build="$prefix-build-leptonica"
tess_build="$prefix-build-tesseract"
rm -rf "$lept_build" "$tess_build" "$tess_build-winlibs"
winlibs="$tess_build-winlibs"
mkdir -p "$winlibs"
ln -sf "$ws2_32" "$winlibs/libWs2_32.a"
log "building Leptonica $leptonica_debian_version for Windows with $jobs jobs"
cmake -S "$lept_src" -B "$lept_build" "${common[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${leptonica_options[@]}" >&2
cmake --build "$lept_build" -j "$jobs" >&2
cmake --install "$lept_build" >&2

log "building Tesseract $tesseract_debian_version for Windows with $jobs jobs"
cmake -S "$tess_src" -B "$tess_build" "${common[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_PREFIX_PATH="$prefix" -DLeptonica_DIR="$prefix/lib/cmake/leptonica" \
  -DCMAKE_SHARED_LINKER_FLAGS="-L$winlibs" -DCMAKE_EXE_LINKER_FLAGS="-L$winlibs" \
  "${tesseract_options[@]}" >&2
cache_install build-tesseract-windows "$tess_build" "$prefix"
