# Shell functions shared by the scripts that build Windows libraries from Debian source packages
# (sourced, not run).

# debian_fetch_source CACHE PACKAGE VERSION: downloads Debian's source package PACKAGE=VERSION into
# CACHE/dl/PACKAGE-VERSION (once) and prints the path of its .dsc. apt fetches it through a private
# sources list, so the machine's apt configuration is left as it is; apt checks the files against
# the signed Sources index, and the files are checked again against the .dsc's SHA-256 sums (also on
# later runs, so a damaged download is fetched again). Exits the script on failure.
# Environment: QUILLARA_DEBIAN_MIRROR (default http://deb.debian.org/debian).
debian_fetch_source() {
  local cache=$1 package=$2 version=$3
  local dl="$cache/dl/$package-$version"
  local dsc="$dl/${package}_${version#*:}.dsc"
  if ! _debian_verify "$dl" "$dsc"; then
    rm -rf "$dl"
    mkdir -p "$dl"
    echo "debian-source: downloading Debian's $package $version source package" >&2
    local apt_dir mirror=${QUILLARA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
    apt_dir=$(mktemp -d)
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts"
    echo "deb-src $mirror bookworm main" >"$apt_dir/sources.list"
    local apt_opts=(
      -o Dir::Etc::SourceList="$apt_dir/sources.list"
      -o Dir::Etc::SourceParts="$apt_dir/parts"
      -o Dir::State::Lists="$apt_dir/lists"
      -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
      -o APT::Sandbox::User="$(id -un)"
    )
    local ok=1
    apt-get "${apt_opts[@]}" -q update >&2 &&
      (cd "$dl" && apt-get "${apt_opts[@]}" -q source --download-only "$package=$version" >&2) || ok=0
    rm -rf "$apt_dir"
    if [ "$ok" = 0 ] || ! _debian_verify "$dl" "$dsc"; then
      echo "debian-source: could not fetch $package $version, or its files do not match $dsc" >&2
      exit 1
    fi
  fi
  echo "$dsc"
}

# debian_extract_source DSC DEST: unpacks the source package with Debian's patches applied into
# DEST unless a finished extraction is there.
debian_extract_source() {
  local dsc=$1 dest=$2
  if [ ! -f "$dest/.extracted" ]; then
    rm -rf "$dest"
    echo "debian-source: extracting $(basename "$dsc")" >&2
    # The signature is not checked here: the files were checked against the signed index.
    dpkg-source --no-check -x "$dsc" "$dest" >&2
    touch "$dest/.extracted"
  fi
}

_debian_verify() {
  local dl=$1 dsc=$2 sums
  [ -f "$dsc" ] || return 1
  sums=$(awk '/^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0} on && NF == 3 {print $1 "  " $3}' "$dsc")
  [ -n "$sums" ] || return 1
  (cd "$dl" && echo "$sums" | sha256sum -c --status)
}
