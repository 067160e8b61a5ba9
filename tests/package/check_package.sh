#!/usr/bin/env bash
# check_package.sh BUILD_DIR SOURCE_DIR [CPACK]
# Makes the Debian package of the build in BUILD_DIR into a folder of its own,
# checks its control fields and its file list, then unpacks it and starts the
# unpacked program once to see where an installed copy keeps its data.
# Everything it writes stays in its own temporary folder.
set -uo pipefail
build=$1
source=$2
cpack=${3:-cpack}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/corrodat-package.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one .deb in $work/out, found: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = corrodat ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 12.10.30 ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = science ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
case "$(basename "$deb")" in
  corrodat_12.10.30_*.deb) ;;
  *) fail "file name $(basename "$deb") is not corrodat_12.10.30_<arch>.deb" ;;
esac

# Depends: a comma-separated list; each entry may carry a version and
# alternatives. Only the package names matter here.
depends=$(field Depends)
echo "Depends: $depends"
names=" $(echo "$depends" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | tr '\n' ' ') "
for want in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 \
            libqt6printsupport6 qt6-qpa-plugins libxlsxwriter4; do
  echo "$names" | grep -Eq " ${want}(t64)? " || fail "Depends does not name $want"
done

# The file list: the three programs (executable), the help, the desktop
# file and the icon.
dpkg-deb -c "$deb" >"$work/contents" || fail "dpkg-deb -c"
has() { grep -Eq "$1" "$work/contents"; }
for prog in corrodat corrodat-cli corrodat-analyzer-sim; do
  has "^-rwxr-xr-x .* \./usr/bin/${prog}\$" || fail "usr/bin/$prog missing or not executable"
done
has ' \./usr/share/corrodat/help/Corrodat\.lhp$' || fail "usr/share/corrodat/help/Corrodat.lhp missing"
has ' \./usr/share/corrodat/help/[^/]+\.md$' || fail "no .md page in usr/share/corrodat/help"
has ' \./usr/share/applications/corrodat\.desktop$' || fail "usr/share/applications/corrodat.desktop missing"
has ' \./usr/share/icons/hicolor/scalable/apps/corrodat\.svg$' ||
  fail "usr/share/icons/hicolor/scalable/apps/corrodat.svg missing"
# The manual pages and the shell completion.
for page in corrodat corrodat-cli corrodat-analyzer-sim; do
  has " \./usr/share/man/man1/${page}\.1(\.gz)?\$" || fail "usr/share/man/man1/${page}.1 missing"
done
has ' \./usr/share/bash-completion/completions/corrodat-cli$' ||
  fail "usr/share/bash-completion/completions/corrodat-cli missing"
# Every file of the source help folder is shipped.
while IFS= read -r -d '' f; do
  rel=${f#"$source/help/"}
  grep -Fq " ./usr/share/corrodat/help/$rel" "$work/contents" || fail "help/$rel not in the package"
done < <(find "$source/help" -type f -print0)

# Unpacked, the program runs from usr/bin with usr/share/corrodat beside it:
# an installation, so its data goes to the per-user folder even though
# usr/bin can be written here. Own home, runtime and temporary folders keep
# it apart from any other copy running on the machine.
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
grep -qx 'Exec=corrodat' "$root/usr/share/applications/corrodat.desktop" || fail "desktop file: Exec"
grep -qx 'Name=Анализатор ДЗМ' "$root/usr/share/applications/corrodat.desktop" || fail "desktop file: Name"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/corrodat.desktop" || fail "desktop-file-validate"
fi
mkdir -p "$work/home" "$work/run" "$work/tmp" && chmod 700 "$work/run"
before=$(ls -A "$root/usr/bin" | sort | tr '\n' ' ')
HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config \
  XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp QT_QPA_PLATFORM=offscreen CORRODAT_STARTUP_PROBE=1 \
  timeout 120 "$root/usr/bin/corrodat" >"$work/run.log" 2>&1
status=$?
[ $status -eq 0 ] || { cat "$work/run.log" >&2; fail "installed corrodat exited with $status"; }
after=$(ls -A "$root/usr/bin" | sort | tr '\n' ' ')
[ "$before" = "$after" ] || fail "the program wrote into usr/bin: $after"
[ -d "$work/home/.local/share/Corrodat/Corrodat" ] ||
  fail "no per-user data folder $work/home/.local/share/Corrodat/Corrodat"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checked"
