#!/usr/bin/env bash
# Builds Quillara from a fresh clone and runs its tests: installs what the machine lacks, configures
# and builds the `dev` preset and runs ctest there. Extra arguments go to ctest (for example
# -L unit) and select the tests; the other trees are built only when a selected test needs them:
#   - label `package`: the `package` preset (what the Debian package ships, which those tests
#     package and run);
#   - label `wine`: the `windows` preset cross-built and installed (build/windows/Quillara, which
#     the Wine tests run), with Qt, PCRE2 and llama.cpp for Windows.
# Without arguments every test runs (what CI runs), and the Windows track (its cached builds, the
# cross build and its install) runs side by side with the Linux trees from the start.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=${QUILLARA_JOBS:-$(nproc)}
# Every Debian package: which tests are selected is known only once the dev tree is configured, and
# the Wine tests exist only where Wine is installed.
scripts/install-deps.sh --no-build

windows_track() {
  scripts/install-deps.sh windows
  cmake --preset windows
  cmake --build --preset windows -j "$jobs"
  cmake --install build/windows
}
# The Windows track in the background, its lines marked; windows_wait fails when it failed.
windows_pid=
windows_start() {
  windows_track > >(sed -u 's/^/[windows] /') 2>&1 &
  windows_pid=$!
}
windows_wait() {
  [ -z "$windows_pid" ] || wait "$windows_pid" || { echo "test.sh: the Windows build failed" >&2; exit 1; }
}

if (($# == 0)); then
  need_package=true need_windows=true
  windows_start
fi
cmake --preset dev
cmake --build --preset dev -j "$jobs"
if (($# > 0)); then
  # The labels of the tests the arguments select.
  labels=$(ctest --preset dev -N --show-only=json-v1 "$@" | python3 -c '
import json, sys
for test in json.load(sys.stdin).get("tests", []):
    for prop in test.get("properties", []):
        if prop["name"] == "LABELS":
            print("\n".join(prop["value"]))')
  need_package=false need_windows=false
  grep -qx package <<<"$labels" && need_package=true
  grep -qx wine <<<"$labels" && need_windows=true
  $need_windows && windows_start
fi
if $need_package; then
  cmake --preset package
  cmake --build --preset package -j "$jobs"
fi
windows_wait
ctest --preset dev -j "$jobs" "$@"
