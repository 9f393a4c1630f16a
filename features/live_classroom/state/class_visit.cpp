#include "features/live_classroom/state/class_visit.h"

#include "core/components/chosen_file.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/utils/error_text.h"
#include "core/utils/json_text.h"
#include "core/utils/logging.h"
#include "features/live_classroom/models/agora_token_result.h"
#include "features/live_classroom/services/agora_token_service.h"
#include "features/live_classroom/services/rtc_service.h"
#include "features/live_classroom/state/classroom_provider.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// Built outside the coroutines: g++ 12 miscompiles string literals and braced JSON inside them.
const QString kJoined = QStringLiteral("joined");
const QString kReason = QStringLiteral("reason");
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

// The teacher stopped the upload: said as such, not as a failed request to try again.
QString uploadCancelledText() {
    return ClassroomProvider::tr("أُلغي رفع الملف.");
}

// The chosen file as a form part that is read as it is sent, and refused if it is no longer as chosen.
FormData pdfForm(const ChosenFile& file) {
    FormFile part;
    part.field = kFileField;
    part.fileName = file.name;
    part.contentType = QString::fromLatin1(ClassroomProvider::kPdfMime);
    part.path = file.path;
    part.size = file.size;
    part.modified = file.modified;
    FormData form;
    form.files.append(std::move(part));
    return form;
}

// The chosen file's bytes for the own stage, read on a worker thread while the same file is sent. A file that
// cannot be read as chosen stops the upload too: the others must not get a document the teacher cannot show.
QCoro::Task<QByteArray> readForStage(ChosenFile file, Transfer upload) {
    std::optional<FileRefusal> refusal;
    QByteArray bytes;
    try {
        bytes = co_await chosenfile::readAll(std::move(file), ClassroomProvider::kPdfMaxBytes);
    } catch (const FileRefusal& failed) {
        refusal = failed;
    }
    if (refusal) {
        upload.cancel();
        throw *refusal;
    }
    co_return bytes;
}

QString speakerFallback(bool grant) {
    return grant ? ClassroomProvider::tr("تعذر تغيير الصلاحيات") : ClassroomProvider::tr("تعذر تأكيد إلغاء الصلاحيات");
}

// A stroke event's strokes: a stroke that cannot be read (wrong types, non-finite or far too many points) is
// dropped alone.
// A board change with at least this many coordinate numbers is read on a worker thread.
constexpr qsizetype kWorkerBoardNumbers = 20'000;

QList<BoardStroke> readStrokes(const QList<QJsonObject>& objects) {
    qsizetype skipped = 0;
    QList<BoardStroke> strokes = BoardStroke::readAll(objects, &skipped);
    if (skipped > 0)
        qCWarning(lcClassroom) << skipped << "received strokes could not be read and were dropped";
    return strokes;
}

const char* mediaFailureName(RtcException::Kind kind) {
    switch (kind) {
    case RtcException::Kind::unavailable:
        return "no media room client on this machine";
    case RtcException::Kind::refused:
        return "the media server refused the join";
    case RtcException::Kind::unreachable:
        return "the media server cannot be reached";
    case RtcException::Kind::timeout:
        return "the media server did not answer in time";
    case RtcException::Kind::failed:
    case RtcException::Kind::notInitialized:
        break;
    }
    return "the media room failed";
}

} // namespace

ClassVisit::ClassVisit(ClassroomProvider& provider, quint64 serial, ClassroomRole role, QString sessionId,
                       QString channel)
    : QObject(&provider)
    , _provider(provider)
    , _serial(serial)
    , _role(role)
    , _sessionId(std::move(sessionId))
    , _channel(std::move(channel)) {
    _state.sessionId = _sessionId;
    _state.channel = _channel;
}

ClassVisit::~ClassVisit() {
    end();
}

void ClassVisit::end() {
    if (_ended)
        return;
    _ended = true;
    _download.cancel();
    _upload.cancel();
    _renewal.reset();
    QObject::disconnect(_presence);
    // The channel's socket, and with it every listener this visit attached, goes; the next visit connects anew.
    _provider._socket->disconnect();
    _provider._socket->setSessionFilter(std::nullopt);
}

