#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check_format.sh SOURCE_DIR: every C++ file of src, tools, tests and bench is
# laid out as clang-format lays it out with the tree's .clang-format. Skipped
# (exit 77) where clang-format is missing; scripts/deps.sh installs it.
set -uo pipefail
root=$1
formatter=$(command -v clang-format || true)
if [ -z "$formatter" ]; then
  echo "SKIP: clang-format is not installed (scripts/deps.sh installs it)"
  exit 77
fi
cd "$root" || exit 1
mapfile -t files < <(git ls-files -- src tools tests bench 2>/dev/null | grep -E '\.(cpp|h)$')
if [ ${#files[@]} -eq 0 ]; then
  # Not a git checkout (an unpacked source tree): every C++ file there.
  mapfile -t files < <(find src tools tests bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
# One run over every file; each file it would change is named in a warning.
mapfile -t bad < <("$formatter" --dry-run "${files[@]}" 2>&1 |
                   sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (warning|error): .*/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "FAIL: ${#bad[@]} of ${#files[@]} files are not as clang-format lays them out" \
       "($("$formatter" --version)); run: clang-format -i FILE" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files as clang-format lays them out"
