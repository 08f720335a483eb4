#!/usr/bin/env bash
# Shows that no flush of the record layer can go unnoticed: over a copy of the source, each
# flush call (the real fsync/fdatasync and every call of the durable flush functions) is taken
# out in turn, the record and power-cut tests are built and run, and a table says which test
# failed. A row "NONE" means a flush that no test needs: a gap. Not part of the default test
# command (it builds once per call site); run it after changing the record layer.
#   scripts/check-flushes.sh [work-dir]     (default: /tmp/horavia-flushcheck)
# FLUSH_SITES=regex limits the run to the call sites ("file:line") it matches.
set -uo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/horavia-flushcheck}
mkdir -p "$work/src"
# Copied with their times kept, so that a build directory left by an earlier run stays current.
(cd "$src" && git ls-files -z | xargs -0 cp -p --parents -t "$work/src")
touch "$work/src"/src/records/*.cpp # whatever an interrupted run left built is rebuilt
export CCACHE_BASEDIR=$work CCACHE_DIR=${CCACHE_DIR:-/root/.ccache}
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHORAVIA_BENCH=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null || exit 1

# Each pattern (a Python regex) with what stands in for the call: the flush "succeeds" without
# being made.
patterns=(
    '::fdatasync\(fd\)@@0'
    '::fsync\(fd\)@@0'
    'durable::flushFile\([^;]*?\)(?=;| *!)@@std::string()'
    'durable::flushFolderOf\([^;]*?\)(?=;|\)| *!)@@std::string()'
    '(\w+\.)?flushData\(\)@@true'
    'm_journal\.flush\(true\)@@std::string()'
    '([\w\[\]]+(\.|->))*m_note\.flush\(false\)@@std::string()'
)
sites=$(cd "$work/src" && for p in "${patterns[@]}"; do
    grep -nP "${p%%@@*}" $(ls src/records/*.cpp | grep -v _win32) | grep -v '^\S*:\s*//' | grep -vP '^[^:]+:\d+:(std::string|bool) [A-Za-z:]+\(' |
        while IFS= read -r hit; do printf '%s\t%s\n' "$hit" "$p"; done
done)
printf '%s\n' "call site | test that failed"
printf '%s\n' "--- | ---"
while IFS=$'\t' read -r where pattern; do
    [ -n "$where" ] || continue
    [[ -z "${FLUSH_SITES:-}" || "$where" =~ $FLUSH_SITES ]] || continue
    file=${where%%:*}
    rest=${where#*:}
    line=${rest%%:*}
    regex=${pattern%%@@*}
    stand=${pattern#*@@}
    # Only the file taken apart is put back afterwards (its time kept), so each round rebuilds one file.
    cp -p "$src/$file" "$work/src/$file.orig"
    if ! python3 - "$work/src/$file" "$line" "$regex" "$stand" <<'PY'
import re, sys
path, line, regex, stand = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
lines = open(path).read().split('\n')
new = re.sub(regex, stand, lines[line - 1], count=1)
assert new != lines[line - 1], (path, line)
lines[line - 1] = new
open(path, 'w').write('\n'.join(lines))
PY
    then
        printf '%s | %s\n' "$file:$line" "(pattern did not apply)"
        mv "$work/src/$file.orig" "$work/src/$file" && touch "$work/src/$file"
        continue
    fi
    code=$(sed -n "${line}p" "$src/$file" | sed 's/^ *//')
    if ! nice cmake --build "$work/build" -j2 --target records_test powercut_test >"$work/build.log" 2>&1; then
        printf '%s | %s\n' "$file:$line \`$code\`" "(does not build)"
        mv "$work/src/$file.orig" "$work/src/$file" && touch "$work/src/$file"
        continue
    fi
    failed=""
    for t in powercut_test records_test; do
        out=$(cd "$work/build" && timeout 900 "./tests/$t" 2>&1)
        f=$(printf '%s\n' "$out" | grep -oP '^\[  FAILED  \] \K[A-Za-z0-9_]+\.[A-Za-z0-9_]+' | sort -u | head -3 | paste -sd, -)
        [ -n "$f" ] && failed="$failed${failed:+, }$f"
    done
    printf '%s | %s\n' "$file:$line \`$code\`" "${failed:-NONE}"
    mv "$work/src/$file.orig" "$work/src/$file" && touch "$work/src/$file"
done <<<"$sites"
rm -rf "$work/src/src/records" && cp -r "$src/src/records" "$work/src/src/records"
