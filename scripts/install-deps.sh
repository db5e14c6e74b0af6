#!/usr/bin/env bash
# Makes a fresh Debian 12 machine ready to build and test Quillara: Debian packages, then llama.cpp,
# then the Windows builds of Qt, PCRE2 and llama.cpp.
# Idempotent and non-interactive; safe to run on every build.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates curl python3 python3-pip
  libpcre2-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-speech-dev libqt6opengl6-dev
  fonts-noto-cjk fonts-noto-core imagemagick
  qt6-declarative-dev libsqlite3-dev qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  fonts-noto-color-emoji
  libgl-dev libxkbcommon-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-kor tesseract-ocr-jpn tesseract-ocr-jpn-vert tesseract-ocr-eng
  libgtest-dev libgmock-dev libbenchmark-dev nodejs
  clang libclang-rt-14-dev
  libx11-dev libxtst-dev libxi-dev libxfixes-dev libx11-xcb-dev libxcb1-dev
  xvfb xdotool xauth x11-utils
  libxrandr-dev libxext-dev libatspi2.0-dev at-spi2-core dbus dbus-x11 openbox xclip zenity xcompmgr
  mingw-w64 wine64
  g++-mingw-w64-x86-64-posix dpkg-dev patch fonts-wine
  libvulkan-dev glslc glslang-tools spirv-headers mesa-vulkan-drivers
  lintian desktop-file-utils appstream librsvg2-bin nsis zip
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# llama.cpp for the developer build and for the packages (any x86-64 CPU, Vulkan).
"$here/build-llama.sh"
"$here/build-llama.sh" --package
# The Windows build: Qt, PCRE2 and llama.cpp (as the installer ships it) cross-built once per machine.
"$here/build-qt-windows.sh"
"$here/build-pcre2-windows.sh"
"$here/build-llama-windows.sh" --package
