#!/usr/bin/env bash
# The Windows setup as a user goes through it, in a fresh Wine prefix on a virtual display:
# snapshot the registry (HKLM, HKCU) and drive C; "horavia-setup.exe /S"; the files, the Start menu
# shortcuts and the Apps & Features entry must exist; horavia.exe starts from the installed folder
# with no file of its own beside it, the user picks the data folder (one outside the installation)
# in the start window, personalises the machine (F8 in the timesheet form), ticks the exact-name
# option in the about box and ends the program; a second horavia.exe is left running; the entry's
# UninstallString is run and its questions answered through the windows; afterwards the registry
# and drive C must differ from the snapshot only in what Wine itself keeps, and the data folder
# must be byte for byte as it was. Then an upgrade over an installation keeps "saveddir.dat" and
# leaves a script naming each file once. Screenshots land in build-win/setup-test/.
#   scripts/test-windows-setup.sh [setup.exe]     (default build-win/horavia-setup.exe)
# Skipped with HORAVIA_WINDOWS_QT=0, like the package itself.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${HORAVIA_WINDOWS_QT:-1}" != 1 ]; then
    echo "Windows setup test skipped (HORAVIA_WINDOWS_QT=0)"
    exit 0
fi
setup=$(realpath "${1:-build-win/horavia-setup.exe}")
[ -f "$setup" ] || { echo "No $setup (scripts/package-windows.sh makes it)" >&2; exit 1; }
out=$PWD/build-win/setup-test
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
export PATH="$PWD/scripts/wine64:$PATH" WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run -a -s "-screen 0 1280x1024x24" env work="$work" out="$out" setup="$setup" scripts="$PWD/scripts" \
    HORAVIA_SETUP_STANDIN="${HORAVIA_SETUP_STANDIN:-}" bash -c '
    set -u
    fail() { echo "setup test: $*" >&2; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
    waitFor() { # window title (regular expression), seconds, minimum height: a window on the screen
        for _ in $(seq $(($2 * 2))); do
            for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
                HEIGHT=0
                eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
                [ "$HEIGHT" -ge "${3:-1}" ] && { echo "$id"; return 0; }
            done
            sleep 0.5
        done
        return 1
    }
    press() { # window id, key: no window manager runs, so the window is raised (a window mapped
        # later may cover it) and a click on it makes it active
        xdotool windowraise "$1" 2>/dev/null
        sleep 0.3
        eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
        xdotool mousemove $((X + 6)) $((Y + 6)) click 1
        sleep 0.5
        xdotool key "$2"
    }
    # Every registry value with its key, and every file and folder of drive C, less what Wine itself
    # keeps: the display device of each X session, its count of service starts, the console settings
    # its console host writes when the clean-up batch runs, the volatile values of the logon session, the
    # control set selection it refreshes at each start, and temporary files. Each export is read on
    # its own: one byte-order mark each, and a last line without a line end never joins the next.
    snapshot() {
        for hive in HKLM HKCU; do
            rm -f "$work/$hive.reg"
            wine reg export "$hive" "$work/$hive.reg" /y >/dev/null 2>&1
            timeout 120 wineserver -w
            [ -s "$work/$hive.reg" ] || fail "reg export $hive wrote nothing"
            iconv -f UTF-16 -t UTF-8 "$work/$hive.reg" | sed "s/^\xEF\xBB\xBF//" | tr -d "\r"
            echo
        done | awk "/^\\[/ { key = \$0; print key; next } NF { print key \" \" \$0 }" \
            | grep -v -E "^\[HKEY_CURRENT_USER\\\\(Console|Volatile Environment)[]\\\\]|\\\\Control\\\\Video\\\\|\\\\Control\\\\ServiceCurrent\\]|^\[HKEY_LOCAL_MACHINE\\\\System\\\\Select\\]|\"DriverDateData\"" \
            | LC_ALL=C sort
        (cd "$WINEPREFIX/drive_c" && find . -printf "%y %p\n" | grep -v -E "/(Temp|temp)/" | LC_ALL=C sort)
    }

    wine wineboot --init >/dev/null 2>&1; timeout 120 wineserver -w
    # The shared data folder, outside the installation, on drive C so that the snapshots cover it
    # too, with every list file the timesheet form reads (an entry file would add a message to the
    # start window).
    dataname=OfficeData
    data="$WINEPREFIX/drive_c/$dataname"; datawin="C:\\$dataname"; mkdir -p "$data"
    python3 -c "import struct,sys; sys.stdout.buffer.write(b\"Byrne\".ljust(30)+struct.pack(\"<qh\",420000,1))" >"$data/employ.dat"
    for list in clients:Acme\ Ltd category:Drafting jobnames:Survey; do
        python3 -c "import struct,sys; sys.stdout.buffer.write(sys.argv[1].encode().ljust(30)+struct.pack(\"<h\",1))" \
            "${list#*:}" >"$data/${list%%:*}.dat"
    done
    (cd "$data" && sha256sum * >"$work/data.sums")
    snapshot >"$out/before.txt"

    wine "$setup" /S; timeout 120 wineserver -w
    dir="$WINEPREFIX/drive_c/Program Files/Horavia"
    menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Horavia"
    files="horavia.exe Uninstall.exe Uninstall.ini Qt6Core.dll platforms/qwindows.dll help.html readme.html"
    [ -n "${HORAVIA_SETUP_STANDIN:-}" ] && files="horavia.exe Uninstall.exe Uninstall.ini"
    for file in $files; do
        [ -f "$dir/$file" ] || fail "not installed: $file"
    done
    [ -f "$menu/Horavia.lnk" ] && [ -f "$menu/Uninstall Horavia.lnk" ] || fail "no Start menu shortcuts"
    key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Horavia"
    entry=$(wine reg query "$key" 2>/dev/null | tr -d "\r")
    for value in DisplayName DisplayVersion Publisher DisplayIcon InstallLocation EstimatedSize NoModify NoRepair; do
        grep -q "^    $value " <<<"$entry" || fail "Apps & Features entry without $value"
    done
    # The shortcuts and the entry show the icons of the programs themselves.
    icon=$(sed -n "s/^    DisplayIcon    REG_SZ    //p" <<<"$entry")
    [ "$icon" = "C:\\Program Files\\Horavia\\horavia.exe,0" ] || fail "DisplayIcon is $icon"
    for link in "Horavia.lnk:horavia.exe" "Uninstall Horavia.lnk:Uninstall.exe"; do
        icon=$(python3 "$scripts/windows/shortcut.py" "$menu/${link%%:*}")
        [ "$icon" = "C:\\Program Files\\Horavia\\${link#*:},0" ] || fail "${link%%:*} names the icon $icon"
    done
    uninstall=$(sed -n "s/^    UninstallString    REG_SZ    //p" <<<"$entry")
    [ "$uninstall" = "\"C:\\Program Files\\Horavia\\Uninstall.exe\"" ] || fail "UninstallString is $uninstall"
    cp "$dir/Uninstall.ini" "$out/Uninstall.ini"

    # horavia.exe from the installed folder, as on a new machine: no file of its own beside it yet.
    # The start window shows the program folder; the user goes to the data folder in the folder
    # list and confirms it, personalises the machine with F8 in the timesheet form, ticks the
    # exact-name option in the about box and ends the program. All of it by keyboard: without a
    # window manager a click only serves to make a window the active one.
    if [ -n "${HORAVIA_SETUP_STANDIN:-}" ]; then
        # Trying the setup out with a stand-in folder: its horavia.exe is a program that only waits.
        (cd "$dir" && wine horavia.exe sleep 600000 >/dev/null 2>&1 &)
    else
        for file in saveddir.dat employee.dat horavia.ini; do
            [ -e "$dir/$file" ] && fail "the setup installed $file"
        done
        (cd "$dir" && wine horavia.exe >/dev/null 2>&1 &)
        start=$(waitFor "Specify Location of Timesheet Files" 90) || fail "horavia.exe: no start window"
        sleep 2
        import -window root "$out/installed-start-window.png"
        # OK has the focus; two steps back is the folder list. Home is the root of the drive,
        # Return opens it; typing picks the data folder, Return opens it, Return on it is OK.
        press "$start" shift+Tab
        xdotool key --delay 300 shift+Tab Home Return
        sleep 2
        xdotool type --delay 150 "$dataname"
        sleep 1
        xdotool key Return
        sleep 2
        import -window root "$out/installed-start-window-data-folder.png"
        xdotool key Return
        main=$(waitFor "^Horavia" 30 500) || fail "horavia.exe: no main window after OK"
        sleep 2
        import -window root "$out/installed-main-window.png"
        [ -f "$dir/saveddir.dat" ] && head -c 200 "$dir/saveddir.dat" | grep -q -i -F "$datawin " \
            || fail "horavia.exe did not store the data folder beside it"
        # The timesheet form (Ctrl+T) opens on its date box; Tab moves on to the employee chooser,
        # Down chooses the employee, F8 personalises. A question first (Yes/No) is answered Yes.
        # A click low on the main window, away from its menus and the form, makes it active.
        activate() {
            xdotool windowraise "$main" 2>/dev/null
            eval "$(xdotool getwindowgeometry --shell "$main" 2>/dev/null)"
            xdotool mousemove $((X + 12)) $((Y + HEIGHT - 12)) click 1
            sleep 0.5
        }
        activate
        xdotool key ctrl+t
        sleep 3
        import -window root "$out/installed-timesheet-form.png"
        xdotool key --delay 400 Tab Down
        sleep 1
        import -window root "$out/installed-employee-chosen.png"
        xdotool key F8
        donebox=""
        for _ in $(seq 60); do
            if donebox=$(waitFor "^Done$" 1 60); then break; fi
            for id in $(xdotool search --onlyvisible --name "." 2>/dev/null); do
                [ "$id" = "$main" ] && continue
                HEIGHT=0; WIDTH=0
                eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
                if [ "$HEIGHT" -ge 60 ] && [ "$HEIGHT" -lt 600 ] && [ "$WIDTH" -lt 900 ]; then
                    import -window root "$out/installed-personalise-question.png"
                    press "$id" y
                    sleep 1
                fi
            done
            donebox=""
        done
        [ -n "$donebox" ] || fail "F8 in the timesheet form did not personalise the machine"
        import -window root "$out/installed-personalised.png"
        press "$donebox" Return
        sleep 1
        [ "$(head -c 30 "$dir/employee.dat" 2>/dev/null)" = "$(printf "%-30s" Byrne)" ] \
            || fail "personalising did not store the employee beside the program"
        # The about box (Alt+A) opens on OK; on a personalised machine "Make this machine shared
        # again" and the help button stand before it, so three steps back is the exact-name box;
        # Space ticks it.
        activate
        xdotool key alt+a
        about=$(waitFor "^About$" 30 60) || fail "no about box"
        press "$about" shift+Tab
        xdotool key --delay 300 shift+Tab shift+Tab space
        sleep 1
        import -window root "$out/installed-exact-name.png"
        xdotool key Return
        sleep 1
        [ -s "$dir/horavia.ini" ] || fail "ticking the exact-name option stored nothing beside the program"
        # File, Exit ends the program.
        activate
        xdotool key --delay 400 alt+f x
        for _ in $(seq 30); do
            pgrep -f "Horavia.[h]oravia\.exe" >/dev/null || break
            sleep 1
        done
        if pgrep -f "Horavia.[h]oravia\.exe" >/dev/null; then fail "File, Exit did not end horavia.exe"; fi
        (cd "$dir" && ls -A) >"$out/installed-folder.txt"
        # Only the files themselves: nothing written beside them stays.
        if grep -E "\.(new|hva|hvj)$" "$out/installed-folder.txt"; then fail "files left beside the program files"; fi
        # A second run stays in its start window: the uninstaller must find it running.
        (cd "$dir" && wine horavia.exe >/dev/null 2>&1 &)
        waitFor "Specify Location of Timesheet Files" 90 >/dev/null || fail "the second horavia.exe did not start"
    fi
    sleep 5

    # The uninstall as Apps & Features starts it, its three questions answered in its windows.
    # Apps & Features starts the quoted program of the UninstallString.
    program=${uninstall#\"}; program=${program%\"}
    (cd "$WINEPREFIX/drive_c" && wine "$program" >/dev/null 2>&1 &)
    # Its boxes carry the caption of its window: the confirmation comes before the window (No is
    # preselected there, so it takes the Y key), the question about the running program and the
    # final message come over it (Return answers Yes and OK).
    answered=0
    for _ in $(seq 240); do
        box=""; window=""
        for id in $(xdotool search --onlyvisible --name "^Horavia Uninstall$" 2>/dev/null); do
            HEIGHT=0
            eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
            if [ "$HEIGHT" -ge 60 ]; then box=$id; elif [ "$HEIGHT" -gt 0 ]; then window=$id; fi
        done
        if [ -n "$box" ]; then
            answered=$((answered + 1))
            import -window root "$out/uninstall-$answered.png"
            if [ -z "$window" ]; then press "$box" y; else press "$box" Return; fi
            sleep 1
        elif [ "$answered" -ge 3 ] && [ -z "$window" ]; then
            break
        fi
        sleep 0.5
    done
    [ "$answered" -ge 3 ] || fail "the uninstall showed fewer than its three boxes"
    for _ in $(seq 60); do
        [ -z "$(ls -A "$WINEPREFIX"/drive_c/users/*/Temp 2>/dev/null | grep -i "^QV")" ] && break
        sleep 1
    done
    timeout 120 wineserver -w
    if pgrep -f "Horavia.[h]oravia\.exe" >/dev/null; then fail "horavia.exe still runs after the uninstall"; fi

    # The journal and note the program keeps beside each data file it opened belong to the data,
    # not to the installation: they stay, and the data files themselves are checked below.
    snapshot | grep -v -E "^f \./OfficeData/[^/]+\.hv[aj]\$" >"$out/after.txt"
    diff "$out/before.txt" "$out/after.txt" >"$out/difference.txt" || true
    if [ -s "$out/difference.txt" ]; then
        cat "$out/difference.txt" >&2
        fail "the registry or drive C differs from before the install"
    fi
    (cd "$data" && sha256sum -c --quiet "$work/data.sums") || fail "the data folder changed"

    # An upgrade over an installation keeps the files of that installation and names each file once.
    wine "$setup" /S; timeout 120 wineserver -w
    printf "%-202s" "kept" >"$dir/saveddir.dat"
    wine "$setup" /S; timeout 120 wineserver -w
    [ "$(head -c 4 "$dir/saveddir.dat")" = kept ] || fail "the upgrade replaced saveddir.dat"
    files=$(sed -n "/^\[Files\]/,/^\[/p" "$dir/Uninstall.ini" | grep "=" | cut -d= -f2- | tr -d "\r")
    [ -z "$(sort <<<"$files" | uniq -d)" ] || fail "the script names a file twice"
    [ "$(grep -c "^\[Files\]" "$dir/Uninstall.ini")" = 1 ] || fail "the script has two [Files] sections"
    grep -q -F "C:\\Program Files\\Horavia\\saveddir.dat" <<<"$files" || fail "saveddir.dat is not named"
    if grep -q -i -F "$datawin" "$dir/Uninstall.ini"; then fail "the script names the data folder"; fi
    echo "setup: installed, started, uninstalled to the snapshot, data folder unchanged; upgrade keeps saveddir.dat"
'
