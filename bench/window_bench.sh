#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window benchmark in one command: installs the virtual X server and the click tool from
# Debian when they are missing, builds, and runs build/bench/window_bench on a fresh virtual
# display. Options are passed on (build/bench/window_bench --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh xvfb xauth x11-utils xdotool
bash scripts/build.sh

# Debian's tools first, whatever else stands earlier in PATH; the real X platform, not the
# offscreen one the tests use. The screen has room for the trend window beside the main one.
PATH=/usr/bin:$PATH QT_QPA_PLATFORM=xcb \
    xvfb-run --auto-servernum --server-args="-screen 0 1400x700x24 -dpi 96" \
    build/bench/window_bench "$@"
