#include "features/monitoring/state/violation_outbox.h"

#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/services/secure_storage_service.h"
#include "core/utils/shared_task.h"
#include "features/auth/state/auth_provider.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>
#include <algorithm>

namespace {

// Lesson violations kept until the server has them: drops, retries and refusals, never a subject or a token.
Q_LOGGING_CATEGORY(lcMonitoring, "quorvane.monitoring")

// Built outside the coroutines: g++ 12 miscompiles string literals inside them.
const QString kViolationsPath = QStringLiteral("/monitoring/violations");
const QString kId = QStringLiteral("id");
const QString kSessionId = QStringLiteral("classSessionId");
const QString kSubject = QStringLiteral("subject");
const QString kMadeAt = QStringLiteral("madeAt");
const QString kType = QStringLiteral("type");
const QString kLesson = QStringLiteral("LESSON");
const QString kUserId = QStringLiteral("userId");

// The request body, keys in this order: classSessionId (when known), type, subject.
QJsonObject requestBody(const std::optional<QString>& sessionId, const QString& subject) {
    QJsonObject body;
    if (sessionId)
        body.insert(kSessionId, *sessionId);
    body.insert(kType, kLesson);
    body.insert(kSubject, subject);
    return body;
}

// A refusal that sending again cannot change: the server looked at the report and said no.
bool refusedForGood(const std::optional<int>& status) {
    return status && *status >= 400 && *status < 500 && *status != 401 && *status != 408 && *status != 429;
}

void logDropped(int count) {
    qCWarning(lcMonitoring) << "the list of unsent lesson violations is full; dropped the oldest" << count;
}

void logRefused(const std::optional<int>& status) {
    qCWarning(lcMonitoring) << "the server refused a lesson violation for good; dropped it, status"
                            << status.value_or(0);
}

void logRetry(std::chrono::milliseconds wait) {
    qCInfo(lcMonitoring) << "a lesson violation could not be sent; trying again in" << wait.count() << "ms";
}

void logStorage(const char* what) {
    qCWarning(lcMonitoring) << "the unsent lesson violations could not be" << what << "in the keychain";
}

void logNoUser() {
    qCWarning(lcMonitoring) << "a lesson violation with no signed-in user is sent once and not kept";
}

std::optional<QString> storedUser(const StoredSession& session) {
    const QJsonValue user = session.record.value(kUserId);
    if (user.isString() && !user.toString().isEmpty())
        return user.toString();
    return std::nullopt;
}

} // namespace

ViolationOutbox::ViolationOutbox(ApiClient& api, SecureStorageService& storage, ViolationOutboxTiming timing,
                                 QObject* parent)
    : QObject(parent)
    , _api(api)
    , _storage(storage)
    , _timing(timing)
    , _nextWait(timing.firstRetry) {
    _retry.setSingleShot(true);
    connect(&_retry, &QTimer::timeout, this, [this] { (void)sendPending(); });
}

ViolationOutbox::~ViolationOutbox() = default;

QJsonObject ViolationOutbox::_toJson(const Entry& entry) {
    QJsonObject json{{kId, entry.id}, {kSubject, entry.subject}, {kMadeAt, entry.madeAt.toString(Qt::ISODateWithMs)}};
    if (entry.sessionId)
        json.insert(kSessionId, *entry.sessionId);
    return json;
}

// What the keychain holds is read as outside input: wrong types drop the entry, long texts are cut.
std::optional<ViolationOutbox::Entry> ViolationOutbox::_fromJson(const QJsonObject& json) {
    const QJsonValue id = json.value(kId);
    const QJsonValue subject = json.value(kSubject);
    const QJsonValue sessionId = json.value(kSessionId);
    if (!id.isString() || id.toString().isEmpty() || !subject.isString())
        return std::nullopt;
    if (!sessionId.isUndefined() && !sessionId.isString())
        return std::nullopt;
    Entry entry;
    entry.id = id.toString().left(64);
    entry.subject = subject.toString().left(kMaxSubjectLength);
    if (sessionId.isString())
        entry.sessionId = sessionId.toString().left(kMaxSubjectLength);
    entry.madeAt = QDateTime::fromString(json.value(kMadeAt).toString(), Qt::ISODateWithMs);
    return entry;
}

