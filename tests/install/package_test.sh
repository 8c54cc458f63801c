#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from the build with cpack into a temporary directory and checks its
# name, its maintainer and home page, its dependencies (read from the binaries, plus the fonts
# the windows ask for), that it holds what `cmake --install` puts in place, and that lintian
# finds no error and no warning in it (skipped, saying so, without lintian). Exits 77 (skipped)
# without dpkg-shlibdeps.
# Usage: package_test.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
app_id=$2
if ! command -v dpkg-shlibdeps >/dev/null 2>&1 || ! command -v file >/dev/null 2>&1; then
    echo "SKIPPED: the package needs dpkg-shlibdeps and file (Debian packages dpkg-dev and file)"
    exit 77
fi
work=$(mktemp -d /tmp/sorvanta-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log"
    exit 1
}
shopt -s nullglob
debs=("$work"/sorvanta_*.deb)
if [[ ${#debs[@]} -ne 1 ]]; then
    cat "$work/cpack.log"
    echo "FAIL: cpack made no sorvanta_*.deb"
    exit 1
fi
deb=${debs[0]}

[[ "$(dpkg-deb -f "$deb" Package)" == sorvanta ]] || fail "the package is not called sorvanta"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ "$maintainer" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "the maintainer has no address: $maintainer"
[[ "$(dpkg-deb -f "$deb" Homepage)" == https://* ]] || fail "the package has no home page"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in fonts-dejavu-core fonts-ipafont-mincho libqt6widgets6 libqt6gui6 libqt6core6 \
    libqt6charts6 libmosquitto1 libc6; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/sorvanta ./usr/bin/sorvanta-demo-instrument ./usr/bin/sorvanta-logger \
    ./usr/share/man/man1/sorvanta.1.gz ./usr/share/man/man1/sorvanta-demo-instrument.1.gz \
    ./usr/share/man/man1/sorvanta-logger.1.gz ./usr/lib/systemd/system/sorvanta-logger@.service \
    ./usr/share/doc/sorvanta/copyright ./usr/share/doc/sorvanta/changelog.gz \
    "./usr/share/applications/$app_id.desktop" "./usr/share/metainfo/$app_id.metainfo.xml" \
    "./usr/share/icons/hicolor/48x48/apps/$app_id.png"; do
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done

# What Debian's own checker says, every tag shown: any error or warning fails. Its complaint
# about running as root is not about the package.
if command -v lintian >/dev/null 2>&1; then
    status=0
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
        status=$?
    if [[ $status -ne 0 ]] || grep -qE '^[EW]: ' "$work/lintian.log"; then
        cat "$work/lintian.log"
        fail "lintian finds errors or warnings in the package (status $status)"
    fi
else
    echo "SKIPPED: lintian is not installed (Debian package lintian)"
fi

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "$(basename "$deb"): Depends: $depends"
