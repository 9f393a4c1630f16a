"use strict";
// The baseline of the media benchmark: LiveKit's Node client (@livekit/rtc-node, over the same client core
// and version as the media_room plug-in) receiving the same stream from the same stand-in.
//   node node_client.cjs URL TOKEN UID SECONDS
// Joins, converts each frame of participant UID's video to RGBA (what a painter needs, as the plug-in's
// frames are) and prints one JSON line: join-to-first-frame time, then the CPU time and the frames over
// SECONDS seconds after the first frame.
const path = require("node:path");
const { createRequire } = require("node:module");

// The client logs to standard output below "info" unless in production: keep the output to the one line.
process.env.NODE_ENV = "production";
const root = path.resolve(__dirname, "../..");
const rtc = createRequire(path.join(root, "tools/livekit-ffi/package.json"))("@livekit/rtc-node");

const [url, token, uid, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText);
if (!url || !token || !uid || !(seconds > 0)) {
    console.error("usage: node node_client.cjs URL TOKEN UID SECONDS");
    process.exit(2);
}

const cpuMs = () => {
    const usage = process.cpuUsage();
    return (usage.user + usage.system) / 1000;
};

async function main() {
    const room = new rtc.Room();
    let started = false;
    const done = new Promise((resolve, reject) => {
        const watch = async (track, publication, participant) => {
            if (started || track.kind !== rtc.TrackKind.KIND_VIDEO || participant.identity !== uid)
                return;
            started = true;
            let first = -1;
            let cpuAtFirst = 0;
            let frames = 0;
            let last = null;
            const end = () => {
                resolve({ client: "rtc-node", firstFrameMs: first, cpuMs: cpuMs() - cpuAtFirst, seconds, frames,
                          width: last ? last.width : 0, height: last ? last.height : 0 });
            };
            try {
                for await (const event of new rtc.VideoStream(track)) {
                    last = event.frame.convert(rtc.VideoBufferType.RGBA);
                    if (first < 0) {
                        first = Number(process.hrtime.bigint() - joinStart) / 1e6;
                        cpuAtFirst = cpuMs();
                        setTimeout(end, seconds * 1000);
                        continue;
                    }
                    frames++;
                }
            } catch (error) {
                reject(error);
            }
        };
        room.on(rtc.RoomEvent.TrackSubscribed, watch);
    });
    const joinStart = process.hrtime.bigint();
    await room.connect(url, token, { autoSubscribe: true, dynacast: false, singlePeerConnection: false,
                                     rtcConfig: { iceServers: [] } });
    for (const participant of room.remoteParticipants.values())
        for (const publication of participant.trackPublications.values())
            if (publication.track)
                room.emit(rtc.RoomEvent.TrackSubscribed, publication.track, publication, participant);
    const timeout = new Promise((_, reject) => setTimeout(() => reject(new Error("no frame within 30 s")), 30000));
    const result = await Promise.race([done, timeout]);
    console.log(JSON.stringify(result));
    await room.disconnect();
    await rtc.dispose();
    process.exit(0);
}

main().catch((error) => {
    console.error("node_client:", error.message || error);
    process.exit(1);
});
