# The private network namespace the demos run in (scripts/run.sh, scripts/class_demo.sh), and the media stand-in
# inside it. Sourced, not run.
#
# LiveKit's client core gathers no loopback candidates, and a demo must not listen beyond loopback: so the demo
# runs in a network namespace of its own with loopback plus the interface pair media0/media1 in 192.0.2.0/24, and
# serves media on media0's address. A pid namespace goes with it, so that everything the demo started ends with
# it. No STUN or TURN server is configured anywhere; nothing leaves the namespace.

# The address the media stand-in listens on inside the namespace.
media_netns_host=192.0.2.1

# media_netns_enter NAME=VALUE... COMMAND...: runs COMMAND (normally the calling script again) as the first process
# of a new network and pid namespace, with the variables set. Does not return.
media_netns_enter() {
    exec unshare --net --pid --fork --kill-child --mount-proc -- env "$@"
}

# media_netns_setup: in the namespace's first process, brings loopback up and makes the pair. That process ignores
# signals it has no handler for (it is a pid namespace's init), hence the trap.
media_netns_setup() {
    trap 'exit 130' INT TERM
    ip link set lo up
    ip link add media0 type veth peer name media1
    ip addr add 192.0.2.1/24 dev media0
    ip addr add 192.0.2.2/24 dev media1
    ip link set media0 up
    ip link set media1 up
}

# media_standin_start ROOT HOST LOG: starts the media stand-in of ROOT on HOST (any free port, its log in LOG) and
# waits up to 20 s for it to listen. On success exports QUORVANE_MEDIA_URL and QUORVANE_MEDIA_PLAIN_HOST (plain
# ws:// is allowed to this one address only), sets media_standin_pid and returns 0; otherwise returns 1.
media_standin_start() {
    local root=$1 host=$2 log=$3 port_file
    port_file=$(mktemp)
    node "$root/tools/media-standin/src/server.js" --host "$host" --port 0 --ice-address "$host" \
        --port-file "$port_file" >"$log" 2>&1 &
    media_standin_pid=$!
    local _
    for _ in $(seq 200); do
        [ -s "$port_file" ] && break
        kill -0 "$media_standin_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$port_file" ]; then
        rm -f "$port_file"
        return 1
    fi
    export QUORVANE_MEDIA_URL="ws://$host:$(cat "$port_file")"
    export QUORVANE_MEDIA_PLAIN_HOST=$host
    rm -f "$port_file"
}
