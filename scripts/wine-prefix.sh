#!/usr/bin/env bash
# Makes DIR a fresh Wine prefix for the Windows tests (the ctest fixture `wineprefix`):
#   wine-prefix.sh DIR
# - Tahoma from Debian's fonts-wine: without it Qt's default dialog font resolves to a math font in
#   which line edits draw no text at all;
# - the CJK interface fonts every Windows 10+ has (Yu Gothic UI, Meiryo UI, Malgun Gothic), as Wine
#   font replacements by Noto Sans CJK of the Linux font folders: the program names them for
#   Japanese and Korean text. Without them Qt's fallback search under Wine reaches the Linux folders'
#   Noto Color Emoji, whose cmap table Wine's GDI does not give out, and quillara.exe crashes in
#   QWindowsFontEngine::getCMap on its first Japanese or Korean frame;
# - font linking from Segoe UI to Noto Sans CJK, as Windows links Segoe UI to its CJK fonts: the
#   overlays draw with Segoe UI through GDI, which Wine otherwise gives no CJK glyphs (empty boxes);
# - the X11 driver does not manage windows ("Managed"="N"): otherwise hiding a titled window blocks
#   for 2 s and xdotool loses the focus.
# Environment: QUILLARA_WINE (default /usr/lib/wine/wine64, where Debian's wine64 puts its loader).
set -euo pipefail
dir=$1
wine=${QUILLARA_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# A server left over from an earlier run of the same prefix would keep the old registry.
[ -d "$dir" ] && { timeout 30 "$wineserver" -k 2>/dev/null || true; }
rm -rf "$dir"
# Copies of an earlier run's prefix that scripts/wine-test-case.sh could not remove (a case killed
# at its time-out), with their servers: the cases of this run start after this fixture.
for copy in "$dir"-case.*; do
  [ -d "$copy" ] || continue
  WINEPREFIX=$copy timeout 30 "$wineserver" -k 2>/dev/null || true
  rm -rf "$copy"
done
mkdir -p "$dir"
timeout 120 "$wine" wineboot -i >/dev/null 2>&1
fonts=$dir/drive_c/windows/Fonts
mkdir -p "$fonts"
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$fonts/"
for r in "Yu Gothic UI=Noto Sans CJK JP" "Meiryo UI=Noto Sans CJK JP" "Malgun Gothic=Noto Sans CJK KR"; do
  timeout 60 "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${r%%=*}" /t REG_SZ /d "${r#*=}" /f >/dev/null 2>&1
done
timeout 60 "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "Segoe UI" \
  /t REG_MULTI_SZ /d 'NotoSansCJK-Regular.ttc,Noto Sans CJK JP\0NotoSansCJK-Regular.ttc,Noto Sans CJK KR' /f >/dev/null 2>&1
timeout 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
timeout 60 "$wineserver" -w || "$wineserver" -k
echo "wine prefix ready: $dir"
