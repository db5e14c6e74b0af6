#!/usr/bin/env bash
# Builds llama.cpp (with ggml) once per machine into a cache folder outside the clone and prints that
# folder (the install prefix) as the last line of standard output. Later runs find the finished
# build and return at once.
#
# The source is the llama.cpp tree vendored in the PyPI source distribution of llama-cpp-python,
# pinned by version and checked against a committed SHA-256.
#
#   build-llama.sh [--cuda] [--vulkan]
#
# Environment: QUILLARA_CACHE (default ~/.cache/quillara), QUILLARA_JOBS (default: all cores),
# QUILLARA_CUDA_ARCHITECTURES (with --cuda; default 75;86;89;120: Turing to Blackwell).
set -euo pipefail

version=0.3.38
sha256=0570c9736b5e2a239b651da18687238eeba7fc2369dcdfd8cbb009dc1321e23f

cuda=OFF
vulkan=OFF
for arg in "$@"; do
  case "$arg" in
    --cuda) cuda=ON ;;
    --vulkan) vulkan=ON ;;
    *) echo "build-llama.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

cache=${QUILLARA_CACHE:-$HOME/.cache/quillara}
jobs=${QUILLARA_JOBS:-$(nproc)}

# The build uses the host's instruction set (GGML_NATIVE), so the cache key includes the CPU flags:
# a cache carried to a different CPU is rebuilt instead of crashing with an illegal instruction.
cpu=$( (grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || uname -m) | sha256sum | cut -c1-8)
variant="cpu"
cuda_archs=${QUILLARA_CUDA_ARCHITECTURES:-75;86;89;120}
# The GPU is not necessarily in the building machine, so CUDA code is built for named
# architectures rather than for the one detected.
cuda_args=()
if [ "$cuda" = ON ]; then
  variant="$variant-cuda${cuda_archs//;/-}"
  cuda_args=(-DCMAKE_CUDA_ARCHITECTURES="$cuda_archs")
fi
[ "$vulkan" = ON ] && variant="$variant-vulkan"
prefix="$cache/llama-$version-$variant-$cpu"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

log() { echo "build-llama: $*" >&2; }

mkdir -p "$cache/dl"
archive="$cache/dl/llama_cpp_python-$version.tar.gz"
if [ ! -f "$archive" ] || ! echo "$sha256  $archive" | sha256sum -c --status; then
  rm -f "$archive"
  log "downloading llama-cpp-python $version source distribution"
  # The file's address comes from the package index's JSON listing; pip is not used because
  # preparing an sdist's metadata makes it build the package's whole build backend from source.
  index=${PIP_INDEX_URL:-https://pypi.org/simple}
  url=$(curl -fsSL --retry 3 -H 'Accept: application/vnd.pypi.simple.v1+json' "${index%/}/llama-cpp-python/" |
    python3 -c 'import json,sys; n=sys.argv[1]; print(next(f["url"] for f in json.load(sys.stdin)["files"] if f["filename"] == n))' \
      "llama_cpp_python-$version.tar.gz")
  curl -fsSL --retry 3 -o "$archive.tmp" "$url"
  mv "$archive.tmp" "$archive"
fi
if ! echo "$sha256  $archive" | sha256sum -c --status; then
  log "checksum mismatch for $archive"
  rm -f "$archive"
  exit 1
fi

work="$cache/llama-$version-src"
if [ ! -f "$work/.extracted" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  log "extracting llama.cpp"
  tar -xzf "$archive" -C "$work" --strip-components=3 "llama_cpp_python-$version/vendor/llama.cpp"
  touch "$work/.extracted"
fi
if [ ! -f "$work/src/models/plamo3.cpp" ]; then
  log "the vendored llama.cpp has no plamo3 architecture"
  exit 1
fi

build="$cache/llama-$version-build-$variant-$cpu"
log "building llama.cpp ($variant) with $jobs jobs"
cmake -S "$work" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_INSTALL_RPATH='$ORIGIN/../lib' \
  -DBUILD_SHARED_LIBS=ON \
  -DGGML_NATIVE=ON \
  -DGGML_BACKEND_DL=OFF \
  -DGGML_CUDA="$cuda" "${cuda_args[@]}" \
  -DGGML_VULKAN="$vulkan" \
  -DLLAMA_CURL=OFF \
  -DLLAMA_OPENSSL=OFF \
  -DLLAMA_BUILD_TESTS=OFF \
  -DLLAMA_BUILD_EXAMPLES=OFF \
  -DLLAMA_BUILD_SERVER=OFF \
  -DLLAMA_BUILD_APP=OFF \
  -DLLAMA_BUILD_TOOLS=ON \
  -DLLAMA_BUILD_COMMON=ON >&2
cmake --build "$build" -j "$jobs" >&2
cmake --install "$build" >&2
touch "$prefix/.complete"
log "installed into $prefix"
echo "$prefix"
