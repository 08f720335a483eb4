#!/usr/bin/env bash
# The Windows package as a user gets it: horavia-windows.zip unpacked into a fresh folder and a
# fresh Wine prefix, horavia.exe started on a virtual display. Passes when the start window
# appears and, after OK, the main window, with the chosen location stored beside the program;
# leaves screenshots in build-win/package-test/.
# Skipped with HORAVIA_WINDOWS_QT=0, like the Windows Qt build itself.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${HORAVIA_WINDOWS_QT:-1}" != 1 ]; then
    echo "Windows package test skipped (HORAVIA_WINDOWS_QT=0)"
    exit 0
fi
zip=$(scripts/package-windows.sh --no-build)

out=build-win/package-test
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
export PATH="$PWD/scripts/wine64:$PATH" WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
unzip -q "$zip" -d "$work"

# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run -a -s "-screen 0 1280x1024x24" env work="$work" out="$PWD/$out" bash -c '
    set -u
    wine wineboot --init >/dev/null 2>&1; wineserver -w
    waitFor() { # window title, seconds: a window shown on the screen
        for _ in $(seq "$2"); do
            id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
            [ -n "$id" ] && { echo "$id"; return 0; }
            sleep 1
        done
        return 1
    }
    cd "$work/Horavia"
    wine horavia.exe >/dev/null 2>&1 &
    start=$(waitFor "Specify Location of Timesheet Files" 90) || { echo "horavia.exe: no start window" >&2; exit 1; }
    sleep 2
    import -window root "$out/start-window.png"
    # No window manager runs here: a click on the window'"'"'s corner (a label) makes it the active
    # window, then Return presses OK, the button that has the focus.
    eval "$(xdotool getwindowgeometry --shell "$start")"
    xdotool mousemove $((X + 12)) $((Y + 8)) click 1
    sleep 1
    xdotool key Return
    main=$(waitFor "^Horavia" 30) || { echo "horavia.exe: no main window after OK" >&2; exit 1; }
    sleep 2
    import -window root "$out/main-window.png"
    if xdotool search --onlyvisible --name "Specify Location of Timesheet Files" >/dev/null 2>&1; then
        echo "horavia.exe: the start window is still open after OK" >&2; exit 1
    fi
    # OK stores the chosen folder beside the program: the program wrote its first file.
    [ -s saveddir.dat ] || { echo "horavia.exe: OK did not store the location (saveddir.dat)" >&2; exit 1; }
    echo "horavia.exe started from the package: start window, OK, the main window, saveddir.dat written"
'
