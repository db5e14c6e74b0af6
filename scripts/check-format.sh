#!/usr/bin/env bash
# Checks that the C and C++ files a change touches follow the root .clang-format, and names each
# file that does not (with the command that formats it).
#
#   check-format.sh [--all] [BASE]
#     BASE   the commit the change starts from (default: where HEAD left `main`, its merge base;
#            on `main` itself, HEAD's first parent, so that CI checks what the last merge brought)
#     --all  every C and C++ file of the tree
#
# Exit status: 0 all formatted (or nothing to check), 1 a file is not, 2 bad usage or no clang-format.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

all=false
base=
for arg in "$@"; do
  case "$arg" in
    --all) all=true ;;
    -*) echo "check-format.sh: unknown option $arg" >&2; exit 2 ;;
    *) base=$arg ;;
  esac
done
clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" >/dev/null || { echo "check-format: no $clang_format (Debian's clang-format)" >&2; exit 2; }

patterns=('*.c' '*.cpp' '*.h' '*.hpp')
if $all; then
  mapfile -t files < <(git ls-files -- "${patterns[@]}")
  what="the tree"
else
  if [ -z "$base" ]; then
    main=main
    git rev-parse -q --verify "$main^{commit}" >/dev/null || main=origin/main
    if git rev-parse -q --verify "$main^{commit}" >/dev/null; then
      base=$(git merge-base HEAD "$main")
    fi
    # On main itself (CI's clone), the change is the last commit or merge.
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
      base=$(git rev-parse -q --verify 'HEAD^1^{commit}' || true)
    fi
    if [ -z "$base" ]; then
      echo "check-format: no commit to compare with (a single-commit or shallow clone); nothing checked"
      exit 0
    fi
  fi
  # Added, copied, modified and renamed files, in the commits and in the work tree.
  mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- "${patterns[@]}")
  what="the files changed since $(git rev-parse --short "$base")"
fi

bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  "$clang_format" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
  echo "check-format: ${#bad[@]} of ${#files[@]} files of $what differ from .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "format them with: $clang_format -i ${bad[*]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files of $what follow .clang-format"
