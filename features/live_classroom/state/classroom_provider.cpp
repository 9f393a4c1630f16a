#include "features/live_classroom/state/classroom_provider.h"

#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/utils/bidi_text.h"
#include "core/utils/error_text.h"
#include "core/utils/json_numbers.h"
#include "core/utils/json_text.h"
#include "core/utils/logging.h"
#include "features/live_classroom/services/agora_token_service.h"
#include "features/live_classroom/services/rtc_service.h"
#include "features/live_classroom/services/sessions_directory_service.h"
#include "features/monitoring/state/violation_outbox.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrl>

namespace {

// Built outside the coroutines: g++ 12 miscompiles string literals and braced JSON inside them.
const QString kJoined = QStringLiteral("joined");
const QString kReason = QStringLiteral("reason");
const QString kCapacity = QStringLiteral("capacity");
const QString kBoard = QStringLiteral("board");
const QString kOk = QStringLiteral("ok");
const QString kMode = QStringLiteral("mode");
const QString kPage = QStringLiteral("page");
const QString kStrokes = QStringLiteral("strokes");
const QString kPdf = QStringLiteral("pdf");
const QString kFileId = QStringLiteral("fileId");
const QString kName = QStringLiteral("name");
const QString kFileField = QStringLiteral("file");

QString sessionsPath(const QString& sessionId) {
    return QStringLiteral("/sessions/") + QString::fromUtf8(QUrl::toPercentEncoding(sessionId));
}

QString materialsPath(const QString& sessionId) {
    return sessionsPath(sessionId) + QStringLiteral("/materials");
}

QString materialPath(const QString& sessionId, const QString& fileId) {
    return materialsPath(sessionId) + QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(fileId));
}

FormData pdfForm(const QByteArray& bytes, const QString& fileName) {
    FormData form;
    form.files.append(FormFile{kFileField, fileName, bytes, QString::fromLatin1(ClassroomProvider::kPdfMime)});
    return form;
}

QString speakerFallback(bool grant) {
    return grant ? ClassroomProvider::tr("تعذر تغيير الصلاحيات") : ClassroomProvider::tr("تعذر تأكيد إلغاء الصلاحيات");
}

// A stroke event's strokes: a stroke that cannot be read (wrong types, non-finite or far too many points) is
// dropped alone.
QList<BoardStroke> readStrokes(const QList<QJsonObject>& objects) {
    QList<BoardStroke> strokes;
    strokes.reserve(objects.size());
    for (const QJsonObject& object : objects) {
        try {
            strokes.append(BoardStroke::fromJson(object));
        } catch (const std::exception& e) {
            qCWarning(lcClassroom) << "a received stroke was dropped:" << e.what();
        }
    }
    return strokes;
}

} // namespace

RosterEntry RosterEntry::fromJson(const QJsonObject& json) {
    RosterEntry entry;
    entry.userId = SocketService::textForm(json.value(QLatin1String("userId")));
    entry.agoraUid = jsonnumber::truncatedInt(json.value(QLatin1String("agoraUid"))).value_or(0);
    const QJsonValue name = json.value(QLatin1String("name"));
    entry.name = name.isString() ? name.toString() : QString();
    entry.handRaised = isExactlyTrue(json.value(QLatin1String("handRaised")));
    entry.micGranted = isExactlyTrue(json.value(QLatin1String("micGranted")));
    entry.camGranted = isExactlyTrue(json.value(QLatin1String("camGranted")));
    return entry;
}

ClassroomProvider::ClassroomProvider(AgoraTokenService& tokens, RtcService& rtc, ApiClient& api,
                                     std::unique_ptr<SocketService> channel, ClassroomTiming timing, QObject* parent)
    : QObject(parent)
    , _tokens(tokens)
    , _rtc(rtc)
    , _api(api)
    , _socket(std::move(channel))
    , _timing(timing) {}

ClassroomProvider::~ClassroomProvider() {
    QObject::disconnect(_presence);
    _stopRenewal();
    _socket->disconnect();
}

std::unique_ptr<ClassroomProvider> ClassroomProvider::create(std::unique_ptr<AgoraTokenService> tokens,
                                                             std::unique_ptr<RtcService> rtc, ApiClient& api,
                                                             std::unique_ptr<SocketService> channel,
                                                             std::unique_ptr<SessionsDirectoryService> directory) {
    auto provider = std::make_unique<ClassroomProvider>(*tokens, *rtc, api, std::move(channel));
    provider->_ownedTokens = std::move(tokens);
    provider->_ownedRtc = std::move(rtc);
    provider->_directory = directory.get();
    provider->_ownedDirectory = std::move(directory);
    return provider;
}

