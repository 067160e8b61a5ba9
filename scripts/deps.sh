#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build and the tests need from Debian's packages, when missing.
# The last line is for the package's check (tests/package/check_package.sh):
# lintian, appstreamcli, hardening-check and desktop-file-validate; clang-format
# is for the layout check (tests/format/check_format.sh).
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev libgl-dev
      qt6-image-formats-plugins qt6-translations-l10n fonts-dejavu-core
      groff-base man-db libxlsxwriter-dev zlib1g-dev
      lintian appstream devscripts desktop-file-utils clang-format)
pkgs+=("$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
