#!/usr/bin/env bash
# Builds llama.cpp (with ggml) once per machine into a cache folder outside the clone and prints that
# folder (the install prefix) as the last line of standard output. Later runs find the finished
# build and return at once.
#
# The source is the pinned llama.cpp tree of scripts/lib/llama-source.sh.
#
#   build-llama.sh [--package] [--cuda] [--vulkan] [--no-tools]
#
# --package makes the build that the installers ship, and that the developer tree uses too: ggml's
# backends become loadable modules, the CPU code is built once per CPU generation and the best one
# for the user's CPU is chosen at run time, and the Vulkan backend is one more module (so a machine
# without Vulkan still runs on the CPU). Without it (cmake -DQUILLARA_LLAMA_NATIVE=ON, for
# benchmarks) the build uses this machine's instruction set.
#
# Of llama.cpp's tools only llama-bench (bench/lexcore) and llama-quantize (the K-quant test and
# benchmark models) are built, with the common library they link, and with --no-tools (a tree with
# neither tests nor benchmarks, as scripts/run.sh builds) none; the Vulkan shaders come from
# scripts/build-vulkan-shaders.sh.
#
# Everything that runs or loads (libraries, backend modules, tools) is installed into one folder,
# <prefix>/lib, with a RUNPATH of $ORIGIN: copies of the libraries placed next to lexcore find each
# other there, as do the tools.
#
# Environment: QUILLARA_CACHE (default ~/.cache/quillara), QUILLARA_JOBS (default: all cores),
# QUILLARA_CUDA_ARCHITECTURES (with --cuda; default 75;86;89;120: Turing to Blackwell).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/cache.sh
. "$here/lib/cache.sh"
# shellcheck source=lib/llama-source.sh
. "$here/lib/llama-source.sh"
version=$llama_version

package=false
cuda=OFF
vulkan=OFF
tools=true
for arg in "$@"; do
  case "$arg" in
    --package) package=true; vulkan=ON ;;
    --cuda) cuda=ON ;;
    --vulkan) vulkan=ON ;;
    --no-tools) tools=false ;;
    *) echo "build-llama.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

cuda_archs=${QUILLARA_CUDA_ARCHITECTURES:-75;86;89;120}
config=(
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_BINDIR=lib
  -DCMAKE_INSTALL_RPATH='$ORIGIN'
  -DBUILD_SHARED_LIBS=ON
  "${llama_base_config[@]}"
)
if $tools; then
  config+=(-DLLAMA_BUILD_TOOLS=ON -DLLAMA_BUILD_COMMON=ON -DLLAMA_TOOLS='llama-bench;quantize')
else
  config+=(-DLLAMA_BUILD_TOOLS=OFF -DLLAMA_BUILD_COMMON=OFF)
fi
if $package; then
  # ggml refuses GGML_NATIVE together with GGML_BACKEND_DL; the CPU variants take its place.
  variant="pkg"
  config+=(-DGGML_NATIVE=OFF -DGGML_BACKEND_DL=ON -DGGML_CPU_ALL_VARIANTS=ON)
  cpu_key=""
else
  # The build uses the host's instruction set, so the cache key includes the CPU flags: a cache
  # carried to a different CPU is rebuilt instead of crashing with an illegal instruction.
  variant="cpu"
  config+=(-DGGML_NATIVE=ON -DGGML_BACKEND_DL=OFF)
  cpu_key=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || uname -m)
fi
$tools || variant="$variant-notools"
config+=(-DGGML_CUDA="$cuda" -DGGML_VULKAN="$vulkan")
if [ "$cuda" = ON ]; then
  # The GPU is not necessarily in the building machine, so CUDA code is built for named
  # architectures rather than for the one detected.
  variant="$variant-cuda${cuda_archs//;/-}"
  config+=(-DCMAKE_CUDA_ARCHITECTURES="$cuda_archs")
fi
patches=("${llama_linux_patches[@]}")
if [ "$vulkan" = ON ]; then
  variant="$variant-vulkan"
  patches+=("${llama_vulkan_patches[@]}")
  shaders=$("$here/build-vulkan-shaders.sh" | tail -n 1)
  config+=(-DGGML_VULKAN_SHADERS_DIR="$shaders")
fi
# The cache key covers everything that changes the result: CPU, configuration and patches.
key=$({ echo "$cpu_key"; printf '%s\n' "${config[@]}"; cat "${patches[@]}"; } | cache_key)
prefix="$cache/llama-$version-$variant-$key"

log() { echo "build-llama: $*" >&2; }
cache_claim "$prefix"

# Each set of patches gets a source folder of its own.
work="$cache/llama-$version-src-$(cat "${patches[@]}" | cache_key)"
llama_fetch_source "$cache" "$work" "${patches[@]}"

build="$cache/llama-$version-build-$variant-$key"
log "building llama.cpp ($variant) with $jobs jobs"
cmake -S "$work" -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" "${config[@]}" >&2
cache_install build-llama "$build" "$prefix"
