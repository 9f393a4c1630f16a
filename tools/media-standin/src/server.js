#!/usr/bin/env node
"use strict";
// Stand-in of the media server (a LiveKit server) for the tests and the demo: LiveKit signalling over a
// WebSocket at /rtc (and /rtc/v1), room tokens checked with the shared API key, RTP forwarded between the
// participants of a room by werift. A stand-in, not an SFU: no simulcast, no congestion control, no TURN.
//
// Options: --host ADDR (default 127.0.0.1) --port N (0 picks one) --ice-address ADDR (the address media
// flows on; libwebrtc ignores loopback, so tests use an address in a private network namespace)
// --port-file FILE (written once listening) --verbose
const http = require("http");
const fs = require("fs");
const { WebSocketServer } = require("ws");
const proto = require("@livekit/protocol");
const { TokenVerifier } = require("livekit-server-sdk");
const { apiKey, apiSecret } = require("./keys");
const { Room, Participant } = require("./room");

function parseArgs(argv) {
  const args = { host: "127.0.0.1", port: 7880, iceAddress: null, portFile: null, verbose: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === "--host") args.host = argv[++i];
    else if (a === "--port") args.port = Number(argv[++i]);
    else if (a === "--ice-address") args.iceAddress = argv[++i];
    else if (a === "--port-file") args.portFile = argv[++i];
    else if (a === "--verbose") args.verbose = true;
    else {
      console.error(`media-standin: unknown option ${a}`);
      process.exit(2);
    }
  }
  return args;
}

const args = parseArgs(process.argv.slice(2));
const log = (text) => console.log(`media-standin: ${text}`);
const debug = args.verbose ? log : () => {};
const verifier = new TokenVerifier(apiKey, apiSecret);
const rooms = new Map();

function roomNamed(name) {
  let room = rooms.get(name);
  if (!room) {
    room = new Room(name, { onEmpty: (r) => r.participants.size === 0 && rooms.delete(r.name) });
    rooms.set(name, room);
  }
  return room;
}

function tokenOf(request, url) {
  const header = request.headers.authorization || "";
  if (header.toLowerCase().startsWith("bearer ")) return header.slice(7).trim();
  return url.searchParams.get("access_token");
}

async function admit(request) {
  const url = new URL(request.url, "http://standin");
  const token = tokenOf(request, url);
  if (!token) throw Object.assign(new Error("no token"), { status: 401 });
  let claims;
  try {
    claims = await verifier.verify(token);
  } catch (e) {
    throw Object.assign(new Error(`bad token: ${e.message}`), { status: 401 });
  }
  const grant = claims.video || {};
  if (!grant.roomJoin || !grant.room || !claims.sub)
    throw Object.assign(new Error("token does not grant joining a room"), { status: 401 });
  let joinRequest = null;
  const wrapped = url.searchParams.get("join_request");
  if (wrapped) {
    const w = proto.WrappedJoinRequest.fromBinary(Buffer.from(wrapped, "base64"));
    if (w.compression !== proto.WrappedJoinRequest_Compression.NONE)
      throw Object.assign(new Error("compressed join requests are not supported"), { status: 400 });
    joinRequest = proto.JoinRequest.fromBinary(w.joinRequest);
  }
  return { url, claims, grant, joinRequest };
}

// The server API (Twirp, JSON) the platform calls, as it would call a LiveKit server's RoomService:
// UpdateParticipant changes a connected participant's permissions (a student granted or denied the right to
// publish). The caller's token must carry roomAdmin for that room. A permission that no longer allows
// publishing unpublishes the participant's tracks, as LiveKit does.
const ROOM_SERVICE = "/twirp/livekit.RoomService/";
const MAX_API_BODY = 64 * 1024;

function twirpError(response, status, code, msg) {
  response.writeHead(status, { "content-type": "application/json" }).end(JSON.stringify({ code, msg }));
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    request.on("data", (chunk) => {
      size += chunk.length;
      if (size > MAX_API_BODY) {
        reject(Object.assign(new Error("body too large"), { status: 413 }));
        request.destroy();
        return;
      }
      chunks.push(chunk);
    });
    request.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    request.on("error", reject);
  });
}

async function roomService(request, response, method) {
  if (request.method !== "POST") return twirpError(response, 405, "bad_route", "POST only");
  if (method !== "UpdateParticipant") return twirpError(response, 404, "bad_route", `no method ${method}`);
  const header = request.headers.authorization || "";
  let claims;
  try {
    if (!header.toLowerCase().startsWith("bearer ")) throw new Error("no token");
    claims = await verifier.verify(header.slice(7).trim());
  } catch (e) {
    return twirpError(response, 401, "unauthenticated", `bad token: ${e.message}`);
  }
  let update;
  try {
    update = proto.UpdateParticipantRequest.fromJson(JSON.parse(await readBody(request)), {
      ignoreUnknownFields: true,
    });
  } catch (e) {
    return twirpError(response, e.status || 400, "malformed", `undecodable request: ${e.message}`);
  }
  const grant = claims.video || {};
  if (!grant.roomAdmin || grant.room !== update.room) {
    return twirpError(response, 403, "permission_denied", "the token does not administer this room");
  }
  const participant = rooms.get(update.room)?.participants.get(update.identity);
  if (!participant) return twirpError(response, 404, "not_found", "participant not found");
  if (update.permission) participant.setPermission(update.permission);
  log(`${participant.identity}: permission updated (publish ${participant.permission.canPublish})`);
  response.writeHead(200, { "content-type": "application/json" }).end(participant.info().toJsonString());
}

