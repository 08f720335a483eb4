#!/usr/bin/env bash
# Cross-builds the 32-bit uninstaller (Uninstall.exe) and its Windows tests in build-win32/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
. scripts/compiler-cache.sh
cmake -S . -B build-win32 "${cache_launcher[@]}" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DHORAVIA_UNINSTALL_ONLY=ON >/dev/null
cmake --build build-win32 -j "$jobs"
