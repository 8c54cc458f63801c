#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats every C++ file of the repository with clang-format (Debian's, as .clang-format asks);
# with --check, changes nothing and fails naming the files that are not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
# Tracked files and new ones not yet added, as long as they are there.
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' |
    while read -r f; do [[ -f "$f" ]] && echo "$f"; done)
if [[ "${1:-}" == "--check" ]]; then
    if ! clang-format --dry-run --Werror "${files[@]}"; then
        echo "Not formatted as .clang-format says; run: bash scripts/format.sh" >&2
        exit 1
    fi
else
    clang-format -i "${files[@]}"
fi
