"use strict";
// Rooms, participants and the RTP forwarding between them. One publisher connection and one subscriber
// connection per participant, as a LiveKit server would with single_peer_connection off.
const path = require("path");
const werift = require("werift");
const proto = require("@livekit/protocol");

const { RTCPeerConnection, MediaStreamTrack, useVP8, useOPUS } = werift;

// werift's ICE agent falls back to a public STUN server when none is configured, even with iceServers: [].
// Nothing may ever leave the machine: switch server-reflexive gathering off at the source.
const iceModule = require(path.join(path.dirname(require.resolve("werift")), "../../ice/src"));
const originalGather = iceModule.Connection.prototype.getCandidatePromises;
iceModule.Connection.prototype.getCandidatePromises = function (...args) {
  this.stunServer = undefined;
  this.turnServer = undefined;
  return originalGather.apply(this, args);
};

let nextId = 1;
const makeSid = (prefix) => `${prefix}_${(nextId++).toString(36).padStart(8, "0")}`;

const SignalTarget = { PUBLISHER: 0, SUBSCRIBER: 1 };

// An answer rejects exactly the m-sections the offer rejects (port 0). werift rejects inactive sections that the
// offer keeps (a transceiver whose track the server unpublished): when such a section carries the bundle's
// transport, libwebrtc then refuses the whole answer. Nor does werift reject what the offer rejected.
function answerAsOffered(offer, answer) {
  const sections = (sdp) => sdp.split(/\r\n(?=m=)/);
  const offered = sections(offer).slice(1);
  const answered = sections(answer);
  const rejectedMids = [];
  for (let i = 0; i < offered.length && i + 1 < answered.length; i++) {
    const rejected = /^m=\S+ 0 /.test(offered[i]);
    answered[i + 1] = answered[i + 1].replace(/^m=(\S+) (\d+) /, (line, kind, port) =>
      rejected ? `m=${kind} 0 ` : `m=${kind} ${port === "0" ? "9" : port} `,
    );
    const mid = /\r\na=mid:(\S+)/.exec(answered[i + 1]);
    if (rejected && mid) rejectedMids.push(mid[1]);
  }
  answered[0] = answered[0].replace(/^a=group:BUNDLE (.*)$/m, (line, mids) => {
    const kept = mids.split(" ").filter((mid) => !rejectedMids.includes(mid));
    return `a=group:BUNDLE ${kept.join(" ")}`;
  });
  return answered.join("\r\n");
}

class Room {
  constructor(name, options) {
    this.name = name;
    this.sid = makeSid("RM");
    this.options = options;
    this.participants = new Map(); // identity → Participant
    this.createdAt = Date.now();
  }

  info() {
    return new proto.Room({
      sid: this.sid,
      name: this.name,
      creationTime: BigInt(Math.floor(this.createdAt / 1000)),
      numParticipants: [...this.participants.values()].filter((p) => !p.hidden).length,
    });
  }

  others(participant) {
    return [...this.participants.values()].filter((p) => p !== participant);
  }

  // The others as a participant sees them: hidden participants (observers) are never shown to anyone.
  visibleOthers(participant) {
    return this.others(participant).filter((p) => !p.hidden);
  }

  join(participant) {
    const old = this.participants.get(participant.identity);
    if (old) old.close("duplicate identity");
    this.participants.set(participant.identity, participant);
    participant.room = this;
    this.broadcastUpdate(participant);
    for (const other of this.others(participant)) {
      for (const track of other.tracks.values()) participant.subscribe(other, track);
    }
  }

  leave(participant) {
    if (this.participants.get(participant.identity) !== participant) return;
    this.participants.delete(participant.identity);
    participant.state = proto.ParticipantInfo_State.DISCONNECTED;
    for (const other of this.participants.values()) other.dropSubscriptionsFrom(participant);
    this.broadcastUpdate(participant);
    this.options.onEmpty?.(this);
  }

