#!/usr/bin/env bash
# Builds and runs the benchmarks (never part of the tests); extra arguments go to Google Benchmark.
# Each benchmark program times its own plain scan of the same file in the same run.
set -euo pipefail; cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target records_bench hourstoday_bench >/dev/null
for bench in records_bench hourstoday_bench; do
    build/bench/$bench --benchmark_enable_random_interleaving=true "$@"
done
