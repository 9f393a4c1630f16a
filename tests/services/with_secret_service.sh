#!/usr/bin/env bash
# Runs a test inside its own D-Bus session with an unlocked gnome-keyring Secret Service, so the real
# keychain plug-in is exercised without touching the user's keyring.
set -euo pipefail
test_binary=$1
shift
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
# No display: the keyring's prompts (unlocking a locked keyring) fail at once instead of waiting on a dialog.
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Unlocking with a password makes the daemon create the "login" collection without prompting.
exec dbus-run-session -- bash -c '
    eval "$(printf "quorvane-test" | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
    exec "$0" "$@"
' "$test_binary" "$@"
