#!/usr/bin/env bash
# The Vulkan module for real, on Mesa's software device (llvmpipe), through quillara-cli and the
# synthetic model (ctest `vulkan.*`; QUILLARA_CLI is that of a package build, whose llama.cpp has
# the Vulkan backend; skips, printing "SKIPPED", when it has not been built).
#
#   vulkan_test.sh offload    QUILLARA_CLI MODEL WORK_DIR SHADER_CACHE
#       the software device is made visible (ggml ignores CPU-type Vulkan devices otherwise): the
#       device report names it, llama.cpp offloads every layer to it, and a translation comes back
#   vulkan_test.sh no-driver  QUILLARA_CLI MODEL WORK_DIR SHADER_CACHE
#       no Vulkan driver at all: the device report names only the CPU, and a translation still
#       comes back
set -euo pipefail
mode=$1 cli=$2 model=$3 work=$4 shaders=$5

fail() { echo "FAIL: $*" >&2; exit 1; }
if [ ! -x "$cli" ]; then
  echo "SKIPPED: no $cli (the package preset)"
  exit 0
fi
rm -rf "$work"
mkdir -p "$work" "$shaders"

# Mesa compiles the shaders on the first run (about 20 s); its cache lives with the build caches.
env=(env XDG_STATE_HOME="$work/state" HOME="$work/home" MESA_SHADER_CACHE_DIR="$shaders"
  GGML_VK_VISIBLE_DEVICES=0)
case $mode in
  offload) ;;
  no-driver) env+=(VK_ICD_FILENAMES="$work/no-such-driver.json") ;;
  *) fail "unknown mode $mode" ;;
esac

out=$("${env[@]}" timeout 240 "$cli" translate --verbose --model "$model" --from ko --to ja \
  "내일 친구와 만나서 영화를 볼 거예요" 2>"$work/stderr") ||
  { tail -n 30 "$work/stderr" >&2; fail "quillara-cli translate"; }
[ -n "$out" ] || fail "empty translation"
echo "translation: $out"
report=$work/state/Quillara/engine.log
[ -s "$report" ] || fail "no device report"
echo "device report:"
sed 's/^/  /' "$report"
# With --verbose all of llama.cpp's diagnostics are in the log file (never on the terminal).
offload=$(grep -o 'offloaded [0-9]*/[0-9]* layers to GPU' "$work/state/Quillara/Quillara.log" | head -n 1 || true)
echo "llama.cpp: ${offload:-no offload line}"

case $mode in
  offload)
    grep -q '^device Vulkan0 | .*llvmpipe' "$report" || fail "the device report names no Vulkan device"
    [[ $offload =~ offloaded\ ([0-9]+)/([0-9]+)\  ]] || fail "llama.cpp reported no offload"
    ((BASH_REMATCH[1] > 0 && BASH_REMATCH[1] == BASH_REMATCH[2])) || fail "not every layer was offloaded"
    ;;
  no-driver)
    grep -q '^device Vulkan' "$report" && fail "a Vulkan device without a driver"
    grep -q '^device CPU' "$report" || fail "the device report names no CPU device"
    ;;
esac
echo "ok"
