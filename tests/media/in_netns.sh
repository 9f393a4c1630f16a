#!/bin/sh
# Runs a command inside a private network namespace of its own: loopback plus a veth pair media0/media1
# addressed 192.0.2.1 and 192.0.2.2 (TEST-NET-1). libwebrtc gathers no loopback candidates, so media tests
# need real interfaces; nothing in here can reach any other network. A pid namespace too, so that whatever
# the test started (the stand-in) ends with it. The pair must not be named veth*
# (nor tap*, tun*, vmnet*): werift skips such interfaces. Needs root (as in CI).
set -e
if [ "$(id -u)" -ne 0 ]; then
    echo "in_netns.sh: media tests need root to make a network namespace" >&2
    exit 1
fi
# The namespace is set up as the demos set up theirs.
lib=$(cd "$(dirname "$0")/../../scripts/lib" && pwd)/media_netns.sh
exec unshare --net --pid --fork --kill-child -- sh -c '
    set -e
    . "$1"
    shift
    media_netns_setup
    exec "$@"
' in_netns "$lib" "$@"
