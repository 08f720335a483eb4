#!/usr/bin/env bash
# Builds and runs the benchmarks (never part of the tests); extra arguments go to Google Benchmark.
set -euo pipefail; cd "$(dirname "$0")/.."; cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && cmake --build build -j2 --target records_bench >/dev/null && exec build/bench/records_bench --benchmark_enable_random_interleaving=true "$@"