void ClassVisit::_notify() {
    if (!_ended)
        _provider._notify();
}

QCoro::Task<> ClassVisit::join() {
    const ClassroomProvider::PendingWork pending(&_provider);
    QPointer<ClassVisit> self(this);
    ClassroomProvider& provider = _provider;
    const QString sessionId = _sessionId;
    const ClassroomRole role = _role;

    // The media token, as publisher for the teacher. Its failure fails the join; the visit stays held (with its
    // ids) until the page leaves.
    const AgoraTokenResult token = co_await provider._tokens.fetchToken(_channel, role == ClassroomRole::teacher);
    if (!live(self))
        co_return;
    _state.teacherUid = token.teacherUid;
    co_await provider._rtc.initialize(token.appId);
    if (!live(self))
        co_return;
    // A student sees only the teacher's video; the teacher and an observer may view everyone.
    const std::optional<int> onlyFrom = role == ClassroomRole::student ? token.teacherUid : std::nullopt;
    co_await provider._rtc.setOnlyVideoFrom(onlyFrom);
    if (!live(self))
        co_return;
    _followPresence();
    co_await _joinMediaRoom(token.token);
    if (!live(self))
        co_return;

    // The teacher is on the air from the start.
    if (role == ClassroomRole::teacher && !_state.mediaUnavailable) {
        _state.micOn = _state.camOn = true;
        co_await _setLocalMedia(true, true);
        if (!live(self))
            co_return;
        co_await _setLocalMedia(false, true);
        if (!live(self))
            co_return;
    }

    // The event channel, then this visit's listeners on it, then the room join.
    provider._socket->setSessionFilter(sessionId);
    co_await provider._socket->connect(_rejoinCallback());
    if (!live(self))
        co_return;
    _attachListeners();
    const QJsonObject answer = co_await provider._socket->joinSession(sessionId);
    if (!live(self))
        co_return;

    if (isExactlyTrue(answer.value(kJoined))) {
        _applyBoardSnapshot(answer.value(kBoard));
        _startRenewal();
        _entered = true;
        if (role == ClassroomRole::teacher)
            _broadcastMedia();
        _notify();
        co_return;
    }
    // Refused: leave cleanly (this visit ends here), then fail with the refusal's display text.
    const QString message = ClassroomProvider::joinFailureMessage(answer);
    qCInfo(lcClassroom) << "the room refused the join:" << SocketService::textForm(answer.value(kReason));
    co_await provider.leaveVisit(_serial);
    throw ApiException(message);
}

QCoro::Task<> ClassVisit::_joinMediaRoom(QString token) {
    QPointer<ClassVisit> self(this);
    std::optional<RtcException::Kind> down;
    try {
        co_await _provider._rtc.joinChannel(token);
    } catch (const RtcException& e) {
        if (e.kind() == RtcException::Kind::notInitialized)
            throw;
        down = e.kind();
    }
    if (!live(self) || !down)
        co_return;
    // Without a room (no client here, or a media server that is down) the class goes on with the board, the
    // PDF, the roster and hands; the page says that audio and video are missing.
    qCWarning(lcClassroom).nospace() << mediaFailureName(*down) << "; the class goes on without audio and video";
    _state.mediaUnavailable = true;
    _notify();
}

void ClassVisit::_followPresence() {
    QObject::disconnect(_presence);
    _presence = connect(&_provider._rtc, &RtcService::remoteUids, this, [this](QList<int> uids) {
        if (_ended)
            return;
        _state.remoteUids = std::move(uids);
        _notify();
    });
}

std::function<void()> ClassVisit::_rejoinCallback() {
    // Made outside the coroutines (g++ 12 mishandles lambdas with captures built inside them). The socket the
    // callback belongs to goes when this visit ends; the guard covers a reconnection already queued.
    QPointer<ClassVisit> self(this);
    return [self] {
        if (live(self))
            (void)self->_rejoinRoom();
    };
}