int ClassroomProvider::raisedHandsCount() const {
    return static_cast<int>(
        std::count_if(_roster.cbegin(), _roster.cend(), [](const RosterEntry& e) { return e.handRaised; }));
}

bool ClassroomProvider::_isTeacherInSession() const {
    return _role == ClassroomRole::teacher && _sessionId.has_value();
}

void ClassroomProvider::_resetRoomState() {
    _micOn = _camOn = _handRaised = _micGranted = _camGranted = _pdfLoading = false;
    _remoteUids.clear();
    _roster.clear();
    _violations.clear();
    _strokes.clear();
    _teacherUid.reset();
    _pdfBytes.reset();
    _pdfName.reset();
    _pdfError.reset();
    _pdfFileId.reset();
    _boardMode = BoardMode::camera;
    _pdfPage = 1;
}

QString ClassroomProvider::joinFailureMessage(const QJsonObject& answer) {
    const QString reason = SocketService::textForm(answer.value(kReason));
    if (reason == QLatin1String("ROOM_FULL")) {
        QString message = tr("الحصة ممتلئة");
        const QJsonValue capacity = answer.value(kCapacity);
        if (!capacity.isUndefined() && !capacity.isNull())
            message += tr(" (الحد الأقصى %1 طالباً)").arg(SocketService::textForm(capacity));
        return message + QLatin1Char('.');
    }
    if (reason == QLatin1String("TIMEOUT"))
        return tr("انتهت مهلة الاتصال بالحصة، حاول مجدداً.");
    if (reason == QLatin1String("NOT_CONNECTED"))
        return tr("تعذّر الاتصال بخادم الحصة.");
    return tr("لا يمكنك الدخول إلى هذه الحصة (%1).").arg(isolate(reason));
}

QCoro::Task<> ClassroomProvider::joinSession(QString channel, ClassroomRole role, QString sessionId) {
    const PendingWork pending(this);
    QPointer<ClassroomProvider> self(this);
    // A class still held (its page closed without leaving) is left first: its channel's listeners and media
    // room must not carry over into this one.
    if (_sessionId && !_left) {
        co_await leaveSession();
        if (!self)
            co_return;
    }
    // 1.
    _left = false;
    ++_classGeneration;
    _role = role;
    _sessionId = sessionId;
    _channel = channel;
    _mediaUnavailable = false;
    _resetRoomState();
    // 2. A failure here fails the join; the held ids stay until the page leaves.
    const AgoraTokenResult token = co_await _tokens.fetchToken(channel, role == ClassroomRole::teacher);
    if (!self || _left)
        co_return;
    // 3., 4.
    _teacherUid = token.teacherUid;
    co_await _rtc.initialize(token.appId);
    const std::optional<int> onlyFrom = role == ClassroomRole::student ? token.teacherUid : std::nullopt;
    co_await _rtc.setOnlyVideoFrom(onlyFrom);
    if (!self || _left)
        co_return;
    // 5.
    _followPresence();
    // 6. Without a room client on this machine the class goes on with board, PDF, roster and hands.
    try {
        co_await _rtc.joinChannel(token.token);
    } catch (const RtcException& e) {
        if (e.kind() != RtcException::Kind::unavailable)
            throw;
        qCWarning(lcClassroom) << "no media room client; the class goes on without audio and video";
        if (self)
            _mediaUnavailable = true;
    }
    if (!self || _left)
        co_return;
    // 7.
    if (role == ClassroomRole::teacher && !_mediaUnavailable) {
        _micOn = _camOn = true;
        co_await _setLocalMedia(true, true);
        co_await _setLocalMedia(false, true);
        if (!self || _left)
            co_return;
    }
    // 8.
    _socket->setSessionFilter(sessionId);
    co_await _socket->connect(_rejoinCallback());
    if (!self || _left)
        co_return;
    _attachListeners();
    _sessionEnded = false;
    // 9.
    const QJsonObject answer = co_await _socket->joinSession(sessionId);
    if (!self || _left)
        co_return;
    // 10.
    if (isExactlyTrue(answer.value(kJoined))) {
        _applyBoardSnapshot(answer.value(kBoard));
        _startRenewal();
        if (role == ClassroomRole::teacher)
            _broadcastMedia();
        _notify();
        co_return;
    }
    // 11.
    const QString message = joinFailureMessage(answer);
    qCInfo(lcClassroom) << "the room refused the join:" << SocketService::textForm(answer.value(kReason));
    co_await leaveSession();
    throw ApiException(message);
}

