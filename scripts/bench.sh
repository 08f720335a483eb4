#!/usr/bin/env bash
# Builds and runs the benchmarks (never part of the tests); extra arguments go to Google Benchmark.
set -euo pipefail; cd "$(dirname "$0")/.."
benches=(records_bench listrebuild_bench hourstoday_bench reports_bench summary_bench posting_bench rewrite_bench export_bench)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && cmake --build build -j2 --target "${benches[@]}" >/dev/null
for b in "${benches[@]}"; do build/bench/"$b" --benchmark_enable_random_interleaving=true "$@"; done
