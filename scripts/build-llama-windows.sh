#!/usr/bin/env bash
# Cross-builds llama.cpp (with ggml) for Windows x64 with the MinGW-w64 compiler, once
# per machine, into a cache folder outside the clone, and prints that folder (the install prefix)
# as the last line of standard output. Later runs find the finished build and return at once.
#
# The source is the pinned llama.cpp tree of scripts/lib/llama-source.sh, extracted into a folder
# of its own and patched there with scripts/patches/llama-windows/*.patch (each patch's first line
# says why it is needed).
#
#   build-llama-windows.sh [--package]
# --package: the build the installer ships: the CPU backend as loadable modules, one per CPU
# generation, the best one for the user's CPU chosen at run time (GGML_BACKEND_DL and
# GGML_CPU_ALL_VARIANTS) instead of one build for named features, and the Vulkan backend as one more
# module (ggml-vulkan.dll, which ggml skips on a machine without vulkan-1.dll or a Vulkan driver).
#
# The Vulkan module is built from the build machine's Vulkan headers (Debian's libvulkan-dev and
# spirv-headers, copied into a folder of their own so that no other Linux header reaches the MinGW
# compiler) and an import library for the Vulkan loader, vulkan-1.dll, made with dlltool from
# scripts/vulkan-1.def. Its shaders are the ones generated once for every build by
# scripts/build-vulkan-shaders.sh (SPIR-V is the same for Linux and Windows).
#
# Environment: QUILLARA_CACHE (default ~/.cache/quillara), QUILLARA_JOBS (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/cache.sh
. "$here/lib/cache.sh"
# shellcheck source=lib/llama-source.sh
. "$here/lib/llama-source.sh"
version=$llama_version

# A cross build cannot detect the user's CPU, so the CPU backend is built for named features:
# AVX2 with FMA, F16C and BMI2 (x86-64-v3, every x64 CPU since 2013-2015). Without them the
# backend would have no SIMD at all.
cpu_features=(-DGGML_AVX=ON -DGGML_AVX2=ON -DGGML_FMA=ON -DGGML_F16C=ON -DGGML_BMI2=ON
  -DGGML_AVX512=OFF -DGGML_AVX_VNNI=OFF -DGGML_BACKEND_DL=OFF)
cpu_name=cpu-mingw-x86_64-v3
vulkan=false
case "${1:-}" in
  --package)
    cpu_features=(-DGGML_BACKEND_DL=ON -DGGML_CPU_ALL_VARIANTS=ON)
    cpu_name=pkg-mingw-x86_64
    vulkan=true
    ;;
  "") ;;
  *) echo "build-llama-windows.sh: unknown option $1" >&2; exit 2 ;;
esac
patches=("$here"/patches/llama-windows/*.patch)
vulkan_def=$here/vulkan-1.def
toolchain=$here/../cmake/toolchain-mingw64.cmake
if $vulkan; then
  patches+=("$here"/patches/llama-windows-package/*.patch "${llama_vulkan_patches[@]}")
  shaders=$("$here/build-vulkan-shaders.sh" | tail -n 1)
fi
config=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DGGML_NATIVE=OFF "${cpu_features[@]}"
  -DGGML_OPENMP=OFF
  "${llama_base_config[@]}"
  -DLLAMA_USE_PREBUILT_UI=OFF
  -DLLAMA_BUILD_TOOLS=OFF
  -DLLAMA_BUILD_COMMON=OFF
)
if $vulkan; then
  # The folder of the headers and the import library is the build folder's own (below).
  config+=(-DGGML_VULKAN=ON -DVulkan_GLSLC_EXECUTABLE="$(command -v glslc)"
    -DSPIRV-Headers_DIR=/usr/share/cmake/SPIRV-Headers -DGGML_VULKAN_SHADERS_DIR="$shaders")
else
  config+=(-DGGML_VULKAN=OFF)
fi
# The cache key covers the configure line, the toolchain's content (not its path, which is the
# clone's), the patches and the Vulkan import list: a change builds a new tree.
key_files=("$toolchain" "${patches[@]}")
$vulkan && key_files+=("$vulkan_def")
key=$({ printf '%s\n' "${config[@]}"; cat "${key_files[@]}"; } | cache_key)
variant="$cpu_name-$key"
prefix="$cache/llama-$version-$variant"

log() { echo "build-llama-windows: $*" >&2; }
cache_claim "$prefix"

src="$cache/llama-$version-src-$variant"
llama_fetch_source "$cache" "$src" "${patches[@]}"

build="$cache/llama-$version-build-$variant"
rm -rf "$build"
if $vulkan; then
  sdk=$build/vulkan-sdk
  mkdir -p "$sdk/include" "$sdk/lib"
  for dir in vulkan vk_video spirv; do
    [ -d "/usr/include/$dir" ] || { log "missing /usr/include/$dir (libvulkan-dev, spirv-headers)"; exit 1; }
    cp -r "/usr/include/$dir" "$sdk/include/"
  done
  x86_64-w64-mingw32-dlltool --input-def "$vulkan_def" --dllname vulkan-1.dll \
    --output-lib "$sdk/lib/libvulkan-1.dll.a"
  config+=(-DVulkan_INCLUDE_DIR="$sdk/include" -DVulkan_LIBRARY="$sdk/lib/libvulkan-1.dll.a"
    -DGGML_VULKAN_SPIRV_INCLUDE_DIR="$sdk/include")
fi
log "building llama.cpp for Windows ($variant) with $jobs jobs"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${config[@]}" >&2
cache_install build-llama-windows "$build" "$prefix"
