#pragma once

#include "core/network/socket_service.h"
#include "features/live_classroom/models/class_session_model.h"
#include "features/live_classroom/state/classroom_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>

class AgoraTokenService;
struct ChosenFile;
class ApiClient;
class ClassVisit;
class RtcService;
class RtcVideoView;
class SessionsDirectoryService;
class ViolationOutbox;

// The live class the user is in, for the classroom page and the supervisor's monitor. Emits changed() after
// every change. Serves one class after another for the life of the process.
//
// A visit is a scope. Each joinSession begins one ClassVisit, which owns everything that visit holds: the
// channel's listeners, the media room membership and presence, the token renewal timer, the PDF downloads and
// uploads, and the continuations of grants, renewals and re-joins. Leaving in any way (leaveSession,
// leaveVisit, the next joinSession, destruction) ends that visit at once, and every continuation asks whether
// its visit is still the current one before it touches anything: a late answer for an earlier class finds its
// visit ended and stops. Nothing is reset by flags that the next visit must clear. Pages remember the serial
// of the visit they began (visitSerial()) and leave only that one, so a page that goes away late never ends the
// class a newer page is in. The exam and assessment pages follow the same pattern.
//
// What outlives a visit is kept here: the role of the last class, the last grant or revoke failure, and the
// supervisor's list of running classes.
class ClassroomProvider : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kPdfMime = "application/pdf";
    // The largest PDF the teacher may put on the stage.
    static constexpr qint64 kPdfMaxBytes = 20 * 1024 * 1024;

    ClassroomProvider(AgoraTokenService& tokens, RtcService& rtc, ApiClient& api,
                      std::unique_ptr<SocketService> channel, ClassroomTiming timing = {}, QObject* parent = nullptr);
    ~ClassroomProvider() override;

    // The application's classroom: keeps the media services alive as long as itself.
    static std::unique_ptr<ClassroomProvider> create(std::unique_ptr<AgoraTokenService> tokens,
                                                     std::unique_ptr<RtcService> rtc, ApiClient& api,
                                                     std::unique_ptr<SocketService> channel,
                                                     std::unique_ptr<SessionsDirectoryService> directory);
    // Where the supervisor's list of running classes comes from; none leaves loadLiveSessions without a source.
    void setSessionsDirectory(SessionsDirectoryService* directory) { _directory = directory; }
    // Where reportViolation keeps a violation until the server has it; must outlive the provider.
    void setViolationOutbox(ViolationOutbox* outbox) { _violationOutbox = outbox; }

    // --- state of the current visit (the defaults while no class is held)
    bool micOn() const { return _room->micOn; }
    bool camOn() const { return _room->camOn; }
    bool handRaised() const { return _room->handRaised; }
    bool micGranted() const { return _room->micGranted; }
    bool camGranted() const { return _room->camGranted; }
    const QList<int>& remoteUids() const { return _room->remoteUids; }
    std::optional<int> teacherUid() const { return _room->teacherUid; }
    const QList<RosterEntry>& roster() const { return _room->roster; }
    // Newest first; the newest ClassRoomState::kViolationsKept only.
    const QList<QJsonObject>& violations() const { return _room->violations; }
    // Every violation since joining, also those no longer kept in violations().
    int violationCount() const { return _room->violationTotal; }
    BoardMode boardMode() const { return _room->boardMode; }
    const std::optional<QByteArray>& pdfBytes() const { return _room->pdfBytes; }
    const std::optional<QString>& pdfName() const { return _room->pdfName; }
    int pdfPage() const { return _room->pdfPage; }
    bool pdfLoading() const { return _room->pdfLoading; }
    // The teacher's PDF upload under way: bytes sent of the whole (total -1 while unknown); none otherwise.
    const std::optional<std::pair<qint64, qint64>>& uploadProgress() const { return _room->uploadProgress; }
    const std::optional<QString>& pdfError() const { return _room->pdfError; }
    // Oldest first.
    const StrokeList& strokes() const { return _room->strokes; }
    const std::optional<QString>& sessionId() const { return _room->sessionId; }
    const std::optional<QString>& channel() const { return _room->channel; }
    const std::optional<QString>& pdfFileId() const { return _room->pdfFileId; }
    bool sessionEnded() const { return _room->sessionEnded; }
    // The class goes on without audio and video: no room client on this machine, or the media server refused,
    // could not be reached or did not answer.
    bool mediaUnavailable() const { return _room->mediaUnavailable; }

    // --- kept across visits
    const std::optional<QString>& speakerError() const { return _speakerError; }
    // The supervisor's running classes.
    const QList<ClassSessionModel>& liveSessions() const { return _liveSessions; }
    ClassroomRole role() const { return _role; }
    // A class was held and has been left (no visit is current now).
    bool left() const;

    // --- visits
    // The serial of the current visit (0 when none). joinSession begins its visit before it first waits, so a
    // page reads the serial right after calling it.
    quint64 visitSerial() const;
    // The visit with this serial is the current one and its join has succeeded.
    bool inClass(quint64 serial) const;

    // Work under way: joining, leaving, uploads, and what events and timers started (token fetches,
    // downloads, re-joins).
    int pendingWork() const { return _pending; }

    bool teacherPresent() const { return _room->teacherUid && _room->remoteUids.contains(*_room->teacherUid); }
    int raisedHandsCount() const;

    // --- operations
    // Joins a class as a new visit (ending any visit still held). Fails with an ApiException carrying the
    // refusal message when the room refuses (after leaving cleanly), or with the failure of the token fetch. A
    // media server that refuses, cannot be reached or does not answer does not fail the join: the class goes on
    // without audio and video (mediaUnavailable). When the visit is ended before the join completes, the join
    // completes quietly and changes nothing.
    QCoro::Task<> joinSession(QString channel, ClassroomRole role, QString sessionId);
    // Ends the current visit, whatever it is, and leaves the media room.
    QCoro::Task<> leaveSession();
    // Ends the visit with this serial when it is still the current one; otherwise does nothing.
    QCoro::Task<> leaveVisit(quint64 serial);
    // Notifies, fetches the running classes (of one quadrant block when given), keeps them and notifies; on
    // failure notifies and fails with the fetch's failure.
    QCoro::Task<> loadLiveSessions(std::optional<int> quadrantBlock = std::nullopt);
    // Forgets what belongs to the signed-in user (sign-out, session expiry, another user): ends the visit and
    // empties the running classes and the last grant failure.
    void resetForUser();

    // Teacher only (and a session held); the others do nothing.
    void addStroke(const BoardStroke& stroke);
    void clearBoard();
    void setBoardMode(BoardMode mode);
    void setPdfPage(int page);
    QCoro::Task<> uploadAndShowPdf(ChosenFile file);
    // Stops the teacher's upload under way; it ends as a failed upload and the server keeps nothing.
    void cancelUpload();
    QCoro::Task<> grantSpeaker(QString studentUserId, bool cam, bool mic);
    QCoro::Task<> revokeSpeaker(QString studentUserId);
    QCoro::Task<> toggleMic();
    QCoro::Task<> toggleCam();

    // A student's hand (not the teacher's).
    void raiseHand();
    void lowerHand();

    // Hands the violation to the outbox, which keeps it until POST /monitoring/violations succeeds; finishes
    // after the first attempt and never fails.
    QCoro::Task<> reportViolation(std::optional<QString> sessionId, QString subject);

    // None while no media room is held (or the media room is unavailable).
    std::shared_ptr<RtcVideoView> remoteVideoView(int uid);
    std::shared_ptr<RtcVideoView> localVideoView();

    // The join refusal's display text for a `session:join` answer.
    static QString joinFailureMessage(const QJsonObject& answer);

