#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# wine-run.sh [--dll-dir DIR]... PROGRAM.exe [ARGS...]: runs a Windows
# program of the Windows build under Wine, headless and away from the
# machine's serial ports. CTest uses it as the cross-compiling emulator.
#
# - Wine maps COM1, COM2, ... to /dev/ttyS0, /dev/ttyS1, ... when no link of
#   its own says otherwise, and /dev/ttyS0 may be the machine's console: the
#   program runs in a private mount namespace with /dev/null bound over
#   every /dev/ttyS*, so a port search there reaches nothing.
# - Every dosdevices/com* link Wine made itself is removed; only the ports
#   named in CORRODAT_WINE_PORTS (e.g. "com5", a link the caller made to a
#   pseudo-terminal) stay.
# - The prefix is CORRODAT_WINEPREFIX (the Windows stage makes a temporary
#   one), else one per user under /tmp; it is made on first use.
# - Wine hands no QT_* variable to a Windows program; WINEQT_* arrive
#   without the WINE: the offscreen platform, and Qt Test's log on standard
#   error instead of the debugger.
# - DIR (the Qt DLLs, the compiler's runtime) goes on the program's PATH.
# - Every folder named in CORRODAT_WINE_READONLY (space-separated, no spaces
#   in a name) is mounted read-only in the namespace: not even root writes
#   there. Wine's server opens the files, so it must be started in this
#   namespace: the caller stops the prefix's server before and after.
set -euo pipefail

dll_dirs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --dll-dir) dll_dirs+=("$2"); shift 2 ;;
    --dll-dir=*) dll_dirs+=("${1#--dll-dir=}"); shift ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: wine-run.sh [--dll-dir DIR]... PROGRAM [ARGS...]" >&2; exit 2; }

wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "wine-run.sh: Wine is not installed (apt-get install wine64)" >&2; exit 1; }

export WINEPREFIX=${CORRODAT_WINEPREFIX:-/tmp/corrodat-wine-$(id -u)}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs in a prefix nobody looks at.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEQT_QPA_PLATFORM=${WINEQT_QPA_PLATFORM:-offscreen}
export WINEQT_FORCE_STDERR_LOGGING=1
export CORRODAT_WINE_PORTS=${CORRODAT_WINE_PORTS:-}
export CORRODAT_WINE_READONLY=${CORRODAT_WINE_READONLY:-}
path=""
for d in "${dll_dirs[@]}"; do
  path+="Z:${d//\//\\};"
done
export WINEPATH="$path${WINEPATH:-}"

# Inside the namespace: hide the serial devices, make the prefix once, drop
# Wine's own COM links, run.
inner='
set -eu
for f in /dev/ttyS*; do
  [ -e "$f" ] && mount --bind /dev/null "$f"
done
for d in $CORRODAT_WINE_READONLY; do
  mount --bind "$d" "$d"
  mount -o remount,bind,ro "$d"
done
wine=$1; shift
mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1
  ) 9>"$WINEPREFIX.lock"
fi
for link in "$WINEPREFIX"/dosdevices/com*; do
  [ -L "$link" ] || continue
  name=$(basename "$link")
  case " $CORRODAT_WINE_PORTS " in
    *" $name "*) ;;
    *) rm -f "$link" ;;
  esac
done
exec "$wine" "$@"
'
exec unshare -m bash -c "$inner" wine-run "$wine" "$@"
