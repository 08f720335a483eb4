#!/usr/bin/env bash
# Installs what is missing, builds, and starts horavia.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting horavia on a virtual display (Xvfb)." >&2
    exec xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/horavia
fi
exec build/bin/horavia
