/*
 * Runs one LiveKit room at a time: it answers the plug-in's calls, follows the participants and
 * their tracks, and moves video and audio both ways. The object's own thread holds the room state.
 * The core's threads enter through _onLibraryEvent, which handles frames on the spot and queues
 * the rest to _dispatch. A worker thread scales pictures, plays sound and feeds the local sources.
 * What these threads share lies in _shared, under its mutex or in atomics, and calls queued back
 * to the object check _alive first.
 */
#include "media_room_backend.h"

#include "engine/platform_exception.h"
#include "host/plugins/media_room/media_url.h"
#include "media_sources.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QVariantList>
#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcMediaRoom, "quorvane.media")

namespace host::media {
namespace lk = livekit::proto;
namespace {

// Texts used inside coroutines are namespace constants: g++ 12 mishandles QStringLiteral there.
const QString kEvent = QStringLiteral("event");
const QString kParticipants = QStringLiteral("participants");
const QString kIdentities = QStringLiteral("identities");
const QString kFrame = QStringLiteral("frame");
const QString kWatchId = QStringLiteral("watchId");
const QString kImage = QStringLiteral("image");
const QString kDisconnected = QStringLiteral("disconnected");
const QString kReason = QStringLiteral("reason");
const QString kIdentity = QStringLiteral("identity");
const QString kUrl = QStringLiteral("url");
const QString kToken = QStringLiteral("token");
const QString kTimeoutMs = QStringLiteral("timeoutMs");
const QString kOn = QStringLiteral("on");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kNotConnected = QStringLiteral("not-connected");
const QString kRefused = QStringLiteral("refused");
const QString kUnreachable = QStringLiteral("unreachable");
const QString kTimeout = QStringLiteral("timeout");
const QString kFailed = QStringLiteral("failed");
const QString kBadArguments = QStringLiteral("bad-arguments");
const QString kConnectTimedOut = QStringLiteral("The media server did not answer in time");
const QString kConnectBusy = QStringLiteral("Another connection to the media room is under way");
const QString kPublishFailed = QStringLiteral("Publishing a track failed");
const QString kLeft = QStringLiteral("left");
const QString kLeftWhileConnecting = QStringLiteral("The media room was left before the connection completed");
const QString kTooManyWatches = QStringLiteral("Too many video views are open");

[[noreturn]] void fail(const QString& code, const QString& message) {
    throw engine::PlatformException(code, message);
}

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// A missing or unreadable side converts to 0 and is raised to 1, and a side that is too large
// stops at kMaxFrameSide, so the size of a view is never empty.
QSize sizeFrom(const QVariantMap& arguments) {
    const int w = std::clamp(arguments.value(kWidth).toInt(), 1, MediaRoomBackendImpl::kMaxFrameSide);
    const int h = std::clamp(arguments.value(kHeight).toInt(), 1, MediaRoomBackendImpl::kMaxFrameSide);
    return QSize(w, h);
}

} // namespace

// Starts the worker, builds the local sources and the audio player on it, and only then registers
// for events, so that no frame can arrive before there is a worker to take it.
MediaRoomBackendImpl::MediaRoomBackendImpl(LiveKitLibrary& library, EventEmitter emit)
    : _library(library)
    , _emit(std::move(emit)) {
    _worker.setObjectName(QStringLiteral("quorvane-media"));
    _worker.start();
    // It has no parent, because Qt refuses to move an object that has one to another thread.
    _workerContext = new QObject;
    _workerContext->moveToThread(&_worker);
    // The sources and the player must be created on the thread they work on. The blocking call
    // makes sure that both pointers are set before the constructor goes on.
    QMetaObject::invokeMethod(
        _workerContext,
        [this] {
            _sources = new MediaSources(_workerContext);
            _sources->setVideoSink([this](const QImage& frame, qint64 ts) { _sendLocalFrame(frame, ts); });
            _sources->setAudioSink([this](const QByteArray& pcm) { _sendLocalAudio(pcm); });
            _audioOut = new AudioOut(_workerContext);
        },
        Qt::BlockingQueuedConnection);
    _handlerId =
        _library.addEventHandler([this](std::shared_ptr<lk::FfiEvent> event) { return _onLibraryEvent(event); });
}

// The order matters. The room is left first; removing the handler then waits for an event in
// progress, after which no core thread enters this object. Resetting _alive disarms the calls
// still queued to it. The worker's objects go last, on their own thread, before that thread ends.
MediaRoomBackendImpl::~MediaRoomBackendImpl() {
    shutdown();
    _library.removeEventHandler(_handlerId);
    _alive.reset();
    // Work queued to the worker earlier runs before this call, since one thread handles its queue
    // in order.
    QMetaObject::invokeMethod(
        _workerContext, [this] { delete _workerContext; }, Qt::BlockingQueuedConnection);
    _worker.quit();
    _worker.wait();
}

// Stops the sources and the player, then leaves the room without waiting for the core's answer. It
// may run more than once, since the destructor calls it again: with no room left, only the
// stopping is repeated. It must not be called on the worker thread, where the blocking call would
// wait for itself.
void MediaRoomBackendImpl::shutdown() {
    QMetaObject::invokeMethod(
        _workerContext,
        [this] {
            if (_sources) {
                _sources->stopVideo();
                _sources->stopAudio();
            }
            if (_audioOut)
                _audioOut->stopAll();
        },
        Qt::BlockingQueuedConnection);
    // A connection still under way compares this count when it completes, and then leaves the room
    // again.
    ++_leaveCount;
    if (_room != 0) {
        lk::FfiRequest request;
        request.mutable_disconnect()->set_room_handle(_room);
        // No waiter is registered for this id, so _dispatch ignores the answer when it comes.
        request.mutable_disconnect()->set_request_async_id(_library.nextAsyncId());
        try {
            _library.request(request);
        } catch (const std::exception&) {
        }
        _clearRoom(kLeft, false);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Calls

QCoro::Task<QVariant> MediaRoomBackendImpl::call(QString method, QVariantMap arguments) {
    // Calls are told apart by name, and an unknown name throws. Connecting, disconnecting and
    // switching the camera or microphone may suspend until the core answers; the view calls and
    // the statistics finish at once.
    if (method == QLatin1String("connect")) {
        const int timeoutMs = arguments.value(kTimeoutMs).toInt();
        // A missing, zero or negative timeout falls back to the default.
        const auto timeout = timeoutMs > 0 ? std::chrono::milliseconds(timeoutMs) : kDefaultConnectTimeout;
        co_return co_await _connect(arguments.value(kUrl).toString(), arguments.value(kToken).toString(), timeout);
    }
    if (method == QLatin1String("disconnect")) {
        co_await _disconnect();
        co_return QVariant();
    }
    if (method == QLatin1String("setCamera")) {
        co_await _setCamera(arguments.value(kOn).toBool());
        co_return QVariant();
    }
    if (method == QLatin1String("setMicrophone")) {
        co_await _setMicrophone(arguments.value(kOn).toBool());
        co_return QVariant();
    }
    if (method == QLatin1String("watch")) {
        const int id = _watch(arguments.value(kIdentity).toString(), sizeFrom(arguments));
        QVariantMap answer;
        answer.insert(kWatchId, id);
        co_return answer;
    }
    if (method == QLatin1String("resizeWatch")) {
        const int id = arguments.value(kWatchId).toInt();
        // An unknown id changes nothing. The size matters only to the scaling on the worker, so
        // the routes are rebuilt but the video streams stay open.
        for (Watch& watch : _watches)
            if (watch.id == id)
                watch.size = sizeFrom(arguments);
        _updateRoutes();
        co_return QVariant();
    }
    if (method == QLatin1String("unwatch")) {
        _unwatch(arguments.value(kWatchId).toInt());
        co_return QVariant();
    }
    if (method == QLatin1String("stats"))
        co_return _stats();
    throw engine::MissingPluginException(QStringLiteral("quorvane/media_room"), method);
}

// Waits until _dispatch receives the callback with this id, and returns null when the time runs
// out. Callers send their request first and call this without suspending in between. That loses no
// answer: events reach _dispatch through this thread's event loop, which cannot run before the
// waiter is in the map.
QCoro::Task<std::shared_ptr<lk::FfiEvent>> MediaRoomBackendImpl::_awaitCallback(uint64_t asyncId,
                                                                                std::chrono::milliseconds timeout) {
    auto* waiter = new CallbackWaiter;
    _waiters.insert(asyncId, waiter);
    const std::optional<bool> done = co_await qCoro(waiter, &CallbackWaiter::done, timeout);
    // From here on a late answer finds no waiter; for a connection, _dispatch takes that as the
    // sign to leave the room at once.
    _waiters.remove(asyncId);
    std::shared_ptr<lk::FfiEvent> event = done ? waiter->event : nullptr;
    // The coroutine may have been resumed from inside the waiter's own signal, so the waiter must
    // not be deleted on the spot.
    waiter->deleteLater();
    co_return event;
}

// Joins a room and answers with the own identity. A room already joined is left first. After the
// core's answer there are four ways out: no answer in time, an error from the core, a room left in
// the meantime, or success, where the state is filled from the result and the room's events are
// switched on.
QCoro::Task<QVariant> MediaRoomBackendImpl::_connect(QString url, QString token, std::chrono::milliseconds timeout) {
    if (_connecting)
        fail(kFailed, kConnectBusy);
    if (url.isEmpty() || token.isEmpty())
        fail(kBadArguments, QStringLiteral("connect needs a url and a token"));
    if (const QString refusal = mediaUrlRefusal(url); !refusal.isEmpty()) {
        qCWarning(lcMediaRoom) << "refused to connect:" << refusal;
        fail(kFailed, refusal);
    }
    if (_room != 0)
        co_await _disconnect();
    _connecting = true;
    // Taken after the _disconnect above, which raises the count itself; a difference later on
    // means that somebody left while this connection was being made.
    const quint64 leaveCount = _leaveCount;
    const uint64_t asyncId = _library.nextAsyncId();
    // The id stays in the set after a timeout, so that _dispatch still knows a late connection as
    // ours and can close it.
    _connectIds.insert(asyncId);
    lk::FfiRequest request;
    lk::ConnectRequest* connect = request.mutable_connect();
    connect->set_url(url.toStdString());
    connect->set_token(token.toStdString());
    connect->set_request_async_id(asyncId);
    lk::RoomOptions* options = connect->mutable_options();
    // The core subscribes to published tracks by itself; their handles arrive later with the
    // kTrackSubscribed events.
    options->set_auto_subscribe(true);
    options->set_adaptive_stream(false);
    options->set_dynacast(false);
    // A publisher and a subscriber connection, which every LiveKit server supports.
    options->set_single_peer_connection(false);
    options->set_join_retries(0);
    options->set_connect_timeout_ms(static_cast<uint64_t>(timeout.count()));
    // No ICE servers of our own: no STUN, no TURN, nothing contacted but the media server.
    options->mutable_rtc_config()->clear_ice_servers();
    try {
        _library.request(request);
    } catch (const std::exception& e) {
        _connecting = false;
        fail(kFailed, QString::fromUtf8(e.what()));
    }
    // The core bounds its own attempt by connect_timeout_ms; this bound also covers a core that never calls back.
    std::shared_ptr<lk::FfiEvent> event = co_await _awaitCallback(asyncId, timeout + std::chrono::seconds(2));
    _connecting = false;
    if (!event) {
        qCWarning(lcMediaRoom) << "connecting to the media room timed out";
        fail(kTimeout, kConnectTimedOut);
    }
    const lk::ConnectCallback& callback = event->connect();
    if (callback.has_error()) {
        const QString error = fromStd(callback.error());
        qCWarning(lcMediaRoom) << "the media room refused or failed the connection:" << error;
        // The core reports errors as text only, so the code is chosen by words in it. An error
        // containing "401 Unauthorized" gives "refused", "connection timed out" gives "timeout",
        // and anything without such a word gives "unreachable". A refusal wins when both kinds of
        // words appear.
        const QString lower = error.toLower();
        const bool refused = lower.contains(QLatin1String("401")) || lower.contains(QLatin1String("403")) ||
                             lower.contains(QLatin1String("unauthorized")) ||
                             lower.contains(QLatin1String("forbidden"));
        const bool slow = lower.contains(QLatin1String("timed out")) || lower.contains(QLatin1String("timeout"));
        fail(refused ? kRefused : (slow ? kTimeout : kUnreachable), error);
    }
    const lk::ConnectCallback::Result& result = callback.result();
    // The core did connect, so the result holds live handles, and these must be given back before
    // the call fails.
    if (_leaveCount != leaveCount) {
        qCInfo(lcMediaRoom) << "the media room was left while connecting: leaving it again";
        _dropConnection(result);
        fail(kFailed, kLeftWhileConnecting);
    }
    _room = result.room().handle().id();
    _localParticipant = result.local_participant().handle().id();
    _identity = fromStd(result.local_participant().info().identity());
    // The result lists everyone already in the room, so the list starts empty and the cap's
    // warning may be logged again.
    _remotes.clear();
    _remotesCapped = false;
    for (const auto& p : result.participants()) {
        Remote* remote = _addRemote(p.participant());
        for (const auto& publication : p.publications()) {
            // Even when the participant is not followed, the publication's handle is ours and has
            // to be dropped.
            if (remote)
                _addPublication(*remote, publication.info());
            _library.dropHandle(publication.handle().id());
        }
    }
    // Room events flow only once the core is told that we listen.
    lk::FfiRequest ready;
    ready.mutable_ready_for_room_event()->set_room_handle(_room);
    try {
        // A refusal here is only logged: the room counts as joined all the same.
        _library.request(ready);
    } catch (const std::exception& e) {
        qCWarning(lcMediaRoom) << "ready_for_room_event:" << e.what();
    }
    qCInfo(lcMediaRoom) << "joined the media room as" << _identity << "with" << _remotes.size() << "others";
    // Opens streams for views that were waiting for this room, and announces the first list of
    // participants.
    _roomChanged();
    QVariantMap answer;
    answer.insert(kIdentity, _identity);
    co_return answer;
}

// Asks the core to leave the room and waits a limited time for its answer. The local state is
// cleared whether the core answered, stayed silent or refused the request.
QCoro::Task<> MediaRoomBackendImpl::_disconnect() {
    // Also a connection under way: it is left as soon as it completes.
    ++_leaveCount;
    if (_room == 0)
        co_return;
    // Kept because _room may change while the coroutine is suspended.
    const uint64_t room = _room;
    const uint64_t asyncId = _library.nextAsyncId();
    lk::FfiRequest request;
    request.mutable_disconnect()->set_room_handle(room);
    request.mutable_disconnect()->set_request_async_id(asyncId);
    bool sent = true;
    try {
        _library.request(request);
    } catch (const std::exception& e) {
        qCWarning(lcMediaRoom) << "disconnect:" << e.what();
        sent = false;
    }
    if (sent)
        co_await _awaitCallback(asyncId, kRequestTimeout);
    // The core's own disconnect event may have cleared the room during the wait, and a new one may
    // have been joined since; in either case there is nothing left to clear here.
    if (_room == room)
        _clearRoom(kLeft, false);
}

// Leaves a connection that never became the current room. None of its handles were stored in
// members, so each one the result carries is dropped here: the room, the local participant, the
// others and their publications.
void MediaRoomBackendImpl::_dropConnection(const lk::ConnectCallback::Result& result) {
    const uint64_t room = result.room().handle().id();
    lk::FfiRequest request;
    request.mutable_disconnect()->set_room_handle(room);
    request.mutable_disconnect()->set_request_async_id(_library.nextAsyncId());
    try {
        _library.request(request);
    } catch (const std::exception&) {
    }
    // Events of this room may still be queued; remembering its handle lets _onRoomEvent release
    // what they carry.
    _rememberPastRoom(room);
    _library.dropHandle(room);
    _library.dropHandle(result.local_participant().handle().id());
    for (const auto& p : result.participants()) {
        _library.dropHandle(p.participant().handle().id());
        for (const auto& publication : p.publications())
            _library.dropHandle(publication.handle().id());
    }
}

// Keeps the handles of the rooms left most recently, the oldest first. Beyond kMaxPastRooms the
// oldest is forgotten, and events of that room are then ignored like those of another client.
void MediaRoomBackendImpl::_rememberPastRoom(uint64_t room) {
    if (room == 0)
        return;
    _pastRooms.push_back(room);
    if (_pastRooms.size() > size_t(kMaxPastRooms))
        _pastRooms.erase(_pastRooms.begin());
}

// Gives back the handle inside an event that is otherwise ignored. An event kind that brings a new
// handle needs a case here, or that handle stays open in the core. It must not be called for an
// event whose handle has been stored or dropped elsewhere, as it would be dropped twice.
void MediaRoomBackendImpl::_dropCarriedHandles(const lk::RoomEvent& event) {
    switch (event.message_case()) {
    case lk::RoomEvent::kParticipantConnected:
        _library.dropHandle(event.participant_connected().info().handle().id());
        break;
    case lk::RoomEvent::kTrackPublished:
        _library.dropHandle(event.track_published().publication().handle().id());
        break;
    case lk::RoomEvent::kTrackSubscribed:
        _library.dropHandle(event.track_subscribed().track().handle().id());
        break;
    case lk::RoomEvent::kDataPacketReceived:
        if (event.data_packet_received().has_user())
            _library.dropHandle(event.data_packet_received().user().data().handle().id());
        break;
    case lk::RoomEvent::kByteStreamOpened:
        _library.dropHandle(event.byte_stream_opened().reader().handle().id());
        break;
    case lk::RoomEvent::kTextStreamOpened:
        _library.dropHandle(event.text_stream_opened().reader().handle().id());
        break;
    case lk::RoomEvent::kDataTrackPublished:
        _library.dropHandle(event.data_track_published().track().handle().id());
        break;
    case lk::RoomEvent::kLocalTrackRepublished:
        _library.dropHandle(event.local_track_republished().publication_handle());
        break;
    default:
        break;
    }
}

// Closes a video or audio stream and sets the caller's field to 0, so a second call does nothing.
void MediaRoomBackendImpl::_closeStream(uint64_t& stream, bool video) {
    if (stream == 0)
        return;
    {
        // The stream leaves the map before its handle is dropped: a frame arriving from now on is
        // not recognised, and the library gives its buffer back. The lock ends before the call
        // into the core.
        std::lock_guard lock(_shared->mutex);
        (video ? _shared->streamIdentity : _shared->audioStreamIdentity).erase(stream);
    }
    _library.dropHandle(stream);
    stream = 0;
}

// Creates what is missing of source and track, publishes the track and waits for the answer. It
// returns false when the core reports an error, does not answer in time, or the room changed
// during the wait. After a failure in the same room, source and track are kept for the next
// attempt.
QCoro::Task<bool> MediaRoomBackendImpl::_publish(LocalTrack& local, bool video) {
    const uint64_t room = _room;
    // The source is missing on the first publication in a room; _forgetPublished keeps it, so a
    // later publication goes straight to the track.
    if (local.source == 0) {
        lk::FfiRequest request;
        if (video) {
            const QSize size = MediaSources::patternSize();
            lk::NewVideoSourceRequest* source = request.mutable_new_video_source();
            source->set_type(lk::VIDEO_SOURCE_NATIVE);
            source->mutable_resolution()->set_width(static_cast<uint32_t>(size.width()));
            source->mutable_resolution()->set_height(static_cast<uint32_t>(size.height()));
            local.source = _library.request(request).new_video_source().source().handle().id();
        } else {
            lk::NewAudioSourceRequest* source = request.mutable_new_audio_source();
            source->set_type(lk::AUDIO_SOURCE_NATIVE);
            source->set_sample_rate(48000);
            source->set_num_channels(1);
            source->set_queue_size_ms(100);
            source->mutable_options()->set_echo_cancellation(true);
            source->mutable_options()->set_noise_suppression(true);
            source->mutable_options()->set_auto_gain_control(true);
            local.source = _library.request(request).new_audio_source().source().handle().id();
        }
    }
    // Zero on the first publication and again after _forgetPublished, which drops the track but
    // not the source.
    if (local.track == 0) {
        lk::FfiRequest request;
        if (video) {
            request.mutable_create_video_track()->set_name("camera");
            request.mutable_create_video_track()->set_source_handle(local.source);
            local.track = _library.request(request).create_video_track().track().handle().id();
        } else {
            request.mutable_create_audio_track()->set_name("microphone");
            request.mutable_create_audio_track()->set_source_handle(local.source);
            local.track = _library.request(request).create_audio_track().track().handle().id();
        }
    }
    const uint64_t asyncId = _library.nextAsyncId();
    lk::FfiRequest request;
    lk::PublishTrackRequest* publish = request.mutable_publish_track();
    publish->set_local_participant_handle(_localParticipant);
    publish->set_track_handle(local.track);
    publish->set_request_async_id(asyncId);
    lk::TrackPublishOptions* options = publish->mutable_options();
    options->set_source(video ? lk::SOURCE_CAMERA : lk::SOURCE_MICROPHONE);
    // VP8: no H.264 patent exposure, and what every LiveKit server forwards.
    options->set_video_codec(lk::VP8);
    options->set_simulcast(false);
    options->set_dtx(true);
    _library.request(request);
    std::shared_ptr<lk::FfiEvent> event = co_await _awaitCallback(asyncId, kRequestTimeout);
    // _clearRoom has reset the local track in the meantime, so an answer meant for the old room
    // must not mark it as published.
    if (_room != room)
        co_return false;
    if (!event || event->publish_track().has_error()) {
        qCWarning(lcMediaRoom) << (video ? "publishing the camera failed:" : "publishing the microphone failed:")
                               << (event ? fromStd(event->publish_track().error()) : kTimeout);
        co_return false;
    }
    // Only the sid is needed later, to recognise the track when the server takes it down and to
    // unpublish it; the publication's handle can go at once.
    local.sid = event->publish_track().publication().info().sid();
    _library.dropHandle(event->publish_track().publication().handle().id());
    local.published = true;
    co_return true;
}

// The first switch-on publishes the camera track. After that the track stays published, and
// switching mutes or unmutes it. The worker then starts or stops producing pictures to match.
QCoro::Task<> MediaRoomBackendImpl::_setCamera(bool on) {
    if (_room == 0)
        co_return; // nothing happens outside a room
    // A repeated "off" does nothing, and neither does a repeated "on" with a published track. An
    // "on" whose track was taken down passes, although the camera already counts as on, and
    // publishes it anew.
    if (on == _camera.on && (_camera.published || !on))
        co_return;
    _camera.on = on;
    if (on && !_camera.published) {
        {
            // Holds the worker's pictures back until the track is published; _sendLocalFrame
            // returns early while this is false.
            std::lock_guard lock(_shared->mutex);
            _shared->cameraOn = false;
        }
        if (!co_await _publish(_camera, true)) {
            _camera.on = false;
            fail(kFailed, kPublishFailed);
        }
        // The call that switched it off found the track already created and muted it; what remains
        // is to keep the worker from starting.
        if (!_camera.on) // switched off while publishing
            on = false;
    } else if (_camera.track != 0) {
        lk::FfiRequest request;
        request.mutable_local_track_mute()->set_track_handle(_camera.track);
        request.mutable_local_track_mute()->set_mute(!on);
        _library.request(request);
    }
    {
        // Source and switch change under one lock, so the worker never pairs the new state with an
        // old source.
        std::lock_guard lock(_shared->mutex);
        _shared->cameraSource = _camera.source;
        _shared->cameraOn = on;
    }
    QMetaObject::invokeMethod(_workerContext, [this, on] { on ? _sources->startVideo() : _sources->stopVideo(); });
    // When the camera goes off, this empties the views of the own picture.
    _refreshVideo();
}

// Follows the same steps as _setCamera, but without views to refresh, since the microphone has no
// preview.
QCoro::Task<> MediaRoomBackendImpl::_setMicrophone(bool on) {
    if (_room == 0)
        co_return;
    if (on == _microphone.on && (_microphone.published || !on))
        co_return;
    _microphone.on = on;
    if (on && !_microphone.published) {
        if (!co_await _publish(_microphone, false)) {
            _microphone.on = false;
            fail(kFailed, kPublishFailed);
        }
        if (!_microphone.on)
            on = false;
    } else if (_microphone.track != 0) {
        lk::FfiRequest request;
        request.mutable_local_track_mute()->set_track_handle(_microphone.track);
        request.mutable_local_track_mute()->set_mute(!on);
        _library.request(request);
    }
    {
        std::lock_guard lock(_shared->mutex);
        _shared->microphoneSource = _microphone.source;
        _shared->microphoneOn = on;
    }
    // Runs on the worker thread, where the sources live; this call does not wait for it.
    QMetaObject::invokeMethod(_workerContext, [this, on] { on ? _sources->startAudio() : _sources->stopAudio(); });
}

// Adds a view for a participant, or for the own camera when the identity is empty. The participant
// need not be in the room yet: the view stays empty until a video to show appears. Two views of
// the same participant share one stream and are scaled separately.
int MediaRoomBackendImpl::_watch(const QString& identity, QSize size) {
    if (_watches.size() >= size_t(kMaxWatches))
        fail(kFailed, kTooManyWatches);
    // Numbers are not reused, so a frame still on its way to a closed view cannot land in a newer
    // one.
    const int id = _nextWatch++;
    _watches.push_back(Watch{id, identity, size});
    _refreshVideo();
    return id;
}

void MediaRoomBackendImpl::_unwatch(int id) {
    std::erase_if(_watches, [id](const Watch& w) { return w.id == id; });
    // Closes the participant's stream if this was its last view; other views keep it open.
    _refreshVideo();
}

// ---------------------------------------------------------------------------------------------------------------
// Events of the core

bool MediaRoomBackendImpl::_onLibraryEvent(std::shared_ptr<lk::FfiEvent> event) {
    // Called on the core's threads under the library's handler lock, so it must neither block nor
    // add or remove handlers. Frames are dealt with right here, and true means that their buffer
    // is taken care of. Everything else is queued to the object's own thread, where the room state
    // may be touched.
    switch (event->message_case()) {
    case lk::FfiEvent::kVideoStreamEvent: {
        const lk::VideoStreamEvent& stream = event->video_stream_event();
        return stream.has_frame_received() && _onVideoFrame(stream.stream_handle(), stream.frame_received());
    }
    case lk::FfiEvent::kAudioStreamEvent: {
        const lk::AudioStreamEvent& stream = event->audio_stream_event();
        return stream.has_frame_received() && _onAudioFrame(stream.stream_handle(), stream.frame_received());
    }
    // Ignored here, which spares the event loop the log lines and the answers to the captured
    // microphone frames.
    case lk::FfiEvent::kLogs:
    case lk::FfiEvent::kCaptureAudioFrame:
        return false;
    default:
        break;
    }
    // Holding only a weak pointer, the queued call can tell whether the destructor has begun,
    // without keeping anything alive. The event itself is shared and stays valid until the call
    // has run.
    std::weak_ptr<bool> alive = _alive;
    QMetaObject::invokeMethod(
        this,
        [this, alive, event] {
            if (!alive.expired())
                _dispatch(event);
        },
        Qt::QueuedConnection);
    return false;
}

// Checks the frame, copies it and gives the core's buffer back, still on the core's thread. The
// copy waits in pendingFrames, one place per participant, until the worker scales it for each view
// and queues the results to the own thread.
bool MediaRoomBackendImpl::_onVideoFrame(uint64_t stream, const lk::VideoFrameReceived& frame) {
    const lk::VideoBufferInfo& info = frame.buffer().info();
    const uint64_t bufferHandle = frame.buffer().handle().id();
    QString identity;
    {
        std::lock_guard lock(_shared->mutex);
        const auto it = _shared->streamIdentity.find(stream);
        if (it == _shared->streamIdentity.end())
            return false; // a stream of another client sharing the core, or one closed a moment ago
        identity = it->second;
    }
    const int width = static_cast<int>(info.width());
    const int height = static_cast<int>(info.height());
    // The checks come before any memory is read. RGBA takes four bytes per pixel, so a row of 1280
    // pixels needs a stride of at least 5120 bytes; a smaller one would make the copy below read
    // into the next row.
    const bool sane = width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide &&
                      info.type() == lk::RGBA && info.data_ptr() != 0 && info.stride() >= info.width() * 4;
    if (!sane) {
        // Only the first dropped frame is logged; the counter, shared with audio and the own
        // camera, goes on counting for _stats.
        if (_shared->framesDropped++ == 0)
            qCWarning(lcMediaRoom) << "dropped a video frame of" << width << "x" << height << "from" << identity;
        _library.dropHandle(bufferHandle);
        return true;
    }
    ++_shared->videoFramesReceived;
    // Copy out of the core's buffer at once and give it back; the worker scales.
    QImage copy(width, height, QImage::Format_RGBA8888);
    const auto* source = reinterpret_cast<const uchar*>(static_cast<uintptr_t>(info.data_ptr()));
    // Rows are copied one by one, because the core's rows may be padded: row y begins at y *
    // stride, while only width * 4 bytes of it are pixels.
    for (int y = 0; y < height; ++y)
        std::memcpy(copy.scanLine(y), source + static_cast<size_t>(y) * info.stride(), static_cast<size_t>(width) * 4);
    _library.dropHandle(bufferHandle);

    bool schedule = false;
    {
        std::lock_guard lock(_shared->mutex);
        // A frame already waiting means that a worker call is already queued. If three frames come
        // in before the worker runs, the first queues the call, the second and third replace the
        // picture, and the worker scales only the third.
        schedule = _shared->pendingFrames.find(identity) == _shared->pendingFrames.end();
        _shared->pendingFrames[identity] = std::move(copy);
    }
    if (!schedule)
        return true; // the worker has not taken the previous one yet: the newer frame replaces it
    std::weak_ptr<bool> alive = _alive;
    std::shared_ptr<Shared> shared = _shared;
    QMetaObject::invokeMethod(
        _workerContext,
        [this, alive, shared, identity] {
            QImage image;
            std::vector<std::pair<int, QSize>> sizes;
            {
                // The picture is taken out and the view sizes are copied under the lock, and the
                // slow scaling happens after it is released. An empty place means that the room
                // was cleared in the meantime.
                std::lock_guard lock(shared->mutex);
                const auto it = shared->pendingFrames.find(identity);
                if (it == shared->pendingFrames.end())
                    return;
                image = std::move(it->second);
                shared->pendingFrames.erase(it);
                const auto watches = shared->watchSizes.find(identity);
                if (watches != shared->watchSizes.end())
                    sizes = watches->second;
            }
            // Each view gets a picture of its own size; with no views left the loop does nothing
            // and the frame is dropped.
            for (const auto& [watchId, size] : sizes) {
                QImage scaled = fitted(image, size);
                QMetaObject::invokeMethod(
                    this,
                    [this, alive, identity, watchId, scaled] {
                        if (!alive.expired())
                            _deliverFrame(identity, watchId, scaled);
                    },
                    Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
    return true;
}

// Works like _onVideoFrame, except that frames do not replace each other: each valid one is queued
// to the player, since a skipped one would be heard as a gap.
bool MediaRoomBackendImpl::_onAudioFrame(uint64_t stream, const lk::AudioFrameReceived& received) {
    const lk::AudioFrameBufferInfo& info = received.frame().info();
    const uint64_t bufferHandle = received.frame().handle().id();
    QString identity;
    {
        std::lock_guard lock(_shared->mutex);
        const auto it = _shared->audioStreamIdentity.find(stream);
        if (it == _shared->audioStreamIdentity.end())
            return false; // another client's stream, or one closed a moment ago
        identity = it->second;
    }
    // The stream was opened for 48 kHz mono in 10 ms frames; anything else (or more than 100 ms) is broken.
    const uint64_t samples = uint64_t(info.samples_per_channel()) * info.num_channels();
    // At 48 kHz a frame of 10 ms holds 480 samples, and the limit of a tenth of a second is 4800.
    const bool sane = info.data_ptr() != 0 && info.num_channels() == 1 && info.sample_rate() == kAudioRate &&
                      samples > 0 && samples <= kAudioRate / 10;
    if (!sane) {
        if (_shared->framesDropped++ == 0)
            qCWarning(lcMediaRoom) << "dropped an audio frame of" << info.samples_per_channel() << "samples,"
                                   << info.num_channels() << "channels at" << info.sample_rate() << "Hz from"
                                   << identity;
        _library.dropHandle(bufferHandle);
        return true;
    }
    // Samples are 16 bits wide, so 480 of them make 960 bytes. The byte array copies them, which
    // lets the buffer go back right away.
    QByteArray pcm(reinterpret_cast<const char*>(static_cast<uintptr_t>(info.data_ptr())),
                   static_cast<qsizetype>(samples * 2));
    _library.dropHandle(bufferHandle);
    ++_shared->audioFramesReceived;
    std::shared_ptr<Shared> shared = _shared;
    // The worker context goes (with the player) before this object does; queued calls go with it.
    QMetaObject::invokeMethod(
        _workerContext,
        [this, shared, identity, pcm] {
            if (_audioOut->play(identity, pcm))
                ++shared->audioFramesPlayed;
        },
        Qt::QueuedConnection);
    return true;
}

// The counters are atomics raised on the core's threads and the worker, and are read one after
// another, so they need not belong to the same instant. Only the stream map needs the lock.
QVariantMap MediaRoomBackendImpl::_stats() const {
    QVariantMap stats;
    stats.insert(QStringLiteral("videoFramesReceived"), _shared->videoFramesReceived.load());
    stats.insert(QStringLiteral("audioFramesReceived"), _shared->audioFramesReceived.load());
    stats.insert(QStringLiteral("audioFramesPlayed"), _shared->audioFramesPlayed.load());
    stats.insert(QStringLiteral("framesDropped"), _shared->framesDropped.load());
    {
        std::lock_guard lock(_shared->mutex);
        stats.insert(QStringLiteral("audioStreams"), qint64(_shared->audioStreamIdentity.size()));
    }
    return stats;
}

// Runs on the object's own thread. Room events go to _onRoomEvent; the answers to connect,
// disconnect and publish wake the coroutine waiting for their id. Other clients of the core see
// the same events, but their ids come from the same counter and so match no waiter here.
void MediaRoomBackendImpl::_dispatch(std::shared_ptr<lk::FfiEvent> event) {
    uint64_t asyncId = 0;
    switch (event->message_case()) {
    case lk::FfiEvent::kConnect:
        asyncId = event->connect().async_id();
        // Taking the id out also means that an answer is handled once.
        if (!_connectIds.remove(asyncId))
            return; // another client's
        if (!_waiters.contains(asyncId) && event->connect().has_result()) {
            // A connection that completed after its caller gave up: leave it at once.
            _dropConnection(event->connect().result());
            return;
        }
        break;
    case lk::FfiEvent::kDisconnect:
        asyncId = event->disconnect().async_id();
        break;
    case lk::FfiEvent::kPublishTrack:
        asyncId = event->publish_track().async_id();
        break;
    case lk::FfiEvent::kRoomEvent:
        _onRoomEvent(event->room_event());
        return;
    default:
        return;
    }
    if (const QPointer<CallbackWaiter> waiter = _waiters.value(asyncId)) {
        // The event is stored before the signal, because the resumed coroutine reads it straight
        // away.
        waiter->event = event;
        Q_EMIT waiter->done(true);
    }
}

// Finds or adds the participant, and returns null for one that is not followed: an empty or
// overlong identity, or one beyond kMaxRemotes. Callers use the returned pointer before the next
// participant is added, as it points into _remotes.
MediaRoomBackendImpl::Remote* MediaRoomBackendImpl::_addRemote(const lk::OwnedParticipant& participant) {
    const std::string& identity = participant.info().identity();
    // Participants are known by identity from here on, so the handle is dropped at once, also for
    // those turned away below.
    _library.dropHandle(participant.handle().id());
    // An empty identity would stand for the own camera.
    if (identity.empty() || identity.size() > size_t(kMaxIdentityLength))
        return nullptr;
    if (Remote* known = _remote(identity))
        return known;
    if (_remotes.size() >= size_t(kMaxRemotes)) {
        // exchange returns the old value, so the warning appears once per room instead of with
        // each further participant.
        if (!std::exchange(_remotesCapped, true))
            qCWarning(lcMediaRoom) << "the media room has more than" << kMaxRemotes
                                   << "participants: the others are not followed";
        return nullptr;
    }
    _remotes.push_back(Remote{identity, {}, 0, {}, 0});
    return &_remotes.back();
}

// A track already listed only has its muted state updated, which keeps a handle from an earlier
// subscription. A new one starts with handle 0, meaning published but not yet subscribed.
void MediaRoomBackendImpl::_addPublication(Remote& remote, const lk::TrackPublicationInfo& info) {
    for (RemoteTrack& track : remote.tracks)
        if (track.sid == info.sid()) {
            track.muted = info.muted();
            return;
        }
    remote.tracks.push_back(RemoteTrack{info.sid(), static_cast<int>(info.kind()), info.muted(), 0});
}

MediaRoomBackendImpl::Remote* MediaRoomBackendImpl::_remote(const std::string& identity) {
    for (Remote& remote : _remotes)
        if (remote.identity == identity)
            return &remote;
    return nullptr;
}

// Brings the list of participants and tracks up to date. Cases that end in break go on to
// _roomChanged, which opens and closes streams to fit the new state; those that return have no
// effect on the remote participants or have cleared everything themselves.
void MediaRoomBackendImpl::_onRoomEvent(const lk::RoomEvent& event) {
    if (_room == 0 || event.room_handle() != _room) {
        // Late events of a room this client left still carry handles that nobody else will give back.
        if (std::find(_pastRooms.begin(), _pastRooms.end(), event.room_handle()) != _pastRooms.end())
            _dropCarriedHandles(event);
        return;
    }
    switch (event.message_case()) {
    case lk::RoomEvent::kParticipantConnected:
        _addRemote(event.participant_connected().info());
        break;
    case lk::RoomEvent::kParticipantDisconnected: {
        const std::string& identity = event.participant_disconnected().participant_identity();
        if (Remote* remote = _remote(identity)) {
            // The streams and track handles are released first, because erasing the entry only
            // forgets their numbers.
            _closeStream(remote->videoStream, true);
            _closeAudio(*remote);
            for (RemoteTrack& track : remote->tracks)
                _library.dropHandle(track.trackHandle);
        }
        std::erase_if(_remotes, [&](const Remote& r) { return r.identity == identity; });
        break;
    }
    case lk::RoomEvent::kTrackPublished: {
        const auto& published = event.track_published();
        // Dropped before the look-up, so that it also goes back for a participant who is not
        // followed.
        _library.dropHandle(published.publication().handle().id());
        if (Remote* remote = _remote(published.participant_identity()))
            _addPublication(*remote, published.publication().info());
        break;
    }
    case lk::RoomEvent::kTrackUnpublished: {
        const auto& unpublished = event.track_unpublished();
        if (Remote* remote = _remote(unpublished.participant_identity())) {
            // The handle is given back before the entry goes. A stream still open on this track is
            // closed by _roomChanged, which no longer finds its sid among the wanted ones.
            for (RemoteTrack& track : remote->tracks)
                if (track.sid == unpublished.publication_sid())
                    _library.dropHandle(track.trackHandle);
            std::erase_if(remote->tracks, [&](const RemoteTrack& t) { return t.sid == unpublished.publication_sid(); });
        }
        break;
    }
    case lk::RoomEvent::kTrackSubscribed: {
        const auto& subscribed = event.track_subscribed();
        Remote* remote = _remote(subscribed.participant_identity());
        if (!remote) {
            _library.dropHandle(subscribed.track().handle().id());
            break;
        }
        const lk::TrackInfo& info = subscribed.track().info();
        bool known = false;
        for (RemoteTrack& track : remote->tracks)
            if (track.sid == info.sid()) {
                // A repeated subscription brings a new handle, so the old one is dropped before it
                // is overwritten. For a first subscription it is 0, and dropping it does nothing.
                _library.dropHandle(track.trackHandle);
                track.trackHandle = subscribed.track().handle().id();
                track.muted = info.muted();
                known = true;
            }
        // A subscription can name a track that is not listed yet; it is then added together with
        // its handle.
        if (!known)
            remote->tracks.push_back(
                RemoteTrack{info.sid(), static_cast<int>(info.kind()), info.muted(), subscribed.track().handle().id()});
        break;
    }
    case lk::RoomEvent::kTrackUnsubscribed: {
        const auto& unsubscribed = event.track_unsubscribed();
        if (Remote* remote = _remote(unsubscribed.participant_identity()))
            for (RemoteTrack& track : remote->tracks)
                if (track.sid == unsubscribed.track_sid()) {
                    _library.dropHandle(track.trackHandle);
                    // The track stays listed as published, but without a handle it is neither
                    // shown nor heard until it is subscribed again.
                    track.trackHandle = 0;
                }
        break;
    }
    case lk::RoomEvent::kTrackMuted:
    case lk::RoomEvent::kTrackUnmuted: {
        const bool muted = event.message_case() == lk::RoomEvent::kTrackMuted;
        const auto& identity =
            muted ? event.track_muted().participant_identity() : event.track_unmuted().participant_identity();
        const auto& sid = muted ? event.track_muted().track_sid() : event.track_unmuted().track_sid();
        if (Remote* remote = _remote(identity))
            for (RemoteTrack& track : remote->tracks)
                if (track.sid == sid)
                    track.muted = muted;
        break;
    }
    case lk::RoomEvent::kLocalTrackUnpublished:
        // The server took the track down: forget it, so that switching the camera or microphone on again
        // publishes a new track instead of unmuting one the server no longer has.
        for (LocalTrack* local : {&_camera, &_microphone})
            if (local->published && local->sid == event.local_track_unpublished().publication_sid())
                _forgetPublished(*local, false);
        return;
    case lk::RoomEvent::kParticipantPermissionChanged: {
        // Without the right to publish the server unpublishes this participant's tracks (it may not say so
        // track by track): take them down here too, so that the next grant publishes them anew.
        const auto& changed = event.participant_permission_changed();
        // Only a change to our own rights counts, and only one that takes the right to publish
        // away; being granted it publishes nothing by itself.
        if (fromStd(changed.participant_identity()) != _identity || changed.permission().can_publish())
            return;
        for (LocalTrack* local : {&_camera, &_microphone})
            if (local->published)
                _forgetPublished(*local, true);
        return;
    }
    case lk::RoomEvent::kDisconnected:
        qCWarning(lcMediaRoom) << "the media room closed the connection, reason"
                               << static_cast<int>(event.disconnected().reason());
        // The room is already gone on the core's side, so no disconnect request is sent; the
        // listener is told with a "disconnected" event.
        _clearRoom(QStringLiteral("disconnected"), true);
        return;
    default:
        // Data packets and streams, data tracks and the like are not used here, but their handles are ours.
        _dropCarriedHandles(event);
        return;
    }
    _roomChanged();
}

// The source stays: it also feeds the own preview, and the next publication uses it again.
void MediaRoomBackendImpl::_forgetPublished(LocalTrack& local, bool unpublish) {
    qCInfo(lcMediaRoom) << (&local == &_camera ? "the camera is no longer published"
                                               : "the microphone is no longer published");
    // Asked for when only the permission changed. When the server has already reported the track
    // as unpublished, there is nothing left to request.
    if (unpublish) {
        lk::FfiRequest request;
        lk::UnpublishTrackRequest* unpublishTrack = request.mutable_unpublish_track();
        unpublishTrack->set_local_participant_handle(_localParticipant);
        unpublishTrack->set_track_sid(local.sid);
        unpublishTrack->set_stop_on_unpublish(true);
        unpublishTrack->set_request_async_id(_library.nextAsyncId());
        try {
            _library.request(request);
        } catch (const std::exception& e) {
            qCWarning(lcMediaRoom) << "unpublish:" << e.what();
        }
    }
    // With the track at 0 and published false, the next switch-on creates and publishes a new
    // track from the kept source.
    _library.dropHandle(local.track);
    local.track = 0;
    local.sid.clear();
    local.published = false;
}

// Called after each change to the participants or their tracks. Streams and views are adjusted
// before the list goes out, so whoever receives it finds the views already matching.
void MediaRoomBackendImpl::_roomChanged() {
    _refreshVideo();
    _refreshAudio();
    _emitParticipants();
}

// Picks the first video track that is subscribed and not muted. A muted camera therefore counts as
// no video, and its view becomes empty instead of freezing on the last picture.
std::optional<const MediaRoomBackendImpl::RemoteTrack*> MediaRoomBackendImpl::_shownVideo(const Remote& remote) const {
    for (const RemoteTrack& track : remote.tracks)
        if (track.kind == lk::KIND_VIDEO && track.trackHandle != 0 && !track.muted)
            return &track;
    return std::nullopt;
}

// Opens a video stream for every watched participant with a video to show, closes the others, and empties
// the views of those without one.
void MediaRoomBackendImpl::_refreshVideo() {
    for (Remote& remote : _remotes) {
        const QString identity = fromStd(remote.identity);
        const bool watched =
            std::any_of(_watches.begin(), _watches.end(), [&](const Watch& w) { return w.identity == identity; });
        const auto shown = _shownVideo(remote);
        // The empty string means that no stream is wanted. Say a watched participant shows track
        // "A": when it is muted, the wanted sid becomes empty, differs from "A", and the stream is
        // closed. When it is unmuted, "A" is wanted again, no stream is open, and the block below
        // opens one.
        const std::string wantedTrack = watched && shown ? (*shown)->sid : std::string();
        if (remote.videoStream != 0 && remote.videoStreamTrack != wantedTrack) {
            _closeStream(remote.videoStream, true);
            remote.videoStreamTrack.clear();
        }
        if (remote.videoStream == 0 && !wantedTrack.empty()) {
            lk::FfiRequest request;
            lk::NewVideoStreamRequest* stream = request.mutable_new_video_stream();
            stream->set_track_handle((*shown)->trackHandle);
            stream->set_type(lk::VIDEO_STREAM_NATIVE);
            stream->set_format(lk::RGBA);
            stream->set_normalize_stride(true);
            stream->set_queue_size_frames(2);
            try {
                // If the core refuses, the exception comes before the assignment, so the stream
                // stays 0 and the next refresh tries again.
                remote.videoStream = _library.request(request).new_video_stream().stream().handle().id();
                remote.videoStreamTrack = wantedTrack;
                std::lock_guard lock(_shared->mutex);
                // Frames that arrive before this entry exists are not recognised as ours, and the
                // library releases their buffers.
                _shared->streamIdentity[remote.videoStream] = identity;
            } catch (const std::exception& e) {
                qCWarning(lcMediaRoom) << "cannot receive the video of" << identity << ":" << e.what();
            }
        }
    }
    // Comes after the streams, and also when none changed, since a view may have been added or
    // removed.
    _updateRoutes();
    // Views of participants (or the own camera) with nothing to show become empty.
    for (const Watch& watch : _watches) {
        bool hasVideo = false;
        if (watch.identity.isEmpty()) {
            hasVideo = _room != 0 && _camera.on;
        } else if (const Remote* remote = _remote(watch.identity.toStdString())) {
            // Judged by the open stream rather than by the track, so a stream that could not be
            // opened also leaves the view empty.
            hasVideo = remote->videoStream != 0;
        }
        if (!hasVideo)
            _emitFrame(watch.id, QImage());
    }
}

// Hears the first received audio track of every remote participant.
void MediaRoomBackendImpl::_refreshAudio() {
    for (Remote& remote : _remotes) {
        // Muted tracks are not passed over here, unlike in _shownVideo: muting sends no sound
        // anyway, and the stream need not be reopened afterwards.
        const RemoteTrack* heard = nullptr;
        for (const RemoteTrack& track : remote.tracks)
            if (track.kind == lk::KIND_AUDIO && track.trackHandle != 0) {
                heard = &track;
                break;
            }
        const std::string wanted = heard ? heard->sid : std::string();
        // The heard track went away or another one now comes first; the old stream is closed so
        // that a participant never has two.
        if (remote.audioStream != 0 && remote.audioStreamTrack != wanted)
            _closeAudio(remote);
        if (remote.audioStream != 0 || !heard)
            continue;
        lk::FfiRequest request;
        lk::NewAudioStreamRequest* stream = request.mutable_new_audio_stream();
        stream->set_track_handle(heard->trackHandle);
        stream->set_type(lk::AUDIO_STREAM_NATIVE);
        stream->set_sample_rate(kAudioRate);
        stream->set_num_channels(1);
        stream->set_frame_size_ms(10);
        stream->set_queue_size_frames(10);
        try {
            // As with video, a refused request leaves the stream at 0, and the next change in the
            // room tries again.
            remote.audioStream = _library.request(request).new_audio_stream().stream().handle().id();
            remote.audioStreamTrack = wanted;
            std::lock_guard lock(_shared->mutex);
            _shared->audioStreamIdentity[remote.audioStream] = fromStd(remote.identity);
        } catch (const std::exception& e) {
            qCWarning(lcMediaRoom) << "cannot receive the audio of" << fromStd(remote.identity) << ":" << e.what();
        }
    }
}

// Besides closing the stream, it tells the player on the worker to stop this participant's output.
void MediaRoomBackendImpl::_closeAudio(Remote& remote) {
    if (remote.audioStream == 0)
        return;
    _closeStream(remote.audioStream, false);
    remote.audioStreamTrack.clear();
    const QString identity = fromStd(remote.identity);
    QMetaObject::invokeMethod(_workerContext, [this, identity] { _audioOut->stop(identity); });
}

// Rebuilds the table that the worker reads, from identity to its views. Two views of one
// participant, numbers 1 and 2, become one entry with two pairs of id and size. It must run after
// each change to _watches, or the worker goes on scaling for the old views.
void MediaRoomBackendImpl::_updateRoutes() {
    std::lock_guard lock(_shared->mutex);
    _shared->watchSizes.clear();
    for (const Watch& watch : _watches)
        _shared->watchSizes[watch.identity].emplace_back(watch.id, watch.size);
}

// The last step of a picture, back on the object's own thread. The state is checked again because
// the picture was queued earlier: without that, an old one could follow the empty image from
// _refreshVideo and stay on screen.
void MediaRoomBackendImpl::_deliverFrame(QString identity, int watchId, QImage image) {
    // Drop frames that were on their way when the video stopped.
    bool hasVideo = false;
    if (identity.isEmpty())
        hasVideo = _room != 0 && _camera.on;
    else if (const Remote* remote = _remote(identity.toStdString()))
        hasVideo = remote->videoStream != 0;
    const bool watched = std::any_of(_watches.begin(), _watches.end(), [&](const Watch& w) { return w.id == watchId; });
    if (hasVideo && watched)
        _emitFrame(watchId, image);
}

// A null image tells the listener to empty the view.
void MediaRoomBackendImpl::_emitFrame(int watchId, const QImage& image) {
    QVariantMap event;
    event.insert(kEvent, kFrame);
    event.insert(kWatchId, watchId);
    event.insert(kImage, image);
    _emit(event);
}

// Sends the whole list each time rather than the difference, so a listener can simply replace what
// it has; after leaving, the list is empty.
void MediaRoomBackendImpl::_emitParticipants() {
    QStringList identities;
    for (const Remote& remote : _remotes)
        identities << fromStd(remote.identity);
    QVariantMap event;
    event.insert(kEvent, kParticipants);
    event.insert(kIdentities, identities);
    _emit(event);
}

// Returns everything to the state before a room was joined and gives the handles back. It sends
// nothing to the server; callers that leave on their own have asked for the disconnect already.
// The views stay registered, so they fill again in the next room.
void MediaRoomBackendImpl::_clearRoom(const QString& reason, bool announce) {
    for (Remote& remote : _remotes) {
        _closeStream(remote.videoStream, true);
        _closeStream(remote.audioStream, false);
        for (RemoteTrack& track : remote.tracks)
            _library.dropHandle(track.trackHandle);
    }
    _remotes.clear();
    // The sources go as well, unlike in _forgetPublished, so the next room starts with new sources
    // and tracks and with both devices off.
    for (LocalTrack* local : {&_camera, &_microphone}) {
        _library.dropHandle(local->track);
        _library.dropHandle(local->source);
        *local = LocalTrack{};
    }
    {
        // Once this is cleared, frames still coming from the core are not recognised, and the
        // worker stops sending pictures and sound.
        std::lock_guard lock(_shared->mutex);
        _shared->streamIdentity.clear();
        _shared->audioStreamIdentity.clear();
        _shared->pendingFrames.clear();
        _shared->cameraOn = false;
        _shared->cameraSource = 0;
        _shared->microphoneOn = false;
        _shared->microphoneSource = 0;
    }
    QMetaObject::invokeMethod(_workerContext, [this] {
        _sources->stopVideo();
        _sources->stopAudio();
        _audioOut->stopAll();
    });
    // Has to come before _room is set to 0, which _rememberPastRoom would ignore.
    _rememberPastRoom(_room);
    _library.dropHandle(_room);
    _library.dropHandle(_localParticipant);
    _room = 0;
    _localParticipant = 0;
    _identity.clear();
    // With no room and no participants left, this sends an empty image to each open view.
    _refreshVideo();
    _emitParticipants();
    if (announce) {
        QVariantMap event;
        event.insert(kEvent, kDisconnected);
        event.insert(kReason, reason);
        _emit(event);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The own camera and microphone (worker thread)

void MediaRoomBackendImpl::_sendLocalFrame(const QImage& frame, qint64 timestampUs) {
    // The same size limit as for received video; a picture that is null or too large is counted
    // and not sent.
    if (frame.isNull() || frame.width() > kMaxFrameSide || frame.height() > kMaxFrameSide) {
        if (_shared->framesDropped++ == 0)
            qCWarning(lcMediaRoom) << "dropped a camera frame of" << frame.size();
        return;
    }
    uint64_t source = 0;
    std::vector<std::pair<int, QSize>> watches;
    {
        std::lock_guard lock(_shared->mutex);
        // Read anew for each picture, so frames the source still delivers after a switch-off or a
        // cleared room end here.
        if (!_shared->cameraOn)
            return;
        source = _shared->cameraSource;
        // Views of the own camera are filed under the empty identity, which _addRemote refuses to
        // other participants.
        const auto it = _shared->watchSizes.find(QString());
        if (it != _shared->watchSizes.end())
            watches = it->second;
    }
    if (source != 0) {
        lk::FfiRequest request;
        lk::CaptureVideoFrameRequest* capture = request.mutable_capture_video_frame();
        capture->set_source_handle(source);
        capture->set_timestamp_us(timestampUs);
        capture->set_rotation(lk::VIDEO_ROTATION_0);
        lk::VideoBufferInfo* buffer = capture->mutable_buffer();
        buffer->set_type(lk::RGBA);
        buffer->set_width(static_cast<uint32_t>(frame.width()));
        buffer->set_height(static_cast<uint32_t>(frame.height()));
        // The request carries only the address of the pixels, so the frame has to stay alive until
        // the call returns.
        buffer->set_data_ptr(reinterpret_cast<uintptr_t>(frame.constBits()));
        buffer->set_stride(static_cast<uint32_t>(frame.bytesPerLine()));
        try {
            _library.request(request); // the core copies the frame before answering
        } catch (const std::exception&) {
        }
    }
    std::weak_ptr<bool> alive = _alive;
    // The preview is made from the same picture without a round trip through the server, and it is
    // shown even when the core refused the frame.
    for (const auto& [watchId, size] : watches) {
        QImage scaled = fitted(frame, size);
        QMetaObject::invokeMethod(
            this,
            [this, alive, watchId, scaled] {
                if (!alive.expired())
                    _deliverFrame(QString(), watchId, scaled);
            },
            Qt::QueuedConnection);
    }
}

// Passes a block of microphone samples to the core, on the worker thread. As with the camera, the
// switch and the source are read together under the lock, and nothing is sent while the microphone
// is off.
void MediaRoomBackendImpl::_sendLocalAudio(const QByteArray& pcm) {
    uint64_t source = 0;
    {
        std::lock_guard lock(_shared->mutex);
        if (!_shared->microphoneOn)
            return;
        source = _shared->microphoneSource;
    }
    if (source == 0)
        return;
    lk::FfiRequest request;
    lk::CaptureAudioFrameRequest* capture = request.mutable_capture_audio_frame();
    capture->set_source_handle(source);
    capture->set_request_async_id(_library.nextAsyncId());
    lk::AudioFrameBufferInfo* buffer = capture->mutable_buffer();
    buffer->set_data_ptr(reinterpret_cast<uintptr_t>(pcm.constData()));
    buffer->set_num_channels(1);
    buffer->set_sample_rate(48000);
    // Mono with 16-bit samples: 960 bytes are 480 samples, which is 10 ms at 48 kHz.
    buffer->set_samples_per_channel(static_cast<uint32_t>(pcm.size() / 2));
    try {
        _library.request(request); // the samples are copied before the request returns
    } catch (const std::exception&) {
    }
}

} // namespace host::media

// ---------------------------------------------------------------------------------------------------------------
// Entry point of the module

extern "C" Q_DECL_EXPORT host::media::MediaRoomBackend*
quorvane_media_room_create(const QString& dataDir, host::media::EventEmitter emit, QString* error) {
    // The environment variable takes precedence over the directory beside the program's data;
    // unset and empty are treated alike.
    QString dir = qEnvironmentVariable("QUORVANE_LIVEKIT_DIR");
    if (dir.isEmpty())
        dir = dataDir + QStringLiteral("/plugins/livekit");
    host::media::LiveKitLibrary* library = host::media::LiveKitLibrary::load(dir, error);
    // load() has already written the reason to `error`.
    if (!library)
        return nullptr;
    // Nothing here keeps the pointer, so the backend's lifetime is up to the caller; the library
    // it refers to stays until the process ends.
    return new host::media::MediaRoomBackendImpl(*library, std::move(emit));
}
