#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The main window as one logger among others in a benchmark harness that hands each logger a
# pseudo-terminal and an empty directory: runs the program on its own virtual X server with
# the line as COM1 and its data files in the directory, and presses START.
#
#   bash bench/peers_window.sh [--milliseconds] [--program PATH] DEVICE DIRECTORY
#
# For a harness that substitutes {dev} and {dir}, waits until the port is open and counts the
# records in the directory's files: --cmd 'exec bash bench/peers_window.sh {dev} {dir}', and
# leave Xvfb and xdotool out of its figures. Build first (bash scripts/build.sh); the X server
# and xdotool come with: bash scripts/setup.sh xvfb xauth x11-utils xdotool
#
# --milliseconds: records stamped with the date and time to the millisecond (a settings file
# of the run's own says so); --program: another build of the program than this tree's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

# On the virtual display: the program replaces this shell, so the harness measures the program
# itself; a clicker in the background presses START and goes.
if [[ "${1:-}" == "--on-display" ]]; then
    dev=$2
    dir=$3
    config=$4
    program_pid=$$
    # Started from a subshell that ends at once, so the clicker is not left to the program as
    # a child to reap.
    (
        (
            window=""
            for _ in $(seq 1 200); do
                window=$(xdotool search --all --onlyvisible --pid "$program_pid" \
                    --name '^Sorvanta\(' 2>/dev/null | head -n 1) || true
                [[ -n "$window" ]] && break
                sleep 0.1
            done
            if [[ -n "$window" ]]; then
                # The data directory was fixed as the window loaded; with the copy gone only
                # data files stay where the harness reads.
                rm -f "$dir/sorvanta"
                sleep 1
                # START sits at 16,280 and is 113 x 25 pixels.
                xdotool mousemove --window "$window" 72 292 click 1
                real_dev=$(readlink -f "$dev")
                for _ in $(seq 1 100); do
                    if find "/proc/$program_pid/fd" -lname "$real_dev" 2>/dev/null | grep -q .; then
                        break
                    fi
                    sleep 0.1
                done
            else
                echo "peers_window: the main window did not appear" >&2
            fi
            # The alias is read when the port opens and the X key when the program connects;
            # nothing needs them afterwards.
            rm -rf "$config"
        ) &
    )
    exec "$dir/sorvanta"
fi

stamps=false
program=$repo/build/sorvanta
while [[ $# -gt 2 ]]; do
    case "$1" in
        --milliseconds) stamps=true; shift ;;
        --program) program=$2; shift 2 ;;
        *) break ;;
    esac
done
if [[ $# -ne 2 || ! -c "$1" || ! -d "$2" ]]; then
    echo "usage: bash bench/peers_window.sh [--milliseconds] [--program PATH] DEVICE DIRECTORY (a serial line and an existing directory)" >&2
    exit 2
fi
dev=$1
dir=$(cd "$2" && pwd)
if [[ ! -x "$program" ]]; then
    echo "peers_window: build the program first: bash scripts/build.sh" >&2
    exit 1
fi

# COM1 through an alias in a configuration of its own, outside the directory the harness reads;
# the X server's key goes there too, so that nothing is left behind when the harness ends the
# run with a signal.
config=$(mktemp -d /tmp/sorvanta-peers.XXXXXX)
mkdir -p "$config/sorvanta/ports"
ln -s "$dev" "$config/sorvanta/ports/com1"
touch "$config/Xauthority"
if $stamps; then
    printf '[settings]\nstamp_date_time=true\nstamp_milliseconds=true\n' \
        >"$config/sorvanta/sorvanta.conf"
fi
# Data files go beside the program: it runs from a copy in the directory.
cp "$program" "$dir/sorvanta"

export XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=xcb
PATH=/usr/bin:$PATH exec xvfb-run --auto-servernum --auth-file="$config/Xauthority" \
    --server-args="-screen 0 800x600x24 -dpi 96" \
    bash "$0" --on-display "$dev" "$dir" "$config"