void ClassVisit::_attachListeners() {
    SocketService& socket = *_provider._socket;
    // The socket's listeners go with the socket when the visit ends; each also checks the visit, so an event
    // already on its way finds it ended.
    QPointer<ClassVisit> self(this);
    socket.onRoster([self](QList<QJsonObject> students) {
        if (!live(self))
            return;
        QList<RosterEntry> roster;
        const qsizetype kept = std::min(students.size(), ClassRoomState::kRosterKept);
        if (kept < students.size())
            qCWarning(lcClassroom) << "a roster of" << students.size() << "students was cut to" << kept;
        roster.reserve(kept);
        for (qsizetype i = 0; i < kept; ++i)
            roster.append(RosterEntry::fromJson(students[i]));
        self->_state.roster = std::move(roster);
        self->_notify();
    });
    socket.onSpeakerGranted([self](bool mic, bool cam) {
        if (live(self))
            (void)self->_onGranted(mic, cam);
    });
    socket.onSpeakerRevoked([self] {
        if (live(self))
            (void)self->_onRevoked();
    });
    socket.onBoardMode([self](QString mode) {
        if (!live(self))
            return;
        self->_state.boardMode = BoardModeWire::fromWire(mode);
        self->_notify();
    });
    socket.onBoardPdf([self](QString fileId, QString name, int page) {
        if (!live(self))
            return;
        self->_state.pdfPage = page;
        self->_state.boardMode = BoardMode::pdf;
        (void)self->_downloadPdf(std::move(fileId), std::move(name));
        if (live(self))
            self->_notify();
    });
    socket.onBoardPage([self](int page) {
        if (!live(self))
            return;
        self->_state.pdfPage = page;
        self->_notify();
    });
    socket.onBoardStrokes([self](QList<QJsonObject> objects) {
        if (!live(self))
            return;
        qsizetype numbers = 0;
        for (const QJsonObject& object : objects)
            numbers += object.value(QLatin1String("points")).toArray().size();
        self->_editBoard(
            [objects = std::move(objects)]() -> BoardEdit {
                return [strokes = readStrokes(objects)](StrokeList& board) { board.append(strokes); };
            },
            numbers >= kWorkerBoardNumbers);
    });
    socket.onBoardClear([self] {
        if (!live(self))
            return;
        self->_editBoard([] { return BoardEdit([](StrokeList& board) { board.clear(); }); }, false);
    });
    socket.onBoardSnapshot([self](QJsonObject board) {
        if (!live(self))
            return;
        self->_applyBoardSnapshot(board);
        self->_notify();
    });
    socket.onSessionEnded([self](QJsonValue) {
        if (!live(self))
            return;
        self->_state.sessionEnded = true;
        self->_notify();
    });
    socket.onViolation([self](QJsonObject payload) {
        if (!live(self))
            return;
        self->_addViolation(std::move(payload));
        self->_notify();
    });
}

void ClassVisit::_addViolation(QJsonObject payload) {
    // A long class (or a peer that floods) keeps the newest ones only; the count goes on.
    _state.violations.prepend(std::move(payload));
    if (_state.violations.size() > ClassRoomState::kViolationsKept)
        _state.violations.resize(ClassRoomState::kViolationsKept);
    ++_state.violationTotal;
}

void ClassVisit::_applyBoardSnapshot(const QJsonValue& value) {
    if (!value.isObject())
        return;
    const QJsonObject board = value.toObject();
    _state.boardMode = BoardModeWire::fromWire(SocketService::textForm(board.value(kMode)));
    _state.pdfPage = SocketService::integerForm(board.value(kPage), 1);
    // A stroke that cannot be read is dropped alone; the rest of the board stands.
    const QJsonValue strokes = board.value(kStrokes);
    qsizetype numbers = 0;
    for (const QJsonValue& stroke : strokes.toArray())
        numbers += stroke.toObject().value(QLatin1String("points")).toArray().size();
    _editBoard(
        [strokes]() -> BoardEdit {
            qsizetype skipped = 0;
            StrokeList read = StrokeList::read(strokes, &skipped);
            if (skipped > 0)
                qCWarning(lcClassroom) << skipped << "strokes of the board snapshot could not be read and were dropped";
            return [read = std::move(read)](StrokeList& board) { board = read; };
        },
        numbers >= kWorkerBoardNumbers);
    // A snapshot without a PDF leaves the one held in place.
    const QJsonValue pdf = board.value(kPdf);
    if (pdf.isObject()) {
        const QJsonObject file = pdf.toObject();
        (void)_downloadPdf(SocketService::textForm(file.value(kFileId)), SocketService::textForm(file.value(kName)));
    }
}

