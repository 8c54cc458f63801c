#!/usr/bin/env bash
# Configures and builds everything into build/ (warnings are errors here, so they stay at zero).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANTA_WERROR=ON >/dev/null
cmake --build build --parallel "$(nproc)"
