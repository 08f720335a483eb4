#!/usr/bin/env bash
# Makes build-win/horavia-windows.zip: one "Horavia" folder that runs as unpacked, holding
# horavia.exe, Uninstall.exe, the DLLs they load, the Qt plugins, the about box's pages and a
# short readme; and build-win/horavia-setup.exe, the setup program that installs the same folder
# (scripts/make-setup.sh).
# Builds the Windows program first (scripts/build-windows.sh) unless told --no-build.
set -euo pipefail
cd "$(dirname "$0")/.."

export HORAVIA_WINDOWS_QT=1
if [ "${1:-}" != "--no-build" ]; then
    scripts/build-windows.sh >/dev/null
fi
deps=$(scripts/build-windows-deps.sh)
objdump=x86_64-w64-mingw32-objdump

exe=build-win/bin/horavia.exe
[ -f "$exe" ] || { echo "No $exe: the Windows build has no Qt program" >&2; exit 1; }
# The uninstaller has the program's bitness, so it sees the registry view the installation wrote to.
uninstall=build-win/bin/Uninstall.exe
[ -f "$uninstall" ] || { echo "No $uninstall" >&2; exit 1; }
"$objdump" -f "$uninstall" | grep -q 'architecture: i386:x86-64' \
    || { echo "$uninstall is not a 64-bit program" >&2; exit 1; }

stage=build-win/package
folder=$stage/Horavia
rm -rf "$stage"
mkdir -p "$folder"/platforms "$folder"/styles
cp "$exe" "$uninstall" "$folder/"
# The pages the about box links to live beside the program.
cp build-win/bin/help.html build-win/bin/readme.html "$folder/"
# Plugins Qt loads from beside the program: the Windows platform and the native style. Qt 6 prints
# on Windows from Qt6PrintSupport.dll itself; it has no print-support plugin there.
cp "$deps/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$deps/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"

# Every DLL these files load that is not part of Windows, followed through the DLLs it brings.
imports() { "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
queue=("$folder"/*.exe "$folder"/*/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        [ -n "$dll" ] || continue
        [ -f "$folder/$dll" ] && continue
        if [ -f "$deps/bin/$dll" ]; then
            cp "$deps/bin/$dll" "$folder/"
            queue+=("$folder/$dll")
        fi
    done < <(imports "$file")
done

# Debugging symbols stay out of the package (the compiler's runtime DLL carries many).
x86_64-w64-mingw32-strip --strip-unneeded "$folder"/*.exe "$folder"/*.dll "$folder"/*/*.dll

# Windows line ends, so Notepad shows the readme as written.
sed 's/$/\r/' >"$folder/readme.txt" <<EOF
Horavia $(sed -n 's/^project(Horavia VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt) for Windows (64-bit)

To install: run horavia-setup.exe. It installs into a folder you may change (Program Files\\Horavia
unless you choose another), adds Horavia to the Start menu and to Apps & Features, and leaves
Uninstall.exe with its script Uninstall.ini in that folder. For administrators:
"horavia-setup.exe /S /D=C:\\Path\\To\\Horavia" installs without questions (/D last, unquoted).
Or, without installing: unpack the zip archive anywhere and run horavia.exe in the Horavia
folder; keep the files and folders beside horavia.exe together.

The first start asks for the data folder (the folder with the list and entry files, which
may be on a network share used by several machines). The program remembers it in
saveddir.dat beside horavia.exe; when that folder cannot be written (for example under
Program Files), in %LOCALAPPDATA%\\Horavia instead.

To remove Horavia: Apps & Features, or "Uninstall Horavia" in the Start menu. The uninstaller
removes exactly what the setup installed, the Start menu entries, the Apps & Features entry,
and this installation's own saveddir.dat, employee.dat and horavia.ini (beside horavia.exe or
in %LOCALAPPDATA%\\Horavia). It never touches the data folder with the list and entry files,
which other machines may share, nor anything else you made.
EOF

rm -f build-win/horavia-windows.zip
(cd "$stage" && zip -qr -X ../horavia-windows.zip Horavia)
scripts/make-setup.sh "$folder" build-win/horavia-setup.exe >/dev/null
echo "build-win/horavia-windows.zip"
