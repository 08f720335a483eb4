#!/usr/bin/env bash
# Cross-builds horavia.exe, its tests, the record layer and the uninstaller for Windows in
# build-win/, over the cross-built Qt and libzip (built once into the user's cache).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
deps=$(scripts/build-windows-deps.sh)
cmake -S . -B build-win --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DHORAVIA_WINDOWS_DEPS="$deps" >/dev/null
cmake --build build-win -j "$jobs"
