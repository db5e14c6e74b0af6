#!/bin/sh
# Builds the channel decoders' libFuzzer target with clang (ASan + UBSan) and runs it.
# Usage: tools/fuzz/run-channels-fuzz.sh [runs] [jobs]   (default 1000000 runs, 1 job)
# Leaves the binary and the corpus under build/fuzz/ and prints libFuzzer's final statistics.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-1000000}
out=$root/build/fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/channels/fuzz/channels_fuzz.cpp" "$root/channels/codec.cpp" \
  "$root/channels/desktopchannel.cpp" "$root/channels/translatechannel.cpp" "$root/channels/speechchannel.cpp" \
  "$root/channels/shortcuts.cpp" -o "$out/channels_fuzz"
# Seeds: a few well-formed messages so the fuzzer starts from real structure.
printf '\000' >"$out/corpus/null"
printf '\005\003abc' >"$out/corpus/string"
printf '\007\001\004text\005\002hi' >"$out/corpus/map"
printf '\011translate\007\001\004text\005\001x' >"$out/corpus/call"
printf '\001\010no_model\005model' >"$out/corpus/error"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$out/channels_fuzz" -runs="$runs" -max_len=4096 -print_final_stats=1 "$out/corpus"