  broadcastUpdate(changed) {
    if (changed.hidden) return;
    for (const other of this.others(changed)) {
      other.send("update", new proto.ParticipantUpdate({ participants: [changed.info()] }));
    }
  }

  trackPublished(publisher, track) {
    this.broadcastUpdate(publisher);
    for (const other of this.others(publisher)) other.subscribe(publisher, track);
  }
}

class Participant {
  constructor({ identity, name, permission, ws, config, log }) {
    this.sid = makeSid("PA");
    this.identity = identity;
    this.name = name;
    this.permission = permission;
    this.ws = ws;
    this.config = config;
    this.log = log;
    this.state = proto.ParticipantInfo_State.ACTIVE;
    this.joinedAt = Date.now();
    this.tracks = new Map(); // sid → published track
    this.pendingTracks = []; // add_track requests waiting for their media
    this.subscriptions = new Map(); // track sid → {sender, transceiver, publisher, track}
    this.pub = null;
    this.sub = null;
    this.subNegotiating = false;
    this.subNeedsOffer = false;
    this.candidates = { [SignalTarget.PUBLISHER]: [], [SignalTarget.SUBSCRIBER]: [] };
    this.closed = false;
  }

  info() {
    return new proto.ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      state: this.state,
      tracks: [...this.tracks.values()].map((t) => t.info),
      joinedAt: BigInt(Math.floor(this.joinedAt / 1000)),
      joinedAtMs: BigInt(this.joinedAt),
      permission: this.permission,
      isPublisher: this.tracks.size > 0,
      version: 1,
    });
  }

  send(kind, value) {
    if (this.closed || this.ws.readyState !== 1) return;
    const message = new proto.SignalResponse({ message: { case: kind, value } });
    this.ws.send(Buffer.from(message.toBinary()));
  }

  peerConnection(target) {
    const pc = new RTCPeerConnection({
      iceServers: [],
      iceUseIpv6: false,
      bundlePolicy: "max-bundle",
      iceInterfaceAddresses: this.config.iceAddress ? { udp4: this.config.iceAddress } : undefined,
      codecs: {
        video: [useVP8({ payloadType: 96 })],
        audio: [useOPUS({ payloadType: 111 })],
      },
    });
    pc.onIceCandidate.subscribe((candidate) => {
      if (!candidate) return;
      this.send(
        "trickle",
        new proto.TrickleRequest({ candidateInit: JSON.stringify(candidate.toJSON()), target }),
      );
    });
    return pc;
  }

  // --- publishing

  addTrack(request) {
    if (!this.permission.canPublish) {
      this.log(`${this.identity}: add_track refused (no publish right)`);
      return;
    }
    const info = new proto.TrackInfo({
      sid: makeSid("TR"),
      type: request.type,
      name: request.name,
      muted: request.muted,
      width: request.width,
      height: request.height,
      source: request.source,
      mimeType: request.type === proto.TrackType.VIDEO ? "video/VP8" : "audio/opus",
      disableDtx: request.disableDtx,
      stereo: request.stereo,
    });
    this.pendingTracks.push({ cid: request.cid, info });
    this.send("trackPublished", new proto.TrackPublishedResponse({ cid: request.cid, track: info }));
  }

  async onPublisherOffer(description) {
    if (!this.pub) {
      this.pub = this.peerConnection(SignalTarget.PUBLISHER);
      this.pub.ontrack = ({ track, transceiver }) => this.onPublishedMedia(track, transceiver);
    }
    await this.pub.setRemoteDescription({ type: "offer", sdp: description.sdp });
    await this.flushCandidates(SignalTarget.PUBLISHER);
    const answer = await this.pub.createAnswer();
    await this.pub.setLocalDescription(answer);
    this.send(
      "answer",
      new proto.SessionDescription({
        type: "answer",
        sdp: answerAsOffered(description.sdp, this.pub.localDescription.sdp),
        id: description.id,
      }),
    );
  }

  onPublishedMedia(track, transceiver) {
    const kind = track.kind;
    const cid = transceiver.receiver.remoteTrackId;
    const typeOf = (info) => (info.type === proto.TrackType.VIDEO ? "video" : "audio");
    let index = this.pendingTracks.findIndex((p) => p.cid === cid);
    if (index < 0) index = this.pendingTracks.findIndex((p) => typeOf(p.info) === kind);
    if (index < 0) {
      this.log(`${this.identity}: ${kind} media without add_track (cid ${cid}), ignored`);
      return;
    }
    const [{ info }] = this.pendingTracks.splice(index, 1);
    const published = { info, kind, track, transceiver, lastPli: 0 };
    this.tracks.set(info.sid, published);
    track.onReceiveRtp.subscribe((rtp) => this.forward(published, rtp));
    this.log(`${this.identity}: publishes ${kind} ${info.sid}`);
    this.room?.trackPublished(this, published);
  }

  forward(published, rtp) {
    for (const other of this.room?.participants.values() ?? []) {
      const sub = other.subscriptions.get(published.info.sid);
      if (!sub) continue;
      const copy = rtp.clone();
      copy.header.extensions = [];
      copy.header.extension = false;
      sub.sender.sendRtp(copy).catch(() => {});
    }
  }

  requestKeyFrame(published) {
    const now = Date.now();
    if (published.kind !== "video" || now - published.lastPli < 300) return;
    published.lastPli = now;
    const ssrc = published.track.ssrc;
    if (ssrc) published.transceiver.receiver.sendRtcpPLI(ssrc).catch(() => {});
  }

  setMuted(trackSid, muted) {
    const published = this.tracks.get(trackSid);
    if (!published) return;
    published.info.muted = muted;
    this.room?.broadcastUpdate(this);
    if (!muted) this.requestKeyFrame(published);
  }

  // The server changed what this participant may do: it and the others are told; without the right to publish
  // its tracks are unpublished (the others' subscriptions to them end), and the participant hears of each with
  // track_unpublished, so that it publishes anew once the right comes back.
  // A hidden participant (an observer) stays hidden and never publishes, whatever the update says.
  get hidden() {
    return this.permission?.hidden === true;
  }

  setPermission(permission) {
    const hidden = this.hidden;
    this.permission = new proto.ParticipantPermission(permission);
    if (hidden) Object.assign(this.permission, { hidden: true, canPublish: false, canPublishData: false });
    if (!this.permission.canPublish && this.tracks.size > 0) {
      const unpublished = [...this.tracks.values()];
      for (const track of unpublished) track.track.stop?.();
      this.tracks.clear();
      for (const other of this.room?.others(this) ?? []) other.dropSubscriptionsFrom(this);
      for (const track of unpublished) {
        this.log(`${this.identity}: ${track.kind} ${track.info.sid} unpublished by the server`);
        this.send("trackUnpublished", new proto.TrackUnpublishedResponse({ trackSid: track.info.sid }));
      }
    }
    this.pendingTracks = this.permission.canPublish ? this.pendingTracks : [];
    this.send("update", new proto.ParticipantUpdate({ participants: [this.info()] }));
    this.room?.broadcastUpdate(this);
  }

  // --- subscribing

  // The subscriber connection is the primary one: the server offers it at once, with the two data channels
  // of a LiveKit room, and the client waits for it to connect before the join completes.
  startSubscriber() {
    if (this.sub) return;
    this.sub = this.peerConnection(SignalTarget.SUBSCRIBER);
    this.sub.connectionStateChange.subscribe((state) => {
      if (state === "connected") for (const s of this.subscriptions.values()) s.publisher.requestKeyFrame(s.track);
    });
    this.sub.createDataChannel("_reliable", { ordered: true });
    this.sub.createDataChannel("_lossy", { ordered: false, maxRetransmits: 0 });
    this.negotiateSubscriber();
  }

  subscribe(publisher, published) {
    if (!this.permission.canSubscribe || this.subscriptions.has(published.info.sid)) return;
    this.startSubscriber();
    const local = new MediaStreamTrack({ kind: published.kind });
    const transceiver = this.sub.addTransceiver(local, {
      direction: "sendonly",
      streams: [{ id: `${publisher.sid}|${published.info.sid}` }],
    });
    transceiver.sender.trackId = published.info.sid;
    transceiver.sender.onPictureLossIndication.subscribe(() => publisher.requestKeyFrame(published));
    this.subscriptions.set(published.info.sid, {
      sender: transceiver.sender,
      transceiver,
      publisher,
      track: published,
    });
    this.negotiateSubscriber();
  }

  dropSubscriptionsFrom(publisher) {
    let changed = false;
    for (const [sid, sub] of this.subscriptions) {
      if (sub.publisher !== publisher) continue;
      this.subscriptions.delete(sid);
      sub.sender.replaceTrack(null).catch(() => {});
      if (this.sub) this.sub.removeTrack(sub.sender);
      changed = true;
    }
    if (changed) this.negotiateSubscriber();
  }

  async negotiateSubscriber() {
    if (this.closed || !this.sub) return;
    if (this.subNegotiating) {
      this.subNeedsOffer = true;
      return;
    }
    this.subNegotiating = true;
    this.subNeedsOffer = false;
    try {
      const offer = await this.sub.createOffer();
      await this.sub.setLocalDescription(offer);
      this.send("offer", new proto.SessionDescription({ type: "offer", sdp: this.sub.localDescription.sdp }));
    } catch (e) {
      this.log(`${this.identity}: subscriber offer failed: ${e.message}`);
      this.subNegotiating = false;
    }
  }

  async onSubscriberAnswer(description) {
    if (!this.sub) return;
    try {
      await this.sub.setRemoteDescription({ type: "answer", sdp: description.sdp });
      await this.flushCandidates(SignalTarget.SUBSCRIBER);
    } catch (e) {
      this.log(`${this.identity}: subscriber answer refused: ${e.message}`);
    }
    this.subNegotiating = false;
    for (const s of this.subscriptions.values()) s.publisher.requestKeyFrame(s.track);
    if (this.subNeedsOffer) this.negotiateSubscriber();
  }

  // Candidates may come before the description they belong to: keep them until it is applied.
  async onTrickle(request) {
    const target = request.target === SignalTarget.SUBSCRIBER ? SignalTarget.SUBSCRIBER : SignalTarget.PUBLISHER;
    let init;
    try {
      init = JSON.parse(request.candidateInit);
    } catch (e) {
      this.log(`${this.identity}: undecodable candidate`);
      return;
    }
    if (!init.candidate) return;
    const pc = target === SignalTarget.SUBSCRIBER ? this.sub : this.pub;
    if (!pc || !pc.remoteDescription) {
      this.candidates[target].push(init);
      return;
    }
    await this.addCandidate(pc, init);
  }

  async flushCandidates(target) {
    const pc = target === SignalTarget.SUBSCRIBER ? this.sub : this.pub;
    const queued = this.candidates[target].splice(0);
    for (const init of queued) await this.addCandidate(pc, init);
  }

  async addCandidate(pc, init) {
    try {
      await pc.addIceCandidate(init);
    } catch (e) {
      this.log(`${this.identity}: bad candidate: ${e.message}`);
    }
  }

  close(reason) {
    if (this.closed) return;
    this.log(`${this.identity}: leaves (${reason})`);
    this.room?.leave(this);
    this.closed = true;
    for (const track of this.tracks.values()) track.track.stop?.();
    this.pub?.close().catch(() => {});
    this.sub?.close().catch(() => {});
    try {
      this.ws.close();
    } catch (e) {
      // already closed
    }
  }
}

module.exports = { Room, Participant, SignalTarget };
