#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the pictures in docs/: builds, starts the program on a virtual X server with the demo
# instrument as COM1, presses START and grabs the window once records have arrived
# (screenshot.png); then opens the trend with Ctrl+T, shows the last minute and grabs the trend
# window after half a minute of records (trend.png); then the line monitor with Ctrl+M, as text
# and as hex (monitor.png, monitor-hex.png). Then the boxes, each from a run of its own: the
# settings file's complaints and a rescue file at start (box-settings.png, box-rescue.png), a
# port missing at START, and the window once it has appeared (box-missing-port.png,
# connected.png) and the data file box counting the records kept,
# then saying they were written (box-kept.png, box-written.png). Installs the X server and the
# tools it uses from Debian when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

# The id of the first window whose name matches the xwininfo pattern, once it appears.
window_named() {
    local found=""
    for _ in $(seq 1 100); do
        found=$(xwininfo -root -tree | awk "/$1/ && /[0-9]+x[0-9]+\\+/ {print \$1; exit}")
        [[ -n "$found" ]] && break
        sleep 0.1
    done
    if [[ -z "$found" ]]; then
        echo "No window $1 appeared." >&2
        exit 1
    fi
    echo "$found"
}

# The id of the program's message box that is shown, once one is.
box_window() {
    local found=""
    for _ in $(seq 1 100); do
        found=$(xdotool search --onlyvisible --name '^Sorvanta$' 2>/dev/null | head -n 1 || true)
        [[ -n "$found" ]] && break
        sleep 0.1
    done
    if [[ -z "$found" ]]; then
        echo "No message box appeared." >&2
        exit 1
    fi
    echo "$found"
}

# Run by this script itself on the virtual display, in a scratch directory: the program's data
# files go beside the program, so it runs from a copy there.
if [[ "${1:-}" == "--on-display" ]]; then
    scratch=$2
    trend_seconds=${3:-30}
    export XDG_CONFIG_HOME="$scratch/config"
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true' EXIT

    # Each reading wrapped in STX ... ETX, which the records leave out and the monitor shows.
    "$repo/build/sorvanta-demo-instrument" --com 1 --rate 5 --control-chars >/dev/null &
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

    # The line monitor: Ctrl+M on the main window, a few seconds of lines, as text, then as hex
    # (the form list has the focus when the window opens).
    xdotool windowfocus --sync "$window"
    xdotool key ctrl+m
    monitor=$(window_named '"Line monitor"')
    sleep 4
    import -window "$monitor" "$repo/docs/monitor.png"
    xdotool windowfocus --sync "$monitor"
    xdotool key Down
    sleep 2
    import -window "$monitor" "$repo/docs/monitor-hex.png"
    exit 0
fi

# A run of its own for the boxes, on the display: the box whose title is the program's, grabbed
# into docs/$2 once it stands; the program is ended after.
if [[ "${1:-}" == "--box-on-display" ]]; then
    scratch=$2
    case=$3
    export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/share"
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
    today="$scratch/sorvanta/$(date +%Y%m%d).txt"
    case "$case" in
        settings)
            mkdir -p "$XDG_CONFIG_HOME/sorvanta"
            printf '[settings]\nport=COM1\ndata_bits=9\nparity=mark\nstamp_date_time=yes\n' \
                >"$XDG_CONFIG_HOME/sorvanta/sorvanta.conf"
            ;;
        rescue)
            mkdir -p "$XDG_DATA_HOME/sorvanta"
            printf '2026/03/14,09:26:53,ST,+0012.345 g\r\n' \
                >"$XDG_DATA_HOME/sorvanta/kept-20260314_092701.txt"
            ;;
        missing-port)
            # COM2's link leads to a name where nothing stands yet: its adapter is plugged in
            # after START, as the demo instrument's line appearing at that name.
            mkdir -p "$XDG_CONFIG_HOME/sorvanta/ports"
            printf '[settings]\nport=COM2\n' >"$XDG_CONFIG_HOME/sorvanta/sorvanta.conf"
            ln -s "$scratch/unplugged" "$XDG_CONFIG_HOME/sorvanta/ports/com2"
            "$repo/build/sorvanta-demo-instrument" --com 3 --rate 5 >/dev/null &
            pids+=($!)
            ;;
        kept)
            "$repo/build/sorvanta-demo-instrument" --com 1 --rate 20 >/dev/null &
            pids+=($!)
            # Today's data file cannot be opened: a directory stands at its name.
            mkdir -p "$today"
            ;;
    esac
    "$scratch/sorvanta/sorvanta" &
    pids+=($!)
    window=$(window_named '"Sorvanta\(')
    sleep 1
    case "$case" in
        settings | rescue)
            box=$(box_window)
            sleep 0.5
            import -window "$box" "$repo/docs/box-$case.png"
            ;;
        missing-port)
            xdotool mousemove --window "$window" 72 292 click 1
            box=$(box_window)
            sleep 0.5
            import -window "$box" "$repo/docs/box-missing-port.png"
            for _ in $(seq 1 100); do
                [[ -L "$XDG_CONFIG_HOME/sorvanta/ports/com3" ]] && break
                sleep 0.1
            done
            # The box dismissed, so nothing stands over the label.
            xdotool windowfocus --sync "$box" key Return
            ln -s "$(readlink "$XDG_CONFIG_HOME/sorvanta/ports/com3")" "$scratch/unplugged"
            sleep 3  # the watch looks once a second; then the label says Connected
            import -window "$window" "$repo/docs/connected.png"
            ;;
        kept)
            xdotool mousemove --window "$window" 72 292 click 1
            box=$(box_window)
            sleep 3
            import -window "$box" "$repo/docs/box-kept.png"
            rmdir "$today"
            for _ in $(seq 1 60); do
                [[ -f "$today" ]] && break
                sleep 0.05
            done
            sleep 0.5
            import -window "$box" "$repo/docs/box-written.png"
            ;;
    esac
    exit 0
fi

bash scripts/setup.sh xvfb xauth x11-utils xdotool imagemagick
bash scripts/build.sh
mkdir -p docs

scratch=$(mktemp -d /tmp/sorvanta-screenshot.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/sorvanta" "$scratch/config"
cp build/sorvanta "$scratch/sorvanta/"

# Debian's tools first, whatever else stands earlier in PATH. The screen has room for the trend
# and the monitor beside the main window.
display() {
    PATH=/usr/bin:$PATH xvfb-run --auto-servernum --server-args="-screen 0 1400x900x24 -dpi 96" \
        bash "$0" "$@"
}
display --on-display "$scratch"
for case in settings rescue missing-port kept; do
    rm -rf "$scratch/config" "$scratch/share" "$scratch"/sorvanta/*.txt
    mkdir -p "$scratch/config"
    display --box-on-display "$scratch" "$case"
done
echo "Wrote docs/screenshot.png, trend.png, monitor.png, monitor-hex.png and the boxes' box-*.png"
