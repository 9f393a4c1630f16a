#pragma once

#include "core/network/transfer.h"
#include "features/live_classroom/state/classroom_types.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

class ClassroomProvider;
struct ChosenFile;
class QTimer;
class RtcVideoView;
struct AgoraTokenResult;

// One visit to a class: from joinSession until the class is left in any way. It owns what the visit holds
// (the channel's listeners, the media room membership and presence, the token renewal timer, the PDF
// downloads and uploads, the grant and renewal continuations) and the state the page shows for it.
//
// end() stops everything at once. The object itself goes a little later (its coroutines may still be
// suspended); each of them, after every wait, checks that its visit is alive and not ended (live()) before it
// touches anything, and stops quietly otherwise. The provider notifies for the visit; an ended visit never
// notifies.
class ClassVisit : public QObject {
    Q_OBJECT

public:
    ClassVisit(ClassroomProvider& provider, quint64 serial, ClassroomRole role, QString sessionId, QString channel);
    ~ClassVisit() override;

    quint64 serial() const { return _serial; }
    ClassroomRole role() const { return _role; }
    const ClassRoomState& state() const { return _state; }
    // The join has succeeded (the room let us in).
    bool entered() const { return _entered; }
    bool ended() const { return _ended; }

    // Stops the renewal timer, the presence subscription and the channel; does not leave the media room (the
    // provider does, in order with the next join) and does not notify.
    void end();

    // The join's steps, from the media token to the room's answer.
    QCoro::Task<> join();

    void addStroke(const BoardStroke& stroke);
    void clearBoard();
    void setBoardMode(BoardMode mode);
    void setPdfPage(int page);
    // Sends `file` to the class's materials as it is read from disk, and reads it for the own stage meanwhile
    // (on a worker thread, at most ClassroomProvider::kPdfMaxBytes); then shows it to everyone. A file that
    // changed or went after it was chosen fails with the file's own message.
    QCoro::Task<> uploadAndShowPdf(ChosenFile file);
    // Stops the upload under way, if any: it ends as failed with the cancelled text, and the server keeps nothing.
    void cancelUpload();
    QCoro::Task<> grantSpeaker(QString studentUserId, bool cam, bool mic);
    QCoro::Task<> revokeSpeaker(QString studentUserId);
    QCoro::Task<> toggleMic();
    QCoro::Task<> toggleCam();
    void raiseHand();
    void lowerHand();
    std::shared_ptr<RtcVideoView> remoteVideoView(int uid);
    std::shared_ptr<RtcVideoView> localVideoView();

    // Still alive and not ended: a continuation may go on.
    static bool live(const QPointer<ClassVisit>& visit) { return visit && !visit->_ended; }

private:
    bool _isTeacher() const { return _role == ClassroomRole::teacher; }
    void _notify();
    void _followPresence();
    void _attachListeners();
    std::function<void()> _rejoinCallback();
    void _applyBoardSnapshot(const QJsonValue& board);
    // A change of the board's strokes, made from what arrived: `make` gives the edit, on a worker thread when
    // `heavy` (reading thousands of points is no work for the window's thread). Changes apply in the order they
    // came: those after a heavy one wait for it.
    using BoardEdit = std::function<void(StrokeList&)>;
    void _editBoard(std::function<BoardEdit()> make, bool heavy);
    void _drainBoard();
    void _addViolation(QJsonObject payload);
    void _startRenewal();
    void _broadcastMedia();
    QCoro::Task<> _joinMediaRoom(QString token);
    QCoro::Task<> _downloadPdf(QString fileId, QString name);
    QCoro::Task<> _onGranted(bool mic, bool cam);
    QCoro::Task<> _onRevoked();
    QCoro::Task<> _renewToken();
    QCoro::Task<> _rejoinRoom();
    void _speakerAnswer(const QJsonObject& answer, const QString& fallback);
    QCoro::Task<> _setLocalMedia(bool audio, bool on);
    QCoro::Task<> _setBroadcaster(bool mayPublish, bool audio, bool video);

    ClassroomProvider& _provider;
    const quint64 _serial;
    const ClassroomRole _role;
    const QString _sessionId;
    const QString _channel;
    ClassRoomState _state;
    QMetaObject::Connection _presence;
    std::unique_ptr<QTimer> _renewal;
    struct BoardOp {
        std::function<BoardEdit()> make;
        bool heavy = false;
    };
    std::deque<BoardOp> _boardOps;
    bool _boardBusy = false; // a heavy edit is being made on a worker
    // The PDF download and upload under way: a newer download supersedes the older one, and ending the visit
    // cancels both.
    Transfer _download;
    Transfer _upload;
    // Counts grant and revoke events: a token fetched before a newer one is dropped.
    quint64 _grantEpoch = 0;
    bool _renewing = false;
    bool _entered = false;
    bool _ended = false;
};
