#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# take-screenshot.sh [BUILD_DIR]: renews resources/screenshots/ (the picture
# the AppStream metadata shows, published under the web site's
# screenshots/) with tst_screenshot of the build in BUILD_DIR (default
# build), offscreen. Run it after the main window changed, and commit the
# picture.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cmake --build "$dir" --target tst_screenshot
mkdir -p resources/screenshots
CORRODAT_SCREENSHOT_DIR=$(pwd)/resources/screenshots QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  "$dir/tests/tst_screenshot" takenAtTheSizeTheMetadataNames
echo "resources/screenshots renewed"
