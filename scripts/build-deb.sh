#!/usr/bin/env bash
# Builds the Debian package and prints its path as the last line of standard output.
#
#   build-deb.sh                      configures and builds the `package` preset (llama.cpp for any
#                                     x86-64 CPU, with Vulkan), then packages build/package
#   build-deb.sh BUILD_DIR OUT_DIR    packages an already built folder into OUT_DIR (the tests do
#                                     this with their own build)
#
# The package holds what `cmake --install` lays out under /usr (see packaging/CMakeLists.txt),
# stripped, with its dependencies worked out by dpkg-shlibdeps from what the binaries link.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if (($# == 0)); then
  cd "$root"
  scripts/install-deps.sh --no-build linux >&2
  cmake --preset package >&2
  cmake --build --preset package -j "${QUILLARA_JOBS:-$(nproc)}" >&2
  build=$root/build/package
  out=$root/build/package/deb
elif (($# == 2)); then
  build=$(cd "$1" && pwd)
  mkdir -p "$2"
  out=$(cd "$2" && pwd)
else
  echo "usage: build-deb.sh [BUILD_DIR OUT_DIR]" >&2
  exit 2
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
stage=$out/root
rm -rf "$stage" "$out/shlibdeps"
DESTDIR=$stage cmake --install "$build" --prefix /usr >&2

# What dh_strip does: no symbol tables, no compiler notes.
is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]; }
elves=()
while IFS= read -r -d '' f; do
  is_elf "$f" || continue
  elves+=("$f")
  case "$f" in
    *.so | *.so.*) strip --strip-unneeded --remove-section=.comment --remove-section=.note "$f" ;;
    *) strip --remove-section=.comment --remove-section=.note "$f" ;;
  esac
done < <(find "$stage" -type f -print0)
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod go-w {} +
for f in "${elves[@]}"; do
  case "$f" in *.so | *.so.*) chmod 0644 "$f" ;; esac
done

# Dependencies from what the binaries link. The Vulkan loader (libvulkan1), which only the Vulkan
# module links, is only recommended: without it ggml skips that module and runs on the CPU.
# DEBIAN/ marks the package's root, so that dpkg-shlibdeps resolves $ORIGIN and takes the private
# libraries as the package's own.
mkdir -p "$stage/DEBIAN" "$out/shlibdeps/debian"
printf 'Source: quillara\n\nPackage: quillara\nArchitecture: any\n' >"$out/shlibdeps/debian/control"
shlibdeps() { (cd "$out/shlibdeps" && dpkg-shlibdeps -O -l"$stage/usr/lib/quillara" "$@"); }
depends=$(shlibdeps -xlibvulkan1 "${elves[@]/#/-e}" | sed -n 's/^shlibs:Depends=//p')
recommends=$(shlibdeps "${elves[@]/#/-e}" | sed -n 's/^shlibs:Depends=//p' | tr ',' '\n' |
  sed -n 's/^ *\(libvulkan1.*\)/\1/p')

# What the binaries load without linking it: Qt's platform plug-ins for a Qt GUI, a speech engine
# plug-in for Qt TextToSpeech, the recognition models of Tesseract (Korean and Japanese; English
# recommended).
needed=$(for f in "${elves[@]}"; do readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; done | sort -u)
if grep -q '^libQt6Gui\.so' <<<"$needed"; then
  depends="$depends, qt6-qpa-plugins"
fi
if grep -q '^libtesseract\.so' <<<"$needed"; then
  depends="$depends, tesseract-ocr-kor, tesseract-ocr-jpn, tesseract-ocr-jpn-vert"
  recommends="${recommends:+$recommends, }tesseract-ocr-eng"
fi
if grep -q '^libQt6TextToSpeech\.so' <<<"$needed"; then
  recommends="${recommends:+$recommends, }qt6-speech-speechd-plugin | qt6-speech-flite-plugin"
fi

{
  echo "Package: quillara"
  echo "Version: $version"
  echo "Architecture: $arch"
  echo "Maintainer: Quillara developers <maintainers@quillara.example>"
  echo "Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
  echo "Depends: $depends"
  [ -n "$recommends" ] && echo "Recommends: $recommends"
  echo "Section: utils"
  echo "Priority: optional"
  echo "Description: offline translator for chat text, Korean and Japanese first"
  echo " Quillara translates between your own language and a partner's language,"
  echo " chosen from 53 languages, on your own machine with the PLaMo 3 translate"
  echo " model, which it downloads once, checks and keeps. It normalises Korean chat"
  echo " text and post-edits the model's output."
  echo " ."
  echo " The package holds the command-line translator quillara-cli (and the desktop"
  echo " program quillara when it is built). It runs on any x86-64 CPU, using the"
  echo " fastest code the CPU has, and on a GPU through Vulkan when there is one."
} >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb=$out/quillara_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >&2
echo "$deb"
