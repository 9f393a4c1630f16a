#!/usr/bin/env bash
# Socket.IO benchmark: our client and the official Node client, one after the other, against the same local
# socket.io server in the same run. 10,000 events (whiteboard strokes) sent, then 1,000 acknowledged round
# trips one at a time. Prints each client's events per second and median / 99th-percentile acknowledgement
# time, and our figures over Node's (throughput ratio ≥ 1 and latency ratios ≤ 1 meet the goal).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${QUORVANE_BUILD_DIR:-$PWD/build/release}
bench="$build/bin/socketio_bench"
peer=tools/socketio-peer
events=${SOCKETIO_BENCH_EVENTS:-10000}
acks=${SOCKETIO_BENCH_ACKS:-1000}
# Each client runs this many times, alternating; the best run of each counts (less noise from the machine).
rounds=${SOCKETIO_BENCH_ROUNDS:-3}

if [ ! -x "$bench" ]; then
    echo "socketio: $bench is missing; build the release preset first" >&2
    exit 1
fi

work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

node "$peer/server.js" --quiet > "$work/server.out" &
server_pid=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's/.*"listening","port":\([0-9]*\).*/\1/p' "$work/server.out")
    [ -n "$port" ] && break
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "socketio: the socket.io server did not start" >&2
    exit 1
fi
url="http://127.0.0.1:$port/bench"

for round in $(seq "$rounds"); do
    "$bench" "$url" "$events" "$acks" >> "$work/quorvane.jsonl"
    node "$peer/bench-client.js" "$url" "$events" "$acks" >> "$work/node.jsonl"
done

node - "$work/quorvane.jsonl" "$work/node.jsonl" "$events" "$acks" <<'JS'
const fs = require("node:fs");
const [ours, theirs, events, acks] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, "utf8").trim().split("\n").map((l) => JSON.parse(l));
const best = (runs) => ({
    eventsPerSecond: Math.max(...runs.map((r) => r.eventsPerSecond)),
    ackMedianMs: Math.min(...runs.map((r) => r.ackMedianMs)),
    ackP99Ms: Math.min(...runs.map((r) => r.ackP99Ms)),
});
const q = best(read(ours));
const n = best(read(theirs));
const row = (name, r) =>
    `${name.padEnd(18)} ${r.eventsPerSecond.toFixed(0).padStart(10)} ev/s   ack median ${r.ackMedianMs.toFixed(3)} ms   ack p99 ${r.ackP99Ms.toFixed(3)} ms`;
console.log(`socket.io server on loopback; ${events} events, ${acks} acknowledged round trips`);
console.log(row("quorvane", q));
console.log(row("socket.io-client", n));
const throughput = q.eventsPerSecond / n.eventsPerSecond;
const median = q.ackMedianMs / n.ackMedianMs;
const p99 = q.ackP99Ms / n.ackP99Ms;
console.log(`ratio (quorvane / node): throughput ${throughput.toFixed(2)}  ack median ${median.toFixed(2)}  ack p99 ${p99.toFixed(2)}`);
const met = throughput >= 1 && median <= 1 && p99 <= 1;
console.log(met ? "goal met" : "goal not met: throughput ratio >= 1 and latency ratios <= 1 wanted");
JS
