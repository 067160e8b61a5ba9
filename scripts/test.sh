#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs the whole test suite through CTest,
# then builds it again with the address and undefined-behaviour sanitizers and
# runs it once more; last the Windows stage (scripts/test-windows.sh: the
# Windows build's tests under Wine, its tool against the Linux one, the
# installer).
set -euo pipefail
cd "$(dirname "$0")/.."
# LibreOffice Calc (headless) for the spreadsheet acceptance test; about a
# minute to install, the test skips itself without it.
bash scripts/deps.sh libreoffice-calc-nogui
jobs=$(nproc)

bash scripts/build.sh build
(cd build && ctest --output-on-failure -j"$jobs")

bash scripts/build.sh build-asan -DCORRODAT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ctest --output-on-failure -j"$jobs")

bash scripts/test-windows.sh build build-windows
