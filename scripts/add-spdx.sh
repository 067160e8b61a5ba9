#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# add-spdx.sh [--check] [ROOT]: gives every source file of the repository at
# ROOT (default: this script's repository) the line naming its licence:
#   C++ (.cpp .h .hpp in src/ tools/ tests/ bench/)    // SPDX-License-Identifier: MIT
#   every CMakeLists.txt, cmake/*.cmake, the shell scripts (scripts/, tests/)
#   and scripts/*.py                                    # SPDX-License-Identifier: MIT
# as the file's first line, or its second after a "#!" line. A file that has
# it already is left as it is, so running the script again changes nothing.
# A file with an SPDX line of another licence, or in another place, is not
# touched but reported, and the script fails.
# With --check nothing is written: the files without the line are listed and
# the script fails when there is one (the CTest test check_spdx).
set -euo pipefail
# All in one function, read whole before it runs: the script gives its own
# file the line too, while bash would still be reading it.
main() {
  check=0
  if [ "${1:-}" = --check ]; then
    check=1
    shift
  fi
  root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
  cd "$root"

  cpp_line='// SPDX-License-Identifier: MIT'
  hash_line='# SPDX-License-Identifier: MIT'

  source_files() {
    {
      find src tools tests bench -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \)
      [ -f CMakeLists.txt ] && echo CMakeLists.txt
      find src tools tests bench man -type f -name CMakeLists.txt
      find cmake -type f -name '*.cmake'
      find scripts tests -type f -name '*.sh'
      find scripts -type f -name '*.py'
    } 2>/dev/null | LC_ALL=C sort -u
  }

  missing=0
  foreign=0
  added=0
  total=0
  while IFS= read -r f; do
    total=$((total + 1))
    case "$f" in
      *.cpp | *.h | *.hpp) line=$cpp_line ;;
      *) line=$hash_line ;;
    esac
    # The line's place: first, or second after an interpreter line.
    at=1
    if [ "$line" = "$hash_line" ] && [ "$(head -c 2 "$f")" = '#!' ]; then
      at=2
    fi
    if [ "$(sed -n "${at}p" "$f")" = "$line" ]; then
      continue
    fi
    if grep -Eq '^(//|#)[[:space:]]*SPDX-License-Identifier:' "$f"; then
      echo "$f: has an SPDX line of another licence or in another place; not changed" >&2
      foreign=$((foreign + 1))
      continue
    fi
    if [ $check -eq 1 ]; then
      echo "$f: no '$line' as line $at" >&2
      missing=$((missing + 1))
      continue
    fi
    tmp=$(mktemp)
    awk -v l="$line" -v n="$at" 'NR == n { print l } { print } END { if (NR < n) print l }' "$f" >"$tmp"
    # Written over in place: the file keeps its mode (scripts stay executable).
    cat "$tmp" >"$f"
    rm -f "$tmp"
    added=$((added + 1))
  done < <(source_files)

  if [ $check -eq 1 ]; then
    if [ $missing -ne 0 ] || [ $foreign -ne 0 ]; then
      echo "FAIL: $missing of $total source files lack the licence line, $foreign have another" \
           "(bash scripts/add-spdx.sh adds it)" >&2
      exit 1
    fi
    echo "all $total source files name their licence"
    exit 0
  fi
  echo "licence line added to $added of $total source files"
  [ $foreign -eq 0 ]
}
main "$@"; exit $?
