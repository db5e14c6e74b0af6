#!/usr/bin/env bash
# Builds Quillara from a fresh clone and runs every test: installs what the machine lacks, configures
# and builds the `dev` preset, builds the `package` preset (what the Debian package ships, which the
# `package` tests package and run), cross-builds the `windows` preset and installs its folder
# (build/windows/Quillara, which the `wine` tests run), and runs ctest. Extra arguments go to ctest
# (for example -L unit).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh
jobs=${QUILLARA_JOBS:-$(nproc)}
cmake --preset dev
cmake --build --preset dev -j "$jobs"
cmake --preset package
cmake --build --preset package -j "$jobs"
cmake --preset windows
cmake --build --preset windows -j "$jobs"
cmake --install build/windows
ctest --preset dev -j "$jobs" "$@"
