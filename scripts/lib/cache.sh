# Shell functions shared by the scripts that build a library once per machine into a cache folder
# outside the clone (sourced, not run). Such a script prints the install prefix as the last line of
# standard output; a later run finds the finished build and prints it at once.
#
# Sourcing sets `cache` (QUILLARA_CACHE, default ~/.cache/quillara) and `jobs` (QUILLARA_JOBS,
# default: all cores).
cache=${QUILLARA_CACHE:-$HOME/.cache/quillara}
jobs=${QUILLARA_JOBS:-$(nproc)}

# cache_key: prints the key of what is read from standard input (the full configure line, the
# patches, anything else that changes the result), for the name of the cache folder, so that a
# changed flag or patch builds a new folder instead of reusing a stale one.
cache_key() {
  sha256sum | cut -c1-8
}

# cache_claim PREFIX: prints PREFIX and ends the script when the build there is finished; otherwise
# takes the lock of that folder for the rest of the script (one build per cache folder at a time: a
# second configure of the same folder would corrupt it) and looks again, since the build that held
# the lock may just have finished it.
cache_claim() {
  local prefix=$1
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
  fi
  mkdir -p "$cache/.locks"
  exec 9>"$cache/.locks/$(basename "$prefix")"
  flock 9
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
  fi
  cache_started=$SECONDS
}

# cache_install NAME BUILD PREFIX: builds and installs the configured CMake tree BUILD, marks PREFIX
# finished, says so on standard error as NAME, and prints PREFIX.
cache_install() {
  local name=$1 build=$2 prefix=$3
  cmake --build "$build" -j "$jobs" >&2
  cmake --install "$build" >&2
  touch "$prefix/.complete"
  echo "$name: installed into $prefix in $((SECONDS - ${cache_started:-0})) s" >&2
  echo "$prefix"
}
