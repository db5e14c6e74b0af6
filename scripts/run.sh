#!/usr/bin/env bash
# Builds Quillara (release) and translates the given text, or standard input when no text is given.
# The model file is downloaded first (with progress) when it is not there yet, unless the arguments
# name a model file of their own (--model FILE). Every argument goes to `quillara-cli translate`.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh >&2
jobs=${QUILLARA_JOBS:-$(nproc)}
cmake --preset release -DQUILLARA_TESTS=OFF -DQUILLARA_BENCH=OFF >&2
# The library is opened by name at run time, so it is not a link dependency of the program.
cmake --build --preset release -j "$jobs" --target quillara-cli lexcore >&2
cli=build/release/bin/quillara-cli
own_model=false
for arg in "$@"; do [ "$arg" = "--model" ] && own_model=true; done
# `model status` exits 0 only when the model file is ready.
if ! $own_model && ! "$cli" model status >/dev/null 2>&1; then
  "$cli" model download >&2
fi
exec "$cli" translate "$@"
