#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: the Linux build natively,
# then the Windows builds under Wine, then the Windows package as a user unpacks it.
# HORAVIA_WINDOWS_QT=0 leaves out horavia.exe and its Qt (the record layer, logic and
# uninstaller are still built and tested for Windows).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
export HORAVIA_WINDOWS_QT=${HORAVIA_WINDOWS_QT:-1}
# Each stage's time, so a slow run shows where its time went.
stage_start=$SECONDS
stage() { echo "test.sh: $1 took $((SECONDS - stage_start)) s" >&2; stage_start=$SECONDS; }
stage "installing what was missing"

scripts/build.sh
stage "the Linux build"
# The server engine's tests run against a throwaway PostgreSQL cluster, stopped on every way out.
# Without one they say "not run"; under CI a cluster that cannot start fails the run.
if pg_env=$(scripts/pg-cluster.sh start); then
    eval "$pg_env"
    trap 'scripts/pg-cluster.sh stop' EXIT
elif [ "${CI:-}" = true ]; then
    echo "test.sh: the PostgreSQL cluster for the server tests could not start" >&2
    exit 1
else
    echo "test.sh: not run: the server engine's tests (no PostgreSQL cluster could be started)" >&2
fi
stage "the PostgreSQL cluster"
(cd build && ctest --output-on-failure -j "$jobs")
stage "the Linux tests"
scripts/test-linux-package.sh # the .deb checked, installed only when CI=true, started from its menu entry
stage "the Linux package"

# The 32-bit uninstaller (for 32-bit installations) and its tests under 32-bit Wine, where the kernel
# runs 32-bit programs; the 64-bit one is tested with the rest of the Windows build below.
scripts/test-windows32.sh
stage "the 32-bit uninstaller"

# The cross-built Qt and libzip: built once on a machine (about 40 minutes on two cores), then
# taken from the user's cache. Not alongside the Linux tests: some of them time process kills.
if [ "$HORAVIA_WINDOWS_QT" = 1 ]; then
    HORAVIA_WINDOWS_DEPS=$(scripts/build-windows-deps.sh)
    export HORAVIA_WINDOWS_DEPS
    cat "$HORAVIA_WINDOWS_DEPS/.complete"
fi
stage "the Windows libraries"

scripts/build-windows.sh
stage "the Windows build"
export WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    xvfb-run -a scripts/wine64/wine wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
fi
# Wine hands no QT_* variable of the Linux environment to Windows programs: the prefix's own
# environment puts the form tests on Qt's offscreen platform, with the Liberation fonts.
for setting in QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/liberation; do
    scripts/wine64/wine reg add 'HKCU\Environment' /v "${setting%%=*}" /d "${setting#*=}" /f >/dev/null
done
wineserver -w || true
# Some Windows tests open real windows (progress bar, message boxes).
if ! xvfb-run -a -s "-screen 0 1280x1024x24" bash -c 'cd build-win && ctest --output-on-failure -j 1'; then
    # The form tests' reports are in files under Wine: show those of the failed ones.
    for log in build-win/tests/*.log; do
        grep -q '^FAIL!' "$log" 2>/dev/null && { echo "=== $log"; grep -v '^QWARN\|^QCRITICAL\|^QDEBUG' "$log"; }
    done
    exit 1
fi
unset WINEPREFIX
stage "the Windows tests"

# The package a Windows user unpacks must start in a fresh Wine prefix; the setup installs, runs and
# uninstalls back to a snapshot of the registry and drive C.
scripts/test-windows-package.sh
stage "the Windows package"
scripts/test-windows-setup.sh
stage "the Windows setup"
