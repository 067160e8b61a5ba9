#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# build-windows.sh [BUILD_DIR] [cmake options...]: cross-builds the programs
# and the tests for 64-bit Windows (mingw-w64, GCC 12, posix threads) into
# BUILD_DIR (default build-windows), then makes there
#   deploy/Corrodat/   what a Windows user unpacks and runs: corrodat.exe,
#                      corrodat-cli.exe, the Qt DLLs and plugins they load,
#                      the compiler's runtime DLLs, help/ and the licences;
#   corrodat-<version>-win64.exe   the NSIS installer.
# Qt for Windows is not built here: the prebuilt tree in shared/toolchains
# (beside the repository, or CORRODAT_WINDOWS_TOOLCHAINS) is unpacked into
# BUILD_DIR/toolchain. Without that folder the script says so and exits 77.
# The analyzer simulator is not built: it serves a pseudo-terminal, which
# Windows does not have; the Windows tests use the one of the Linux build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${1:-build-windows}
[ $# -gt 0 ] && shift
case "$dir" in /*) ;; *) dir=$root/$dir ;; esac
jobs=${CORRODAT_JOBS:-$(nproc)}

# The toolchain folder: named, or shared/toolchains in the repository's
# parent folder or one above it (a CI clone has shared/ beside it, a git
# worktree may sit one level deeper).
find_toolchains() {
  if [ -n "${CORRODAT_WINDOWS_TOOLCHAINS:-}" ]; then
    echo "$CORRODAT_WINDOWS_TOOLCHAINS"
    return
  fi
  local d
  d=$(dirname "$root")
  for _ in 1 2 3; do
    if [ -d "$d/shared/toolchains" ]; then
      echo "$d/shared/toolchains"
      return
    fi
    d=$(dirname "$d")
  done
}
toolchains=$(find_toolchains)
qt_archive=${toolchains:+$toolchains/qt6.4.2-mingw-x86_64.tar.xz}
if [ -z "$toolchains" ] || [ ! -f "$qt_archive" ] || [ ! -f "$toolchains/mingw-x86_64.cmake" ]; then
  echo "build-windows: SKIPPED: no Qt for Windows (shared/toolchains/qt6.4.2-mingw-x86_64.tar.xz" \
       "beside the repository, or CORRODAT_WINDOWS_TOOLCHAINS) — the Windows build needs it" >&2
  exit 77
fi

bash scripts/deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
  binutils-mingw-w64-x86-64 qt6-base-dev-tools wine64 nsis libz-mingw-w64-dev

# Unpacked once per archive: the stamp holds the archive's size and time.
tool=$dir/toolchain
mkdir -p "$tool"
stamp="$(stat -c '%s %Y' "$qt_archive")"
if [ ! -f "$tool/qt6/bin/Qt6Core.dll" ] || [ "$(cat "$tool/.unpacked" 2>/dev/null)" != "$stamp" ]; then
  echo "Unpacking $(basename "$qt_archive") into $tool"
  rm -rf "$tool/qt6"
  tar -C "$tool" -xJf "$qt_archive"
  echo "$stamp" >"$tool/.unpacked"
fi
cp "$toolchains/mingw-x86_64.cmake" "$tool/"
# This Qt has no translations; the tests look in its folder for them, the
# installed program beside itself (installed from the same files).
mkdir -p "$tool/qt6/translations"
cp /usr/share/qt6/translations/qtbase_ru.qm /usr/share/qt6/translations/qtserialport_ru.qm \
   "$tool/qt6/translations/"

# libxlsxwriter for the .xlsx export: Debian's source package of the version
# the Linux build uses, built once with the same cross compiler against
# libz-mingw-w64-dev (a static library, about 10 s; the programs link zlib
# statically too), with its locale-free number writer. The source comes
# through a deb-src list of this script's own, so the system's apt
# configuration is left as it is.
xlsx=$tool/xlsxwriter
xlsx_version=$(dpkg-query -W -f='${source:Version}' libxlsxwriter-dev 2>/dev/null || true)
if [ ! -f "$xlsx/lib/libxlsxwriter.a" ] || [ "$(cat "$xlsx/.version" 2>/dev/null)" != "$xlsx_version" ]; then
  echo "Building libxlsxwriter ${xlsx_version:-(newest)} for Windows into $xlsx"
  src=$tool/xlsxwriter-src
  rm -rf "$src" "$xlsx"
  mkdir -p "$src/lists/partial" "$src/cache/archives/partial" "$src/sources"
  sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1 >"$src/uri"
  uri=$(cat "$src/uri"); uri=${uri:-http://deb.debian.org/debian}
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$codename" >"$src/sources/src.sources"
  apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$src/sources"
            -o Dir::State::Lists="$src/lists" -o Dir::Cache="$src/cache")
  apt-get "${apt_opts[@]}" update -qq
  (cd "$src" && apt-get "${apt_opts[@]}" source --download-only -qq \
     "libxlsxwriter${xlsx_version:+=${xlsx_version}}")
  tar -C "$src" -xzf "$src"/libxlsxwriter_*.orig.tar.gz
  cmake -S "$(ls -d "$src"/libxlsxwriter-*/ | head -1)" -B "$src/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$tool/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DUSE_DTOA_LIBRARY=ON -DCMAKE_INSTALL_PREFIX="$xlsx" >/dev/null
  cmake --build "$src/build" -j"$jobs" >/dev/null
  cmake --install "$src/build" >/dev/null
  echo "$xlsx_version" >"$xlsx/.version"
  rm -rf "$src"
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$tool/mingw-x86_64.cmake" -DCORRODAT_XLSXWRITER_PREFIX="$xlsx" \
  -DCORRODAT_QT_RECIPE="$toolchains/build-qt-mingw.sh" \
  "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j"$jobs"

# The deploy folder: the install tree's bin/ flattened with the help beside
# the programs, so that an unpacked copy keeps its data beside itself when
# its folder can be written.
stage=$dir/install
rm -rf "$stage" "$dir/deploy"
cmake --install "$dir" --prefix "$stage" >/dev/null
deploy=$dir/deploy/Corrodat
mkdir -p "$deploy"
cp -r "$stage/bin/." "$deploy/"
cp -r "$stage/share/corrodat/help" "$deploy/help"
cp -r "$stage/share/doc/corrodat/licenses" "$deploy/licenses"

(cd "$dir" && cpack -G NSIS -B "$dir/package" >"$dir/package.log" 2>&1) || {
  cat "$dir/package.log" >&2
  echo "build-windows: cpack -G NSIS failed" >&2
  exit 1
}
echo "Windows build: $dir (deploy folder $deploy, installer $(ls "$dir"/package/*.exe))"
