#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building and testing need, and only those that are missing.
# Runs as root, or through sudo when started by another user. Does nothing when all is present.
# Further package names given as arguments are installed the same way (the screenshot script's).
set -euo pipefail

packages=(
    g++
    make
    cmake
    pkg-config
    qt6-base-dev
    # The trend window's chart. Qt Charts' CMake files look for Qt's OpenGL module, whose own
    # are in a package that qt6-charts-dev does not bring.
    qt6-charts-dev
    libqt6opengl6-dev
    libgtest-dev
    libgmock-dev
    fonts-ipafont-mincho
    fonts-dejavu-core
    clang-format
    # The static checks the test command runs (.clang-tidy).
    clang-tidy
    # Network ports and record forwarding: the client library, and the real servers the tests
    # start on loopback (a broker, a device server, a port server in Python).
    libmosquitto-dev
    mosquitto
    mosquitto-clients
    ser2net
    python3-serial
    # The test broker's TLS listener: a CA and certificates made by the tests.
    openssl
    # The Debian package and the checks of the installed layout.
    dpkg-dev
    file
    desktop-file-utils
    appstream
    # Debian's checker of the package: no error and no warning is the test.
    lintian
    # systemd-analyze, which checks the logger's service unit.
    systemd
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi

"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