void ViolationOutbox::_append(Entry entry) {
    _entries.append(std::move(entry));
    const int excess = int(_entries.size()) - kMaxEntries;
    if (excess > 0) {
        _entries.remove(0, excess);
        logDropped(excess);
    }
}

void ViolationOutbox::followAuth(AuthProvider& auth) {
    const auto sync = [this, &auth] {
        setUser(auth.status() == AuthStatus::authenticated ? auth.userId() : std::nullopt);
    };
    QObject::disconnect(_authConnection);
    _authConnection = connect(&auth, &AuthProvider::changed, this, sync);
    sync();
}

void ViolationOutbox::setUser(std::optional<QString> userId) {
    if (userId && userId->isEmpty())
        userId.reset();
    if (userId == _userId)
        return;
    _userId = std::move(userId);
    ++_generation;
    _loaded = false;
    _entries.clear();
    _retry.stop();
    _nextWait = _timing.firstRetry;
    _running.reset();
    if (_userId)
        (void)sendPending();
}

QCoro::Task<> ViolationOutbox::report(std::optional<QString> sessionId, QString subject) {
    QPointer<ViolationOutbox> self(this);
    Entry entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.sessionId = std::move(sessionId);
    entry.subject = subject.left(kMaxSubjectLength);
    entry.madeAt = QDateTime::currentDateTimeUtc();

    // The violation belongs to the user whose token would carry it.
    std::optional<QString> user;
    try {
        user = storedUser(co_await _storage.currentSession());
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!user)
        user = _userId;
    if (!user) {
        logNoUser();
        (void)co_await _send(std::move(entry));
        co_return;
    }
    setUser(user);
    _append(std::move(entry));
    co_await _save();
    if (!self)
        co_return;
    co_await sendPending();
}

QCoro::Task<> ViolationOutbox::sendPending() {
    _retry.stop();
    if (!_running || _running->done())
        _running = SharedTask<bool>::start(_pass());
    const std::shared_ptr<SharedTask<bool>> running = _running;
    (void)co_await running->result();
}

// One pass over the current user's list, oldest first, until it is empty or a send must wait. true when
// everything went.
QCoro::Task<bool> ViolationOutbox::_pass() {
    QPointer<ViolationOutbox> self(this);
    const quint64 generation = _generation;
    const std::optional<QString> user = _userId;
    if (!user)
        co_return false;
    if (!_loaded) {
        co_await _load(*user, generation);
        if (!self || generation != _generation)
            co_return false;
    }
    bool allSent = false;
    for (;;) {
        if (_entries.isEmpty()) {
            _nextWait = _timing.firstRetry;
            allSent = true;
            break;
        }
        // Only with this user's own session: checked right before the request reads its token.
        std::optional<QString> sessionUser;
        bool storageFailed = false;
        try {
            sessionUser = storedUser(co_await _storage.currentSession());
        } catch (...) {
            storageFailed = true;
        }
        if (!self || generation != _generation)
            co_return false;
        if (storageFailed) {
            _scheduleRetry();
            break;
        }
        if (sessionUser != user)
            break; // kept for this user's next sign-in
        const Entry entry = _entries.first();
        const Outcome outcome = co_await _send(entry);
        if (!self)
            co_return false;
        if (outcome == Outcome::accepted || outcome == Outcome::refused) {
            co_await _forget(*user, entry.id);
            if (!self || generation != _generation)
                co_return false;
            continue;
        }
        if (generation != _generation)
            co_return false;
        if (outcome == Outcome::retryLater)
            _scheduleRetry();
        break; // waitForSession: the next sign-in sends it
    }
    Q_EMIT settled();
    co_return allSent;
}

