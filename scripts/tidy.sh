#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The static checks of .clang-tidy over the program's own sources, with the compile commands of
# the default build (run scripts/build.sh first). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -f build/compile_commands.json ]] || { echo "no build/compile_commands.json: build first" >&2; exit 1; }
mapfile -t sources < <(git ls-files -- \
    'core/*.cpp' 'acquisition/*.cpp' 'trend/*.cpp' 'settings/*.cpp' 'serial/*.cpp' 'net/*.cpp' \
    'mqtt/*.cpp' 'monitor/*.cpp' 'session/*.cpp' 'logger/*.cpp' 'ui/*.cpp' 'app/*.cpp' 'pty/*.cpp' 'tools/*.cpp' \
    'desktop/*.cpp')
run-clang-tidy -p build -j "$(nproc)" -quiet "${sources[@]}"
