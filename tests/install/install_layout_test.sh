#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under /usr and checks what a desktop needs: the two
# programs, the menu entry, the icon at each size and the description, and that the desktop's
# own validators accept the entry and the description (each skipped, saying so, when missing).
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

for program in sorvanta sorvanta-demo-instrument; do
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
else
    fail "no description share/metainfo/$app_id.metainfo.xml"
fi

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
unexpected=$(cd "$dest" && find . -type f | grep -vE "^\./usr/(bin/sorvanta(-demo-instrument)?|share/applications/$app_id\.desktop|share/metainfo/$app_id\.metainfo\.xml|share/icons/hicolor/[0-9]+x[0-9]+/apps/$app_id\.png)$" || true)
[[ -z "$unexpected" ]] || fail "installed beyond the program: $unexpected"

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "installed layout as expected"
