#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and undefined-behaviour sanitizers
# in build-fuzz/, then runs each for a while, starting from its seed corpus.
#   scripts/fuzz.sh [seconds per target, default 120] [target...]
# New inputs go to build-fuzz/corpus/<target>/; crashes to build-fuzz/findings/<target>/.
# Copy an input worth keeping into fuzz/corpus/<target>/ so the ordinary build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(records uninstall_script restore)

if ! command -v clang++ >/dev/null; then
    echo "clang is needed: apt-get install clang libclang-rt-14-dev" >&2
    exit 1
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DHORAVIA_FUZZ=ON -DHORAVIA_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j 2 --target "${targets[@]/#/fuzz_}"

for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
    echo "== $t: $seconds s"
    nice -n 10 "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t/" \
        "build-fuzz/corpus/$t" "fuzz/corpus/$t" 2>&1 | grep -E "INITED|DONE|stat::|ERROR|SUMMARY|Test unit written" || true
done
# libFuzzer ends without running exit handlers: remove the restore target's work folders.
rm -rf /dev/shm/horavia-restore-fuzz-* "${TMPDIR:-/tmp}"/horavia-restore-fuzz-*
