#!/usr/bin/env bash
# Cross-builds horavia.exe, the record layer, the logic libraries, the forms and their tests for
# Windows in build-win/, over the cross-built Qt, libzip and libxlsxwriter (scripts/build-windows-deps.sh:
# built once into the user's cache). HORAVIA_WINDOWS_QT=0 builds only what needs no Qt.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
deps=""
xlsxwriter=""
if [ "${HORAVIA_WINDOWS_QT:-1}" = 1 ]; then
    deps=$(scripts/build-windows-deps.sh)
    xlsxwriter=$(scripts/build-windows-deps.sh --xlsxwriter)
fi
. scripts/compiler-cache.sh
cmake -S . -B build-win "${cache_launcher[@]}" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DHORAVIA_WINDOWS_DEPS="$deps" -DHORAVIA_WINDOWS_XLSXWRITER="$xlsxwriter" >/dev/null
cmake --build build-win -j "$jobs"
