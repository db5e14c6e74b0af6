#!/usr/bin/env bash
# Pictures of every screen state of the desktop program in Korean, Japanese and English.
#
#   tools/screenshots.sh [OUT_DIR]        (default: build/screenshots)
#   QUILLARA_SHOTS="picker-open names-card" tools/screenshots.sh   only these pictures
#
# Starts the real program (build/dev/bin/quillara, or $QUILLARA_BIN) once per picture on one Xvfb
# display, each time with a throw-away settings, state, data and runtime folder. The program's
# development switch puts it into the state (QUILLARA_DEBUG_STATE, described in
# desktop/program/debugstate.h) and saves the window with any popup or dialog over it
# (QUILLARA_DEBUG_SHOT) before it quits. Translations shown as "output" are given texts; the
# failed translation is a real one (no model file behind a model shown as ready).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bin=${QUILLARA_BIN:-build/dev/bin/quillara}
out=${1:-build/screenshots}
[ -x "$bin" ] || { echo "screenshots: $bin is missing; build first (cmake --build --preset dev)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

# A display nobody uses.
for n in $(seq 150 199); do
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  if [ -e "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n"; break; fi
done
[ -n "${DISPLAY:-}" ] || { echo "screenshots: no Xvfb display" >&2; exit 1; }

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
  speech_pid=$!
  for _ in $(seq 100); do [ -e "$work/speech/sock" ] && break; sleep 0.05; done
  export SPEECHD_ADDRESS="unix_socket:$work/speech/sock"
fi
trap 'kill "$xvfb_pid" ${speech_pid:-} 2>/dev/null || true; rm -rf "$work"' EXIT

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
server=$(dirname "$bin")/quillara_model_testserver_demo
refusing=
if [ -x "$server" ]; then
  "$server" 1000 0 600 403 >"$work/server.out" 2>/dev/null &
  server_pid=$!
  trap 'kill "$xvfb_pid" "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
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
done
