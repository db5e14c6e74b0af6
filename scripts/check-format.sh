#!/usr/bin/env bash
# Checks that the C and C++ code a change touches follows the root .clang-format, and shows what
# clang-format would make of it (with the command that formats it).
#
#   check-format.sh [--files | --all] [BASE]
#     BASE     the commit the change starts from (default: where HEAD left `main`, its merge base;
#              on `main` itself, HEAD's first parent, so that CI checks what the last merge brought)
#     (none)   the lines the change added or modified, in the commits since BASE and in the work
#              tree (git clang-format): a change is not asked to reformat the rest of a file
#     --files  the whole of every file the change touched
#     --all    every C and C++ file of the tree
#
# Exit status: 0 formatted (or nothing to check), 1 not, 2 bad usage or no clang-format.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scope=lines
base=
for arg in "$@"; do
  case "$arg" in
    --all) scope=all ;;
    --files) scope=files ;;
    -*) echo "check-format.sh: unknown option $arg" >&2; exit 2 ;;
    *) base=$arg ;;
  esac
done
clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" >/dev/null || { echo "check-format: no $clang_format (Debian's clang-format)" >&2; exit 2; }

patterns=('*.c' '*.cpp' '*.h' '*.hpp')
if [ "$scope" = all ]; then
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
  what="the change since $(git rev-parse --short "$base")"
  if [ "$scope" = lines ]; then
    diff=$(git clang-format --binary "$(command -v "$clang_format")" --diff --extensions c,cpp,h,hpp "$base" --)
    if grep -q '^diff --git' <<<"$diff"; then
      echo "check-format: lines of $what differ from .clang-format; clang-format would make them:" >&2
      echo "$diff" >&2
      echo "format them with: git clang-format $(git rev-parse --short "$base")" >&2
      exit 1
    fi
    echo "check-format: the lines of $what follow .clang-format"
    exit 0
  fi
  # Added, copied, modified and renamed files, in the commits and in the work tree.
  mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- "${patterns[@]}")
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