QCoro::Task<> ClassVisit::_downloadPdf(QString fileId, QString name) {
    const ClassroomProvider::PendingWork pending(&_provider);
    QPointer<ClassVisit> self(this);
    // That file is shown or already loading.
    if (_state.pdfFileId == fileId)
        co_return;
    _state.pdfFileId = fileId;
    _state.pdfLoading = true;
    _state.pdfError.reset();
    _notify();

    // The file shown or loading before this one will not be shown: its download stops.
    _download.cancel();
    const Transfer download;
    _download = download;
    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        bytes = co_await _provider._api.getBytes(materialPath(_sessionId, fileId), download);
    } catch (const ApiException& e) {
        cancelled = e.kind() == ApiException::Kind::cancelled;
        failure = errorText(std::current_exception());
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // The class was left (or another one joined) meanwhile: the bytes belong to nobody. A download superseded by
    // a newer file leaves the state to that one.
    if (!live(self) || cancelled)
        co_return;
    if (failure) {
        qCWarning(lcClassroom) << "the class's PDF could not be downloaded";
        _state.pdfError = failure;
        // The same file can be fetched again on its next event.
        if (_state.pdfFileId == fileId)
            _state.pdfFileId.reset();
    } else if (_state.pdfFileId == fileId) {
        // A newer file that started meanwhile wins.
        _state.pdfBytes = std::move(bytes);
        _state.pdfName = name;
    }
    if (_state.pdfFileId == fileId || !_state.pdfFileId)
        _state.pdfLoading = false;
    _notify();
}

void ClassVisit::addStroke(const BoardStroke& stroke) {
    if (!_isTeacher())
        return;
    _editBoard([stroke] { return BoardEdit([stroke](StrokeList& board) { board.append(stroke); }); }, false);
    _provider._socket->sendBoardStrokes(_sessionId, {stroke.toJson()});
}

void ClassVisit::clearBoard() {
    if (!_isTeacher())
        return;
    _editBoard([] { return BoardEdit([](StrokeList& board) { board.clear(); }); }, false);
    _provider._socket->sendBoardClear(_sessionId);
}

void ClassVisit::_editBoard(std::function<BoardEdit()> make, bool heavy) {
    _boardOps.push_back({std::move(make), heavy});
    _drainBoard();
}

void ClassVisit::_drainBoard() {
    while (!_boardBusy && !_boardOps.empty()) {
        BoardOp op = std::move(_boardOps.front());
        _boardOps.pop_front();
        if (!op.heavy) {
            op.make()(_state.strokes);
            _notify();
            continue;
        }
        // Only values cross to the worker: the received JSON in, the strokes read from it out.
        _boardBusy = true;
        auto promise = std::make_shared<QPromise<BoardEdit>>();
        auto* worker = new QFutureWatcher<BoardEdit>(this);
        QPointer<ClassVisit> self(this);
        QObject::connect(worker, &QFutureWatcherBase::finished, this, [self, worker] {
            worker->deleteLater();
            if (!live(self))
                return;
            self->_boardBusy = false;
            worker->result()(self->_state.strokes);
            self->_notify();
            self->_drainBoard();
        });
        worker->setFuture(promise->future());
        promise->start();
        QThreadPool::globalInstance()->start([promise, make = std::move(op.make)] {
            promise->addResult(make());
            promise->finish();
        });
    }
}

