#!/usr/bin/env bash
# Builds Quillara from a fresh clone and runs every test: installs what the machine lacks, configures
# the `dev` preset, builds, and runs ctest. Extra arguments go to ctest (for example -L unit).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh
jobs=${QUILLARA_JOBS:-$(nproc)}
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs" "$@"