Q_SIGNALS:
    void changed();

private:
    friend class ClassVisit;

    // Counts one piece of background work for as long as it lives.
    struct PendingWork {
        QPointer<ClassroomProvider> provider;
        explicit PendingWork(ClassroomProvider* p)
            : provider(p) {
            ++p->_pending;
        }
        ~PendingWork() {
            if (provider)
                --provider->_pending;
        }
        PendingWork(const PendingWork&) = delete;
        PendingWork& operator=(const PendingWork&) = delete;
    };

    ClassVisit* _beginVisit(ClassroomRole role, QString sessionId, QString channel);
    // Ends the current visit (if any) and notifies; true when there was one.
    bool _endVisit();
    QCoro::Task<> _leaveMediaRoom();
    void _notify() { Q_EMIT changed(); }

    AgoraTokenService& _tokens;
    RtcService& _rtc;
    ApiClient& _api;
    std::unique_ptr<SocketService> _socket;
    ViolationOutbox* _violationOutbox = nullptr;
    ClassroomTiming _timing;
    std::unique_ptr<AgoraTokenService> _ownedTokens;
    std::unique_ptr<RtcService> _ownedRtc;
    std::unique_ptr<SessionsDirectoryService> _ownedDirectory;
    SessionsDirectoryService* _directory = nullptr;

    // The current visit (a child of this object) or none; what the getters read.
    QPointer<ClassVisit> _visit;
    const ClassRoomState _idle;
    const ClassRoomState* _room = &_idle;
    quint64 _serials = 0;

    std::optional<QString> _speakerError;
    QList<ClassSessionModel> _liveSessions;
    ClassroomRole _role = ClassroomRole::student;
    // Grows with every resetForUser: a running-classes answer for an earlier user is dropped.
    quint64 _userGeneration = 0;
    int _pending = 0;
};
