#!/usr/bin/env bash
# Builds the 32-bit uninstaller and runs its Windows tests under 32-bit Wine, in a prefix of the
# build's own (build-win32/wineprefix): the registry and component tests change only that prefix.
# A kernel without 32-bit support cannot run 32-bit Wine at all: the tests are then reported as
# not run (and fail instead with HORAVIA_REQUIRE_WIN32=1).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows32.sh
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "NOT RUN: the 32-bit uninstaller's Windows tests. This machine's kernel cannot run 32-bit" >&2
    echo "programs, so 32-bit Wine cannot start (Uninstall.exe was built: build-win32/bin)." >&2
    [ "${HORAVIA_REQUIRE_WIN32:-0}" = 1 ] && exit 1
    exit 0
fi
export WINEPREFIX="$PWD/build-win32/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    xvfb-run -a wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
fi
# Some tests open real windows (progress bar, message boxes).
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c 'cd build-win32 && ctest --output-on-failure -j 1'
