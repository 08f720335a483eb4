#!/usr/bin/env bash
# Times the On Screen report through the real Reports window on a virtual display (Xvfb),
# over a generated entry file of 1,000,000 lines: from the click on "On Screen" to a grid
# that answers (bench/window/reportswindow_timing.cpp). Three ways:
#   plain   - no accessibility bridge;
#   bridge  - the at-spi bus running and Qt's bridge forced on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON);
#   reader  - as bridge, with a client registered for the events a screen reader follows
#             (scripts/a11y/listener.py), so the bridge sends them; afterwards the grid is read
#             back through the bus (scripts/a11y/gridcells.py) and compared with what it shows.
# A screenshot of the filled grid goes to build/a11y-timing/. A11Y_TIMING_WRAP is put before the
# program (for example "perf record -g -o build/a11y-timing/reader.perf").
#
#   scripts/a11y-timing.sh [--records N] [--runs K] [plain|bridge|reader ...]
# Not a test: the figures depend on the machine and its load (printed with them).
set -euo pipefail; cd "$(dirname "$0")/.."
# Each mode's output and the reader's event log stay in build/a11y-timing/.

records=1000000 runs=3 modes=()
while [ $# -gt 0 ]; do
    case "$1" in
        --records) records=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        plain|bridge|reader) modes+=("$1"); shift ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
[ ${#modes[@]} -gt 0 ] || modes=(plain bridge reader)

scripts/install-deps.sh at-spi2-core dbus python3-pyatspi gir1.2-atspi-2.0
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target reportswindow_timing >/dev/null
out=$PWD/build/a11y-timing
mkdir -p "$out"
# A11Y_TIMING_TOOL times another build of the program (for example one kept from before a change).
tool=${A11Y_TIMING_TOOL:-$PWD/build/bench/reportswindow_timing}

# One virtual display for all runs.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$out/display" 2>"$out/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$out/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$out/display")"
export QT_QPA_PLATFORM=xcb
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY AT_SPI_BUS_ADDRESS

echo "$(date -u '+%F %T UTC'), load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for mode in "${modes[@]}"; do
    echo "== $mode"
    args=(--records "$records" --runs "$runs" --screenshot "$out/$mode.png")
    # A screen reader handles the last run's events before the next click.
    [ "$mode" != reader ] || args+=(--pause 5000)
    case "$mode" in
        plain)
            # No session bus at all: nothing for Qt's bridge to talk to.
            env -u DBUS_SESSION_BUS_ADDRESS ${A11Y_TIMING_WRAP:-} "$tool" "${args[@]}" | tee "$out/$mode.log"
            ;;
        bridge|reader)
            # A private session bus with the accessibility bus and registry on it; all of it ends
            # with the session.
            dbus-run-session -- bash -c '
                set -eu
                /usr/libexec/at-spi-bus-launcher --launch-immediately &
                launcher=$!
                for _ in $(seq 50); do
                    addr=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
                        org.a11y.Bus.GetAddress 2>/dev/null || true)
                    [ -n "$addr" ] && break
                    sleep 0.1
                done
                [ -n "$addr" ] || { echo "the accessibility bus did not start" >&2; exit 1; }
                listener=""
                if [ "$0" = reader ]; then
                    /usr/bin/python3 scripts/a11y/listener.py "$1/listener-events.log" >"$1/listener.log" 2>&1 &
                    listener=$!
                    for _ in $(seq 50); do grep -q listening "$1/listener.log" 2>/dev/null && break; sleep 0.1; done
                    set -- "$@" --tree-check "$PWD/scripts/a11y/gridcells.py"
                fi
                shift
                rc=0
                QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ${A11Y_TIMING_WRAP:-} "$@" || rc=$?
                [ -z "$listener" ] || kill "$listener" 2>/dev/null || true
                kill "$launcher" 2>/dev/null || true
                exit $rc
            ' "$mode" "$out" "$tool" "${args[@]}" | tee "$out/$mode.log"
            [ "$mode" != reader ] || /usr/bin/python3 scripts/a11y/readerlag.py "$out/$mode.log" "$out/listener-events.log"
            ;;
    esac
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg); screenshots in $out/"
