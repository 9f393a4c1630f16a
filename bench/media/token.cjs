"use strict";
// Room tokens for the media benchmark, signed with the stand-ins' shared demo key pair.
//   node token.cjs IDENTITY ROOM
const path = require("node:path");
const { createRequire } = require("node:module");

const root = path.resolve(__dirname, "../..");
const { AccessToken } = createRequire(path.join(root, "tools/media-standin/package.json"))("livekit-server-sdk");
const { apiKey, apiSecret } = require(path.join(root, "tools/media-standin/src/keys.js"));

const [identity, room] = process.argv.slice(2);
const token = new AccessToken(apiKey, apiSecret, { identity, ttl: "1h" });
token.addGrant({ room, roomJoin: true, canPublish: true, canSubscribe: true });
token.toJwt().then((jwt) => console.log(jwt));
