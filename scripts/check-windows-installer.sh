#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-windows-installer.sh WINDOWS_BUILD_DIR SOURCE_DIR: installs the NSIS
# installer of the Windows build silently (/S) under Wine into the prefix
# CORRODAT_WINEPREFIX (a temporary one when unset), checks the installed
# files, the Start-menu entry and the licences, runs the installed
# corrodat-cli.exe (its data must go to %APPDATA%), then uninstalls and
# checks that the program's files are gone and the user's data is left.
set -uo pipefail
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
win=$1
root=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/corrodat-installer.XXXXXX") || exit 1
own_prefix=""
if [ -z "${CORRODAT_WINEPREFIX:-}" ]; then
  own_prefix=$tmp/prefix
  export CORRODAT_WINEPREFIX=$own_prefix
fi
cleanup() {
  [ -z "$own_prefix" ] || WINEPREFIX=$CORRODAT_WINEPREFIX "$wineserver" -k 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
wrun() { "$root/scripts/wine-run.sh" "$@"; }
waitwine() { WINEPREFIX=$CORRODAT_WINEPREFIX "$wineserver" -w; }

installers=("$win"/package/corrodat-*-win64.exe)
[ -f "${installers[0]}" ] || { echo "FAIL: no installer in $win/package" >&2; exit 1; }
installer=${installers[0]}
echo "installer: $(basename "$installer") ($(du -h "$installer" | cut -f1))"

wrun "$installer" /S || fail "the installer exited with $?"
waitwine
c=$CORRODAT_WINEPREFIX/drive_c
inst="$c/Program Files/Corrodat"
for f in bin/corrodat.exe bin/corrodat-cli.exe bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll \
         bin/Qt6PrintSupport.dll bin/Qt6SerialPort.dll bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll \
         bin/libwinpthread-1.dll bin/platforms/qwindows.dll bin/styles/qwindowsvistastyle.dll \
         bin/imageformats/qjpeg.dll bin/translations/qtbase_ru.qm share/corrodat/help/Corrodat.lhp \
         share/doc/corrodat/licenses/LICENSES.txt share/doc/corrodat/licenses/LGPL-3.txt \
         share/doc/corrodat/licenses/GPL-3.txt share/doc/corrodat/licenses/gcc-runtime-copyright.txt \
         Uninstall.exe; do
  [ -f "$inst/$f" ] || fail "not installed: $f"
done
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$inst/share/doc/corrodat/licenses/gcc-runtime-copyright.txt" ||
  fail "the runtime exception's text is not shipped"
grep -q "qtbase" "$inst/share/doc/corrodat/licenses/LICENSES.txt" || fail "no word of Qt's source"
menu=$(find "$c" -path '*Start Menu*' -name 'Анализатор ДЗМ.lnk' | head -1)
[ -n "$menu" ] || fail "no Start-menu entry \"Анализатор ДЗМ\""

# The installed copy keeps its data in the user's application-data folder.
cli="C:\\Program Files\\Corrodat\\bin\\corrodat-cli.exe"
wrun "$cli" --demo download >/dev/null 2>"$tmp/err" ||
  fail "installed corrodat-cli.exe --demo download: $(cat "$tmp/err")"
wrun "$cli" --demo table >"$tmp/table" 2>"$tmp/err" ||
  fail "installed corrodat-cli.exe --demo table: $(cat "$tmp/err")"
grep -q . "$tmp/table" || fail "installed corrodat-cli.exe printed no table"
data=$(find "$c/users" -path '*AppData/Roaming/Corrodat/Corrodat/Corrodat.Fbd' | head -1)
[ -n "$data" ] || fail "no Corrodat.Fbd in %APPDATA%\\Corrodat\\Corrodat"
[ ! -e "$inst/bin/Corrodat.Fbd" ] || fail "the installed program wrote its data beside itself"

wrun "$inst/Uninstall.exe" /S || fail "the uninstaller exited with $?"
waitwine
left=$(find "$inst" -type f 2>/dev/null | head -5)
[ -z "$left" ] || fail "left after uninstalling: $left"
[ -z "$data" ] || [ -f "$data" ] || fail "the uninstaller removed the user's data"
menu=$(find "$c" -path '*Start Menu*' -name 'Анализатор ДЗМ.lnk' | head -1)
[ -z "$menu" ] || fail "the Start-menu entry is left"

[ $failures -eq 0 ] && echo "installer: passed"
[ $failures -eq 0 ]