QCoro::Task<> ClassroomProvider::leaveSession() {
    const PendingWork pending(this);
    QPointer<ClassroomProvider> self(this);
    // 1.
    _left = true;
    ++_classGeneration;
    _stopRenewal();
    // 2.
    try {
        co_await _rtc.leaveChannel();
    } catch (const std::exception& e) {
        qCInfo(lcClassroom) << "leaving the media room failed:" << e.what();
    }
    if (!self)
        co_return;
    // 3., 4.
    QObject::disconnect(_presence);
    _socket->disconnect();
    _socket->setSessionFilter(std::nullopt);
    // 5.
    _sessionId.reset();
    _channel.reset();
    _resetRoomState();
    _notify();
}

void ClassroomProvider::_followPresence() {
    QObject::disconnect(_presence);
    _presence = connect(&_rtc, &RtcService::remoteUids, this, [this](QList<int> uids) {
        _remoteUids = std::move(uids);
        _notify();
    });
}

std::function<void()> ClassroomProvider::_rejoinCallback() {
    // Made outside the coroutines (g++ 12 mishandles lambdas with captures built inside them). The channel, and
    // with it the callback, belongs to this object.
    return [this] { (void)_rejoinRoom(); };
}

QCoro::Task<> ClassroomProvider::loadLiveSessions(std::optional<int> quadrantBlock) {
    QPointer<ClassroomProvider> self(this);
    _notify();
    if (!_directory)
        throw ApiFormatError("no sessions directory");
    try {
        QList<ClassSessionModel> sessions = co_await _directory->fetchLiveSessions(quadrantBlock);
        if (!self)
            co_return;
        _liveSessions = std::move(sessions);
        _notify();
    } catch (...) {
        if (self)
            _notify();
        throw;
    }
}

void ClassroomProvider::_attachListeners() {
    _socket->onRoster([this](QList<QJsonObject> students) {
        QList<RosterEntry> roster;
        roster.reserve(students.size());
        for (const QJsonObject& student : students)
            roster.append(RosterEntry::fromJson(student));
        _roster = std::move(roster);
        _notify();
    });
    _socket->onSpeakerGranted([this](bool mic, bool cam) { (void)_onGranted(mic, cam); });
    _socket->onSpeakerRevoked([this] { (void)_onRevoked(); });
    _socket->onBoardMode([this](QString mode) {
        _boardMode = BoardModeWire::fromWire(mode);
        _notify();
    });
    _socket->onBoardPdf([this](QString fileId, QString name, int page) {
        _pdfPage = page;
        _boardMode = BoardMode::pdf;
        (void)_downloadPdf(std::move(fileId), std::move(name));
        _notify();
    });
    _socket->onBoardPage([this](int page) {
        _pdfPage = page;
        _notify();
    });
    _socket->onBoardStrokes([this](QList<QJsonObject> objects) {
        _strokes.append(readStrokes(objects));
        _notify();
    });
    _socket->onBoardClear([this] {
        _strokes.clear();
        _notify();
    });
    _socket->onBoardSnapshot([this](QJsonObject board) {
        _applyBoardSnapshot(board);
        _notify();
    });
    _socket->onSessionEnded([this](QJsonValue) {
        _sessionEnded = true;
        _notify();
    });
    _socket->onViolation([this](QJsonObject payload) {
        _violations.prepend(payload);
        _notify();
    });
}

void ClassroomProvider::_applyBoardSnapshot(const QJsonValue& value) {
    if (!value.isObject())
        return;
    const QJsonObject board = value.toObject();
    _boardMode = BoardModeWire::fromWire(SocketService::textForm(board.value(kMode)));
    _pdfPage = SocketService::integerForm(board.value(kPage), 1);
    // A board that cannot be read whole is shown empty: the class stays usable and the next strokes land.
    _strokes.clear();
    const QJsonValue strokes = board.value(kStrokes);
    try {
        if (!strokes.isUndefined() && !strokes.isNull() && !strokes.isArray())
            throw ApiFormatError("the snapshot's strokes are not a list");
        StrokeList read;
        for (const QJsonValue& stroke : strokes.toArray()) {
            if (!stroke.isObject())
                throw ApiFormatError("a snapshot stroke is not an object");
            read.append(BoardStroke::fromJson(stroke.toObject()));
        }
        _strokes = std::move(read);
    } catch (const std::exception& e) {
        qCWarning(lcClassroom) << "the board snapshot could not be read; the board starts empty:" << e.what();
    }
    const QJsonValue pdf = board.value(kPdf);
    if (pdf.isObject()) {
        const QJsonObject file = pdf.toObject();
        (void)_downloadPdf(SocketService::textForm(file.value(kFileId)), SocketService::textForm(file.value(kName)));
    }
}

