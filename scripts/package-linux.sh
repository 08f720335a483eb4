#!/usr/bin/env bash
# Builds the Linux package, build/package-linux/horavia_<version>_amd64.deb, with CPack from the
# build in build/ (configured if needed): only the program and the package's own files are built
# for it. Prints the package's path; everything else goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
{
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$jobs" --target horavia horavia_package_files
    rm -f build/package-linux/horavia_*.deb
    (cd build && cpack -G DEB)
} >&2
ls build/package-linux/horavia_*_amd64.deb
