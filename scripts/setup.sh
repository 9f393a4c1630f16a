#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a fresh Debian bookworm machine.
# Idempotent: it installs only what is missing, as root or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

DEB_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config clang clang-format libclang-rt-14-dev lld openssl
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-websockets-dev qt6-pdf-dev qt6-httpserver-dev
    qt6-translations-l10n qt6-l10n-tools qcoro-qt6-dev qtkeychain-qt6-dev libgl-dev
    qt6-multimedia-dev libprotobuf-dev protobuf-compiler iproute2 util-linux
    fonts-material-design-icons-iconfont fonts-inter fonts-noto-core
    xvfb xauth x11-apps x11-utils imagemagick xdotool at-spi2-core python3-gi gir1.2-atspi-2.0
    g++-mingw-w64-x86-64-posix dpkg-dev
    dbus dbus-daemon gnome-keyring libsecret-1-dev
    nodejs npm
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${DEB_PACKAGES[@]}"; do
    # nodejs may come from elsewhere with npm bundled: a working npm is enough.
    if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
    if [ "$p" = nodejs ] && command -v node >/dev/null 2>&1; then continue; fi
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Node packages of the tools (the platform and media stand-ins, the Socket.IO peer, the font package, LiveKit's
# client core for the media_room plug-in), from their lock files.
for lock in tools/*/package-lock.json; do
    [ -e "$lock" ] || continue
    dir=$(dirname "$lock")
    stamp="$dir/node_modules/.installed-lock"
    if [ ! -f "$stamp" ] || ! cmp -s "$lock" "$stamp"; then
        echo "setup: npm ci in $dir"
        (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
        cp "$lock" "$stamp"
    fi
done
