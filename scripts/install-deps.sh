#!/usr/bin/env bash
# Installs the Debian packages the build and tests need. Safe to run again:
# it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libgl-dev
    libzip-dev zip unzip nsis
    libxlsxwriter-dev # the report export's workbooks
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    g++-mingw-w64-x86-64-posix mingw-w64-tools
    libz-mingw-w64-dev ninja-build dpkg-dev
    wine64 wine
    g++-mingw-w64-i686-posix wine32:i386
    xvfb xauth x11-utils xdotool imagemagick
    fonts-liberation fontconfig
    poppler-utils python3
    fuse3 libfuse3-dev # the two-machine rig of tests/faults/twomachines
    postgresql postgresql-15 libpq-dev # the server engine, and the throwaway cluster its tests run against
    libreoffice-calc python3-openpyxl # exports and copied reports read back by a real spreadsheet program
)
# Other scripts name the extra packages only they need.
packages+=("$@")

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# The 32-bit uninstaller is tested under 32-bit Wine: its packages come from i386.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