void ClassVisit::setBoardMode(BoardMode mode) {
    if (!_isTeacher())
        return;
    _state.boardMode = mode;
    _provider._socket->sendBoardMode(_sessionId, BoardModeWire::wireName(mode));
    _notify();
}

void ClassVisit::setPdfPage(int page) {
    if (!_isTeacher() || page < 1)
        return;
    _state.pdfPage = page;
    _provider._socket->sendBoardPage(_sessionId, page);
    _notify();
}

QCoro::Task<> ClassVisit::uploadAndShowPdf(ChosenFile file) {
    const ClassroomProvider::PendingWork pending(&_provider);
    if (!_isTeacher())
        co_return;
    QPointer<ClassVisit> self(this);
    const QString sessionId = _sessionId;
    _upload.cancel();
    const Transfer upload;
    _upload = upload;
    _state.pdfLoading = true;
    _state.uploadProgress = std::pair<qint64, qint64>(0, -1);
    _state.pdfError.reset();
    _notify();
    upload.onProgress([self](qint64 sent, qint64 total) {
        if (!live(self) || !self->_state.uploadProgress)
            return;
        self->_state.uploadProgress = std::pair(sent, total);
        self->_notify();
    });

    // The answer must name the stored file; its name defaults to ours. The stage's copy is awaited whatever
    // the upload's end, so that a file that could not be read is named as the reason.
    QCoro::Task<QByteArray> reading = readForStage(file, upload);
    std::optional<QJsonObject> answer;
    std::optional<QString> failure;
    try {
        answer = co_await _provider._api.postForm(materialsPath(sessionId), pdfForm(file), upload);
        if (!answer || !answer->value(kFileId).isString())
            throw ApiFormatError("the upload answer has no fileId");
    } catch (const ApiException& e) {
        failure = e.kind() == ApiException::Kind::cancelled ? uploadCancelledText() : errorText(e);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    QByteArray bytes;
    try {
        bytes = co_await std::move(reading);
    } catch (const FileRefusal& refused) {
        failure = refused.message();
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!live(self))
        co_return;
    if (failure) {
        qCWarning(lcClassroom) << "the PDF upload failed";
        _state.pdfError = failure;
    } else {
        // Shown at once, not downloaded again; receivers switch to it on page 1 from the one board:pdf event.
        const QString fileId = answer->value(kFileId).toString();
        const QJsonValue name = answer->value(kName);
        _state.pdfFileId = fileId;
        _state.pdfBytes = std::move(bytes);
        _state.pdfName = name.isString() ? name.toString() : file.name;
        _state.pdfPage = 1;
        _state.boardMode = BoardMode::pdf;
        _provider._socket->sendBoardPdf(sessionId, fileId, *_state.pdfName);
    }
    _state.pdfLoading = false;
    _state.uploadProgress.reset();
    _notify();
}

void ClassVisit::cancelUpload() {
    _upload.cancel();
}

QCoro::Task<> ClassVisit::grantSpeaker(QString studentUserId, bool cam, bool mic) {
    if (!_isTeacher())
        co_return;
    QPointer<ClassVisit> self(this);
    const QJsonObject answer = co_await _provider._socket->grantSpeaker(_sessionId, studentUserId, cam, mic);
    if (live(self))
        _speakerAnswer(answer, speakerFallback(true));
}

QCoro::Task<> ClassVisit::revokeSpeaker(QString studentUserId) {
    if (!_isTeacher())
        co_return;
    QPointer<ClassVisit> self(this);
    const QJsonObject answer = co_await _provider._socket->revokeSpeaker(_sessionId, studentUserId);
    if (live(self))
        _speakerAnswer(answer, speakerFallback(false));
}

void ClassVisit::_speakerAnswer(const QJsonObject& answer, const QString& fallback) {
    if (isExactlyTrue(answer.value(kOk))) {
        _provider._speakerError.reset();
    } else {
        const QJsonValue reason = answer.value(kReason);
        _provider._speakerError = reason.isUndefined() || reason.isNull() ? fallback : SocketService::textForm(reason);
    }
    _notify();
}

void ClassVisit::raiseHand() {
    if (_role == ClassroomRole::teacher || _state.handRaised)
        return;
    _state.handRaised = true;
    _provider._socket->raiseHand(_sessionId);
    _notify();
}

void ClassVisit::lowerHand() {
    if (!_state.handRaised)
        return;
    _state.handRaised = false;
    _provider._socket->lowerHand(_sessionId);
    _notify();
}

QCoro::Task<> ClassVisit::toggleMic() {
    if (!_isTeacher())
        co_return;
    QPointer<ClassVisit> self(this);
    _state.micOn = !_state.micOn;
    co_await _setLocalMedia(true, _state.micOn);
    if (!live(self))
        co_return;
    _broadcastMedia();
    _notify();
}

QCoro::Task<> ClassVisit::toggleCam() {
    if (!_isTeacher())
        co_return;
    QPointer<ClassVisit> self(this);
    _state.camOn = !_state.camOn;
    co_await _setLocalMedia(false, _state.camOn);
    if (!live(self))
        co_return;
    _broadcastMedia();
    _notify();
}

QCoro::Task<> ClassVisit::_setLocalMedia(bool audio, bool on) {
    if (_state.mediaUnavailable || _ended)
        co_return;
    RtcService& rtc = _provider._rtc;
    try {
        if (audio)
            co_await rtc.setLocalAudioEnabled(on);
        else
            co_await rtc.setLocalVideoEnabled(on);
    } catch (const std::exception& e) {
        qCWarning(lcClassroom) << "switching the own" << (audio ? "microphone" : "camera") << "failed:" << e.what();
    }
}

QCoro::Task<> ClassVisit::_setBroadcaster(bool mayPublish, bool audio, bool video) {
    // An ended visit never switches anything: the media room may already serve the next class.
    if (_state.mediaUnavailable || _ended)
        co_return;
    co_await _provider._rtc.setBroadcaster(mayPublish, audio, video);
}

void ClassVisit::_broadcastMedia() {
    // An observer never announces itself.
    if (_ended || _role == ClassroomRole::supervisor)
        return;
    _provider._socket->broadcastMediaState(_sessionId, _state.camOn, _state.micOn);
}

std::shared_ptr<RtcVideoView> ClassVisit::remoteVideoView(int uid) {
    if (_state.mediaUnavailable)
        return nullptr;
    return _provider._rtc.remoteView(uid);
}

std::shared_ptr<RtcVideoView> ClassVisit::localVideoView() {
    if (_state.mediaUnavailable)
        return nullptr;
    return _provider._rtc.localView();
}

QCoro::Task<> ClassVisit::_onGranted(bool mic, bool cam) {
    const ClassroomProvider::PendingWork pending(&_provider);
    if (_isTeacher())
        co_return;
    QPointer<ClassVisit> self(this);
    // The event's rights hold until the token decides; the hand goes down locally (no hand:lower is sent).
    const quint64 epoch = ++_grantEpoch;
    _state.micGranted = mic;
    _state.camGranted = cam;
    _state.handRaised = false;
    const auto current = [&self, epoch] { return live(self) && epoch == self->_grantEpoch; };

    std::optional<AgoraTokenResult> token;
    try {
        token = co_await _provider._tokens.fetchToken(_channel, true);
    } catch (const std::exception& e) {
        qCWarning(lcClassroom) << "no publishing token after a grant:" << e.what();
    }
    if (!current())
        co_return;
    if (token) {
        // The token's flags decide what is published; without canPublish the rights stay as the event gave them.
        if (token->canPublish) {
            try {
                co_await _provider._rtc.renewToken(token->token);
                if (!current())
                    co_return;
                co_await _setBroadcaster(true, token->mic, token->cam);
                if (!current())
                    co_return;
                _state.micOn = _state.micGranted = token->mic;
                _state.camOn = _state.camGranted = token->cam;
            } catch (const std::exception& e) {
                if (!current())
                    co_return;
                qCWarning(lcClassroom) << "the granted media could not be switched on:" << e.what();
                _state.micOn = _state.micGranted = _state.camOn = _state.camGranted = false;
            }
        }
    } else {
        _state.micGranted = _state.camGranted = false;
    }
    _broadcastMedia();
    _notify();
}

QCoro::Task<> ClassVisit::_onRevoked() {
    const ClassroomProvider::PendingWork pending(&_provider);
    if (_isTeacher())
        co_return;
    QPointer<ClassVisit> self(this);
    ++_grantEpoch;
    _state.micGranted = _state.camGranted = _state.micOn = _state.camOn = _state.handRaised = false;
    _notify();
    // Everything off, then back to a listener's token. Failures here change nothing more.
    try {
        co_await _setBroadcaster(false, false, false);
        if (!live(self))
            co_return;
        const AgoraTokenResult token = co_await _provider._tokens.fetchToken(_channel, false);
        if (!live(self))
            co_return;
        co_await _provider._rtc.renewToken(token.token);
    } catch (const std::exception& e) {
        qCInfo(lcClassroom) << "after a revoke:" << e.what();
    }
}

void ClassVisit::_startRenewal() {
    _renewal = std::make_unique<QTimer>();
    _renewal->setInterval(_isTeacher() ? _provider._timing.teacherRenewal : _provider._timing.listenerRenewal);
    connect(_renewal.get(), &QTimer::timeout, this, [this] { (void)_renewToken(); });
    _renewal->start();
}

QCoro::Task<> ClassVisit::_renewToken() {
    const ClassroomProvider::PendingWork pending(&_provider);
    // At most one renewal at a time.
    if (_ended || _renewing)
        co_return;
    QPointer<ClassVisit> self(this);
    _renewing = true;
    const quint64 epoch = _grantEpoch;
    const bool teacher = _isTeacher();
    const bool holdsRight = _state.micGranted || _state.camGranted;
    // A grant or revoke meanwhile decides instead of this renewal.
    const auto current = [&self, epoch] { return live(self) && epoch == self->_grantEpoch; };
    bool failed = false;
    try {
        const AgoraTokenResult token = co_await _provider._tokens.fetchToken(_channel, teacher || holdsRight);
        if (!current()) {
            if (self)
                self->_renewing = false;
            co_return;
        }
        if (!_state.mediaUnavailable)
            co_await _provider._rtc.renewToken(token.token);
        if (!current()) {
            if (self)
                self->_renewing = false;
            co_return;
        }
        // Rights granted or withdrawn on the server reach a student here even when an event was missed.
        if (!teacher && (_state.micGranted != token.mic || _state.camGranted != token.cam)) {
            _state.micOn = _state.micGranted = token.mic;
            _state.camOn = _state.camGranted = token.cam;
            co_await _setBroadcaster(token.canPublish, token.mic, token.cam);
            if (!live(self))
                co_return;
            _notify();
        }
    } catch (const std::exception& e) {
        if (!live(self))
            co_return;
        qCInfo(lcClassroom) << "the media token renewal failed:" << e.what();
        failed = true;
    }
    // A student whose renewal failed publishes nothing until the next one succeeds.
    if (failed && !teacher && (_state.micGranted || _state.camGranted)) {
        _state.micOn = _state.micGranted = _state.camOn = _state.camGranted = false;
        try {
            co_await _setBroadcaster(false, false, false);
        } catch (const std::exception& e) {
            qCInfo(lcClassroom) << "switching the media off after a failed renewal:" << e.what();
        }
        if (!live(self))
            co_return;
        _notify();
    }
    _renewing = false;
}

QCoro::Task<> ClassVisit::_rejoinRoom() {
    const ClassroomProvider::PendingWork pending(&_provider);
    QPointer<ClassVisit> self(this);
    const QJsonObject answer = co_await _provider._socket->joinSession(_sessionId);
    // A refused or failed re-join is ignored.
    if (!live(self) || !isExactlyTrue(answer.value(kJoined)))
        co_return;
    _applyBoardSnapshot(answer.value(kBoard));
    _notify();
}
