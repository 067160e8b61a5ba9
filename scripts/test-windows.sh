#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# test-windows.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]: the Windows stage.
# Cross-builds (scripts/build-windows.sh), then, under Wine (scripts/wine-run.sh:
# the machine's /dev/ttyS* hidden, a temporary prefix, headless):
#   1. the tests through CTest, but those labelled not-on-windows (listed
#      with their reasons in tests/CMakeLists.txt, named here as left out);
#   2. corrodat-cli.exe against the Linux build's corrodat-cli, byte for byte:
#      --demo download, table, table --json, export; download, image and
#      info against the simulator (the Linux tool, on a pseudo-terminal that
#      Wine sees as COM5); a data folder, an export and the program's own
#      files named with a drive letter and backslashes; access-code from a
#      pipe; the port list and PORT= of Corrodat.ini; Ctrl+C during an image
#      read; the data folder of a copy whose folder cannot be written;
#   3. the installer: a silent install into the prefix, a run of the
#      installed corrodat-cli.exe, the uninstaller.
# The Linux build must hold corrodat-cli and corrodat-analyzer-sim (the
# normal suite's build does). Exits 0 with "SKIPPED" only when the Qt for
# Windows is missing; any failure is reported and exits 1.
set -uo pipefail
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cd "$(dirname "$0")/.."
root=$(pwd)
linux=${1:-build}
win=${2:-build-windows}
case "$linux" in /*) ;; *) linux=$root/$linux ;; esac
case "$win" in /*) ;; *) win=$root/$win ;; esac
jobs=${CORRODAT_JOBS:-$(nproc)}

bash scripts/build-windows.sh "$win"
rc=$?
if [ $rc -eq 77 ]; then
  echo "Windows stage: SKIPPED (no Qt for Windows in shared/toolchains; nothing was tested)"
  exit 0
fi
[ $rc -eq 0 ] || { echo "Windows stage: FAILED: the Windows build" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corrodat-windows.XXXXXX")
export CORRODAT_WINEPREFIX=$work/prefix
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null; done
  WINEPREFIX=$CORRODAT_WINEPREFIX "$wineserver" -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# A check that cannot run here is named with "NOT COVERED: reason" and
# counted apart; it never counts as passed.
not_covered=0
skip() { echo "NOT COVERED: $*"; not_covered=$((not_covered + 1)); }

qtbin=$win/toolchain/qt6/bin
rtdir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
ptdir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
wrun() { "$root/scripts/wine-run.sh" --dll-dir "$qtbin" --dll-dir "$rtdir" --dll-dir "$ptdir" "$@"; }
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
wcli=$win/tools/cli/corrodat-cli.exe
lcli=$linux/tools/cli/corrodat-cli
lsim=$linux/tools/analyzer-sim/corrodat-analyzer-sim
for f in "$lcli" "$lsim"; do
  [ -x "$f" ] || { echo "Windows stage: FAILED: $f is not built (the Linux build)" >&2; exit 1; }
done

# The prefix is made first, alone; then the check that no serial device of
# the machine is visible to a Windows program.
echo "== Wine prefix"
time (wrun cmd /c exit 0 >/dev/null 2>&1) || fail "Wine does not start"
probe=$(unshare -m bash -c 'for f in /dev/ttyS*; do [ -e "$f" ] && mount --bind /dev/null "$f"; done
  for f in /dev/ttyS*; do [ -e "$f" ] || continue; [ "$(stat -c %t:%T "$f")" = 1:3 ] || echo "$f"; done')
[ -z "$probe" ] || { echo "Windows stage: FAILED: $probe not hidden" >&2; exit 1; }
ls "$CORRODAT_WINEPREFIX"/dosdevices/ | grep -qi '^com' && fail "Wine's own COM links left"

echo "== CTest under Wine"
left=$(cd "$win" && ctest -N -L not-on-windows | sed -n 's/^ *Test *#[0-9]*: //p' | tr '\n' ' ')
echo "left out on Windows (reasons in tests/CMakeLists.txt): $left"
(cd "$win" && time ctest -j"$jobs" -LE not-on-windows --output-on-failure --timeout 600) ||
  fail "tests under Wine"

# ---- corrodat-cli.exe against the Linux tool -------------------------------
# Each run: exit code, standard output and standard error, compared as
# bytes. What must differ is replaced first: the data folder's path (Linux
# /tmp/... against Z:\tmp\...).
compare() { # NAME LINUX_DIR WINDOWS_DIR
  local name=$1 l=$2 w=$3
  for part in rc out err; do
    sed -e "s|$l|DATA|g" "$work/l.$part" >"$work/l.$part.n"
    sed -e "s|$(printf '%s' "$(winpath "$w")" | sed 's/\\/\\\\/g')|DATA|g" "$work/w.$part" >"$work/w.$part.n"
    cmp -s "$work/l.$part.n" "$work/w.$part.n" || {
      fail "$name: $part differs"
      diff "$work/l.$part.n" "$work/w.$part.n" | head -10 >&2
    }
  done
}
run_linux() { # DIR ARGS...
  local d=$1; shift
  "$lcli" --data-dir "$d" "$@" >"$work/l.out" 2>"$work/l.err"; echo $? >"$work/l.rc"
}
run_windows() { # DIR ARGS...
  local d=$1; shift
  wrun "$wcli" --data-dir "$(winpath "$d")" "$@" >"$work/w.out" 2>"$work/w.err"; echo $? >"$work/w.rc"
}
same_file() { # NAME LINUX_FILE WINDOWS_FILE
  if [ ! -f "$2" ] || ! cmp -s "$2" "$3"; then fail "$1: files differ or missing ($2, $3)"; fi
}

echo "== corrodat-cli.exe --demo"
L=$work/linux-demo W=$work/windows-demo
mkdir -p "$L" "$W"
run_linux "$L" --demo download; run_windows "$W" --demo download; compare "demo download" "$L" "$W"
same_file "demo download: Corrodat.Fbd" "$L/Corrodat.Fbd" "$W/Corrodat.Fbd"
run_linux "$L" table; run_windows "$W" table; compare "table" "$L" "$W"
run_linux "$L" table --json; run_windows "$W" table --json; compare "table --json" "$L" "$W"
# The export to a drive-letter path given with backslashes.
run_linux "$L" export "$L/out.xml" --today 2024-06-01
run_windows "$W" export "$(winpath "$W/out.xml")" --today 2024-06-01
compare "export" "$L" "$W"
same_file "export: out.xml" "$L/out.xml" "$W/out.xml"
# CSV byte for byte; the .xlsx workbook (its package holds the time it was
# made) as a whole zip package with the sheet, to a path with Cyrillic.
run_linux "$L" export "$L/out.csv" --today 2024-06-01
run_windows "$W" export "$(winpath "$W/out.csv")" --today 2024-06-01
compare "export .csv" "$L" "$W"
same_file "export: out.csv" "$L/out.csv" "$W/out.csv"
run_windows "$W" export "$(winpath "$W/Отчёт.xlsx")" --today 2024-06-01
[ "$(cat "$work/w.rc")" = 0 ] || fail "export Отчёт.xlsx: $(cat "$work/w.err")"
python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); sys.exit(z.testzip() is not None or "xl/worksheets/sheet1.xml" not in z.namelist())' \
  "$W/Отчёт.xlsx" || fail "export Отчёт.xlsx: not a whole workbook"
# The program's own files are refused under another spelling of their name.
run_windows "$W" export "$(winpath "$W")\\CORRODAT.FBD"
[ "$(cat "$work/w.rc")" = 1 ] || fail "export over Corrodat.Fbd (other case) was not refused"
same_file "Corrodat.Fbd kept" "$L/Corrodat.Fbd" "$W/Corrodat.Fbd"

echo "== corrodat-cli.exe with drive letters, backslashes and its own files"
# A data folder on C: (the prefix's drive_c), named with a drive letter and
# backslashes; the export to such a path; the program's own files refused
# under other spellings (case, forward slashes), the database kept.
C=$CORRODAT_WINEPREFIX/drive_c/Corrodat-data
wrun "$wcli" --data-dir 'C:\Corrodat-data' --demo download >"$work/w.out" 2>"$work/w.err"
[ $? = 0 ] && [ -f "$C/Corrodat.Fbd" ] || fail "--data-dir C:\...: download ($(cat "$work/w.err"))"
same_file "--data-dir C:\...: Corrodat.Fbd" "$L/Corrodat.Fbd" "$C/Corrodat.Fbd"
wrun "$wcli" --data-dir 'C:\Corrodat-data' export 'C:\Corrodat-data\Отчёт.xml' --today 2024-06-01 \
  >/dev/null 2>"$work/w.err" || fail "export C:\...\Отчёт.xml: $(cat "$work/w.err")"
same_file "export C:\...\Отчёт.xml" "$L/out.xml" "$C/Отчёт.xml"
for own in 'C:\CORRODAT-DATA\CORRODAT.FBD' 'c:/corrodat-data/corrodat.fbd' 'C:\Corrodat-data\corrodat.FBDA' \
           'C:/Corrodat-data\Corrodat.INI'; do
  wrun "$wcli" --data-dir 'C:\Corrodat-data' export "$own" >/dev/null 2>"$work/w.err"
  rc=$?
  [ $rc = 1 ] && grep -q 'файл данных программы' "$work/w.err" ||
    fail "export $own: not refused as the program's own file (exit code $rc: $(cat "$work/w.err"))"
  wrun "$wcli" --data-dir 'C:\Corrodat-data' --demo image --out "$own" >/dev/null 2>"$work/w.err"
  rc=$?
  [ $rc = 1 ] && grep -q 'файл данных программы' "$work/w.err" ||
    fail "image --out $own: not refused as the program's own file (exit code $rc: $(cat "$work/w.err"))"
done
same_file "own files refused: Corrodat.Fbd kept" "$L/Corrodat.Fbd" "$C/Corrodat.Fbd"

echo "== corrodat-cli.exe access-code from a pipe"
# Redirected, the code is read without a prompt, as on Linux; CR LF line
# ends as cmd's echo makes them.
L=$work/linux-code W=$work/windows-code
mkdir -p "$L" "$W"
printf 'тайна 77\r\nтайна 77\r\n' | run_linux "$L" access-code service
printf 'тайна 77\r\nтайна 77\r\n' | run_windows "$W" access-code service
compare "access-code from a pipe" "$L" "$W"
[ "$(cat "$work/w.rc")" = 0 ] || fail "access-code from a pipe: exit code $(cat "$work/w.rc")"
grep -q '^ACCESSCODE=' "$W/Corrodat.ini" 2>/dev/null || fail "access-code from a pipe: no ACCESSCODE line"

echo "== corrodat-cli.exe on COM5 (the simulator)"
# Wine opens the pseudo-terminal as COM5; its WaitCommEvent cannot work
# there (no modem lines), so the tool fetches received bytes on a timer.
# One simulator per run, the same seed for both tools. Its terminal goes to
# $pty; not run in a $(...) subshell, so that its process id stays in sims
# and the cleanup stops it.
start_sim() {
  local out=$work/sim.$RANDOM
  "$lsim" --seed 3 "$@" >"$out" 2>&1 </dev/null &
  sims+=($!)
  for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
  pty=$(head -1 "$out")
}
com5() { ln -sfn "$1" "$CORRODAT_WINEPREFIX/dosdevices/com5"; }
export CORRODAT_WINE_PORTS=com5
for cmd in download image info; do
  L=$work/linux-$cmd W=$work/windows-$cmd
  mkdir -p "$L" "$W"
  args=("$cmd")
  largs=() wargs=()
  [ "$cmd" = image ] && largs=(--out "$L/image.bin") && wargs=(--out "$(winpath "$W/image.bin")")
  start_sim; run_linux "$L" --port "$pty" "${args[@]}" "${largs[@]}"
  start_sim; com5 "$pty"; run_windows "$W" --port COM5 "${args[@]}" "${wargs[@]}"
  compare "COM5 $cmd" "$L" "$W"
  [ "$(cat "$work/w.rc")" = 0 ] || fail "COM5 $cmd: exit code $(cat "$work/w.rc")"
  case $cmd in
    download) same_file "COM5 download: Corrodat.Fbd" "$L/Corrodat.Fbd" "$W/Corrodat.Fbd" ;;
    image) same_file "COM5 image" "$L/image.bin" "$W/image.bin" ;;
  esac
done

echo "== the port list and PORT= of Corrodat.ini"
# The ports QSerialPortInfo lists (Wine's registry: a COM1 of the hidden
# /dev/ttyS0, not the com5 link) by their COM names; COM5 named, probed
# and free. PORT=5 is COM5, tried first (the list does not hold it) and
# kept as it was written; PORTPATH (a Linux device path) is not used on
# Windows, and stays in the file.
W=$work/windows-ports
mkdir -p "$W"
start_sim; com5 "$pty"
run_windows "$W" ports
[ "$(cat "$work/w.rc")" = 0 ] || fail "ports: exit code $(cat "$work/w.rc") ($(cat "$work/w.err"))"
grep -qv '^COM[0-9]* - ' "$work/w.out" && fail "ports: a name that is no COM port: $(cat "$work/w.out")"
echo "ports (QSerialPortInfo under Wine): $(tr '\n' ';' <"$work/w.out")"
run_windows "$W" --port COM5 ports
[ "$(cat "$work/w.out")" = "COM5 - свободен" ] || fail "--port COM5 ports: $(cat "$work/w.out")"
printf 'PORT=5\r\nPORTPATH=/dev/ttyUSB0\r\n' >"$W/Corrodat.ini"
start_sim; com5 "$pty"
run_windows "$W" --serial-log "$(winpath "$W/log.txt")" info
[ "$(cat "$work/w.rc")" = 0 ] || fail "PORT=5: info: exit code $(cat "$work/w.rc") ($(cat "$work/w.err"))"
[ "$(grep -m1 ' # port ' "$W/log.txt" 2>/dev/null | sed 's/.* # port //' | tr -d '\r')" = COM5 ] ||
  fail "PORT=5: COM5 not tried first: $(grep ' # port ' "$W/log.txt" 2>/dev/null | head -3)"
grep -q '^PORT=5' "$W/Corrodat.ini" && grep -q '^PORTPATH=/dev/ttyUSB0' "$W/Corrodat.ini" ||
  fail "PORT=5: Corrodat.ini changed: $(tr '\r\n' '  ' <"$W/Corrodat.ini")"

echo "== Ctrl+C during an image read"
# Wine turns SIGINT into the console's CTRL_C_EVENT for the program's
# handler. The signal goes once the first request is in the traffic log.
W=$work/windows-interrupt
mkdir -p "$W"
start_sim; com5 "$pty"
# The wrapper itself, not the wrun function: a function in the background
# is a subshell, which would get the signal instead of the program (the
# wrapper's chain execs down to Wine's process, keeping its id).
"$root/scripts/wine-run.sh" --dll-dir "$qtbin" --dll-dir "$rtdir" --dll-dir "$ptdir" \
  "$wcli" --data-dir "$(winpath "$W")" --serial-log "$(winpath "$W/log.txt")" --port COM5 \
  image --out "$(winpath "$W/image.bin")" >"$work/w.out" 2>"$work/w.err" &
cli=$!
for _ in $(seq 200); do grep -q '>' "$W/log.txt" 2>/dev/null && break; sleep 0.1; done
sleep 0.5
kill -INT "$cli"
wait "$cli"; rc=$?
[ "$rc" = 130 ] || fail "Ctrl+C: exit code $rc, not 130 ($(cat "$work/w.err"))"
[ ! -e "$W/image.bin" ] || fail "Ctrl+C: the image was written"

echo "== the data folder of a copy in a folder it cannot write"
# The deploy folder, read-only: its data goes to %APPDATA%\Corrodat\Corrodat.
# A read-only mount (wine-run.sh), which holds for root too; Wine's server,
# which opens the files, is started anew inside that namespace and stopped
# after it.
ro=$work/readonly
cp -r "$win/deploy/Corrodat" "$ro"
appdata="$CORRODAT_WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Corrodat/Corrodat"
WINEPREFIX=$CORRODAT_WINEPREFIX "$wineserver" -k 2>/dev/null
CORRODAT_WINE_READONLY=$ro wrun "$ro/corrodat-cli.exe" --demo download >/dev/null 2>"$work/w.err" ||
  fail "read-only copy: download: $(cat "$work/w.err")"
WINEPREFIX=$CORRODAT_WINEPREFIX "$wineserver" -k 2>/dev/null
[ -f "$appdata/Corrodat.Fbd" ] || fail "read-only copy: no Corrodat.Fbd in $appdata"
[ ! -e "$ro/Corrodat.Fbd" ] || fail "read-only copy wrote beside itself"
# The same copy, writable, keeps its data beside itself.
rm -rf "$appdata"
wrun "$ro/corrodat-cli.exe" --demo download >/dev/null 2>"$work/w.err" ||
  fail "writable copy: download: $(cat "$work/w.err")"
[ -f "$ro/Corrodat.Fbd" ] || fail "writable copy: no Corrodat.Fbd beside the program"
[ ! -e "$appdata/Corrodat.Fbd" ] || fail "writable copy wrote to $appdata"

echo "== the installer"
bash scripts/check-windows-installer.sh "$win" "$root" || fail "the installer"

if [ $failures -gt 0 ]; then
  echo "Windows stage: FAILED ($failures)" >&2
  exit 1
fi
if [ $not_covered -gt 0 ]; then
  echo "Windows stage: passed; $not_covered check(s) NOT COVERED (above)"
else
  echo "Windows stage: passed"
fi