QCoro::Task<> ViolationOutbox::_load(QString userId, quint64 generation) {
    QPointer<ViolationOutbox> self(this);
    QJsonArray stored;
    bool failed = false;
    try {
        stored = co_await _storage.readPendingLessonViolations(userId);
    } catch (...) {
        failed = true;
    }
    if (!self || generation != _generation)
        co_return;
    if (failed)
        logStorage("read");
    // Kept ones first, then those reported while they were being read.
    const QList<Entry> reportedMeanwhile = std::exchange(_entries, {});
    for (const QJsonValue& value : stored)
        if (const std::optional<Entry> entry = _fromJson(value.toObject()))
            _append(*entry);
    for (const Entry& entry : reportedMeanwhile)
        if (std::none_of(_entries.cbegin(), _entries.cend(), [&](const Entry& e) { return e.id == entry.id; }))
            _append(entry);
    _loaded = true;
    if (!reportedMeanwhile.isEmpty() || int(stored.size()) != int(_entries.size()))
        co_await _save();
}

// Writes the current user's list. One write at a time; a change made meanwhile is written right after.
QCoro::Task<> ViolationOutbox::_save() {
    _saveWanted = true;
    if (_saving)
        co_return;
    QPointer<ViolationOutbox> self(this);
    _saving = true;
    while (self && _saveWanted) {
        _saveWanted = false;
        // Until the kept list has been read, writing would lose it; the read writes the merged list.
        if (!_userId || !_loaded)
            break;
        const QString user = *_userId;
        QJsonArray entries;
        for (const Entry& entry : _entries)
            entries.append(_toJson(entry));
        try {
            co_await _storage.writePendingLessonViolations(user, entries);
        } catch (...) {
            logStorage("written");
        }
    }
    if (self)
        _saving = false;
}

// Takes an entry the server has dealt with off its user's list, also when the outbox has moved on to another
// user meanwhile (then straight in that user's stored list).
QCoro::Task<> ViolationOutbox::_forget(QString userId, QString id) {
    if (_userId == userId) {
        _entries.removeIf([&id](const Entry& entry) { return entry.id == id; });
        co_await _save();
        co_return;
    }
    try {
        QJsonArray stored = co_await _storage.readPendingLessonViolations(userId);
        QJsonArray kept;
        for (const QJsonValue& value : stored)
            if (value.toObject().value(kId).toString() != id)
                kept.append(value);
        co_await _storage.writePendingLessonViolations(userId, kept);
    } catch (...) {
        logStorage("written");
    }
}

QCoro::Task<ViolationOutbox::Outcome> ViolationOutbox::_send(Entry entry) {
    const QJsonObject body = requestBody(entry.sessionId, entry.subject);
    ApiClient& api = _api;
    try {
        co_await api.post(kViolationsPath, body);
        co_return Outcome::accepted;
    } catch (const ApiException& e) {
        switch (e.kind()) {
        case ApiException::Kind::malformedAnswer:
            co_return Outcome::accepted; // answered with a 2xx, in a shape nobody reads
        case ApiException::Kind::refused:
            if (refusedForGood(e.statusCode())) {
                logRefused(e.statusCode());
                co_return Outcome::refused;
            }
            if (e.statusCode() == 401)
                co_return Outcome::waitForSession;
            co_return Outcome::retryLater;
        case ApiException::Kind::sessionExpired:
        case ApiException::Kind::sessionChanged:
        case ApiException::Kind::storedSessionUnreadable:
            co_return Outcome::waitForSession;
        default:
            co_return Outcome::retryLater;
        }
    } catch (...) {
        co_return Outcome::retryLater;
    }
}

void ViolationOutbox::_scheduleRetry() {
    logRetry(_nextWait);
    _retry.start(_nextWait);
    _nextWait = std::min(_nextWait * 2, _timing.longestRetry);
}
