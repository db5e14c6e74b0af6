#!/usr/bin/env bash
# Test of the Debian package (ctest `debian_package`): builds it from a built folder, runs lintian
# (no errors allowed; warnings are printed), validates the desktop entry and the AppStream metainfo,
# extracts the package into a scratch root and has the extracted quillara-cli translate on the
# synthetic model with a bare environment, checking that every library came from the extracted
# root (so the layout and the RUNPATHs hold without the build folder), then on the synthetic model
# quantised like the real one (the CPU module's quantised kernels).
#
#   test-deb.sh BUILD_DIR MODEL KQUANT_MODEL WORK_DIR DESKTOP_FILE METAINFO_FILE
# Skips (prints "SKIPPED") when BUILD_DIR has not been built.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$1 model=$2 kquant_model=$3 work=$4 desktop=$5 metainfo=$6

if [ ! -x "$build/bin/quillara-cli" ]; then
  echo "SKIPPED: nothing built in $build (the package preset)"
  exit 0
fi

fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"

deb=$("$here/build-deb.sh" "$build" "$work/deb" 2>"$work/build-deb.log" | tail -n 1) ||
  { cat "$work/build-deb.log" >&2; fail "build-deb.sh"; }
echo "package: $deb ($(du -h "$deb" | cut -f1))"
dpkg-deb --info "$deb" | sed -n 's/^ \(Depends\|Recommends\):/  \1:/p'

# lintian: errors fail the test, warnings are listed.
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian reports errors"; }
echo "lintian: $(grep -c '^W:' "$work/lintian.txt" || true) warnings"
grep '^W:' "$work/lintian.txt" || true

desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.txt" 2>&1 ||
  { cat "$work/appstream.txt" >&2; fail "appstreamcli validate $metainfo"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
[ -L "$root/usr/bin/quillara-cli" ] || fail "/usr/bin/quillara-cli is not a link"
for f in "$root"/usr/lib/quillara/*; do
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  runpath=$(readelf -d "$f" 2>/dev/null | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [ -z "$runpath" ] || [ "$runpath" = '$ORIGIN' ] || fail "$(basename "$f") has RUNPATH $runpath"
done

# extracted_translate MODEL [ENV...]: the extracted quillara-cli translates in a bare environment
# (no LD_LIBRARY_PATH, a scratch home).
extracted_translate() {
  local model=$1 out
  shift
  out=$(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_STATE_HOME="$work/state" "$@" timeout 120 \
    "$root/usr/bin/quillara-cli" translate --model "$model" --from ko --to ja \
    "내일 친구와 만나서 영화를 볼 거예요" 2>"$work/cli.err") || { cat "$work/cli.err" >&2; fail "quillara-cli translate --model $model"; }
  [ -n "$out" ] || fail "empty translation with $model"
  echo "translation with $(basename "$model"): $out"
}

# The loader reports where each library came from.
extracted_translate "$model" LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld"
loaded=$(cat "$work"/ld.* | sed -n 's/.*calling init: //p' | sort -u)
for lib in liblexcore.so libllama.so.1 libggml.so.1 libggml-base.so.1; do
  grep -qx "$root/usr/lib/quillara/$lib" <<<"$loaded" || { echo "$loaded" >&2; fail "$lib not loaded from the package"; }
done
grep -v "^$root/" <<<"$loaded" | grep -q "^$build/" && fail "a library was loaded from the build folder"
grep -q "$root/usr/lib/quillara/libggml-cpu" <<<"$loaded" || fail "no CPU backend loaded from the package"
[ -s "$work/state/Quillara/engine.log" ] || fail "no device report"
echo "device report:"
sed 's/^/  /' "$work/state/Quillara/engine.log"
grep -q '^device CPU' "$work/state/Quillara/engine.log" || fail "device report names no CPU device"
extracted_translate "$kquant_model"
echo "ok"
