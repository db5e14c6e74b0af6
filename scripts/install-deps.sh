#!/usr/bin/env bash
# Makes a fresh Debian 12 machine ready to build and test Quillara: Debian packages, then the
# libraries built once per machine into the cache folder (scripts/lib/cache.sh).
#
#   install-deps.sh [--no-build] [linux] [windows]
#     linux     the Debian packages of the Linux programs, their tests and the Debian package, and
#               llama.cpp for Linux (with its Vulkan shaders)
#     windows   the MinGW-w64 cross compiler, Wine and NSIS (besides the Debian packages of linux,
#               which the cross build uses too), and the Windows builds of Qt, PCRE2 and llama.cpp
#     (neither: both)
#     --no-build  the Debian packages only: `cmake --preset` runs the cached builds a tree needs itself
#
# The cached builds are independent and run side by side (each holding the lock of its own cache
# folder), so that one build's configure steps, links and installs leave no core idle; each one's
# output goes to a log of its own under the cache folder, which is printed if it fails.
# Idempotent and non-interactive; safe to run on every build.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

build=true
groups=()
for arg in "$@"; do
  case "$arg" in
    --no-build) build=false ;;
    linux | windows) groups+=("$arg") ;;
    *) echo "install-deps.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
((${#groups[@]})) || groups=(linux windows)

linux_packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates curl python3 python3-pip
  libpcre2-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-speech-dev libqt6opengl6-dev
  fonts-noto-cjk fonts-noto-core imagemagick
  qt6-declarative-dev libsqlite3-dev qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  fonts-noto-color-emoji
  libgl-dev libxkbcommon-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-kor tesseract-ocr-jpn tesseract-ocr-jpn-vert tesseract-ocr-eng
  libgtest-dev libgmock-dev libbenchmark-dev nodejs
  clang libclang-rt-14-dev clang-format ccache
  libx11-dev libxtst-dev libxi-dev libxfixes-dev libx11-xcb-dev libxcb1-dev
  xvfb xdotool xauth x11-utils
  libxrandr-dev libxext-dev libatspi2.0-dev at-spi2-core dbus dbus-x11 openbox xclip zenity xcompmgr
  dpkg-dev patch
  libvulkan-dev glslc glslang-tools spirv-headers mesa-vulkan-drivers
  lintian desktop-file-utils appstream librsvg2-bin
  # The Wayland side: client library, protocol files and scanner; headless sway with its clients
  # (terminal, clipboard, keys, screenshots, protocol list) for the Wayland tests.
  libwayland-dev wayland-protocols qt6-wayland sway foot wtype wl-clipboard grim wayland-utils
)
windows_packages=(mingw-w64 g++-mingw-w64-x86-64-posix wine64 fonts-wine nsis zip)

packages=()
for g in "${groups[@]}"; do
  case $g in
    linux) packages+=("${linux_packages[@]}") ;;
    windows) packages+=("${linux_packages[@]}" "${windows_packages[@]}") ;;
  esac
done
missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
$build || exit 0

# The cached builds of the groups: llama.cpp for the Linux trees (dev, release and package use the
# same one); Qt, and PCRE2, SQLite then llama.cpp, for the Windows tree.
linux_llama() { "$here/build-llama.sh" --package; }
windows_qt() { "$here/build-qt-windows.sh"; }
windows_libs() { "$here/build-pcre2-windows.sh" && "$here/build-sqlite-windows.sh" && "$here/build-llama-windows.sh" --package; }
steps=()
for g in "${groups[@]}"; do
  case $g in
    linux) steps+=(linux_llama) ;;
    windows) steps+=(windows_qt windows_libs) ;;
  esac
done
logs=$(mktemp -d "${TMPDIR:-/tmp}/quillara-deps.XXXXXX")
pids=()
for step in "${steps[@]}"; do
  "$step" >"$logs/$step.log" 2>&1 &
  pids+=($!)
done
echo "install-deps: building ${steps[*]} side by side (logs: $logs)"
failed=0
for i in "${!pids[@]}"; do
  log=$logs/${steps[$i]}.log
  if wait "${pids[$i]}"; then
    grep -h 'installed into\|generated into' "$log" || true
  else
    echo "install-deps: ${steps[$i]} failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    failed=1
  fi
done
((failed)) || rm -rf "$logs"
exit $failed
