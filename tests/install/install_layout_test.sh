#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary DESTDIR under /usr and checks what a desktop needs: the
# programs, each with its manual page, the menu entry, the icon at each size, the description, the
# copyright and the changelog, the logger's systemd unit, and that the desktop's own validators,
# man and systemd-analyze accept the entry, the description, the pages and the unit, and that the
# unit's sandbox rates 4.0 or lower (each skipped, saying so, when missing).
# Usage: install_layout_test.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
app_id=$2
dest=$(mktemp -d /tmp/sorvanta-install.XXXXXX)
trap 'rm -rf "$dest"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
root="$dest/usr"

for program in sorvanta sorvanta-demo-instrument sorvanta-logger; do
    [[ -x "$root/bin/$program" ]] || fail "bin/$program is not installed as a program"
done

entry="$root/share/applications/$app_id.desktop"
if [[ -f "$entry" ]]; then
    key() { sed -n "s/^$1=//p" "$entry"; }
    [[ "$(key Type)" == Application ]] || fail "the desktop entry is not an application's"
    [[ "$(key Exec)" == sorvanta ]] || fail "the desktop entry runs '$(key Exec)', not sorvanta"
    [[ "$(key Icon)" == "$app_id" ]] || fail "the desktop entry's icon is '$(key Icon)'"
    [[ "$(key Terminal)" == false ]] || fail "the desktop entry asks for a terminal"
    [[ ";$(key Categories)" == *";Science;"* ]] || fail "the desktop entry is not under Science"
else
    fail "no desktop entry share/applications/$app_id.desktop"
fi

for side in 16 22 24 32 48 64 128 256; do
    icon="$root/share/icons/hicolor/${side}x${side}/apps/$app_id.png"
    if [[ ! -f "$icon" ]]; then
        fail "no icon at ${side}x${side}"
    elif ! file "$icon" | grep -q "PNG image data, $side x $side"; then
        fail "the ${side}x${side} icon is $(file -b "$icon")"
    fi
done

metainfo="$root/share/metainfo/$app_id.metainfo.xml"
if [[ -f "$metainfo" ]]; then
    grep -q "<id>$app_id</id>" "$metainfo" || fail "the description's id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the description does not launch the desktop entry"
    grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" ||
        fail "the description does not give the licence"
    grep -qE '<release version="[^"]+" date="[0-9]{4}-[0-9]{2}-[0-9]{2}"/>' "$metainfo" ||
        fail "the description has no dated release"
    grep -qE '<image>https://[^<]+\.png</image>' "$metainfo" || fail "the description has no screenshot"
else
    fail "no description share/metainfo/$app_id.metainfo.xml"
fi