QCoro::Task<> ClassroomProvider::_downloadPdf(QString fileId, QString name) {
    const PendingWork pending(this);
    QPointer<ClassroomProvider> self(this);
    // 1.
    if (!_sessionId || _pdfFileId == fileId)
        co_return;
    const QString sessionId = *_sessionId;
    // 2.
    _pdfFileId = fileId;
    _pdfLoading = true;
    _pdfError.reset();
    _notify();
    // 3.
    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
    try {
        bytes = co_await _api.getBytes(materialPath(sessionId, fileId));
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // 4. The class was left, or another one joined, meanwhile.
    if (_sessionId != sessionId) {
        if (!_sessionId)
            _pdfLoading = false;
        _notify();
        co_return;
    }
    if (failure) {
        // 6. The same file can be fetched again on its next event.
        qCWarning(lcClassroom) << "the class's PDF could not be downloaded";
        _pdfError = failure;
        if (_pdfFileId == fileId)
            _pdfFileId.reset();
    } else if (_pdfFileId == fileId) {
        // 5. (A newer file that started meanwhile wins.)
        _pdfBytes = std::move(bytes);
        _pdfName = name;
    }
    // 7.
    if (_pdfFileId == fileId || !_pdfFileId)
        _pdfLoading = false;
    _notify();
}

void ClassroomProvider::addStroke(const BoardStroke& stroke) {
    if (!_isTeacherInSession())
        return;
    _strokes.append(stroke);
    _socket->sendBoardStrokes(*_sessionId, {stroke.toJson()});
    _notify();
}

void ClassroomProvider::clearBoard() {
    if (!_isTeacherInSession())
        return;
    _strokes.clear();
    _socket->sendBoardClear(*_sessionId);
    _notify();
}

void ClassroomProvider::setBoardMode(BoardMode mode) {
    if (!_isTeacherInSession())
        return;
    _boardMode = mode;
    _socket->sendBoardMode(*_sessionId, BoardModeWire::wireName(mode));
    _notify();
}

void ClassroomProvider::setPdfPage(int page) {
    if (!_isTeacherInSession() || page < 1)
        return;
    _pdfPage = page;
    _socket->sendBoardPage(*_sessionId, page);
    _notify();
}

QCoro::Task<> ClassroomProvider::uploadAndShowPdf(QByteArray bytes, QString fileName) {
    const PendingWork pending(this);
    if (!_isTeacherInSession())
        co_return;
    QPointer<ClassroomProvider> self(this);
    const QString sessionId = *_sessionId;
    const quint64 generation = _classGeneration;
    // 1.
    _pdfLoading = true;
    _pdfError.reset();
    _notify();
    // 2., 3.
    std::optional<QJsonObject> answer;
    std::optional<QString> failure;
    try {
        answer = co_await _api.postForm(materialsPath(sessionId), pdfForm(bytes, fileName));
        if (!answer || !answer->value(kFileId).isString())
            throw ApiFormatError("the upload answer has no fileId");
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self || generation != _classGeneration)
        co_return;
    if (failure) {
        // 5.
        qCWarning(lcClassroom) << "the PDF upload failed";
        _pdfError = failure;
    } else {
        // 4.
        const QString fileId = answer->value(kFileId).toString();
        const QJsonValue name = answer->value(kName);
        _pdfFileId = fileId;
        _pdfBytes = std::move(bytes);
        _pdfName = name.isString() ? name.toString() : fileName;
        _pdfPage = 1;
        _boardMode = BoardMode::pdf;
        _socket->sendBoardPdf(sessionId, fileId, *_pdfName);
    }
    // 6.
    _pdfLoading = false;
    _notify();
}

QCoro::Task<> ClassroomProvider::grantSpeaker(QString studentUserId, bool cam, bool mic) {
    if (!_isTeacherInSession())
        co_return;
    QPointer<ClassroomProvider> self(this);
    const QJsonObject answer = co_await _socket->grantSpeaker(*_sessionId, studentUserId, cam, mic);
    if (self)
        co_await _speakerCommand(answer, speakerFallback(true));
}

QCoro::Task<> ClassroomProvider::revokeSpeaker(QString studentUserId) {
    if (!_isTeacherInSession())
        co_return;
    QPointer<ClassroomProvider> self(this);
    const QJsonObject answer = co_await _socket->revokeSpeaker(*_sessionId, studentUserId);
    if (self)
        co_await _speakerCommand(answer, speakerFallback(false));
}

QCoro::Task<> ClassroomProvider::_speakerCommand(QJsonObject answer, QString fallback) {
    if (isExactlyTrue(answer.value(kOk))) {
        _speakerError.reset();
    } else {
        const QJsonValue reason = answer.value(kReason);
        _speakerError = reason.isUndefined() || reason.isNull() ? fallback : SocketService::textForm(reason);
    }
    _notify();
    co_return;
}

void ClassroomProvider::raiseHand() {
    if (!_sessionId || _role == ClassroomRole::teacher || _handRaised)
        return;
    _handRaised = true;
    _socket->raiseHand(*_sessionId);
    _notify();
}

void ClassroomProvider::lowerHand() {
    if (!_sessionId || !_handRaised)
        return;
    _handRaised = false;
    _socket->lowerHand(*_sessionId);
    _notify();
}

QCoro::Task<> ClassroomProvider::toggleMic() {
    if (_role != ClassroomRole::teacher)
        co_return;
    QPointer<ClassroomProvider> self(this);
    _micOn = !_micOn;
    co_await _setLocalMedia(true, _micOn);
    if (!self)
        co_return;
    _broadcastMedia();
    _notify();
}

QCoro::Task<> ClassroomProvider::toggleCam() {
    if (_role != ClassroomRole::teacher)
        co_return;
    QPointer<ClassroomProvider> self(this);
    _camOn = !_camOn;
    co_await _setLocalMedia(false, _camOn);
    if (!self)
        co_return;
    _broadcastMedia();
    _notify();
}

QCoro::Task<> ClassroomProvider::_setLocalMedia(bool audio, bool on) {
    if (_mediaUnavailable)
        co_return;
    try {
        if (audio)
            co_await _rtc.setLocalAudioEnabled(on);
        else
            co_await _rtc.setLocalVideoEnabled(on);
    } catch (const std::exception& e) {
        qCWarning(lcClassroom) << "switching the own" << (audio ? "microphone" : "camera") << "failed:" << e.what();
    }
}

QCoro::Task<> ClassroomProvider::_setBroadcaster(bool mayPublish, bool audio, bool video) {
    if (_mediaUnavailable)
        co_return;
    co_await _rtc.setBroadcaster(mayPublish, audio, video);
}

void ClassroomProvider::_broadcastMedia() {
    if (!_sessionId || _role == ClassroomRole::supervisor)
        return;
    _socket->broadcastMediaState(*_sessionId, _camOn, _micOn);
}

QCoro::Task<> ClassroomProvider::reportViolation(std::optional<QString> sessionId, QString subject) {
    const PendingWork pending(this);
    // Never fails: the class goes on whatever the server says; the outbox sends it again until it is taken.
    if (_violationOutbox)
        co_await _violationOutbox->report(std::move(sessionId), std::move(subject));
    else
        qCWarning(lcClassroom) << "no violation outbox was given; the violation is not reported";
}

std::shared_ptr<RtcVideoView> ClassroomProvider::remoteVideoView(int uid) {
    if (!_channel || _mediaUnavailable)
        return nullptr;
    return _rtc.remoteView(uid);
}

std::shared_ptr<RtcVideoView> ClassroomProvider::localVideoView() {
    if (_mediaUnavailable)
        return nullptr;
    return _rtc.localView();
}

QCoro::Task<> ClassroomProvider::_onGranted(bool mic, bool cam) {
    const PendingWork pending(this);
    if (_role == ClassroomRole::teacher || !_channel)
        co_return;
    QPointer<ClassroomProvider> self(this);
    // 1.
    const quint64 epoch = ++_grantEpoch;
    _micGranted = mic;
    _camGranted = cam;
    _handRaised = false;
    // 2.
    std::optional<AgoraTokenResult> token;
    try {
        token = co_await _tokens.fetchToken(*_channel, true);
    } catch (const std::exception& e) {
        qCWarning(lcClassroom) << "no publishing token after a grant:" << e.what();
    }
    if (!self || epoch != _grantEpoch || _left)
        co_return;
    if (token) {
        // 3. The token's flags decide what is published.
        if (token->canPublish) {
            try {
                co_await _rtc.renewToken(token->token);
                if (!self || epoch != _grantEpoch || _left)
                    co_return;
                co_await _setBroadcaster(true, token->mic, token->cam);
                if (!self || epoch != _grantEpoch || _left)
                    co_return;
                _micOn = _micGranted = token->mic;
                _camOn = _camGranted = token->cam;
            } catch (const std::exception& e) {
                if (!self)
                    co_return;
                qCWarning(lcClassroom) << "the granted media could not be switched on:" << e.what();
                _micOn = _micGranted = _camOn = _camGranted = false;
            }
        }
    } else {
        // 4.
        _micGranted = _camGranted = false;
    }
    // 5.
    _broadcastMedia();
    _notify();
}

QCoro::Task<> ClassroomProvider::_onRevoked() {
    const PendingWork pending(this);
    if (_role == ClassroomRole::teacher)
        co_return;
    QPointer<ClassroomProvider> self(this);
    // 1.
    ++_grantEpoch;
    _micGranted = _camGranted = _micOn = _camOn = _handRaised = false;
    _notify();
    // 2.
    try {
        co_await _setBroadcaster(false, false, false);
        if (!self || !_channel || _left)
            co_return;
        const AgoraTokenResult token = co_await _tokens.fetchToken(*_channel, false);
        if (!self || _left)
            co_return;
        co_await _rtc.renewToken(token.token);
    } catch (const std::exception& e) {
        qCInfo(lcClassroom) << "after a revoke:" << e.what();
    }
}

void ClassroomProvider::_startRenewal() {
    _stopRenewal();
    _renewal = std::make_unique<QTimer>();
    _renewal->setInterval(_role == ClassroomRole::teacher ? _timing.teacherRenewal : _timing.listenerRenewal);
    connect(_renewal.get(), &QTimer::timeout, this, [this] { (void)_renewToken(); });
    _renewal->start();
}

void ClassroomProvider::_stopRenewal() {
    _renewal.reset();
}

QCoro::Task<> ClassroomProvider::_renewToken() {
    const PendingWork pending(this);
    // 1.
    if (!_channel || _left || _renewing)
        co_return;
    QPointer<ClassroomProvider> self(this);
    _renewing = true;
    const quint64 epoch = _grantEpoch;
    const bool teacher = _role == ClassroomRole::teacher;
    const bool holdsRight = _micGranted || _camGranted;
    bool failed = false;
    try {
        // 2.
        const AgoraTokenResult token = co_await _tokens.fetchToken(*_channel, teacher || holdsRight);
        // 3.
        if (!self)
            co_return;
        if (_left || epoch != _grantEpoch) {
            _renewing = false;
            co_return;
        }
        // 4.
        if (!_mediaUnavailable)
            co_await _rtc.renewToken(token.token);
        if (!self)
            co_return;
        // 5.
        if (!teacher && !_left && epoch == _grantEpoch && (_micGranted != token.mic || _camGranted != token.cam)) {
            _micOn = _micGranted = token.mic;
            _camOn = _camGranted = token.cam;
            co_await _setBroadcaster(token.canPublish, token.mic, token.cam);
            if (!self)
                co_return;
            _notify();
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCInfo(lcClassroom) << "the media token renewal failed:" << e.what();
        failed = true;
    }
    // 6.
    if (failed && !teacher && !_left && (_micGranted || _camGranted)) {
        _micOn = _micGranted = _camOn = _camGranted = false;
        try {
            co_await _setBroadcaster(false, false, false);
        } catch (const std::exception& e) {
            qCInfo(lcClassroom) << "switching the media off after a failed renewal:" << e.what();
        }
        if (!self)
            co_return;
        _notify();
    }
    // 7.
    _renewing = false;
}

QCoro::Task<> ClassroomProvider::_rejoinRoom() {
    const PendingWork pending(this);
    if (!_sessionId || _left)
        co_return;
    QPointer<ClassroomProvider> self(this);
    const QString sessionId = *_sessionId;
    const QJsonObject answer = co_await _socket->joinSession(sessionId);
    if (!self || _left || _sessionId != sessionId)
        co_return;
    if (isExactlyTrue(answer.value(kJoined))) {
        _applyBoardSnapshot(answer.value(kBoard));
        _notify();
    }
}
