#!/usr/bin/env bash
# Generates ggml's Vulkan shaders once per machine into a cache folder outside the clone and prints
# that folder as the last line of standard output: ggml-vulkan-shaders.hpp and one <shader>.comp.cpp
# per shader, holding the SPIR-V that glslc compiled. Later runs find the finished folder and
# return at once.
#
# SPIR-V is the same for every target, so the Linux build (build-llama.sh --package or --vulkan) and
# the Windows cross build (build-llama-windows.sh --package) both compile these sources
# (GGML_VULKAN_SHADERS_DIR, scripts/patches/llama-vulkan-shaders-dir.patch) instead of each building
# ggml's shader generator and running glslc over some 1,200 shader variants.
#
# The generator and the glslc feature checks are ggml's own: the pinned llama.cpp tree is configured
# for this machine with its Vulkan backend and only the generated files are built.
#
# Environment: QUILLARA_CACHE (default ~/.cache/quillara), QUILLARA_JOBS (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/cache.sh
. "$here/lib/cache.sh"
# shellcheck source=lib/llama-source.sh
. "$here/lib/llama-source.sh"
version=$llama_version

# The same source tree as the Linux package build's (the shaders are untouched by the patches).
patches=("${llama_linux_patches[@]}" "${llama_vulkan_patches[@]}")
glslc=$(command -v glslc) || { echo "build-vulkan-shaders: no glslc (Debian's glslc)" >&2; exit 1; }
config=(
  -DCMAKE_BUILD_TYPE=Release
  -DGGML_NATIVE=OFF
  -DGGML_VULKAN=ON
  -DVulkan_GLSLC_EXECUTABLE="$glslc"
  "${llama_base_config[@]}"
  -DLLAMA_BUILD_TOOLS=OFF
  -DLLAMA_BUILD_COMMON=OFF
)
# glslc's version decides which shader extensions are compiled in, so it is part of the key.
key=$({ "$glslc" --version; printf '%s\n' "${config[@]}"; cat "${patches[@]}"; } | cache_key)
prefix="$cache/llama-$version-vulkan-shaders-$key"

log() { echo "build-vulkan-shaders: $*" >&2; }
cache_claim "$prefix"

src="$cache/llama-$version-src-$(cat "${patches[@]}" | cache_key)"
llama_fetch_source "$cache" "$src" "${patches[@]}"

build="$cache/llama-$version-build-vulkan-shaders-$key"
rm -rf "$build"
cmake -S "$src" -B "$build" -G Ninja "${config[@]}" >&2
# The generated sources are the outputs of the ggml-vulkan folder's custom commands.
outputs=$(ninja -C "$build" -t targets all |
  sed -n 's#^\(ggml/src/ggml-vulkan/[^/:]*\.\(comp\.cpp\|hpp\)\): CUSTOM_COMMAND$#\1#p')
grep -q 'ggml-vulkan-shaders\.hpp$' <<<"$outputs" || { log "no shader header among the build's outputs"; exit 1; }
log "generating $(wc -l <<<"$outputs") Vulkan shader sources with $jobs jobs"
# shellcheck disable=SC2086 # one path per word
cmake --build "$build" -j "$jobs" -- $outputs >&2
rm -rf "$prefix"
mkdir -p "$prefix"
# shellcheck disable=SC2086
(cd "$build" && cp $outputs "$prefix/")
touch "$prefix/.complete"
# The build folder holds only the generator and its intermediate SPIR-V files.
rm -rf "$build"
log "generated into $prefix in $((SECONDS - cache_started)) s"
echo "$prefix"
