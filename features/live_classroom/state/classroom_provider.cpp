/*
 * Holds at most one class visit and hands the page's board, speaker and hand calls on to it;
 * without a visit they do nothing. A join ends a visit that is still held, makes a new one with
 * the next serial and points _room at its state, so code reading _room needs no check for a visit.
 * Ending turns _room back to _idle, stops the visit and leaves its deletion to the event loop,
 * while a separate coroutine leaves the media room. Serials tell one visit from the next, and
 * _userGeneration does the same for users.
 */
#include "features/live_classroom/state/classroom_provider.h"

#include "core/components/chosen_file.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/utils/bidi_text.h"
#include "core/utils/json_numbers.h"
#include "core/utils/json_text.h"
#include "core/utils/logging.h"
#include "features/live_classroom/services/agora_token_service.h"
#include "features/live_classroom/services/rtc_service.h"
#include "features/live_classroom/services/sessions_directory_service.h"
#include "features/live_classroom/state/class_visit.h"
#include "features/monitoring/state/violation_outbox.h"

namespace {

const QString kReason = QStringLiteral("reason");
const QString kCapacity = QStringLiteral("capacity");

} // namespace

RosterEntry RosterEntry::fromJson(const QJsonObject& json) {
    RosterEntry entry;
    entry.userId = SocketService::textForm(json.value(QLatin1String("userId")));
    // An entry without a readable uid gets 0, so 0 doesn't point to a participant.
    entry.agoraUid = jsonnumber::truncatedInt(json.value(QLatin1String("agoraUid"))).value_or(0);
    const QJsonValue name = json.value(QLatin1String("name"));
    entry.name = name.isString() ? name.toString() : QString();
    entry.handRaised = isExactlyTrue(json.value(QLatin1String("handRaised")));
    entry.micGranted = isExactlyTrue(json.value(QLatin1String("micGranted")));
    entry.camGranted = isExactlyTrue(json.value(QLatin1String("camGranted")));
    return entry;
}

// The token, media and API services are borrowed and must outlive the provider, unless create()
// passes it ownership of the first two; the channel is owned from the start.
ClassroomProvider::ClassroomProvider(AgoraTokenService& tokens, RtcService& rtc, ApiClient& api,
                                     std::unique_ptr<SocketService> channel, ClassroomTiming timing, QObject* parent)
    : QObject(parent)
    , _tokens(tokens)
    , _rtc(rtc)
    , _api(api)
    , _socket(std::move(channel))
    , _timing(timing) {}

ClassroomProvider::~ClassroomProvider() {
    // The visit first, while the services it uses are still here; its suspended continuations find it gone.
    if (_visit) {
        _visit->end();
        // Deleted at once, not through deleteLater() as in _endVisit(): the visit keeps a
        // reference to this provider, which would dangle by the time the event loop ran.
        delete _visit.data();
    }
    // Until here _room pointed into the state of the visit just deleted.
    _room = &_idle;
    _socket->disconnect();
    // Then the owned services, while this object is still whole: work waiting on them ends now, not later.
    _ownedRtc.reset();
    _ownedTokens.reset();
    _ownedDirectory.reset();
}

std::unique_ptr<ClassroomProvider> ClassroomProvider::create(std::unique_ptr<AgoraTokenService> tokens,
                                                             std::unique_ptr<RtcService> rtc, ApiClient& api,
                                                             std::unique_ptr<SocketService> channel,
                                                             std::unique_ptr<SessionsDirectoryService> directory) {
    // The constructor binds references to the objects themselves; the moves below pass on
    // ownership only, so those references stay valid.
    auto provider = std::make_unique<ClassroomProvider>(*tokens, *rtc, api, std::move(channel));
    provider->_ownedTokens = std::move(tokens);
    provider->_ownedRtc = std::move(rtc);
    // Taken before the move below, which empties the unique_ptr.
    provider->_directory = directory.get();
    provider->_ownedDirectory = std::move(directory);
    return provider;
}

int ClassroomProvider::raisedHandsCount() const {
    return static_cast<int>(
        std::count_if(_room->roster.cbegin(), _room->roster.cend(), [](const RosterEntry& e) { return e.handRaised; }));
}

// False before the first join, true once a visit has ended, and false again as soon as the next
// one begins.
bool ClassroomProvider::left() const {
    return _serials > 0 && !_visit;
}

// 0 can mean "no visit" because _beginVisit() increments the counter before using it, so the first
// visit gets 1.
quint64 ClassroomProvider::visitSerial() const {
    return _visit ? _visit->serial() : 0;
}

bool ClassroomProvider::inClass(quint64 serial) const {
    return _visit && _visit->serial() == serial && _visit->entered();
}

// For ROOM_FULL with capacity 30, the limit in brackets goes between the sentence and its full
// stop; with capacity missing or null, only the full stop is added.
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
    // Other reasons, a missing one included, end here; isolation keeps a Latin code from
    // disturbing the order of the Arabic text around it.
    return tr("لا يمكنك الدخول إلى هذه الحصة (%1).").arg(isolate(reason));
}

ClassVisit* ClassroomProvider::_beginVisit(ClassroomRole role, QString sessionId, QString channel) {
    // A class still held (its page went without leaving) ends first: nothing of it carries over.
    if (_endVisit())
        (void)_leaveMediaRoom();
    _role = role;
    // _visit only watches this object: _endVisit() or the destructor has to delete it.
    auto* visit = new ClassVisit(*this, ++_serials, role, std::move(sessionId), std::move(channel));
    _visit = visit;
    _room = &visit->state();
    return visit;
}

