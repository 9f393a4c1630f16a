#pragma once

#include "host/plugins/media_room/media_room_module.h"
#include "livekit_library.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace host::media {

class AudioOut;
class MediaSources;

// Completion of one asynchronous request of the core, awaited on the UI thread.
class CallbackWaiter : public QObject {
    Q_OBJECT
public:
    std::shared_ptr<livekit::proto::FfiEvent> event;
Q_SIGNALS:
    void done(bool ok);
};

// The room client: one LiveKit room at a time over the core, the own camera and microphone published as
// tracks, the remote participants followed, and video frames handed to the application already scaled for
// the views that asked for them. Lives on the UI thread; frame work runs on its worker thread.
class MediaRoomBackendImpl : public QObject, public MediaRoomBackend {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{15000};
    static constexpr std::chrono::milliseconds kRequestTimeout{10000};
    // Frames larger than this are dropped as broken.
    static constexpr int kMaxFrameSide = 4096;
    // Remote audio is received as 16-bit mono at this rate, in 10 ms frames.
    static constexpr uint32_t kAudioRate = 48000;
    // Bounds on what a room may make this client keep: participants followed (others are ignored), the
    // length of an identity, and the video views open at once.
    static constexpr int kMaxRemotes = 256;
    static constexpr int kMaxIdentityLength = 256;
    static constexpr int kMaxWatches = 64;
    // Rooms left whose late events still have their handles dropped; the oldest are forgotten.
    static constexpr int kMaxPastRooms = 16;

    MediaRoomBackendImpl(LiveKitLibrary& library, EventEmitter emit);
    ~MediaRoomBackendImpl() override;

    QCoro::Task<QVariant> call(QString method, QVariantMap arguments) override;
    void shutdown() override;

private:
    struct RemoteTrack {
        std::string sid;
        int kind = 0; // livekit::proto::TrackKind
        bool muted = false;
        uint64_t trackHandle = 0; // once subscribed
    };
    struct Remote {
        std::string identity;
        std::vector<RemoteTrack> tracks; // in the order they were published
        uint64_t videoStream = 0;        // stream of the shown track, while watched
        std::string videoStreamTrack;
        uint64_t audioStream = 0; // stream of the heard track
        std::string audioStreamTrack;
    };
    struct Watch {
        int id = 0;
        QString identity; // empty: the own camera
        QSize size;
    };
    struct LocalTrack {
        uint64_t source = 0;
        uint64_t track = 0;
        std::string sid;
        bool published = false;
        bool on = false;
    };

    QCoro::Task<QVariant> _connect(QString url, QString token, std::chrono::milliseconds timeout);
    QCoro::Task<> _disconnect();
    QCoro::Task<> _setCamera(bool on);
    QCoro::Task<> _setMicrophone(bool on);
    QCoro::Task<std::shared_ptr<livekit::proto::FfiEvent>> _awaitCallback(uint64_t asyncId,
                                                                          std::chrono::milliseconds timeout);
    QCoro::Task<bool> _publish(LocalTrack& local, bool video);
    // Gives back everything a connection's result holds, for a connection nobody waits for any more.
    void _dropConnection(const livekit::proto::ConnectCallback::Result& result);
    // Gives back the handles an event carries that this client does not keep.
    void _dropCarriedHandles(const livekit::proto::RoomEvent& event);
    // Stops following a stream, then gives its handle back. Frames still on their way find no owner and are
    // given back by the library.
    void _closeStream(uint64_t& stream, bool video);
    void _rememberPastRoom(uint64_t room);
    // The server no longer has the track (or is about to drop it): the next switch-on publishes anew.
    void _forgetPublished(LocalTrack& local, bool unpublish);
    int _watch(const QString& identity, QSize size);
    void _unwatch(int id);

    // On the core's threads. True when the event's frame was this client's (and its buffer given back).
    bool _onLibraryEvent(std::shared_ptr<livekit::proto::FfiEvent> event);
    bool _onVideoFrame(uint64_t stream, const livekit::proto::VideoFrameReceived& frame);
    bool _onAudioFrame(uint64_t stream, const livekit::proto::AudioFrameReceived& frame);

    // On the UI thread.
    void _dispatch(std::shared_ptr<livekit::proto::FfiEvent> event);
    void _onRoomEvent(const livekit::proto::RoomEvent& event);
    // The participant followed, or none when the room has too many or the identity is unusable.
    Remote* _addRemote(const livekit::proto::OwnedParticipant& participant);
    void _addPublication(Remote& remote, const livekit::proto::TrackPublicationInfo& info);
    Remote* _remote(const std::string& identity);
    void _roomChanged();
    void _refreshVideo();
    void _refreshAudio();
    void _closeAudio(Remote& remote);
    QVariantMap _stats() const;
    void _emitParticipants();
    void _emitFrame(int watchId, const QImage& image);
    void _deliverFrame(QString identity, int watchId, QImage image);
    void _clearRoom(const QString& reason, bool announce);
    void _updateRoutes();
    void _sendLocalFrame(const QImage& frame, qint64 timestampUs);
    void _sendLocalAudio(const QByteArray& pcm);
    std::optional<const RemoteTrack*> _shownVideo(const Remote& remote) const;

    LiveKitLibrary& _library;
    EventEmitter _emit;
    QThread _worker;
    QObject* _workerContext = nullptr; // lives on _worker
    MediaSources* _sources = nullptr;  // lives on _worker
    AudioOut* _audioOut = nullptr;     // lives on _worker

    uint64_t _room = 0;
    uint64_t _localParticipant = 0;
    QString _identity;
    bool _connecting = false;
    // Counts disconnects: a connection that completes after one was asked for is left at once.
    quint64 _leaveCount = 0;
    std::vector<uint64_t> _pastRooms; // rooms this client left, newest last
    bool _remotesCapped = false;      // announced once per room
    std::vector<Remote> _remotes;
    LocalTrack _camera;
    LocalTrack _microphone;
    std::vector<Watch> _watches;
    int _nextWatch = 1;
    QHash<uint64_t, QPointer<CallbackWaiter>> _waiters;
    QSet<uint64_t> _connectIds; // connections this client asked for
    int _handlerId = 0;

    // Shared with the core's threads and the worker: which stream feeds which identity, and the sizes asked
    // for by the watches of each identity ("" for the own camera).
    struct Shared {
        std::mutex mutex;
        std::map<uint64_t, QString> streamIdentity;
        std::map<uint64_t, QString> audioStreamIdentity;
        std::map<QString, std::vector<std::pair<int, QSize>>> watchSizes;
        std::map<QString, QImage> pendingFrames; // newest frame per identity not yet scaled
        uint64_t cameraSource = 0;
        bool cameraOn = false;
        uint64_t microphoneSource = 0;
        bool microphoneOn = false;
        // Counted where they happen, read by the "stats" call.
        std::atomic<qint64> videoFramesReceived{0};
        std::atomic<qint64> audioFramesReceived{0};
        std::atomic<qint64> audioFramesPlayed{0};
        std::atomic<qint64> framesDropped{0};
    };
    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace host::media
