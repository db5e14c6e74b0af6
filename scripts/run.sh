#!/usr/bin/env bash
# Builds Quillara (release) and translates the given text, or standard input when no text is given.
# The model file is downloaded first (with progress) when it is not there yet.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh >&2
jobs=${QUILLARA_JOBS:-$(nproc)}
cmake --preset release -DQUILLARA_TESTS=OFF -DQUILLARA_BENCH=OFF >&2
cmake --build --preset release -j "$jobs" --target quillara-cli >&2
cli=build/release/bin/quillara-cli
# `model status` exits 0 only when the model file is ready.
"$cli" model status >/dev/null 2>&1 || "$cli" model download >&2
exec "$cli" translate "$@"
