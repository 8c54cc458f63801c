#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up what is missing, builds, checks the formatting and the static checks, and runs every
# test, then every test again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/format.sh --check
bash scripts/tidy.sh
# Widget tests run on the offscreen platform (the preset says so): no display is needed.
ctest --preset default --parallel "$(nproc)"
# The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer, built in build/asan
# (the asan preset): the first memory fault, leak or undefined behaviour fails the run.
cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$(nproc)"
ctest --preset asan --parallel "$(nproc)"
