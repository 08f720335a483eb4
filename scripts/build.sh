#!/usr/bin/env bash
# Configures and builds the Linux program and tests in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
. scripts/compiler-cache.sh
cmake -S . -B build "${cache_launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