// Tells the caller whether a visit was held, so that the media room is left only when there was
// one. The visit is detached before it is stopped, so whatever runs from here on already finds no
// class.
bool ClassroomProvider::_endVisit() {
    if (!_visit)
        return false;
    ClassVisit* visit = _visit.data();
    _visit.clear();
    _room = &_idle;
    visit->end();
    // Its suspended continuations still hold it; they find it ended, and it goes once they have run.
    visit->deleteLater();
    _notify();
    return true;
}

// A QCoro task starts at once and runs on when its Task is dropped, so callers that discard it
// still have leaveChannel() called before their next step. They could not catch a failure either,
// hence it is logged here.
QCoro::Task<> ClassroomProvider::_leaveMediaRoom() {
    const PendingWork pending(this);
    // The media room serialises its joins and leaves, so a next class's join comes after this.
    try {
        co_await _rtc.leaveChannel();
    } catch (const std::exception& e) {
        qCInfo(lcClassroom) << "leaving the media room failed:" << e.what();
    }
}

QCoro::Task<> ClassroomProvider::joinSession(QString channel, ClassroomRole role, QString sessionId) {
    const PendingWork pending(this);
    ClassVisit* visit = _beginVisit(role, std::move(sessionId), std::move(channel));
    _notify();
    co_await visit->join();
}

QCoro::Task<> ClassroomProvider::leaveSession() {
    const PendingWork pending(this);
    _endVisit();
    // Runs even when no visit was held, unlike in _beginVisit() and resetForUser().
    co_await _leaveMediaRoom();
}

// A page can end only its own class: if visit 2 has begun, a late call with serial 1 changes
// nothing.
QCoro::Task<> ClassroomProvider::leaveVisit(quint64 serial) {
    if (!_visit || _visit->serial() != serial)
        co_return;
    co_await leaveSession();
}

void ClassroomProvider::resetForUser() {
    // Makes a session list still being fetched for the previous user count as stale.
    ++_userGeneration;
    if (_endVisit())
        (void)_leaveMediaRoom();
    _liveSessions.clear();
    _speakerError.reset();
    // Needed although _endVisit() may have notified: that came before the list and the error were
    // cleared, and without a visit it did not happen.
    _notify();
}

QCoro::Task<> ClassroomProvider::loadLiveSessions(std::optional<int> quadrantBlock) {
    QPointer<ClassroomProvider> self(this);
    // Remembered across the wait: if it was 3 and resetForUser() has made it 4, the fetched list
    // is dropped and the call ends without an error.
    const quint64 generation = _userGeneration;
    _notify();
    if (!_directory)
        throw ApiFormatError("no sessions directory");
    try {
        QList<ClassSessionModel> sessions = co_await _directory->fetchLiveSessions(quadrantBlock);
        // Another user's list is not this one's.
        if (!self || generation != self->_userGeneration)
            co_return;
        _liveSessions = std::move(sessions);
        _notify();
    } catch (...) {
        // The provider may have gone during the wait; the exception still reaches whoever awaits
        // the task.
        if (self)
            _notify();
        throw;
    }
}

void ClassroomProvider::addStroke(const BoardStroke& stroke) {
    if (_visit)
        _visit->addStroke(stroke);
}

void ClassroomProvider::clearBoard() {
    if (_visit)
        _visit->clearBoard();
}

void ClassroomProvider::setBoardMode(BoardMode mode) {
    if (_visit)
        _visit->setBoardMode(mode);
}

void ClassroomProvider::setPdfPage(int page) {
    if (_visit)
        _visit->setPdfPage(page);
}

void ClassroomProvider::cancelUpload() {
    if (_visit)
        _visit->cancelUpload();
}

QCoro::Task<> ClassroomProvider::uploadAndShowPdf(ChosenFile file) {
    const PendingWork pending(this);
    if (_visit)
        co_await _visit->uploadAndShowPdf(std::move(file));
}

// No member is touched after the wait, so the visit may end meanwhile.
QCoro::Task<> ClassroomProvider::grantSpeaker(QString studentUserId, bool cam, bool mic) {
    if (_visit)
        co_await _visit->grantSpeaker(std::move(studentUserId), cam, mic);
}

QCoro::Task<> ClassroomProvider::revokeSpeaker(QString studentUserId) {
    if (_visit)
        co_await _visit->revokeSpeaker(std::move(studentUserId));
}

QCoro::Task<> ClassroomProvider::toggleMic() {
    if (_visit)
        co_await _visit->toggleMic();
}

QCoro::Task<> ClassroomProvider::toggleCam() {
    if (_visit)
        co_await _visit->toggleCam();
}

void ClassroomProvider::raiseHand() {
    if (_visit)
        _visit->raiseHand();
}

void ClassroomProvider::lowerHand() {
    if (_visit)
        _visit->lowerHand();
}

// Needs no visit, since the caller supplies the session id.
QCoro::Task<> ClassroomProvider::reportViolation(std::optional<QString> sessionId, QString subject) {
    const PendingWork pending(this);
    // Never fails: the class goes on whatever the server says; the outbox sends it again until it is taken.
    if (_violationOutbox)
        co_await _violationOutbox->report(std::move(sessionId), std::move(subject));
    else
        qCWarning(lcClassroom) << "no violation outbox was given; the violation is not reported";
}

// Null without a visit, so callers must check the result.
std::shared_ptr<RtcVideoView> ClassroomProvider::remoteVideoView(int uid) {
    return _visit ? _visit->remoteVideoView(uid) : nullptr;
}

std::shared_ptr<RtcVideoView> ClassroomProvider::localVideoView() {
    // The own camera needs no room (the teacher's tile shows it from the start).
    if (_visit)
        return _visit->localVideoView();
    return _rtc.localView();
}
