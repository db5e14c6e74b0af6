#!/usr/bin/env bash
# Builds the Windows installer (NSIS) and the zip for portable use from the installed Windows
# folder, and prints the installer's path as the last line of standard output.
#
#   build-windows-installer.sh                    configures, builds and installs the `windows`
#                                                 preset first (build/windows/Quillara: llama.cpp
#                                                 for any x86-64 CPU, with Vulkan)
#   build-windows-installer.sh WINDOWS_DIR OUT_DIR  packages an installed folder into OUT_DIR
#
# Output: OUT_DIR/Quillara-<version>-setup.exe and OUT_DIR/Quillara-<version>-windows-x64.zip
# (the zip holds the folder Quillara/ as it is: unzip anywhere and start quillara.exe).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if (($# == 0)); then
  cd "$root"
  scripts/install-deps.sh --no-build windows >&2
  cmake --preset windows >&2
  cmake --build --preset windows -j "${QUILLARA_JOBS:-$(nproc)}" >&2
  rm -rf build/windows/Quillara
  cmake --install build/windows >&2
  src=$root/build/windows/Quillara
  out=$root/build/windows/dist
  mkdir -p "$out"
elif (($# == 2)); then
  src=$(cd "$1" && pwd)
  mkdir -p "$2"
  out=$(cd "$2" && pwd)
else
  echo "usage: build-windows-installer.sh [WINDOWS_DIR OUT_DIR]" >&2
  exit 2
fi
[ -f "$src/quillara-cli.exe" ] || { echo "build-windows-installer: no Quillara programs in $src" >&2; exit 1; }

version=$(sed -n 's/^project(Quillara VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
setup=$out/Quillara-$version-setup.exe
size_kb=$(du -sk "$src" | cut -f1)

# The installer's pictures, drawn from the application icon: the welcome and finish pages' side
# picture (164 x 314, the icon and the name on Quillara's blue) and the header picture (150 x 57,
# the icon on white); and the licence page's text: Quillara's notice, then the licences of what
# it ships and of the model it downloads.
art=$(mktemp -d)
trap 'rm -rf "$art"' EXIT
icon=$root/packaging/linux/quillara.svg
rsvg-convert -w 96 -h 96 "$icon" -o "$art/icon96.png"
rsvg-convert -w 44 -h 44 "$icon" -o "$art/icon44.png"
convert -size 164x314 gradient:'#27407A-#1A2238' "$art/icon96.png" -gravity north -geometry +0+64 -composite \
  -font Noto-Sans-Bold -pointsize 22 -fill white -annotate +0+176 Quillara \
  -type TrueColor BMP3:"$art/welcome.bmp"
convert -size 150x57 xc:white "$art/icon44.png" -gravity east -geometry +8+0 -composite \
  -type TrueColor BMP3:"$art/header.bmp"
{
  printf '\xef\xbb\xbf'  # UTF-8 byte order mark: the page reads the text as UTF-8
  printf 'Quillara %s\nCopyright 2026 Quillara developers. All rights reserved.\n\n' "$version"
  printf 'Quillara ships with the libraries below and downloads the translation model on first use; '
  printf 'each is used under its own licence.\n'
  for f in "$root"/assets/licenses/*.txt; do
    printf '\n\n'
    cat "$f"
  done
} | sed 's/$/\r/' >"$art/licence.txt"

makensis -V2 -DVERSION="$version" -DSOURCE_DIR="$src" -DOUT_FILE="$setup" -DSIZE_KB="$size_kb" -DART_DIR="$art" \
  "$root/packaging/windows/quillara.nsi" >&2

zip=$out/Quillara-$version-windows-x64.zip
rm -f "$zip"
(cd "$(dirname "$src")" && zip -qr -X "$zip" "$(basename "$src")")
echo "zip: $zip" >&2
echo "$setup"
