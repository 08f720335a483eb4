#!/usr/bin/env bash
# Cross-builds the libraries the Windows horavia.exe needs (Qt 6 base, libzip) from Debian's own
# source packages with the mingw-w64 x86_64 posix toolchain, into a cache outside the clone.
# The cache is keyed by the library versions and the compiler, so a machine builds them once;
# later runs only print the prefix. Prints the prefix (the only line on standard output).
#
#   HORAVIA_WINDOWS_DEPS   use this prefix instead (must already hold a finished build)
#   HORAVIA_DEPS_JOBS      parallel jobs for the first build (default 2; it runs under nice)
#
# After Qt and libzip it builds libxlsxwriter (the report export's workbooks) as a static library
# into a cache folder of its own, keyed by its Debian version and the compiler, so adding it left
# the Qt build's key as it was. With --xlsxwriter the script prints that folder instead of the Qt
# one (building it when missing; Qt is not needed for it).
set -euo pipefail
cd "$(dirname "$0")/.."

print_xlsxwriter=0
[ "${1:-}" = --xlsxwriter ] && print_xlsxwriter=1

log() { echo "build-windows-deps: $*" >&2; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

scripts/install-deps.sh libz-mingw-w64-dev ninja-build dpkg-dev >&2

cxx=x86_64-w64-mingw32-g++-posix
# The compiler's package version: its runtime DLLs are shipped with the libraries.
compiler="mingw-w64-x86_64-posix-gcc$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)"
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/horavia/windows-deps"

# Source packages from the machine's own suite, through apt's own sources.
enable_deb_src() {
    if apt-get source --print-uris qt6-base >/dev/null 2>&1 \
        && [ -n "$(apt-get source --print-uris qt6-base 2>/dev/null | grep -m1 "^'")" ]; then
        return
    fi
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    local list=/etc/apt/sources.list.d/horavia-deb-src.sources
    log "enabling source packages for $codename in $list"
    # Copy each deb822 'deb' stanza of the machine's suite as a 'deb-src' one (same URIs, suites, keys).
    python3 - "$codename" "$list" <<'EOF' | as_root tee "$list" >/dev/null
import glob, re, sys
codename = sys.argv[1]
out = []
files = [f for f in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")) if f != sys.argv[2]]
for path in files:
    for stanza in re.split(r"\n\s*\n", open(path).read()):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith("#") or ":" not in line or line[:1].isspace():
                continue
            k, v = line.split(":", 1)
            fields[k.strip()] = v.strip()
        if "deb" not in fields.get("Types", "").split():
            continue
        suites = [s for s in fields.get("Suites", "").split() if s.split("-")[0] == codename]
        if not suites or fields.get("Enabled", "yes") == "no":
            continue
        lines = ["Types: deb-src", "URIs: " + fields["URIs"], "Suites: " + " ".join(suites),
                 "Components: " + fields.get("Components", "main")]
        if "Signed-By" in fields:
            lines.append("Signed-By: " + fields["Signed-By"])
        out.append("\n".join(lines))
# The older one-line format.
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        text = open(path).read()
    except OSError:
        continue
    for line in text.splitlines():
        m = re.match(r"^deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.*)$", line.strip())
        if m and m.group(3).split("-")[0] == codename:
            out.append("Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s" % (m.group(2), m.group(3), m.group(4)))
print("\n\n".join(out))
EOF
    as_root apt-get update -qq >&2
}

fetch_source() { # package version [folder]
    local into=${3:-$work}
    compgen -G "$into/$1-*/debian/changelog" >/dev/null && return
    (cd "$into" && apt-get source -qq --only-source "$1=$2" >&2 || apt-get source -qq --only-source "$1" >&2)
}

# libxlsxwriter, static, over mingw's zlib, with its own minizip and its own temporary files (the
# C library's tmpfile() wants the root of drive C on Windows, which users may not write), and
# numbers written the same in every locale.
xlsx_version=$(dpkg-query -W -f='${source:Version}' libxlsxwriter-dev)
xlsx_key="libxlsxwriter${xlsx_version}-$compiler"
xlsx_key=${xlsx_key//[:+~]/_}
xlsx_prefix="$cache_root/$xlsx_key"

build_xlsxwriter() {
    [ -f "$xlsx_prefix/.complete" ] && return
    mkdir -p "$cache_root"
    exec 8>"$cache_root/$xlsx_key.lock"
    flock 8
    [ -f "$xlsx_prefix/.complete" ] && return
    log "building libxlsxwriter $xlsx_version for Windows into $xlsx_prefix (first time only)"
    local started xwork="$cache_root/$xlsx_key.work" src
    started=$(date +%s)
    rm -rf "$xlsx_prefix"
    mkdir -p "$xwork" "$xlsx_prefix"
    enable_deb_src
    fetch_source libxlsxwriter "$xlsx_version" "$xwork"
    src=$(find "$xwork" -maxdepth 1 -type d -name 'libxlsxwriter-*' | head -1)
    [ -n "$src" ] || { log "no libxlsxwriter source in $xwork"; exit 1; }
    cat >"$xwork/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $xlsx_prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
    nice -n 15 cmake -S "$src" -B "$xwork/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$xwork/toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$xlsx_prefix" -DBUILD_SHARED_LIBS=OFF \
        -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STANDARD_TMPFILE=OFF -DUSE_DTOA_LIBRARY=ON -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF >&2
    nice -n 15 cmake --build "$xwork/build" -j "${HORAVIA_DEPS_JOBS:-2}" >&2
    cmake --install "$xwork/build" >&2
    rm -rf "$xwork"
    echo "built in $(($(date +%s) - started)) s" >"$xlsx_prefix/.complete"
    log "libxlsxwriter done"
}

# Every way out of the Qt part ends here: libxlsxwriter after it, then the prefix asked for.
finish() {
    build_xlsxwriter
    if [ "$print_xlsxwriter" = 1 ]; then echo "$xlsx_prefix"; else echo "$prefix"; fi
    exit 0
}

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
zip_version=$(dpkg-query -W -f='${Version}' libzip-dev)
# Only what horavia links: Core, Gui, Widgets, PrintSupport (with its preview, which needs the
# graphics view, and its dialog, which needs the date editors) and Test, the Windows platform and the
# offscreen one the form tests run on (which needs FreeType), the Windows styles. Left out: modules
# and plugins nothing loads (the Direct2D platform is a second copy of the Windows one), and widgets
# and text formats the program never makes. wintab.h is not in Debian's source: no tablet events.
# OpenGL stays: without it 6.4's Windows platform does not compile. Optimised for size (-Os) rather
# than Qt's -O3 for Core and Gui: the slow part of a fresh machine's test run is compiling Qt, and
# the program's own code, where its time goes on years of data, is compiled with full optimisation.
qt_features=(
    optimize_size=ON
    sql=OFF network=OFF dbus=OFF concurrent=OFF xml=OFF vulkan=OFF tabletevent=OFF
    direct2d=ON direct2d1_1=OFF jpeg=OFF gif=OFF ico=OFF zstd=OFF system_zlib=OFF
    textodfwriter=OFF textmarkdownreader=OFF textmarkdownwriter=OFF undocommand=OFF movie=OFF
    sessionmanager=OFF wizard=OFF columnview=OFF dial=OFF lcdnumber=OFF keysequenceedit=OFF
    fontcombobox=OFF splashscreen=OFF syntaxhighlighter=OFF
)
# The cache is keyed by the feature list too: a changed list builds anew.
features_id=$(printf "%s\n" "${qt_features[@]}" | sha1sum | cut -c1-8)
key="qt${qt_version}-libzip${zip_version}-$compiler-f$features_id"
key=${key//[:+~]/_}
prefix="$cache_root/$key"

if [ -n "${HORAVIA_WINDOWS_DEPS:-}" ]; then
    [ -f "$HORAVIA_WINDOWS_DEPS/.complete" ] || { echo "No finished build in $HORAVIA_WINDOWS_DEPS" >&2; exit 1; }
    prefix=$HORAVIA_WINDOWS_DEPS
fi
if [ -f "$prefix/.complete" ] || [ "$print_xlsxwriter" = 1 ]; then
    finish
fi

# Two test runs on one machine must not build into the same prefix at once.
mkdir -p "$cache_root"
exec 9>"$cache_root/$key.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    finish
fi

# A finished build of exactly this key may be kept beside the project (shared/windows-deps/, see its
# README): checked against its sum and unpacked into the cache instead of compiling for 40 minutes.
kept="${HORAVIA_KEPT_DEPS:-$(cd .. && pwd)/shared/windows-deps}"
if [ -f "$kept/$key.tar.xz" ] && [ -f "$kept/$key.sha256" ]; then
    if (cd "$kept" && sha256sum --quiet -c "$key.sha256" >&2); then
        log "unpacking the kept build $kept/$key.tar.xz into $cache_root"
        rm -rf "$prefix"
        tar -xJf "$kept/$key.tar.xz" -C "$cache_root"
        if [ -f "$prefix/.complete" ]; then
            finish
        fi
        log "the kept archive held no finished build under $key: building instead"
    else
        log "the kept archive $kept/$key.tar.xz does not match its sum: building instead"
    fi
else
    log "no kept build for $key in $kept: building"
fi

log "building Qt $qt_version and libzip $zip_version for Windows into $prefix (first time only)"
started=$(date +%s)
work="$cache_root/$key.work"
# An interrupted run's sources and build folders are kept: this run goes on where it stopped.
rm -rf "$prefix"
mkdir -p "$work" "$prefix"
# The build's time over all its runs, for the figure in .complete.
earlier=$(cat "$work/seconds" 2>/dev/null || echo 0)
trap '[ -d "$work" ] && echo $((earlier + $(date +%s) - started)) >"$work/seconds"' EXIT
jobs=${HORAVIA_DEPS_JOBS:-2}

enable_deb_src
fetch_source qt6-base "$qt_version"
fetch_source libzip "$zip_version"
qt_src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
zip_src=$(find "$work" -maxdepth 1 -type d -name 'libzip-*' | head -1)

# The toolchain for the libraries: the project's compiler, shared runtime DLLs (shipped beside
# the program), packages found only under the cross prefixes.
cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# libzip over Debian's zlib for mingw-w64; Windows' own crypto for encrypted entries.
log "libzip: configure and build"
nice -n 15 cmake -S "$zip_src" -B "$work/libzip-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >&2
nice -n 15 cmake --build "$work/libzip-build" -j "$jobs" >&2
cmake --install "$work/libzip-build" >&2

# Qt base with what horavia uses: Core, Gui, Widgets, PrintSupport (+ Test for the form tests), the
# Windows and offscreen platform plugins; no image formats beyond PNG. Direct2D stays on: without it
# Gui leaves out the DirectWrite font engine that the Windows print engine links against. Debian's
# host Qt supplies moc, rcc and uic. Debian's source lacks wintab.h, hence no tablet events; the
# Windows plugin of this Qt needs OpenGL left on (dynamic).
log "Qt: configure"
nice -n 15 cmake -S "$qt_src" -B "$work/qt-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    "${qt_features[@]/#/-DFEATURE_}" >"$work/qt-configure.log" 2>&1 \
    || { tail -60 "$work/qt-configure.log" >&2; exit 1; }
log "Qt: build (about 1,100 steps; the log is $work/qt-build.log)"
nice -n 15 cmake --build "$work/qt-build" -j "$jobs" >"$work/qt-build.log" 2>&1 \
    || { tail -60 "$work/qt-build.log" >&2; exit 1; }
cmake --install "$work/qt-build" >"$work/qt-install.log" 2>&1 || { tail -30 "$work/qt-install.log" >&2; exit 1; }

# The compiler's runtime DLLs, which the Qt DLLs load.
gcc_runtime=$(dirname "$($cxx -print-libgcc-file-name)")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do cp "$gcc_runtime/$dll" "$prefix/bin/"; done
cp "$($cxx -print-file-name=libwinpthread-1.dll)" "$prefix/bin/" 2>/dev/null \
    || cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$prefix/bin/"
cp /usr/x86_64-w64-mingw32/lib/zlib1.dll "$prefix/bin/"

total=$((earlier + $(date +%s) - started))
rm -rf "$work"
echo "built in $total s with $jobs jobs" >"$prefix/.complete"
log "done in $total s"
trap - EXIT
finish
