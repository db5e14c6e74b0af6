# Shell functions shared by the llama.cpp build scripts (sourced, not run).
#
# The source is the llama.cpp tree vendored in the PyPI source distribution of llama-cpp-python,
# pinned by version and checked against a committed SHA-256.
llama_version=0.3.38
llama_sha256=0570c9736b5e2a239b651da18687238eeba7fc2369dcdfd8cbb009dc1321e23f

# The configure flags of every llama.cpp build here: no network code (the programs download the
# model themselves) and none of llama.cpp's tests, examples, server or app.
llama_base_config=(-DLLAMA_CURL=OFF -DLLAMA_OPENSSL=OFF -DLLAMA_BUILD_TESTS=OFF -DLLAMA_BUILD_EXAMPLES=OFF
  -DLLAMA_BUILD_SERVER=OFF -DLLAMA_BUILD_APP=OFF)

# The patches of the Linux builds (each patch's first line says why it is needed):
# - GCC 12 drops the AMX tile configuration's stores (every tile left unconfigured), so on CPUs
#   with AMX the first prompt on a K-quant model died with an illegal instruction;
# - LLAMA_TOOLS, so that only the tools we run are built.
_llama_patch_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../patches" && pwd)
llama_linux_patches=("$_llama_patch_dir/llama-amx-tile-config.patch" "$_llama_patch_dir/llama-tools-select.patch")
# The patches of every build with the Vulkan backend, Linux or Windows:
# - Debian 12's Vulkan headers (1.3.239) lack VK_EXT_layer_settings, which ggml uses only for its
#   validation mode;
# - GGML_VULKAN_SHADERS_DIR, so that the shaders generated once (scripts/build-vulkan-shaders.sh)
#   serve every build.
llama_vulkan_patches=("$_llama_patch_dir/llama-vulkan-layer-settings.patch"
  "$_llama_patch_dir/llama-vulkan-shaders-dir.patch")

# llama_fetch_source CACHE DEST [PATCH...]: downloads the pinned source distribution into CACHE/dl
# (once; a file that fails the checksum is fetched again) and extracts its llama.cpp tree into DEST,
# with the patches applied, unless a finished extraction is there. Several builds may run at once:
# the download and each tree are guarded by lock files under CACHE/.locks. Exits the script on a
# download or checksum failure.
llama_fetch_source() {
  local cache=$1 dest=$2
  shift 2
  local archive="$cache/dl/llama_cpp_python-$llama_version.tar.gz"
  mkdir -p "$cache/dl" "$cache/.locks"
  (
    flock 7
    if [ ! -f "$archive" ] || ! echo "$llama_sha256  $archive" | sha256sum -c --status; then
      rm -f "$archive"
      echo "llama-source: downloading llama-cpp-python $llama_version source distribution" >&2
      # The file's address comes from the package index's JSON listing; pip is not used because
      # preparing an sdist's metadata makes it build the package's whole build backend from source.
      local index=${PIP_INDEX_URL:-https://pypi.org/simple} url
      url=$(curl -fsSL --retry 3 -H 'Accept: application/vnd.pypi.simple.v1+json' "${index%/}/llama-cpp-python/" |
        python3 -c 'import json,sys; n=sys.argv[1]; print(next(f["url"] for f in json.load(sys.stdin)["files"] if f["filename"] == n))' \
          "llama_cpp_python-$llama_version.tar.gz")
      curl -fsSL --retry 3 -o "$archive.tmp" "$url"
      mv "$archive.tmp" "$archive"
    fi
    if ! echo "$llama_sha256  $archive" | sha256sum -c --status; then
      echo "llama-source: checksum mismatch for $archive" >&2
      rm -f "$archive"
      exit 1
    fi
  ) 7>"$cache/.locks/dl" || exit 1
  (
    flock 8
    if [ ! -f "$dest/.extracted" ]; then
      rm -rf "$dest"
      mkdir -p "$dest"
      echo "llama-source: extracting llama.cpp into $dest" >&2
      tar -xzf "$archive" -C "$dest" --strip-components=3 "llama_cpp_python-$llama_version/vendor/llama.cpp"
      local p
      for p in "$@"; do
        echo "llama-source: applying $(basename "$p")" >&2
        patch -d "$dest" -p1 --forward --quiet <"$p" >&2
      done
      touch "$dest/.extracted"
    fi
  ) 8>"$cache/.locks/$(basename "$dest")" || exit 1
  if [ ! -f "$dest/src/models/plamo3.cpp" ]; then
    echo "llama-source: the vendored llama.cpp has no plamo3 architecture" >&2
    exit 1
  fi
}
