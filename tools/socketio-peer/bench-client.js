#!/usr/bin/env node
// The official socket.io-client doing what bench/socketio/socketio_bench does, for comparison.
//   node bench-client.js URL EVENTS ACKS
"use strict";

const { io } = require("socket.io-client");

const [url, events, acks] = [process.argv[2], Number(process.argv[3]), Number(process.argv[4])];
const kAckTimeout = 10000;
const kWarmUpEvents = 1000;
const kWarmUpAcks = 100;

function strokePayload() {
    const points = [];
    for (let i = 0; i < 8; ++i)
        points.push([10.5 + i, 20.25 + i]);
    return { sessionId: "bench", strokes: [{ points, color: "black", width: 3 }] };
}

async function sendEvents(socket, count) {
    const payload = strokePayload();
    for (let i = 0; i < count; ++i)
        socket.emit("bench:event", payload);
    const answer = await socket.timeout(kAckTimeout).emitWithAck("bench:flush");
    if (answer.count !== count)
        throw new Error(`server counted ${answer.count} of ${count} events`);
}

async function roundTrips(socket, count) {
    const times = [];
    for (let i = 0; i < count; ++i) {
        const start = process.hrtime.bigint();
        await socket.timeout(kAckTimeout).emitWithAck("bench:echo", i);
        times.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    return times;
}

function percentile(values, p) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)];
}

async function main() {
    const socket = io(url, { transports: ["websocket"], reconnection: false });
    await new Promise((resolve, reject) => {
        socket.once("connect", resolve);
        socket.once("connect_error", reject);
    });
    await sendEvents(socket, kWarmUpEvents);
    await roundTrips(socket, kWarmUpAcks);

    const start = process.hrtime.bigint();
    await sendEvents(socket, events);
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const times = await roundTrips(socket, acks);
    socket.close();
    console.log(JSON.stringify({
        client: "socket.io-client",
        eventsPerSecond: events / seconds,
        ackMedianMs: percentile(times, 0.5),
        ackP99Ms: percentile(times, 0.99),
    }));
}

main().catch((error) => {
    console.error("bench-client:", error.message);
    process.exit(1);
});
