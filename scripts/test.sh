#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test:
# the Linux build natively, then the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

scripts/build.sh
(cd build && ctest --output-on-failure -j "$jobs")

scripts/build-windows.sh
export WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    xvfb-run -a wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
fi
# Some Windows tests open real windows (progress bar, message boxes).
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c 'cd build-win && ctest --output-on-failure -j 1'

# The uninstaller is a 32-bit program: its build and tests run under 32-bit Wine.
scripts/test-windows32.sh

# The package a Windows user unpacks must start in a fresh Wine prefix.
scripts/test-windows-package.sh