const server = http.createServer(async (request, response) => {
  // Clients ask this when a WebSocket upgrade fails, to tell a refused token from an unreachable server.
  const url = new URL(request.url, "http://standin");
  if (url.pathname.startsWith(ROOM_SERVICE)) {
    try {
      await roomService(request, response, url.pathname.slice(ROOM_SERVICE.length));
    } catch (e) {
      twirpError(response, 500, "internal", e.message);
    }
    return;
  }
  if (url.pathname.startsWith("/rtc") && url.pathname.endsWith("/validate")) {
    try {
      await admit(request);
      response.writeHead(200, { "content-type": "text/plain" }).end("success");
    } catch (e) {
      response.writeHead(e.status || 500, { "content-type": "text/plain" }).end(e.message);
    }
    return;
  }
  response.writeHead(404).end();
});

const wss = new WebSocketServer({ noServer: true });

server.on("upgrade", async (request, socket, head) => {
  const path = new URL(request.url, "http://standin").pathname.replace(/\/+$/, "");
  if (path !== "/rtc" && path !== "/rtc/v1") {
    socket.end("HTTP/1.1 404 Not Found\r\n\r\n");
    return;
  }
  let admitted;
  try {
    admitted = await admit(request);
  } catch (e) {
    log(`join refused: ${e.message}`);
    socket.end(`HTTP/1.1 ${e.status || 500} Refused\r\nContent-Length: 0\r\n\r\n`);
    return;
  }
  wss.handleUpgrade(request, socket, head, (ws) => onJoin(ws, admitted));
});

function onJoin(ws, { claims, grant, joinRequest }) {
  // A hidden participant (the platform's observers) is never shown to the others and never publishes.
  const hidden = grant.hidden === true;
  const permission = new proto.ParticipantPermission({
    canSubscribe: grant.canSubscribe !== false,
    canPublish: !hidden && grant.canPublish !== false,
    canPublishData: !hidden && grant.canPublishData !== false,
    hidden,
  });
  const participant = new Participant({
    identity: claims.sub,
    name: claims.name || "",
    permission,
    ws,
    config: { iceAddress: args.iceAddress },
    log,
  });
  const room = roomNamed(grant.room);
  log(`${participant.identity} joins ${room.name} (publish ${permission.canPublish}${hidden ? ", hidden" : ""})`);

  participant.room = room;
  participant.send(
    "join",
    new proto.JoinResponse({
      room: room.info(),
      participant: participant.info(),
      otherParticipants: room.visibleOthers(participant).map((p) => p.info()),
      serverVersion: "1.8.0",
      iceServers: [],
      subscriberPrimary: true,
      pingTimeout: 15,
      pingInterval: 5,
      serverInfo: new proto.ServerInfo({
        edition: proto.ServerInfo_Edition.Standard,
        version: "1.8.0",
        protocol: 15,
        nodeId: "standin",
      }),
      clientConfiguration: new proto.ClientConfiguration({}),
    }),
  );
  participant.startSubscriber();
  room.join(participant);

  if (joinRequest) {
    for (const request of joinRequest.addTrackRequests) participant.addTrack(request);
    if (joinRequest.publisherOffer) participant.onPublisherOffer(joinRequest.publisherOffer).catch(fail);
  }

  function fail(e) {
    log(`${participant.identity}: ${e.message}`);
  }

  ws.on("message", (data) => {
    let request;
    try {
      request = proto.SignalRequest.fromBinary(new Uint8Array(data));
    } catch (e) {
      log(`${participant.identity}: undecodable signal message`);
      return;
    }
    const { case: kind, value } = request.message;
    debug(`${participant.identity} → ${kind}`);
    switch (kind) {
      case "offer":
        participant.onPublisherOffer(value).catch(fail);
        break;
      case "answer":
        participant.onSubscriberAnswer(value).catch(fail);
        break;
      case "trickle":
        participant.onTrickle(value).catch(fail);
        break;
      case "addTrack":
        participant.addTrack(value);
        break;
      case "mute":
        participant.setMuted(value.sid, value.muted);
        break;
      case "leave":
        participant.send("leave", new proto.LeaveRequest({ canReconnect: false }));
        participant.close("leave");
        break;
      case "ping":
        participant.send("pong", BigInt(Date.now()));
        break;
      case "pingReq":
        participant.send(
          "pongResp",
          new proto.Pong({ lastPingTimestamp: value.timestamp, timestamp: BigInt(Date.now()) }),
        );
        break;
      default:
        // subscription, track settings, layers, metadata …: nothing to do for a stand-in.
        break;
    }
  });
  ws.on("close", () => participant.close("connection closed"));
  ws.on("error", () => participant.close("connection error"));
}

server.listen(args.port, args.host, () => {
  const { port } = server.address();
  if (args.portFile) fs.writeFileSync(args.portFile, String(port));
  log(`listening on ws://${args.host}:${port} (media on ${args.iceAddress || "every interface"})`);
});

for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    for (const room of rooms.values()) for (const p of room.participants.values()) p.close("shutdown");
    server.close();
    process.exit(0);
  });
}
