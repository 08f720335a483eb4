#!/usr/bin/env bash
# Cross-builds the record layer, the logic libraries, the uninstaller and their tests for Windows
# in build-win/. With HORAVIA_WINDOWS_QT=1 also horavia.exe and the form tests, over the
# cross-built Qt and libzip (scripts/build-windows-deps.sh: built once into the user's cache).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
deps=""
if [ "${HORAVIA_WINDOWS_QT:-0}" = 1 ]; then
    deps=$(scripts/build-windows-deps.sh)
fi
cmake -S . -B build-win --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DHORAVIA_WINDOWS_DEPS="$deps" >/dev/null
cmake --build build-win -j "$jobs"
