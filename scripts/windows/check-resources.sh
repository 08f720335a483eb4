#!/usr/bin/env bash
# Checks what Windows reads from one of the programs: the clock icon in every size from 16 to 256
# pixels, the version resource of the project's version, and the manifest's execution level, plus for
# horavia.exe its per-monitor DPI awareness, long-path awareness and the Windows 10/11 entry.
#   check-resources.sh <file.exe> <asInvoker|requireAdministrator> <version>
set -euo pipefail
exe=$1 level=$2 version=$3
here=$(dirname "$0")
name=$(basename "$exe")
fail() { echo "$name: $*" >&2; exit 1; }

objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || objdump=i686-w64-mingw32-objdump
headers=$("$objdump" -p "$exe")
grep -q "Resource Directory \[\.rsrc\]" <<<"$headers" || fail "no resource section"
listing=$(python3 "$here/resources.py" "$exe")
has() { grep -q -F -x -- "$1" <<<"$listing" || fail "lacks \"$1\""; }

for side in 16 24 32 48 256; do has "icon ${side}x${side}"; done
has "version FixedFileVersion $version.0"
has "version FixedProductVersion $version.0"
for key in FileVersion ProductVersion; do has "version $key $version"; done
has "version ProductName Horavia"
has "version CompanyName Horavia"
has "version OriginalFilename $name"
grep -q "^version FileDescription Horavia" <<<"$listing" || fail "no file description"

manifest=$(sed -n 's/^manifest //p' <<<"$listing")
[ -n "$manifest" ] || fail "no manifest"
grep -q "<requestedExecutionLevel level=\"$level\"" <<<"$manifest" || fail "execution level is not $level"
grep -q '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' <<<"$manifest" || fail "not marked for Windows 10/11"
if [ "$level" = asInvoker ]; then
    grep -q '<dpiAwareness [^>]*>PerMonitorV2</dpiAwareness>' <<<"$manifest" || fail "not per-monitor DPI aware"
    grep -q '<longPathAware [^>]*>true</longPathAware>' <<<"$manifest" || fail "not long-path aware"
fi
# The manifest must be well-formed XML, or Windows refuses to start the program.
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parseString(sys.argv[1].encode())' "$manifest" \
    || fail "the manifest is not well-formed"
echo "$name: icon 16..256, version $version, $level"
