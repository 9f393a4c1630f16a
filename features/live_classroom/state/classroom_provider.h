#pragma once

#include "core/network/socket_service.h"
#include "features/live_classroom/models/agora_token_result.h"
#include "features/live_classroom/models/class_session_model.h"
#include "features/live_classroom/models/stroke_list.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class AgoraTokenService;
class ApiClient;
class RtcService;
class RtcVideoView;
class SessionsDirectoryService;
class ViolationOutbox;

// The part a participant plays in a class: the teacher's view, an invisible observer (a supervisor), or a
// student.
enum class ClassroomRole { student, teacher, supervisor };

// Whether the classroom page watches the student for leaving the window.
enum class SessionMonitorMode { none, normalLesson };

// One student in the room, as the server's roster lists them.
struct RosterEntry {
    QString userId;
    int agoraUid = 0; // the student's media user id
    QString name;
    bool handRaised = false;
    bool micGranted = false;
    bool camGranted = false;

    // Never fails: `userId` is the text form ("null" when absent), numbers are cut to integers, flags count
    // only as the JSON value true.
    static RosterEntry fromJson(const QJsonObject& json);

    bool operator==(const RosterEntry&) const = default;
};

// Durations of ClassroomProvider; tests shorten them.
struct ClassroomTiming {
    static constexpr std::chrono::milliseconds kTeacherRenewal{1500 * 1000};
    static constexpr std::chrono::milliseconds kListenerRenewal{15 * 1000};

    std::chrono::milliseconds teacherRenewal = kTeacherRenewal;
    std::chrono::milliseconds listenerRenewal = kListenerRenewal; // students and observers
};

// The one live class the user is in: joins it (media token, media room, event channel, room join), keeps what
// the classroom page shows (presence, roster, hands and rights, the board, the PDF, the own microphone and
// camera, violations), applies every event of the channel, sends the teacher's board actions and rights
// changes, keeps a student's rights in step with the media token, and leaves. Emits changed() after every
// change. Serves one class after another for the life of the process.
//
// Late results (a token fetched before a newer grant, a download that ends after leaving) are dropped by the
// grant epoch, the `left` flag and the held session id.
class ClassroomProvider : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kPdfMime = "application/pdf";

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

    // --- state
    bool micOn() const { return _micOn; }
    bool camOn() const { return _camOn; }
    bool handRaised() const { return _handRaised; }
    bool micGranted() const { return _micGranted; }
    bool camGranted() const { return _camGranted; }
    const QList<int>& remoteUids() const { return _remoteUids; }
    std::optional<int> teacherUid() const { return _teacherUid; }
    const QList<RosterEntry>& roster() const { return _roster; }
    // Newest first.
    const QList<QJsonObject>& violations() const { return _violations; }
    BoardMode boardMode() const { return _boardMode; }
    const std::optional<QByteArray>& pdfBytes() const { return _pdfBytes; }
    const std::optional<QString>& pdfName() const { return _pdfName; }
    int pdfPage() const { return _pdfPage; }
    bool pdfLoading() const { return _pdfLoading; }
    const std::optional<QString>& pdfError() const { return _pdfError; }
    const std::optional<QString>& speakerError() const { return _speakerError; }
    // Oldest first.
    const StrokeList& strokes() const { return _strokes; }
    // The supervisor's running classes.
    const QList<ClassSessionModel>& liveSessions() const { return _liveSessions; }
    ClassroomRole role() const { return _role; }
    const std::optional<QString>& sessionId() const { return _sessionId; }
    const std::optional<QString>& channel() const { return _channel; }
    const std::optional<QString>& pdfFileId() const { return _pdfFileId; }
    bool sessionEnded() const { return _sessionEnded; }
    bool left() const { return _left; }
    // The media room could not be used on this machine (no room client): the class goes on without video.
    bool mediaUnavailable() const { return _mediaUnavailable; }

    // Work under way: joining, leaving, uploads, and what events and timers started (token fetches,
    // downloads, re-joins).
    int pendingWork() const { return _pending; }

    bool teacherPresent() const { return _teacherUid && _remoteUids.contains(*_teacherUid); }
    int raisedHandsCount() const;

    // --- operations
    // Joins a class. Fails with an ApiException carrying the refusal message when the room refuses (after
    // leaving cleanly), or with the failure of the token fetch or the media join.
    QCoro::Task<> joinSession(QString channel, ClassroomRole role, QString sessionId);
    QCoro::Task<> leaveSession();
    // Notifies, fetches the running classes (of one quadrant block when given), keeps them and notifies; on
    // failure notifies and fails with the fetch's failure.
    QCoro::Task<> loadLiveSessions(std::optional<int> quadrantBlock = std::nullopt);

    // Teacher only (and a session held); the others do nothing.
    void addStroke(const BoardStroke& stroke);
    void clearBoard();
    void setBoardMode(BoardMode mode);
    void setPdfPage(int page);
    QCoro::Task<> uploadAndShowPdf(QByteArray bytes, QString fileName);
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

    bool _isTeacherInSession() const;
    void _resetRoomState();
    void _attachListeners();
    std::function<void()> _rejoinCallback();
    void _followPresence();
    void _applyBoardSnapshot(const QJsonValue& board);
    void _startRenewal();
    void _stopRenewal();
    void _broadcastMedia();
    QCoro::Task<> _downloadPdf(QString fileId, QString name);
    QCoro::Task<> _onGranted(bool mic, bool cam);
    QCoro::Task<> _onRevoked();
    QCoro::Task<> _renewToken();
    QCoro::Task<> _rejoinRoom();
    QCoro::Task<> _speakerCommand(QJsonObject answer, QString fallback);
    QCoro::Task<> _setLocalMedia(bool audio, bool on);
    QCoro::Task<> _setBroadcaster(bool mayPublish, bool audio, bool video);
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

    bool _micOn = false;
    bool _camOn = false;
    bool _handRaised = false;
    bool _micGranted = false;
    bool _camGranted = false;
    QList<int> _remoteUids;
    std::optional<int> _teacherUid;
    QList<RosterEntry> _roster;
    QList<QJsonObject> _violations;
    BoardMode _boardMode = BoardMode::camera;
    std::optional<QByteArray> _pdfBytes;
    std::optional<QString> _pdfName;
    int _pdfPage = 1;
    bool _pdfLoading = false;
    std::optional<QString> _pdfError;
    std::optional<QString> _speakerError;
    StrokeList _strokes;
    QList<ClassSessionModel> _liveSessions;
    ClassroomRole _role = ClassroomRole::student;
    std::optional<QString> _sessionId;
    std::optional<QString> _channel;
    std::optional<QString> _pdfFileId;
    QMetaObject::Connection _presence;
    std::unique_ptr<QTimer> _renewal;
    bool _left = false;
    quint64 _grantEpoch = 0;
    bool _renewing = false;
    bool _sessionEnded = false;
    bool _mediaUnavailable = false;
    // Counts joins and leaves: an upload started in one class does not land in the next.
    quint64 _classGeneration = 0;
    int _pending = 0;
};
