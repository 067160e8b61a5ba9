#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check_manpages.sh BUILD_DIR
# The manual pages the build made render without a warning and hold what
# they are made from (every command of corrodat-cli's usage, the exit
# codes), and the bash completion offers the commands and --kind's values.
# Skipped (exit code 77) when neither man nor groff is installed.
set -uo pipefail
build=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if command -v groff >/dev/null; then
  render() { groff -man -Tutf8 -ww -P-cbou "$1"; }
elif command -v man >/dev/null; then
  render() { MANWIDTH=100 man -l "$1" | col -bx; }
else
  echo "SKIP: neither groff nor man is installed (scripts/deps.sh installs groff-base and man-db)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/corrodat-man.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

for page in corrodat corrodat-cli corrodat-analyzer-sim; do
  file=$build/man/$page.1
  [ -f "$file" ] || { fail "$file was not made"; continue; }
  render "$file" >"$work/$page.txt" 2>"$work/$page.err" || fail "$page.1 does not render"
  [ -s "$work/$page.err" ] && { cat "$work/$page.err" >&2; fail "$page.1 renders with warnings"; }
  grep -q '^NAME' "$work/$page.txt" || fail "$page.1 has no NAME section"
  grep -q "^ *$page " "$work/$page.txt" || fail "$page.1 does not name $page"
done

# Every command line of the usage is in the page, as the tool prints it.
cli=$build/tools/cli/corrodat-cli
"$cli" --help | grep -E '^  [a-z]' | sed 's/^ *//; s/ *$//' >"$work/commands"
[ -s "$work/commands" ] || fail "corrodat-cli --help lists no command"
sed 's/^ *//; s/ *$//' "$work/corrodat-cli.txt" >"$work/page"
while IFS= read -r line; do
  grep -Fqx -- "$line" "$work/page" || fail "corrodat-cli.1 lacks: $line"
done <"$work/commands"
for code in 0 1 2 130; do
  grep -Eq "^ *$code( |$)" "$work/corrodat-cli.txt" || fail "corrodat-cli.1 lacks exit code $code"
done
grep -q -- '--seed' "$work/corrodat-analyzer-sim.txt" || fail "corrodat-analyzer-sim.1 lacks --seed"
grep -q -- '--data-dir' "$work/corrodat.txt" || fail "corrodat.1 lacks --data-dir"

# The completion: commands, a command's options, --kind's values.
completion=$build/completion/corrodat-cli
if [ -f "$completion" ]; then
  complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1));
             _corrodat_cli; echo "${COMPREPLY[*]}"' sh "$completion" "$@"
  }
  [ "$(complete_words corrodat-cli ch)" = "chart check" ] || fail "completion of 'ch'"
  [ "$(complete_words corrodat-cli chart 5 --kind '')" = "speed elements pipe" ] ||
    fail "completion of --kind"
  complete_words corrodat-cli --port /dev/x page --j | grep -qx -- '--json' ||
    fail "completion of page's --json"
  for cmd in $(awk '{print $1}' "$work/commands" | sort -u); do
    complete_words corrodat-cli "$cmd" | grep -qw -- "$cmd" ||
      complete_words corrodat-cli "${cmd:0:3}" | grep -qw -- "$cmd" || fail "completion lacks $cmd"
  done
else
  fail "$completion was not made"
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "manual pages checked"
