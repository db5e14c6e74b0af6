#!/usr/bin/env bash
# Runs one case of a `wine` test program in a Wine prefix and (with --xvfb) an X display of its
# own, so that ctest can run the cases side by side (cmake/Wine.cmake sets this script as the test
# programs' launcher):
#   wine-test-case.sh [--xvfb] TEMPLATE_PREFIX PROGRAM ARGS...
# The prefix is a copy of TEMPLATE_PREFIX (the `wineprefix` fixture's, made by wine-prefix.sh),
# named to the program in QUILLARA_WINEPREFIX; it is removed afterwards, with its Wine server and
# the display. Listing the program's cases (--gtest_list_tests) runs it as it is.
# Environment: QUILLARA_WINE (for the Wine server of the copy; default /usr/lib/wine/wine64).
set -euo pipefail
xvfb=false
if [ "${1:-}" = --xvfb ]; then
  xvfb=true
  shift
fi
template=$1
shift
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done

wine=${QUILLARA_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
[ -f "$template/system.reg" ] || { echo "wine-test-case: no Wine prefix at $template (the wineprefix fixture)" >&2; exit 1; }
prefix=$(mktemp -d "$template-case.XXXXXX")
xvfb_pid=
cleanup() {
  WINEPREFIX=$prefix timeout 30 "$wineserver" -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
cp -a "$template/." "$prefix/"
export QUILLARA_WINEPREFIX=$prefix

if $xvfb; then
  # Xvfb picks a free display itself and writes its number to the descriptor once it is ready.
  display_file=$prefix.display
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 300); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  display=$(tr -d '\n' <"$display_file")
  rm -f "$display_file"
  [ -n "$display" ] || { echo "wine-test-case: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$display
fi
"$@"
