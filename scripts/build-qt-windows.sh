#!/usr/bin/env bash
# Builds Qt for Windows x64 (Core, Gui, Widgets, Network) once per machine with the MinGW-w64
# cross compiler into a cache folder outside the clone, and prints that folder (the install prefix)
# as the last line of standard output. Later runs find the finished build and return at once.
#
# Only what the Windows programs reach is built: the import tables of quillara.exe, quillara-cli.exe,
# lexcore.dll and the deployed plug-ins (cmake/Windows.cmake) name Qt6Core, Qt6Gui, Qt6Widgets and
# Qt6Network and nothing else, and the programs load the plug-ins platforms/qwindows,
# styles/qwindowsvistastyle, tls/qschannelbackend and tls/qcertonlybackend and the gif, ico and
# jpeg image formats. Each switch of the configure line below says what it leaves out.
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

toolchain=$here/../cmake/toolchain-mingw64.cmake
config=(
  -release -shared -nomake tests -nomake examples
  # No OpenGL: the programs draw with the raster engine (and Qt's OpenGL modules are not linked).
  -no-opengl
  # D-Bus is a Linux desktop bus; pkg-config would find the build machine's Linux libraries.
  -no-dbus -no-pkg-config
  # Qt modules the programs do not link: Sql, Test, Concurrent, Xml, PrintSupport.
  -no-feature-sql -no-feature-testlib -no-feature-concurrent -no-feature-xml -no-feature-printsupport
  # The dfsg tarball drops src/3rdparty/wintab, which tablet events need.
  -no-feature-tabletevent
  # The qdirect2d platform plug-in, a second Windows platform plug-in that is not deployed (the
  # programs use qwindows): a tenth of Qt's build. (Direct2D itself stays: Qt 6.4 builds its
  # DirectWrite font engine, which qwindows uses, only with it.)
  -no-feature-direct2d1_1
  # The TUIO touch input plug-in (touch events over UDP from another device), not deployed.
  -no-feature-tuiotouch
  # Qt's own copies of the libraries Debian has no MinGW build of. TLS comes from Schannel (Debian
  # has no OpenSSL for MinGW).
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion
)
# The host Qt whose tools the cross build runs says where it is installed.
host_qt=(-DQT_HOST_PATH="$(qtpaths6 --query QT_HOST_PREFIX)"
  -DQT_HOST_PATH_CMAKE_DIR="$(qtpaths6 --query QT_HOST_LIBS)/cmake")
cmake_config=(-G Ninja "${host_qt[@]}")
# The cache key covers the configure line and the toolchain's content (not its path, which is the
# clone's): a changed switch builds a new folder.
key=$({ echo "$debian_version"; printf '%s\n' "${config[@]}" "${cmake_config[@]}"; cat "$toolchain"; } | cache_key)
prefix="$cache/qt-$version-mingw-x86_64-$key"

log() { echo "build-qt-windows: $*" >&2; }
cache_claim "$prefix"

dsc=$(debian_fetch_source "$cache" qt6-base "$debian_version")
src="$cache/qt-$debian_version-src"
debian_extract_source "$dsc" "$src"

build="$cache/qt-$version-build-mingw-x86_64-$key"
rm -rf "$build"
mkdir -p "$build"
log "configuring Qt for Windows"
(cd "$build" && "$src/configure" -prefix "$prefix" "${config[@]}" -- "${cmake_config[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain") >&2
log "building Qt for Windows with $jobs jobs"
cache_install build-qt-windows "$build" "$prefix"
