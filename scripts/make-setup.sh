#!/usr/bin/env bash
# Makes the Windows setup program from a staged installation folder:
#   scripts/make-setup.sh <staged folder> <setup.exe>
# with NSIS (Debian's nsis; its amd64-unicode stubs make a 64-bit setup). Each staged file is
# installed and named in the setup's uninstall script, sub-folders deepest last.
set -euo pipefail
cd "$(dirname "$0")/.."
stage=$(realpath "$1")
out=$(realpath -m "$2")
[ -f "$stage/horavia.exe" ] && [ -f "$stage/Uninstall.exe" ] || { echo "$stage has no horavia.exe and Uninstall.exe" >&2; exit 1; }
version=$(sed -n 's/^project(Horavia VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# NSIS names folders with backslashes; Uninstall.exe and its script are installed and named by the
# setup itself, last.
{
    (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort) | while read -r dir; do
        echo "CreateDirectory \"\$INSTDIR\\${dir//\//\\}\""
    done
    (cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | while read -r file; do
        dir=$(dirname "$file")
        if [ "$dir" = . ]; then echo "SetOutPath \"\$INSTDIR\""; else echo "SetOutPath \"\$INSTDIR\\${dir//\//\\}\""; fi
        echo "File \"$stage/$file\""
        [ "$file" = Uninstall.exe ] || echo "!insertmacro ScriptFile \"\$INSTDIR\\${file//\//\\}\""
    done
    echo "SetOutPath \"\$INSTDIR\""
} >"$work/files.nsh"
# Outer folders first: the uninstaller removes them from the last named to the first.
(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | awk -F/ '{ print NF "\t" $0 }' | LC_ALL=C sort -n | cut -f2) \
    | while read -r dir; do
        echo "!insertmacro ScriptFolder \"\$INSTDIR\\${dir//\//\\}\""
    done >"$work/folders.nsh"
size_kb=$(du -sk "$stage" | cut -f1)
# The setup shows the program's own icon when the Windows build drew it.
icon=()
[ -f build-win/resources/horavia.ico ] && icon=(-DICON="$PWD/build-win/resources/horavia.ico")

makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out" -DFILES="$work/files.nsh" \
    -DFOLDERS="$work/folders.nsh" -DSIZE_KB="$size_kb" "${icon[@]}" scripts/setup/horavia.nsi >&2
echo "$out"
