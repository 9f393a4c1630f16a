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
exec unshare --net --pid --fork --kill-child -- sh -c '
    set -e
    ip link set lo up
    ip link add media0 type veth peer name media1
    ip addr add 192.0.2.1/24 dev media0
    ip addr add 192.0.2.2/24 dev media1
    ip link set media0 up
    ip link set media1 up
    exec "$@"
' in_netns "$@"
