#!/usr/bin/env node
// A real socket.io v4 server for the Socket.IO client's interop tests and benchmark.
//
// Options: --port N (0: any free port), --ping-interval MS, --ping-timeout MS, --max-payload BYTES,
// --tls-cert FILE --tls-key FILE, --tokens A,B (only these auth tokens are admitted; others are refused),
// --quiet (no event reports; for the benchmark), --exit-on-eof (end with the parent: when stdin closes).
// Prints {"type":"listening","port":N} once listening on 127.0.0.1.
//
// Reports on stdout, one JSON object a line: connect (with the auth object), refused (a refused handshake, with
// its auth object), event (name, args, whether an acknowledgement was asked for), disconnect (reason), ack (the
// client's answer to a server emit).
// Commands on stdin, one JSON object a line, each answered by {"type":"done","seq":…}:
//   {"cmd":"answer","event":E,"args":[…]|"silent":true,"delayMs":N,"times":N}  how to acknowledge E
//   {"cmd":"emit","nsp":NSP,"event":E,"args":[…],"ack":bool}                 emit to every socket of NSP
//   {"cmd":"raw","nsp":NSP,"data":TEXT}                                       send TEXT as an Engine.IO message
//   {"cmd":"emitLarge","nsp":NSP,"event":E,"bytes":N}                       emit E with one text of N "x"s
//   {"cmd":"disconnect","nsp":NSP}                                            server-side disconnect
// A token "refused" in the auth object is refused with a CONNECT_ERROR.
"use strict";

const http = require("node:http");
const https = require("node:https");
const fs = require("node:fs");
const readline = require("node:readline");
const { Server } = require("socket.io");

function option(name, fallback) {
    const i = process.argv.indexOf(name);
    return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const quiet = process.argv.includes("--quiet");
const admitted = option("--tokens") ? option("--tokens").split(",") : null;

function report(object) {
    process.stdout.write(JSON.stringify(object) + "\n");
}

const certFile = option("--tls-cert");
const keyFile = option("--tls-key");
const httpServer = certFile
    ? https.createServer({ cert: fs.readFileSync(certFile), key: fs.readFileSync(keyFile) })
    : http.createServer();

const io = new Server(httpServer, {
    transports: ["websocket"],
    pingInterval: Number(option("--ping-interval", 25000)),
    pingTimeout: Number(option("--ping-timeout", 20000)),
    maxHttpBufferSize: Number(option("--max-payload", 1e6)),
});

// event name -> { args, silent, delayMs, times }
const answers = new Map();

function answer(event, args, ack) {
    const script = answers.get(event);
    if (!script) {
        ack(...args); // echo by default
        return;
    }
    if (script.times !== undefined && --script.times <= 0)
        answers.delete(event);
    if (script.silent)
        return;
    const send = () => ack(...(script.args || []));
    if (script.delayMs)
        setTimeout(send, script.delayMs);
    else
        send();
}

const benchCounts = new Map();

function attach(nsp) {
    nsp.use((socket, next) => {
        const auth = socket.handshake.auth || {};
        if (auth.token === "refused" || (admitted && !admitted.includes(auth.token))) {
            if (!quiet)
                report({ type: "refused", nsp: socket.nsp.name, auth });
            const error = new Error("unauthorized");
            error.data = { code: 401 };
            next(error);
            return;
        }
        next();
    });
    nsp.on("connection", (socket) => {
        const name = socket.nsp.name;
        report({ type: "connect", nsp: name, id: socket.id, auth: socket.handshake.auth });
        socket.onAny((event, ...rest) => {
            const ack = typeof rest[rest.length - 1] === "function" ? rest.pop() : null;
            if (event === "bench:event") {
                benchCounts.set(socket.id, (benchCounts.get(socket.id) || 0) + 1);
                return;
            }
            if (event === "bench:flush") {
                const count = benchCounts.get(socket.id) || 0;
                benchCounts.delete(socket.id);
                if (ack)
                    ack({ count });
                return;
            }
            if (event === "bench:echo") {
                if (ack)
                    ack(...rest);
                return;
            }
            if (!quiet)
                report({ type: "event", nsp: name, id: socket.id, event, args: rest, ack: !!ack });
            if (ack)
                answer(event, rest, ack);
        });
        socket.on("disconnect", (reason) => {
            if (!quiet)
                report({ type: "disconnect", nsp: name, id: socket.id, reason });
        });
    });
}

attach(io.of("/"));
attach(io.of(/^\/[\w:-]+$/));

async function run(command) {
    const nsp = io.of(command.nsp || "/");
    switch (command.cmd) {
    case "answer":
        answers.set(command.event, command);
        break;
    case "emit":
        for (const socket of await nsp.fetchSockets()) {
            if (command.ack) {
                socket.timeout(5000).emit(command.event, ...(command.args || []), (err, ...args) => {
                    report({ type: "ack", event: command.event, error: err ? String(err) : null, args });
                });
            } else {
                socket.emit(command.event, ...(command.args || []));
            }
        }
        break;
    case "emitLarge": {
        const text = "x".repeat(command.bytes);
        for (const socket of nsp.sockets.values())
            socket.emit(command.event, text);
        break;
    }
    case "raw":
        for (const socket of nsp.sockets.values())
            socket.conn.send(command.data);
        break;
    case "disconnect":
        nsp.disconnectSockets(true);
        break;
    default:
        throw new Error("unknown command " + command.cmd);
    }
}

const commands = readline.createInterface({ input: process.stdin });
if (process.argv.includes("--exit-on-eof"))
    commands.on("close", () => process.exit(0));
commands.on("line", async (line) => {
    if (!line.trim())
        return;
    const command = JSON.parse(line);
    try {
        await run(command);
        report({ type: "done", seq: command.seq });
    } catch (error) {
        report({ type: "done", seq: command.seq, error: String(error) });
    }
});

httpServer.listen(Number(option("--port", 0)), "127.0.0.1", () => {
    report({ type: "listening", port: httpServer.address().port });
});
