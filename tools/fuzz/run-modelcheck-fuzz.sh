#!/bin/sh
# Builds the model file check's libFuzzer target with clang (ASan + UBSan over our code; llama.cpp
# is the prebuilt library) and runs it over mutated copies of the synthetic plamo3 models.
# Usage: tools/fuzz/run-modelcheck-fuzz.sh [seconds] [build dir]   (default 120 s, build/dev)
# Needs the test models (`ctest --preset dev -R '^testmodel'`). Leaves the binary, the corpus and
# any crashing input under build/fuzz/modelcheck/ and prints libFuzzer's final statistics.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-120}
build=${2:-$root/build/dev}
prefix=${LLAMA_PREFIX:-$(ls -d "$HOME"/.cache/quillara/llama-*-cpu-* 2>/dev/null | grep -v build | head -n 1)}
out=$root/build/fuzz/modelcheck
mkdir -p "$out/corpus" "$out/findings"
for m in "$build/models/plamo3-tiny.gguf" "$build/models/kquant/plamo3-small-Q4_K_M.gguf"; do
  [ -f "$m" ] || { echo "missing $m: run ctest -R '^testmodel' in $build first" >&2; exit 2; }
  cp "$m" "$out/corpus/"
done
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DLXC_BUILD -I"$root/inference" -I"$root/inference/include" -I"$prefix/include" \
  "$root/inference/fuzz/modelcheck_fuzz.cpp" "$root/inference/modelcheck.cpp" "$root/inference/lexcore.cpp" \
  -L"$prefix/lib" -Wl,-rpath,"$prefix/lib" -lllama -lggml -lggml-base -o "$out/modelcheck_fuzz"
# The device report of the library goes to a scratch folder, not the user's.
LOCALAPPDATA=$out/state UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
ASAN_OPTIONS=detect_leaks=0 \
  "$out/modelcheck_fuzz" -max_total_time="$seconds" -max_len=1200000 -len_control=0 -timeout=30 \
  -rss_limit_mb=4096 -artifact_prefix="$out/findings/" -print_final_stats=1 "$out/corpus"
