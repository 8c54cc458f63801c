#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes docs/screenshot.png and docs/trend.png: builds, starts the program on a virtual X
# server with the demo instrument as COM1, presses START and grabs the window once records have
# arrived; then opens the trend with Ctrl+T, shows the last minute and grabs the trend window
# after half a minute of records. Installs the X server and the tools it uses from Debian when
# they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

# Run by this script itself on the virtual display, in a scratch directory: the program's data
# files go beside the program, so it runs from a copy there.
if [[ "${1:-}" == "--on-display" ]]; then
    scratch=$2
    trend_seconds=${3:-30}
    export XDG_CONFIG_HOME="$scratch/config"
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true' EXIT

    "$repo/build/sorvanta-demo-instrument" --com 1 --rate 5 >/dev/null &
    pids+=($!)
    # START must find the instrument behind COM1, never a device of this machine.
    for _ in $(seq 1 100); do
        [[ -L "$XDG_CONFIG_HOME/sorvanta/ports/com1" ]] && break
        sleep 0.1
    done
    if [[ ! -L "$XDG_CONFIG_HOME/sorvanta/ports/com1" ]]; then
        echo "The demo instrument did not appear as COM1." >&2
        exit 1
    fi

    "$scratch/sorvanta/sorvanta" &
    pids+=($!)
    window=""
    for _ in $(seq 1 100); do
        window=$(xwininfo -root -tree | awk '/"Sorvanta\(/ && /[0-9]+x[0-9]+\+/ {print $1; exit}')
        [[ -n "$window" ]] && break
        sleep 0.1
    done
    if [[ -z "$window" ]]; then
        echo "The window did not appear." >&2
        exit 1
    fi
    sleep 1
    # START sits at 16,280 and is 113 x 25 pixels.
    xdotool mousemove --window "$window" 72 292 click 1
    # Three lines to synchronise on, then records at five a second. The display starts afresh
    # at every tenth, so the grab comes at eight: eight records in the data file under its
    # header.
    for _ in $(seq 1 300); do
        lines=$( (cat "$scratch"/sorvanta/*.txt 2>/dev/null || true) | wc -l)
        [[ $lines -ge 9 ]] && break
        sleep 0.05
    done
    sleep 0.1
    import -window "$window" "$repo/docs/screenshot.png"

    # The trend: Ctrl+T on the main window, the last minute chosen, then half a minute of
    # records drawn as they come.
    xdotool windowfocus --sync "$window"
    xdotool key ctrl+t
    trend=""
    for _ in $(seq 1 100); do
        trend=$(xwininfo -root -tree | awk '/"Trend"/ && /[0-9]+x[0-9]+\+/ {print $1; exit}')
        [[ -n "$trend" ]] && break
        sleep 0.1
    done
    if [[ -z "$trend" ]]; then
        echo "The trend window did not appear." >&2
        exit 1
    fi
    sleep 1
    # "1 min", the first button of the trend window's top row.
    xdotool mousemove --window "$trend" 45 25 click 1
    sleep "$trend_seconds"
    import -window "$trend" "$repo/docs/trend.png"
    exit 0
fi

bash scripts/setup.sh xvfb xauth x11-utils xdotool imagemagick
bash scripts/build.sh
mkdir -p docs

scratch=$(mktemp -d /tmp/sorvanta-screenshot.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/sorvanta" "$scratch/config"
cp build/sorvanta "$scratch/sorvanta/"

# Debian's tools first, whatever else stands earlier in PATH.
PATH=/usr/bin:$PATH xvfb-run --auto-servernum --server-args="-screen 0 800x600x24 -dpi 96" \
    bash "$0" --on-display "$scratch"
echo "Wrote docs/screenshot.png and docs/trend.png"
