#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check_package.sh BUILD_DIR SOURCE_DIR [CPACK] [sanitized]
# Makes the Debian packages of the build in BUILD_DIR (corrodat and
# corrodat-tools) into a folder of their own, checks their control fields
# and file lists, runs lintian --pedantic, desktop-file-validate,
# appstreamcli validate and hardening-check on them where installed, then
# unpacks the program and starts it once to see where an installed copy
# keeps its data. "sanitized" says BUILD_DIR is a sanitizer build.
# Everything it writes stays in its own temporary folder.
set -uo pipefail
build=$1
source=$2
cpack=${3:-cpack}
sanitized=${4:-}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
version=12.10.30
# The packages' version: the program's, and the Debian revision of the
# changelog's newest entry.
debversion=$(sed -n '1s/^corrodat (\([^)]*\)).*/\1/p' "$source/packaging/debian/changelog")
case "$debversion" in
  "$version"-*) ;;
  *) echo "FAIL: packaging/debian/changelog's newest entry is '$debversion', not $version-<revision>" >&2
     exit 1 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/corrodat-package.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
deb=$work/out/corrodat_${debversion}_$(dpkg --print-architecture).deb
tools=$work/out/corrodat-tools_${debversion}_$(dpkg --print-architecture).deb
if [ ${#debs[@]} -ne 2 ] || [ ! -f "$deb" ] || [ ! -f "$tools" ]; then
  echo "FAIL: expected $(basename "$deb") and $(basename "$tools") in $work/out, found: ${debs[*]}" >&2
  exit 1
fi
echo "packages: $(basename "$deb") $(basename "$tools")"

for d in "$deb" "$tools"; do
  name=$(basename "$d")
  field() { dpkg-deb -f "$d" "$1"; }
  [ "$(field Version)" = "$debversion" ] || fail "$name: Version is '$(field Version)'"
  [ "$(field Section)" = science ] || fail "$name: Section is '$(field Section)'"
  [ -n "$(field Description)" ] || fail "$name: no Description"
  # A name and a well-formed address on a real host (lintian calls
  # localhost and names without a dot bogus).
  maintainer=$(field Maintainer)
  echo "$maintainer" | grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+\.[a-z]{2,}>$' ||
    fail "$name: Maintainer is '$maintainer'"
  echo "$maintainer" | grep -Eqi '@(localhost|[^>]*\.(localdomain|local|invalid))>' &&
    fail "$name: Maintainer '$maintainer' is on a bogus host"
done
[ "$(dpkg-deb -f "$deb" Package)" = corrodat ] || fail "Package is '$(dpkg-deb -f "$deb" Package)'"
[ "$(dpkg-deb -f "$tools" Package)" = corrodat-tools ] ||
  fail "Package is '$(dpkg-deb -f "$tools" Package)'"

# Depends: a comma-separated list; each entry may carry a version and
# alternatives. Only the package names matter here: each Qt package named
# once.
names() { echo "$1" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | grep -v '^$'; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for want in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 \
            libqt6printsupport6 qt6-qpa-plugins libxlsxwriter4; do
  count=$(names "$depends" | grep -Ec "^${want}(t64)?\$")
  [ "$count" -eq 1 ] || fail "Depends names $want $count times"
done
dup=$(names "$depends" | sort | uniq -d)
[ -z "$dup" ] || fail "Depends names more than once: $dup"
recommends=$(dpkg-deb -f "$deb" Recommends)
names "$recommends" | grep -qx qt6-translations-l10n ||
  fail "Recommends '$recommends' lacks qt6-translations-l10n (Qt's Russian texts)"
tools_depends=$(dpkg-deb -f "$tools" Depends)
echo "corrodat-tools Depends: $tools_depends"
for want in libqt6core6 libqt6serialport6; do
  names "$tools_depends" | grep -Eqx "${want}(t64)?" || fail "corrodat-tools Depends lacks $want"
done
names "$tools_depends" | grep -Eq '^(libqt6gui6|libqt6widgets6|qt6-qpa-plugins)' &&
  fail "corrodat-tools depends on the GUI: $tools_depends"

# The file lists: the programs (executable), the help, the desktop file and
# the icons, the AppStream metadata, the compressed manual pages, the shell
# completion, each package's copyright and changelog.
dpkg-deb -c "$deb" >"$work/contents" || fail "dpkg-deb -c"
dpkg-deb -c "$tools" >"$work/tools-contents" || fail "dpkg-deb -c corrodat-tools"
has() { grep -Eq "$1" "$work/contents"; }
tools_has() { grep -Eq "$1" "$work/tools-contents"; }
for prog in corrodat corrodat-cli; do
  has "^-rwxr-xr-x .* \./usr/bin/${prog}\$" || fail "usr/bin/$prog missing or not executable"
done
tools_has '^-rwxr-xr-x .* \./usr/bin/corrodat-analyzer-sim$' ||
  fail "corrodat-tools: usr/bin/corrodat-analyzer-sim missing or not executable"
has 'corrodat-analyzer-sim' && fail "corrodat has the simulator: $(grep analyzer-sim "$work/contents")"
has ' \./usr/share/corrodat/help/Corrodat\.lhp$' || fail "usr/share/corrodat/help/Corrodat.lhp missing"
has ' \./usr/share/corrodat/help/[^/]+\.md$' || fail "no .md page in usr/share/corrodat/help"
has ' \./usr/share/applications/corrodat\.desktop$' || fail "usr/share/applications/corrodat.desktop missing"
has ' \./usr/share/icons/hicolor/scalable/apps/corrodat\.svg$' ||
  fail "usr/share/icons/hicolor/scalable/apps/corrodat.svg missing"
for size in 16 24 32 48 64 128 256; do
  has " \./usr/share/icons/hicolor/${size}x${size}/apps/corrodat\.png\$" ||
    fail "usr/share/icons/hicolor/${size}x${size}/apps/corrodat.png missing"
done
metainfo=usr/share/metainfo/org.example.corrodat.metainfo.xml
has " \./${metainfo//./\\.}\$" || fail "$metainfo missing"
# The manual pages, compressed, and the shell completion.
for page in corrodat corrodat-cli; do
  has " \./usr/share/man/man1/${page}\.1\.gz\$" || fail "usr/share/man/man1/${page}.1.gz missing"
done
tools_has ' \./usr/share/man/man1/corrodat-analyzer-sim\.1\.gz$' ||
  fail "corrodat-tools: usr/share/man/man1/corrodat-analyzer-sim.1.gz missing"
has ' \./usr/share/bash-completion/completions/corrodat-cli$' ||
  fail "usr/share/bash-completion/completions/corrodat-cli missing"
for f in copyright changelog.Debian.gz; do
  has " \./usr/share/doc/corrodat/${f//./\\.}\$" || fail "usr/share/doc/corrodat/$f missing"
  tools_has " \./usr/share/doc/corrodat-tools/${f//./\\.}\$" ||
    fail "corrodat-tools: usr/share/doc/corrodat-tools/$f missing"
done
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

# Both packages' copyright: machine-readable, the MIT licence for all the
# program's own files. Their changelog: the repository's, as gzip -9n
# makes it (best compression, no name or time stamp inside).
troot=$work/tools-root
dpkg-deb -x "$tools" "$troot" || fail "dpkg-deb -x corrodat-tools"
for doc in "$root/usr/share/doc/corrodat" "$troot/usr/share/doc/corrodat-tools"; do
  copyright=$doc/copyright
  head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$copyright is not machine-readable (no Format line)"
  grep -qx 'Files: \*' "$copyright" || fail "$copyright: no 'Files: *' paragraph"
  grep -qx 'License: MIT' "$copyright" || fail "$copyright: no 'License: MIT'"
  grep -Eqx 'Copyright: [0-9]{4}(-[0-9]{4})? Corrodat developers' "$copyright" || fail "$copyright: no 'Copyright: <years> Corrodat developers'"
  changelog=$doc/changelog.Debian.gz
  gzip -cd "$changelog" | cmp -s - "$source/packaging/debian/changelog" ||
    fail "$changelog is not packaging/debian/changelog"
  gzip -9n -c "$source/packaging/debian/changelog" | cmp -s - "$changelog" ||
    fail "$changelog is not compressed with gzip -9n"
done
# The manual pages are the build's.
for page in corrodat corrodat-cli; do
  gzip -cd "$root/usr/share/man/man1/$page.1.gz" | cmp -s - "$build/man/$page.1" ||
    fail "usr/share/man/man1/$page.1.gz is not build/man/$page.1"
done
gzip -cd "$troot/usr/share/man/man1/corrodat-analyzer-sim.1.gz" | cmp -s - "$build/man/corrodat-analyzer-sim.1" ||
  fail "usr/share/man/man1/corrodat-analyzer-sim.1.gz is not build/man/corrodat-analyzer-sim.1"
# Each PNG icon is of the size its folder names (width and height from the
# PNG header).
for size in 16 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/corrodat.png
  dims=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null |
         awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }')
  [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done
# The AppStream metadata names the desktop file of the package, the
# program's release, and passes the validator (offline).
metafile=$root/$metainfo
grep -q '<launchable type="desktop-id">corrodat.desktop</launchable>' "$metafile" ||
  fail "$metainfo does not name corrodat.desktop as its launchable"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$metafile" ||
  fail "$metainfo has no release $version"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$metafile" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate $metainfo"; }
else
  echo "NOT CHECKED: appstreamcli missing (scripts/deps.sh installs appstream)"
fi

# The programs carry the distribution's hardening (PIE, stack protector,
# fortified libc calls, read-only relocations bound at start). Debian 12's
# flags have no control-flow protection; a sanitizer build replaces the
# libc calls that fortification checks, so it is not asked for there.
if command -v hardening-check >/dev/null; then
  skip=(--nocfprotection)
  [ "$sanitized" = sanitized ] && skip+=(--nofortify)
  for prog in "$root/usr/bin/corrodat" "$root/usr/bin/corrodat-cli" "$troot/usr/bin/corrodat-analyzer-sim"; do
    hardening-check "${skip[@]}" "$prog" >"$work/hardening.log" 2>&1 ||
      { cat "$work/hardening.log" >&2; fail "hardening-check $(basename "$prog")"; }
  done
else
  echo "NOT CHECKED: hardening-check missing (scripts/deps.sh installs devscripts)"
fi

# lintian, pedantic: no error, no warning, nothing else that is not
# overridden in the package's lintian-overrides with its reason (and no
# override that is no longer used). A sanitizer build's programs lack
# fortification on purpose (above); lintian's tag for that is left out for
# such a build only.
if command -v lintian >/dev/null; then
  suppress=()
  [ "$sanitized" = sanitized ] && suppress=(--suppress-tags hardening-no-fortify-functions)
  lintian --pedantic --display-info --display-experimental "${suppress[@]}" "$deb" "$tools" \
    >"$work/lintian.log" 2>"$work/lintian.err"
  # 0: nothing at its failing level, 1: something (both read below);
  # anything else: lintian itself did not run through.
  [ $? -le 1 ] || { cat "$work/lintian.err" >&2; fail "lintian did not run"; }
  cat "$work/lintian.log"
  grep -Ev '^(N:|$)' "$work/lintian.log" >"$work/lintian.tags"
  [ -s "$work/lintian.tags" ] && fail "lintian --pedantic: $(wc -l <"$work/lintian.tags") tag(s)"
else
  echo "NOT CHECKED: lintian missing (scripts/deps.sh installs it)"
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