# Every program has its page, gzipped as Debian wants (man reads it either way), and man reads
# it without a warning.
for program in "$root"/bin/*; do
    name=$(basename "$program")
    page="$root/share/man/man1/$name.1.gz"
    if [[ ! -f "$page" ]]; then
        fail "no manual page for bin/$name"
    elif ! file "$page" | grep -q "gzip compressed data, max compression"; then
        fail "$name.1.gz is $(file -b "$page")"
    else
        # The line after .SH NAME, as whatis and apropos read it: "name \- what it does".
        whatis=$(zcat "$page" | sed -n '/^\.SH NAME/{n;p;q}' | sed 's/\\-/-/g')
        [[ "$whatis" == "$name - "* ]] || fail "$name.1 does not begin with its name: $whatis"
    fi
done
for page in "$root"/share/man/man1/*.1.gz; do
    [[ -x "$root/bin/$(basename "$page" .1.gz)" ]] || fail "a manual page for no program: $page"
done
if command -v man >/dev/null 2>&1; then
    for page in "$root"/share/man/man1/*.1.gz; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [[ -z "$warnings" ]] || fail "man warns about $(basename "$page"): $warnings"
    done
else
    echo "SKIPPED: man is not installed (Debian package man-db)"
fi

# The logger as a service: one instance per settings file in /etc/sorvanta, the program named
# where it is installed, with its own state directory, the dialout group and the hardening.
unit="$root/lib/systemd/system/sorvanta-logger@.service"
if [[ -f "$unit" ]]; then
    for line in \
        'ExecStart=/usr/bin/sorvanta-logger --quiet --settings /etc/sorvanta/%i.conf --data-directory ${STATE_DIRECTORY}' \
        'DynamicUser=yes' 'SupplementaryGroups=dialout' 'StateDirectory=sorvanta/%i' \
        'Environment=XDG_DATA_HOME=%S/sorvanta/%i XDG_CONFIG_HOME=%S/sorvanta/%i XDG_STATE_HOME=%S/sorvanta/%i' \
        'Restart=on-failure' 'RestartSec=5s' 'ProtectSystem=strict' 'ProtectHome=yes' \
        'NoNewPrivileges=yes' 'PrivateTmp=yes' 'DevicePolicy=closed' 'DeviceAllow=char-ttyS rw' \
        'DeviceAllow=char-ttyUSB rw' 'DeviceAllow=char-ttyACM rw' 'WantedBy=multi-user.target' \
        'RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6'; do
        grep -qxF "$line" "$unit" || fail "the unit lacks: $line"
    done
    # The sandbox leaves what the logger needs: the serial devices in the host's /dev and the
    # network for network ports and publishing.
    for line in 'PrivateDevices=yes' 'PrivateNetwork=yes' 'IPAddressDeny=any'; do
        if grep -qxF "$line" "$unit"; then
            fail "the unit shuts the logger out of what it needs: $line"
        fi
    done
    if command -v systemd-analyze >/dev/null 2>&1; then
        # verify runs ExecStart's program and the Documentation's man page as the system would
        # find them: here, the copy installed in this test's tree.
        check="$dest/verify/$(basename "$unit")"
        mkdir -p "$(dirname "$check")"
        sed "s|^ExecStart=/usr/bin/|ExecStart=$root/bin/|" "$unit" >"$check"
        status=0
        verdict=$(MANPATH="$root/share/man" systemd-analyze verify "$check" 2>&1) || status=$?
        [[ $status -eq 0 && -z "$verdict" ]] ||
            fail "systemd-analyze verify finds fault with the unit (status $status): $verdict"
        # The sandbox's rating: 4.0 or lower is OK. The threshold is in tenths.
        status=0
        rating=$(systemd-analyze security --offline=yes --threshold=40 "$check" 2>&1) || status=$?
        exposure=$(sed -n 's/^.*Overall exposure level for [^:]*: \([0-9.]*\) .*$/\1/p' <<<"$rating")
        if [[ -z "$exposure" ]]; then
            fail "systemd-analyze security gives the unit no exposure level (status $status): $rating"
        elif [[ $status -ne 0 ]]; then
            echo "$rating"
            fail "the unit's exposure level is $exposure, above 4.0"
        else
            echo "the unit's exposure level: $exposure"
        fi
    else
        echo "SKIPPED: systemd-analyze is not installed (Debian package systemd)"
    fi
else
    fail "no systemd unit lib/systemd/system/sorvanta-logger@.service"
fi

doc="$root/share/doc/sorvanta"
grep -q "^License: GPL-3+" "$doc/copyright" 2>/dev/null || fail "no copyright file giving the licence"
zcat "$doc/changelog.gz" 2>/dev/null | head -1 | grep -q "^sorvanta (" ||
    fail "no changelog.gz beginning with an entry"

if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
else
    echo "SKIPPED: desktop-file-validate is not installed (Debian package desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the description"
else
    echo "SKIPPED: appstreamcli is not installed (Debian package appstream)"
fi

# Nothing but these: no test programs, no libraries, no headers.
unexpected=$(cd "$dest" && find . -type f -not -path './verify/*' | grep -vE "^\./usr/(bin/sorvanta(-demo-instrument|-logger)?|lib/systemd/system/sorvanta-logger@\.service|share/applications/$app_id\.desktop|share/metainfo/$app_id\.metainfo\.xml|share/icons/hicolor/[0-9]+x[0-9]+/apps/$app_id\.png|share/man/man1/sorvanta[a-z-]*\.1\.gz|share/doc/sorvanta/(copyright|changelog\.gz))$" || true)
[[ -z "$unexpected" ]] || fail "installed beyond the program: $unexpected"

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "installed layout as expected"
