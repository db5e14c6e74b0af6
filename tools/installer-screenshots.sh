#!/usr/bin/env bash
# Pictures of the Windows installer's pages in Korean, Japanese and English, under Wine:
#
#   tools/installer-screenshots.sh SETUP_EXE [OUT_DIR]     (default: build/screenshots)
#
# Runs the installer in a fresh Wine prefix on its own Xvfb display, once per language (/LANG=),
# and saves its window on the welcome, licence and folder pages (installer-<page>-<lang>.png);
# it goes no further than the folder page, so nothing is installed.
# Environment: QUILLARA_WINE (default /usr/lib/wine/wine64).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=${2:-$root/build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ -z "${DISPLAY_READY:-}" ]; then
  exec env DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$setup" "$out"
fi
wine=${QUILLARA_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
trap 'timeout 30 "$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
QUILLARA_WINE=$wine "$root/scripts/wine-prefix.sh" "$WINEPREFIX" >/dev/null
# The installer's Korean and Japanese pages ask for Gulim and MS PGothic, which every Korean and
# Japanese Windows has: here Noto Sans CJK stands in for them. A .reg file in UTF-16, as the names
# are not ASCII and Wine reads its command line in the C locale here.
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  printf '"굴림"="Noto Sans CJK KR"\r\n"Gulim"="Noto Sans CJK KR"\r\n'
  printf '"ＭＳ Ｐゴシック"="Noto Sans CJK JP"\r\n"MS PGothic"="Noto Sans CJK JP"\r\n'
} | iconv -f UTF-8 -t UTF-16 >"$work/fonts.reg"
timeout 60 "$wine" regedit /S "$(WINEPREFIX=$WINEPREFIX "$wine" winepath -w "$work/fonts.reg" 2>/dev/null)" >/dev/null 2>&1
timeout 60 "$wineserver" -w || true
timeout 60 "$wineserver" -w || true

# The installer's window, once it shows (its title begins with the program's name).
window() {
  local id
  for _ in $(seq 120); do
    id=$(xdotool search --onlyvisible --name '^Quillara' 2>/dev/null | tail -n 1) && [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.5
  done
  return 1
}

for entry in ko=1042 ja=1041 en=1033; do
  lang=${entry%%=*} id=${entry#*=}
  "$wine" "$setup" "/LANG=$id" >/dev/null 2>&1 &
  win=$(window) || { echo "installer-screenshots: no installer window ($lang)" >&2; exit 1; }
  for page in welcome licence folder; do
    sleep 1.5
    import -window "$win" "$out/installer-$page-$lang.png"
    echo "$out/installer-$page-$lang.png"
    [ "$page" = folder ] && break
    # Next (the welcome page), I Agree (the licence page): Enter presses the default button.
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key --clearmodifiers Return
  done
  timeout 30 "$wineserver" -k 2>/dev/null || true
  wait 2>/dev/null || true
done
