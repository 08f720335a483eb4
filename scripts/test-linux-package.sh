#!/usr/bin/env bash
# The Linux package as a user gets it. Builds it, checks it with lintian, desktop-file-validate
# and appstreamcli, installs it (apt-get when CI=true, CI's throwaway machine; elsewhere it is
# unpacked into a scratch root with dpkg-deb -x and the system is not touched), then starts the
# program from the menu entry's Exec line on a virtual display, as a non-root user with a fresh
# home. Passes when the start window appears, choosing a data folder and OK opens the main window
# and stores saveddir.dat in that user's ~/.config/Horavia/, nothing is written in the installed
# tree, the About box's two links hand the installed pages to the user's browser, and (CI)
# removing the package leaves none of its files. Screenshots in build/package-test/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh lintian desktop-file-utils appstream xdg-utils
deb=$(scripts/package-linux.sh)
echo "package: $deb"

out="$PWD/build/package-test"
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
chmod 755 "$work" # the test user walks through it
xvfb=""
program=""
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "Linux package: $*" >&2
    exit 1
}

# The package's own checks. Lintian's warnings are listed in the README with their reasons.
lintian --fail-on error --tag-display-limit 0 "$deb"
dpkg-deb -x "$deb" "$work/unpacked"
desktop-file-validate "$work"/unpacked/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/unpacked/usr/share/metainfo/*.metainfo.xml

if [ "${CI:-}" = true ]; then
    apt-get install -y -qq "./$deb"
    prefix=""
    # The throwaway machine's /usr: only the program itself may change it, and it must not.
    tree=/usr
else
    # A scratch root that cannot be written, as /usr cannot by an ordinary user.
    prefix="$work/unpacked"
    tree="$prefix"
    chmod -R a-w "$prefix"
fi
desktop="$prefix/usr/share/applications/org.horavia.Horavia.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -1)
exec_line=${exec_line//%[fFuUdDnNickvm]/}

# The test user: nobody when run as root, otherwise whoever runs this; a fresh home either way.
home="$work/home"
mkdir -p "$home/office-data" "$home/.config" "$home/.local/share/applications" "$work/runtime"
chmod 700 "$work/runtime"
# A stub browser records what the program asks to open: through the user's mime defaults
# (xdg-open) and, failing those, BROWSER.
cat >"$work/browser" <<'STUB'
#!/bin/sh
printf '%s\n' "$@" >>"$HOME/opened.txt"
STUB
chmod 755 "$work/browser"
cat >"$home/.local/share/applications/stub-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Stub browser
Exec=$work/browser %u
MimeType=text/html;
DESKTOP
printf '[Default Applications]\ntext/html=stub-browser.desktop\n' >"$home/.config/mimeapps.list"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$home" "$work/runtime"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.2; done
[ -s "$work/display" ] || fail "the virtual display did not start"
export DISPLAY=":$(cat "$work/display")"

waitFor() { # window title (a pattern), seconds: a window shown on the screen
    local id
    for _ in $(seq "$2"); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 1
    done
    return 1
}
# No window manager runs here: a click makes a window the active one. Near the corner for the
# dialogs (their margin), in the middle for the main window (its empty background).
activate() { # window, "corner" or "middle"
    eval "$(xdotool getwindowgeometry --shell "$1")"
    if [ "$2" = corner ]; then
        xdotool mousemove $((X + 6)) $((Y + 4)) click 1
    else
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
    fi
    sleep 0.5
}
waitForFile() { # file, seconds
    for _ in $(seq "$2"); do [ -s "$1" ] && return 0; sleep 1; done
    return 1
}

touch "$work/stamp"
sleep 1 # whatever is written from now on is newer than the stamp
"${as_user[@]}" env -i HOME="$home" PATH="${prefix:+$prefix/usr/bin:}/usr/bin:/bin" \
    DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/runtime" BROWSER="$work/browser" LANG=C.UTF-8 \
    sh -c "exec $exec_line" >"$out/program.log" 2>&1 &
program=$!

start=$(waitFor "Specify Location of Timesheet Files" 30) || fail "no start window"
sleep 1
import -window root "$out/start-window.png"
activate "$start" corner
# The folder list opens on ~/.config/Horavia: up to the home folder, into office-data, then
# Return on the folder shown presses OK.
xdotool key shift+Tab shift+Tab Up Up Return
sleep 0.5
xdotool type office
xdotool key Return
sleep 0.5
xdotool key Return
main=$(waitFor "^Horavia " 30) || fail "no main window after OK"
sleep 1
import -window root "$out/main-window.png"
! xdotool search --onlyvisible --name "Specify Location of Timesheet Files" >/dev/null 2>&1 ||
    fail "the start window is still open after OK"

saved="$home/.config/Horavia/saveddir.dat"
[ -s "$saved" ] || fail "OK did not store the location in ~/.config/Horavia/saveddir.dat"
grep -qaF "$home/office-data" "$saved" || fail "saveddir.dat does not hold the chosen folder $home/office-data"

# The About box's links: Tab from OK wraps to the first link, then the second; Space opens each.
activate "$main" middle
xdotool key alt+a
about=$(waitFor "^About$" 15) || fail "no About box"
sleep 1
activate "$about" corner
xdotool key Tab space Tab space
waitForFile "$home/opened.txt" 15 || fail "the About box's links reached no browser"
sleep 1
import -window root "$out/about-box.png"
cp "$home/opened.txt" "$out/browser-opened.txt"
pages="$prefix/usr/share/horavia"
for page in help.html readme.html; do
    grep -qF "$pages/$page" "$home/opened.txt" || fail "$page was not opened from $pages: $(cat "$home/opened.txt")"
done
kill "$program"
wait "$program" 2>/dev/null || true
program=""

written=$(find "$tree" -xdev -newer "$work/stamp" 2>/dev/null | head -20)
[ -z "$written" ] || fail "the program wrote under $tree: $written"
echo "Linux package: started from its menu entry as $("${as_user[@]}" id -un), start window, OK on" \
    "~/office-data, the main window, saveddir.dat in ~/.config/Horavia, the About box opened" \
    "$pages/help.html and readme.html, nothing written under $tree"

if [ "${CI:-}" = true ]; then
    dpkg -L horavia >"$work/files"
    apt-get remove --purge -y -qq horavia
    left=$(while read -r f; do if [ -e "$f" ] && [ ! -d "$f" ]; then echo "$f"; fi; done <"$work/files")
    [ -z "$left" ] || fail "files left after removal: $left"
    for dir in /usr/share/horavia /usr/share/doc/horavia; do
        [ ! -e "$dir" ] || fail "$dir left after removal"
    done
    echo "Linux package: removed, none of its files left"
fi
