#!/usr/bin/env bash
# Builds Quillara (release) and starts the desktop program. With a text to translate (arguments, or
# text piped in), it translates that text on the command line instead, as `quillara-cli translate`
# does: the model file is downloaded first (with progress) when it is not there yet, unless the
# arguments name a model file of their own (--model FILE). Every argument goes to
# `quillara-cli translate`.
# Only what the Linux programs need is installed and built: the Debian packages of the Linux build
# and llama.cpp for Linux (no Windows cross build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh --no-build linux >&2
jobs=${QUILLARA_JOBS:-$(nproc)}
# llama.cpp for this machine's CPU alone (no CPU variants, no Vulkan module, no tools): the quickest
# build that runs here at full speed.
cmake --preset release -DQUILLARA_TESTS=OFF -DQUILLARA_BENCH=OFF -DQUILLARA_LLAMA_NATIVE=ON >&2
# The library is opened by name at run time, so it is not a link dependency of the programs.
cmake --build --preset release -j "$jobs" --target quillara quillara-cli lexcore >&2

# Text comes as arguments or through a pipe or file on standard input.
if [ $# -eq 0 ] && ! [ -p /dev/stdin ] && ! [ -f /dev/stdin ]; then
  # No text: the desktop program. It offers the model download itself and stays in the
  # notification area when its window is closed; a second start brings the window back.
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display to show the window on; give a text to translate on the command line" >&2
    exit 2
  fi
  exec build/release/bin/quillara
fi

cli=build/release/bin/quillara-cli
own_model=false
for arg in "$@"; do [ "$arg" = "--model" ] && own_model=true; done
# `model status` exits 0 only when the model file is ready.
if ! $own_model && ! "$cli" model status >/dev/null 2>&1; then
  "$cli" model download >&2
fi
exec "$cli" translate "$@"
