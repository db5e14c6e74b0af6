#!/usr/bin/env bash
# Pictures of what a user sees, to look at them: the one screenshot tool.
#
#   tools/screenshots.sh [--window] [OUT_DIR]        every screen state of the main window
#   tools/screenshots.sh --widgets [OUT_DIR]         the model card, shortcut rows, accessibility panel,
#                                                    ready dialog and support screen as widgets alone
#   tools/screenshots.sh --desktop [OUT_DIR]         the floating buttons and the bubble over another
#                                                    application (X11, scales 1 and 1.5)
#   tools/screenshots.sh --installer SETUP [OUT_DIR] the Windows installer's pages, under Wine
#   tools/screenshots.sh --all [OUT_DIR]             window, widgets and desktop
# each in Korean, Japanese and English; OUT_DIR defaults to build/screenshots.
#   QUILLARA_SHOTS="picker-open names-card" tools/screenshots.sh   only these window pictures
#
# The programs are the dev tree's (build/dev/bin; QUILLARA_BIN names another quillara, whose
# folder then holds the others). Every picture is taken on an X display of the tool's own (Xvfb).
#
# --window starts the real program once per picture, each time with a throw-away settings, state,
# data and runtime folder. The program's development switch puts it into the state
# (QUILLARA_DEBUG_STATE, described in desktop/program/debugstate.h) and saves the window with any
# popup or dialog over it (QUILLARA_DEBUG_SHOT) before it quits. Translations shown as "output" are
# given texts; the failed translation is a real one (no model file behind a model shown as ready).
# --widgets runs quillara_screens_gallery; --desktop the X11 end-to-end tests' picture cases
# (QUILLARA_SCREENSHOTS; each starts its own Xvfb and window manager; with
# QUILLARA_SCREENSHOTS_COMPOSITED=1 under a compositor). --installer runs the installer in a fresh
# Wine prefix once per language (/LANG=) and saves its welcome, licence and folder pages; it goes no
# further, so nothing is installed (QUILLARA_WINE: the Wine program, default /usr/lib/wine/wine64).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
modes=()
setup=
out=
while (($#)); do
  case "$1" in
    --window | --widgets | --desktop) modes+=("${1#--}") ;;
    --all) modes+=(window widgets desktop) ;;
    --installer)
      [ $# -ge 2 ] || { echo "screenshots: --installer needs the setup program" >&2; exit 2; }
      modes+=(installer)
      setup=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
      shift
      ;;
    -*) echo "screenshots: unknown option $1" >&2; exit 2 ;;
    *) out=$1 ;;
  esac
  shift
