#!/usr/bin/env bash
# The Windows installer under Wine (label wine), in two ctest tests:
#   windows_installer_test.sh build WINDOWS_DIR WORK_DIR
#       (ctest `windows_installer.build`, the fixture of the next one) makes the installer and the
#       zip from the Windows folder into WORK_DIR/dist; the installer carries Quillara's icon;
#   windows_installer_test.sh install WINDOWS_DIR WORK_DIR WINE
#       (ctest `windows_installer`) in a fresh prefix on its own Xvfb display: the uninstaller
#       carries Quillara's icon; a silent install into
#       %LOCALAPPDATA%\Programs\Quillara (with ggml's CPU and Vulkan modules, and no Linux program)
#       with its Start-menu entry and its Programs and Features entry; the installed quillara.exe
#       reaches its first frame (its log says so); a silent uninstall removes the folder, the entry
#       and the registration but keeps the downloaded model. The prefix and the display are those
#       of scripts/wine-test-case.sh (QUILLARA_WINEPREFIX, DISPLAY) when it runs the test, else
#       made here.
# Skips (prints "SKIPPED") when the Windows folder has not been built.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mode=$1 src=$2 work=$3

if [ ! -f "$src/quillara-cli.exe" ]; then
  echo "SKIPPED: no Windows folder at $src (cmake --install of the windows preset)"
  exit 0
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
dist=$work/dist

# Whether the program file $1 carries every picture of Quillara's icon (in its icon resources).
has_icon() {
  python3 - "$here/../../desktop/program/win32/quillara.ico" "$1" <<'PY'
import struct, sys
ico, exe = (open(p, "rb").read() for p in sys.argv[1:3])
count = struct.unpack_from("<HHH", ico, 0)[2]
pictures = [struct.unpack_from("<II", ico, 6 + 16 * i + 8) for i in range(count)]
sys.exit(0 if count and all(ico[offset:offset + size] in exe for size, offset in pictures) else 1)
PY
}

if [ "$mode" = build ]; then
  rm -rf "$dist"
  mkdir -p "$dist"
  setup=$("$here/../../scripts/build-windows-installer.sh" "$src" "$dist" 2>"$dist/makensis.log" | tail -n 1) ||
    { cat "$dist/makensis.log" >&2; fail "build-windows-installer.sh"; }
  echo "installer: $setup ($(du -h "$setup" | cut -f1)), zip: $(du -h "$dist"/*.zip | cut -f1)"
  has_icon "$setup" || fail "the installer does not carry Quillara's icon"
  exit 0
fi
[ "$mode" = install ] || fail "unknown mode $mode"
wine=$4
if [ -z "${QUILLARA_WINEPREFIX:-}" ] && [ -z "${DISPLAY_READY:-}" ]; then
  # Everything below runs on a display of its own.
  exec env DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

setup=$(find "$dist" -maxdepth 1 -name 'Quillara-*-setup.exe' | head -n 1)
[ -n "$setup" ] || fail "no installer in $dist (windows_installer_test.sh build)"
version=$(basename "$setup" | sed 's/^Quillara-\(.*\)-setup\.exe$/\1/')
wineserver=$(dirname "$wine")/wineserver
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
if [ -n "${QUILLARA_WINEPREFIX:-}" ]; then
  export WINEPREFIX=$QUILLARA_WINEPREFIX
else
  export WINEPREFIX=$work/prefix
  QUILLARA_WINE=$wine "$here/../../scripts/wine-prefix.sh" "$WINEPREFIX" >/dev/null
fi
cleanup() { timeout 30 "$wineserver" -k 2>/dev/null || true; }
trap cleanup EXIT
rm -rf "$work/run"
mkdir -p "$work/run"

# Waits (at most $1 seconds) until the command after it succeeds.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.5
  done
}

timeout 300 "$wine" "$setup" /S || fail "the installer failed"
timeout 60 "$wineserver" -w || true
local_app_data=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Local' | head -n 1)
[ -n "$local_app_data" ] || fail "no AppData\\Local in the prefix"
dir=$local_app_data/Programs/Quillara
[ -f "$dir/quillara-cli.exe" ] && [ -f "$dir/lexcore.dll" ] || fail "the program is not in $dir"
[ -f "$dir/uninstall.exe" ] || fail "no uninstaller"
has_icon "$dir/uninstall.exe" || fail "the uninstaller does not carry Quillara's icon"
# The CPU modules and the Vulkan module ship; nothing built for the build machine does (ggml's
# shader generator is a Linux program).
ls "$dir"/ggml-cpu-*.dll >/dev/null 2>&1 || fail "no CPU modules in $dir"
[ -f "$dir/ggml-vulkan.dll" ] || fail "no Vulkan module in $dir"
while IFS= read -r -d '' f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = "177ELF" ] && fail "a Linux program in the package: $f"
done < <(find "$dir" -type f -print0)
program=false
[ -f "$src/quillara.exe" ] && program=true
if $program; then
  [ -f "$dir/quillara.exe" ] || fail "quillara.exe is not in $dir"
  shortcut=$(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/Quillara.lnk' | head -n 1)
  [ -n "$shortcut" ] || fail "no Start-menu entry"
fi
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillara'
timeout 60 "$wine" reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "$version" ||
  fail "Programs and Features shows no version $version"
echo "installed into $dir, version $version registered"

# The installed program starts and paints its first frame.
running=
if $program; then
  log=$local_app_data/Quillara/Quillara.log
  (cd "$dir" && exec timeout 120 "$wine" "$dir/quillara.exe" >"$work/run/quillara.out" 2>&1) &
  running=$!
  wait_for 90 grep -qs 'first frame after' "$log" || { cat "$log" >&2 2>/dev/null; fail "no first frame in $log"; }
  grep 'first frame after' "$log" | tail -n 1
else
  echo "the Windows folder has no quillara.exe: the installed quillara-cli answers instead"
  timeout 120 "$wine" "$dir/quillara-cli.exe" model path | tr -d '\r' | grep -q plamo || fail "quillara-cli model path"
fi

# A model file in the model folder, as a download leaves it.
mkdir -p "$local_app_data/Quillara/plamo"
echo "model" >"$local_app_data/Quillara/plamo/plamo-3-translate-2b-Q4_K_M.gguf"

# The uninstaller copies itself elsewhere and returns at once; the Wine server ends with it.
timeout 120 "$wine" "$dir/uninstall.exe" /S || fail "the uninstaller failed"
wait_for 90 test ! -e "$dir" || fail "the program folder is still there"
if [ -n "$running" ]; then
  kill "$running" 2>/dev/null || true
  wait "$running" 2>/dev/null || true
fi
[ -z "$(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/Quillara.lnk')" ] ||
  fail "the Start-menu entry is still there"
timeout 60 "$wine" reg query "$key" >/dev/null 2>&1 && fail "the Programs and Features entry is still there"
[ -f "$local_app_data/Quillara/plamo/plamo-3-translate-2b-Q4_K_M.gguf" ] || fail "the model was removed"
echo "uninstalled; model kept"
echo "ok"
