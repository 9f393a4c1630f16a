'use strict';
// Media room tokens: GET /rtc/token?channelName=…&role=publisher|subscriber gives the media server's address
// and a LiveKit room token for the signed-in user. The session's teacher may publish everything; a student
// publishes only what the per-room grant table allows (nothing until the teacher grants it); an observer (any
// other user who is not a student) is hidden and publishes nothing. The classroom events drive the table through
// `setGrant`.
const express = require('express');
const { AccessToken, RoomServiceClient } = require('livekit-server-sdk');
const { badRequest, sendData } = require('../http');
const { apiKey, apiSecret } = require('../media/keys');

// Where the media stand-in listens; scripts/run.sh and the tests set it.
const MEDIA_URL = () => process.env.QUORVANE_MEDIA_URL || 'ws://127.0.0.1:7880';
const FIRST_MEDIA_UID = 1001;
const TOKEN_TTL = '2h';

// Per-store state, dropped with the store's data on reset.
const states = new WeakMap();
function rtcState(store) {
    let state = states.get(store.data);
    if (!state) {
        state = { uids: new Map(), nextUid: FIRST_MEDIA_UID, rooms: new Map() };
        states.set(store.data, state);
    }
    return state;
}

// A stable numeric media user id per user: LiveKit identities are its decimal text.
function mediaUid(store, userId) {
    const state = rtcState(store);
    if (!state.uids.has(userId)) state.uids.set(userId, state.nextUid++);
    return state.uids.get(userId);
}

// The teacher of the class session whose media room this is, when the data has one.
function sessionTeacher(store, name) {
    const sessions = Array.isArray(store.data.classSessions) ? store.data.classSessions : [];
    const record = sessions.find((s) => s && typeof s === 'object' && s.agoraChannel === name);
    return record && typeof record.teacherId === 'string' ? record.teacherId : null;
}

function room(store, name) {
    const state = rtcState(store);
    if (!state.rooms.has(name)) state.rooms.set(name, { teacherId: sessionTeacher(store, name), grants: new Map() });
    return state.rooms.get(name);
}

// What a student may publish in a room: { mic, cam }, both false until granted. A student already in the media
// room gets the new right at once, as the platform tells a LiveKit server (RoomService.UpdateParticipant): a
// connection made with a subscriber token could otherwise never publish. Resolves once the media server has
// answered; a student not connected there (or a media server that is down) takes the right with the next token.
function setGrant(store, roomName, userId, { mic = false, cam = false } = {}) {
    const grant = { mic: mic === true, cam: cam === true };
    const r = room(store, roomName);
    r.grants.set(userId, grant);
    if (r.teacherId === userId) return Promise.resolve(false);
    const client = new RoomServiceClient(MEDIA_URL(), apiKey, apiSecret, { requestTimeout: 5, failover: false });
    return client.updateParticipant(roomName, String(mediaUid(store, userId)), {
        permission: { canSubscribe: true, canPublish: grant.mic || grant.cam, canPublishData: true },
    }).then(() => true, () => false);
}

// The teacher of a room: the teacher of its class session when the data has one, else the one set here, else the
// first teacher to ask. So a student who joins before the teacher still learns the teacher's media user id.
function setTeacher(store, roomName, userId) {
    room(store, roomName).teacherId = userId;
}

module.exports = function rtcRoutes(store) {
    const router = express.Router();

    router.get('/rtc/token', async (req, res, next) => {
        try {
            const channelName = typeof req.query.channelName === 'string' ? req.query.channelName.trim() : '';
            if (channelName === '') throw badRequest('اسم غرفة الوسائط مطلوب.');
            const publisher = req.query.role === 'publisher';
            const user = req.user;
            const r = room(store, channelName);
            if (user.role === 'TEACHER' && r.teacherId === null) r.teacherId = user.id;
            const isTeacher = r.teacherId === user.id;
            // Anyone else who is not a student (a supervisor, or a supervising teacher in another teacher's class)
            // observes: hidden from the room's participant lists and never publishing, whatever it asked for.
            const observer = !isTeacher && user.role !== 'STUDENT';
            const grant = isTeacher ? { mic: true, cam: true }
                : (observer ? { mic: false, cam: false } : (r.grants.get(user.id) ?? { mic: false, cam: false }));
            const mayPublish = !observer && publisher && (isTeacher || grant.mic || grant.cam);

            const uid = mediaUid(store, user.id);
            const token = new AccessToken(apiKey, apiSecret, {
                identity: String(uid),
                name: user.displayName ?? '',
                ttl: TOKEN_TTL,
            });
            token.addGrant({
                room: channelName,
                roomJoin: true,
                canSubscribe: true,
                canPublish: mayPublish,
                canPublishData: !observer,
                hidden: observer,
            });
            const answer = {
                appId: MEDIA_URL(),
                token: await token.toJwt(),
                uid,
                canPublish: !observer && (isTeacher || publisher),
                mic: grant.mic,
                cam: grant.cam,
            };
            if (r.teacherId !== null) answer.teacherUid = mediaUid(store, r.teacherId);
            sendData(res, answer);
        } catch (error) {
            next(error);
        }
    });

    return router;
};

module.exports.setGrant = setGrant;
module.exports.setTeacher = setTeacher;
module.exports.mediaUid = mediaUid;