done
((${#modes[@]})) || modes=(window)
out=${out:-build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
bin=${QUILLARA_BIN:-build/dev/bin/quillara}
bindir=$(dirname "$bin")
work=$(mktemp -d)
pids=()
cleanup() {
  ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

need() {
  [ -x "$1" ] || { echo "screenshots: $1 is missing; build first (cmake --build --preset dev)" >&2; exit 1; }
}

# start_xvfb WIDTHxHEIGHT: a display nobody uses, for the rest of the run.
start_xvfb() {
  [ -z "${xvfb_started:-}" ] || return 0
  local n
  for n in $(seq 150 199); do
    [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
    if [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      xvfb_started=1
      return 0
    fi
  done
  echo "screenshots: no Xvfb display" >&2
  exit 1
}

window_shots() {
  need "$bin"
  start_xvfb 1280x1024
  # A private speech service (speech-dispatcher with espeak-ng, its sound into a file) for the
  # picture of Listen while it speaks; without it that picture shows the "no voice" notice.
  if command -v speech-dispatcher >/dev/null; then
    mkdir -p "$work/speech/conf/modules"
    cp /etc/speech-dispatcher/modules/* "$work/speech/conf/modules/" 2>/dev/null || true
    printf 'AudioOutputMethod "alsa"\nDefaultModule espeak-ng\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n' \
      >"$work/speech/conf/speechd.conf"
    printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' "$work/speech/spoken.raw" \
      >"$work/speech/.asoundrc"
    HOME="$work/speech" speech-dispatcher -s -t 0 -c unix_socket -S "$work/speech/sock" -C "$work/speech/conf" \
      -L "$work/speech" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -e "$work/speech/sock" ] && break; sleep 0.05; done
    export SPEECHD_ADDRESS="unix_socket:$work/speech/sock"
  fi

  # shot NAME LANG PARTNER STATE
  shot() {
    local name=$1 lang=$2 partner=$3 state=$4 dir
    if [ -n "${QUILLARA_SHOTS:-}" ] && [[ " $QUILLARA_SHOTS " != *" $name "* ]]; then return 0; fi
    dir=$(mktemp -d "$work/run.XXXX")
    mkdir -p "$dir/config" "$dir/run"
    # unverified=1: a (sparse) file of the model's size in its place that no download verified.
    if [ -n "${unverified:-}" ]; then
      mkdir -p "$dir/data/plamo"
      truncate -s 1807203040 "$dir/data/plamo/plamo-3-translate-2b-Q4_K_M.gguf"
    fi
    chmod 700 "$dir/run"
    # A support address on loopback where nothing listens: the support entry shows, and a message
    # sent there fails as with no connection.
    printf '[General]\nmyLang=%s\npartnerLang=%s\nsupportUrl=http://127.0.0.1:9\n' "$lang" "$partner" \
      >"$dir/config/Quillara.conf"
    if ! QUILLARA_CONFIG_DIR="$dir/config" XDG_STATE_HOME="$dir/state" XDG_RUNTIME_DIR="$dir/run" \
        QUILLARA_DATA_DIR="$dir/data" QT_QPA_PLATFORM=xcb QUILLARA_MODEL_URL="${model_url:-}" \
        QUILLARA_DEBUG_STATE="$state" QUILLARA_DEBUG_SHOT="$out/$name-$lang.png" \
        timeout 60 "$bin" >"$dir/stdout" 2>"$dir/stderr"; then
      echo "screenshots: $name-$lang failed" >&2
      cat "$dir/stderr" >&2
      return 1
    fi
    echo "$out/$name-$lang.png"
  }

  # Real download failures: a loopback host that refuses every request (403), and an address where
  # nothing listens. A file that is not a model, for "Use a model file on this computer…".
  server=$bindir/quillara_model_testserver_demo
  refusing=
  if [ -x "$server" ]; then
    "$server" 1000 0 600 403 >"$work/server.out" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/server.out" ] && break; sleep 0.05; done
    refusing=$(head -n 1 "$work/server.out")
  fi
  printf 'not a model\n' >"$work/notes.gguf"

  for lang in ko ja en; do
    case $lang in
      ko) partner=ja; typed='오늘 저녁에 뭐 먹을까?'; answer='今日の夜ご飯、何食べようか？'; search='중국' ;;
      ja) partner=ko; typed='今日の夜ご飯、何食べようか？'; answer='오늘 저녁에 뭐 먹을까?'; search='中国' ;;
      *)  partner=ja; typed='What shall we have for dinner tonight?'; answer='今夜の夕ご飯は何にしようか？'; search='chin' ;;
    esac
    names='names=기기|ももか|山田=야마다'
    case $lang in
      ko) history='history=오늘 저녁에 뭐 먹을까?>今日の夜ご飯、何食べようか？|*내일 회의는 세 시예요>明日の会議は三時です|고마워요, 덕분에 살았어요>ありがとう、おかげで助かりました|주말에 영화 보러 갈래?>週末、映画を見に行かない？'; search='historysearch=회의' ;;
      ja) history='history=今日の夜ご飯、何食べようか？>오늘 저녁에 뭐 먹을까?|*明日の会議は三時です>내일 회의는 세 시예요|ありがとう、おかげで助かりました>고마워요, 덕분에 살았어요|週末、映画を見に行かない？>주말에 영화 보러 갈래?'; search='historysearch=会議' ;;
      *)  history='history=What shall we have for dinner tonight?>今夜の夕ご飯は何にしようか？|*The meeting is at three tomorrow>明日の会議は三時です|Thanks, you saved me>ありがとう、助かりました|Want to see a film this weekend?>週末、映画を見に行かない？'; search='historysearch=会議' ;;
    esac
    shot model-absent "$lang" "$partner" 'model=absent'
    shot model-downloading "$lang" "$partner" 'model=downloading:0.4567'
    shot model-verifying "$lang" "$partner" 'model=verifying'
    shot model-ready "$lang" "$partner" 'model=ready'
    if [ -n "$refusing" ]; then model_url=$refusing shot model-failed-refused "$lang" "$partner" 'download'; fi
    model_url=http://127.0.0.1:9/model.gguf shot model-failed-offline "$lang" "$partner" 'download'
    shot model-failed-space "$lang" "$partner" 'model=failed:0.3:space'
    shot model-failed-verification "$lang" "$partner" 'model=failed:0:verification'
    unverified=1 shot model-unverified "$lang" "$partner" ''
    shot model-usefile-refused "$lang" "$partner" "usefile=$work/notes.gguf"
    shot model-usefile-dialog "$lang" "$partner" 'usefile=dialog'
    shot translation "$lang" "$partner" "model=ready;input=$typed;output=$answer"
    # A long text: the file the sound goes to takes it faster than a loudspeaker would.
    long="$answer $answer $answer $answer $answer $answer $answer $answer"
    shot listening "$lang" "$partner" "model=ready;input=$typed;output=$long;listen"
    shot translation-failed "$lang" "$partner" "model=ready;input=$typed;translate"
    shot weak-language "$lang" ar "model=ready;input=$typed;output=مساء الخير"
    shot picker-open "$lang" "$partner" 'model=ready;picker=partner'
    shot picker-filter "$lang" "$partner" "model=ready;picker=partner;filter=$search"
    shot picker-weak "$lang" "$partner" 'model=ready;picker=mine;weaktip'
    shot names-card "$lang" "$partner" "model=ready;$names;scroll=names"
    shot names-add-dialog "$lang" "$partner" "model=ready;$names;scroll=names;adddialog=민수|"
    shot shortcuts-recording "$lang" "$partner" 'agent=stand-in;model=ready;record=1;scroll=250'
    shot ready-dialog "$lang" "$partner" 'agent=stand-in;celebrate'
    shot support-errors "$lang" "$partner" 'model=ready;page=support;support=send'
    shot licences "$lang" "$partner" 'model=ready;page=licences'
    shot history "$lang" "$partner" "model=ready;$history;page=history;historypick=1"
    shot history-search "$lang" "$partner" "model=ready;$history;page=history;$search"
    shot history-empty "$lang" "$partner" 'model=ready;page=history'
    shot history-off-question "$lang" "$partner" "model=ready;$history;page=history;historykeep=off"
  done
}

widgets_shots() {
  need "$bindir/quillara_screens_gallery"
  start_xvfb 1280x1024
  "$bindir/quillara_screens_gallery" "$out"
}

desktop_shots() {
  need "$bindir/quillara_x11_e2e_tests"
  QUILLARA_SCREENSHOTS=$out "$bindir/quillara_x11_e2e_tests" --gtest_filter='*Screenshots*'
}

installer_shots() {
  [ -f "$setup" ] || { echo "screenshots: no installer at $setup (scripts/build-windows-installer.sh)" >&2; exit 1; }
  start_xvfb 1280x800
  local wine=${QUILLARA_WINE:-/usr/lib/wine/wine64}
  local wineserver prefix
  wineserver=$(dirname "$wine")/wineserver
  prefix=$work/wine
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  QUILLARA_WINE=$wine "$root/scripts/wine-prefix.sh" "$prefix" >/dev/null
  # The installer's Korean and Japanese pages ask for Gulim and MS PGothic, which every Korean and
  # Japanese Windows has: here Noto Sans CJK stands in for them. A .reg file in UTF-16, as the names
  # are not ASCII and Wine reads its command line in the C locale here.
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    printf '"굴림"="Noto Sans CJK KR"\r\n"Gulim"="Noto Sans CJK KR"\r\n'
    printf '"ＭＳ Ｐゴシック"="Noto Sans CJK JP"\r\n"MS PGothic"="Noto Sans CJK JP"\r\n'
  } | iconv -f UTF-8 -t UTF-16 >"$work/fonts.reg"
  timeout 60 "$wine" regedit /S "$("$wine" winepath -w "$work/fonts.reg" 2>/dev/null)" >/dev/null 2>&1
  timeout 60 "$wineserver" -w || true

  local entry lang id win page
  for entry in ko=1042 ja=1041 en=1033; do
    lang=${entry%%=*} id=${entry#*=}
    "$wine" "$setup" "/LANG=$id" >/dev/null 2>&1 &
    # The installer's window, once it shows (its title begins with the program's name).
    win=
    for _ in $(seq 120); do
      win=$(xdotool search --onlyvisible --name '^Quillara' 2>/dev/null | tail -n 1) && [ -n "$win" ] && break
      sleep 0.5
    done
    [ -n "$win" ] || { echo "screenshots: no installer window ($lang)" >&2; exit 1; }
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
    wait "$!" 2>/dev/null || true
  done
}

for mode in "${modes[@]}"; do
  "${mode}_shots"
done
