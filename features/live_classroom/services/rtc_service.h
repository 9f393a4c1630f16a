#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>

// What the media room shows of one participant: the latest frame of their first published, received and
// unmuted video track, or nothing. A view follows the room for as long as it is held: it empties when the
// camera is muted or the participant leaves, and shows frames again when the camera comes back, without
// the caller asking for a new view. Frames arrive already scaled close to what is shown; the painter only
// fits them into its area.
class RtcVideoView : public QObject {
    Q_OBJECT

public:
    // `uid` is none for the own camera, which is shown mirrored.
    explicit RtcVideoView(std::optional<int> uid, QObject* parent = nullptr)
        : QObject(parent)
        , _uid(uid) {}

    std::optional<int> uid() const { return _uid; }
    bool isLocal() const { return !_uid.has_value(); }
    bool mirrored() const { return isLocal(); }
    // Null while there is no video to show.
    const QImage& frame() const { return _frame; }
    bool hasVideo() const { return !_frame.isNull(); }

    // The size the view is painted at, in device pixels; the room scales frames for it. Set by the painter.
    QSize targetSize() const { return _targetSize; }
    void setTargetSize(QSize size) {
        if (size == _targetSize)
            return;
        _targetSize = size;
        Q_EMIT targetSizeChanged();
    }

    // Set by the service that made the view.
    void setFrame(QImage frame) {
        const bool had = hasVideo();
        _frame = std::move(frame);
        if (had || hasVideo())
            Q_EMIT frameChanged();
    }
    void clear() { setFrame(QImage()); }

Q_SIGNALS:
    // A new frame, or the video went away (frame() is then null).
    void frameChanged();
    void targetSizeChanged();

private:
    std::optional<int> _uid;
    QImage _frame;
    QSize _targetSize;
};

// Why the media room failed. Callers decide by kind; the message is for the log.
class RtcException : public std::exception {
public:
    enum class Kind {
        notInitialized, // joinChannel before initialize
        unavailable,    // the room client library is missing or of the wrong version
        refused,        // the media server refused the token or the join
        unreachable,    // the connection failed or dropped while joining
        timeout,        // the media server did not answer in time
        failed,         // anything else the room client reported
    };

    RtcException(Kind kind, QString message)
        : _kind(kind)
        , _message(std::move(message))
        , _what(_message.toStdString()) {}

    Kind kind() const { return _kind; }
    const QString& message() const { return _message; }
    const char* what() const noexcept override { return _what.c_str(); }

private:
    Kind _kind;
    QString _message;
    std::string _what;
};

// The media room of a live class: join and leave it, switch the own microphone and camera, follow who is
// present, and give live video views. One room at a time; the same service serves one class after another.
class RtcService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~RtcService() override = default;

    // Keeps the media server address for joinChannel. Completes at once.
    virtual QCoro::Task<> initialize(QString appId) = 0;
    // While set, remoteView gives a view only for this media user id; none lifts the limit.
    virtual QCoro::Task<> setOnlyVideoFrom(std::optional<int> uid) = 0;
    // Connects to the kept address with the token, then emits a fresh presence list. Fails with
    // RtcException (kind notInitialized without initialize). Joins and leaves take effect in the order they
    // were asked: a leave asked while this join still connects disconnects the room as soon as the connection
    // completes, and the join then fails (kind failed).
    virtual QCoro::Task<> joinChannel(QString token) = 0;
    // Switch the own microphone or camera track on (publishing it) or off. Nothing happens outside a room.
    virtual QCoro::Task<> setLocalAudioEnabled(bool on) = 0;
    virtual QCoro::Task<> setLocalVideoEnabled(bool on) = 0;
    // Microphone on exactly when mayPublish and audio; then camera on exactly when mayPublish and video.
    virtual QCoro::Task<> setBroadcaster(bool mayPublish, bool audio = false, bool video = false) = 0;
    // A fresh token for the connected room. Never disturbs the room.
    virtual QCoro::Task<> renewToken(QString token) = 0;
    // Disconnects (after a join still connecting, once it has connected), then emits a fresh presence list.
    virtual QCoro::Task<> leaveChannel() = 0;

    // The view of the remote participant whose identity is `uid`; none when that participant is absent or
    // when another only-video-from id is set.
    virtual std::shared_ptr<RtcVideoView> remoteView(int uid) = 0;
    // The own camera, mirrored.
    virtual std::shared_ptr<RtcVideoView> localView() = 0;

Q_SIGNALS:
    // After every change of the room: the media user ids of all remote participants present, in the
    // room's order. Identities that are not integers are left out.
    void remoteUids(QList<int> uids);
};
