#!/usr/bin/env bash
# Builds llama.cpp (with ggml) once per machine into a cache folder outside the clone and prints that
# folder (the install prefix) as the last line of standard output. Later runs find the finished
# build and return at once.
#
# The source is the pinned llama.cpp tree of scripts/lib/llama-source.sh.
#
#   build-llama.sh [--cuda] [--vulkan]
#
# Environment: QUILLARA_CACHE (default ~/.cache/quillara), QUILLARA_JOBS (default: all cores),
# QUILLARA_CUDA_ARCHITECTURES (with --cuda; default 75;86;89;120: Turing to Blackwell).
set -euo pipefail
# shellcheck source=lib/llama-source.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/llama-source.sh"
version=$llama_version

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

work="$cache/llama-$version-src"
llama_fetch_source "$cache" "$work"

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
