/*
 * Stores the signed-in session as one JSON record behind a platform channel, with the preferred
 * language and violation data under keys of their own. Session methods take a turn in _chain and
 * hold it across their read, check and write, so that one does not overwrite what another has just
 * stored; _read and _writeEmpty take none and rely on their caller's. Reading may also write: it
 * moves a session from the legacy keys into the record and replaces a record it cannot decode.
 * _epoch moves on sign-in and when a session is emptied, which lets a caller end just the session
 * it has seen.
 */
#include "core/services/secure_storage_service.h"

#include "core/utils/logging.h"
#include "core/utils/serial_queue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QVariantMap>
#include <array>

namespace {

const QString kRead = QStringLiteral("read");
const QString kWrite = QStringLiteral("write");
const QString kDelete = QStringLiteral("delete");

// Matched by position with kRecordKeys: _read copies the value of legacy key i into record key i,
// so the two lists must keep the same order.
constexpr std::array<const char*, 5> kLegacyKeys{"auth_token", "refresh_token", "user_role", "user_id",
                                                 "is_supervisor"};
// The record's own key order, used when writing it.
constexpr std::array<const char*, 5> kRecordKeys{"accessToken", "refreshToken", "role", "userId", "isSupervisor"};

const QString kEmptyRecord = QStringLiteral("{}");
const QString kKeyArg = QStringLiteral("key");
const QString kValueArg = QStringLiteral("value");
const QString kViolationMark = QStringLiteral("1");

QString key(const char* k) {
    return QString::fromLatin1(k);
}

// QJsonObject sorts its keys; the session record is written in its documented order, with anything
// unknown kept after it.
QString encodeRecord(const QJsonObject& record) {
    QJsonArray pairs;
    QStringList order;
    for (const char* k : kRecordKeys)
        if (record.contains(key(k)))
            order << key(k);
    // Members outside kRecordKeys are carried along, so rewriting a record after a token refresh
    // does not lose them.
    for (const QString& k : record.keys())
        if (!order.contains(k))
            order << k;
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Encode "key":value through a one-element array so escaping is QJsonDocument's.
        QByteArray keyJson = QJsonDocument(QJsonArray{order[i]}).toJson(QJsonDocument::Compact);
        // The array form of "abc" is ["abc"]; cutting the first and last character leaves the bare
        // JSON value.
        QByteArray valueJson = QJsonDocument(QJsonArray{record.value(order[i])}).toJson(QJsonDocument::Compact);
        if (i > 0)
            out += QLatin1Char(',');
        out += QString::fromUtf8(keyJson.mid(1, keyJson.size() - 2)) + QLatin1Char(':') +
               QString::fromUtf8(valueJson.mid(1, valueJson.size() - 2));
    }
    return out + QLatin1Char('}');
}

// A member of another type counts as missing, but an empty string is returned as a value.
std::optional<QString> stringMember(const QJsonObject& record, const char* name) {
    const QJsonValue v = record.value(key(name));
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

// Logs a failed channel call once, by method and key; values never appear in the log.
void logFailure(const QString& method, const QString& k) {
    // Rethrows the exception being handled in order to sort it by type, so this may only be called
    // from inside a catch block; elsewhere the bare throw would end the process.
    try {
        throw;
    } catch (const engine::PlatformException& e) {
        qCWarning(lcKeychain).noquote() << method << k << "failed:" << e.code();
    } catch (...) {
        qCWarning(lcKeychain).noquote() << method << k << "failed";
    }
}

// A stored list of pending entries: only an array of objects counts; anything else reads as none.
QJsonArray decodeEntries(const std::optional<QString>& stored) {
    if (!stored)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    // Text that is not JSON gives a null document, so this one test covers both unreadable text
    // and JSON of another shape.
    if (!doc.isArray()) {
        qCWarning(lcKeychain) << "a stored list of pending violations cannot be decoded; it reads as empty";
        return {};
    }
    QJsonArray entries;
    for (const QJsonValue& entry : doc.array())
        if (entry.isObject())
            entries.append(entry);
    return entries;
}

} // namespace

std::optional<QString> StoredSession::accessToken() const {
    return stringMember(record, kRecordKeys[0]);
}

std::optional<QString> StoredSession::refreshToken() const {
    return stringMember(record, kRecordKeys[1]);
}

struct SecureStorageService::Queue : SerialQueue {};

SecureStorageService::SecureStorageService(engine::MethodChannel channel)
    : _channel(std::move(channel))
    , _chain(std::make_unique<Queue>()) {}

// Defined here, where Queue is a complete type, as destroying the queue requires.
SecureStorageService::~SecureStorageService() = default;

// --- channel primitives ----------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SecureStorageService::_get(QString k) {
    QVariantMap args{{kKeyArg, k}};
    QVariant value;
    try {
        value = co_await _channel.invoke(kRead, std::move(args));
    } catch (...) {
        // The failure is logged and passed on, so that a caller can tell a failed read from a key
        // that holds nothing.
        logFailure(kRead, k);
        throw;
    }
    if (value.isNull() || !value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> SecureStorageService::_put(QString k, QString value) {
    QVariantMap args{{kKeyArg, k}, {kValueArg, value}};
    try {
        co_await _channel.invoke(kWrite, std::move(args));
    } catch (...) {
        logFailure(kWrite, k);
        throw;
    }
}

QCoro::Task<> SecureStorageService::_delete(QString k) {
    QVariantMap args{{kKeyArg, k}};
    try {
        co_await _channel.invoke(kDelete, std::move(args));
    } catch (...) {
        logFailure(kDelete, k);
        throw;
    }
}

// --- session record --------------------------------------------------------------------------------------------

QCoro::Task<QJsonObject> SecureStorageService::_read() {
    // Callers hold the turn across this call, because it can write as well as read.
    const std::optional<QString> stored = co_await _get(key(kSessionKey));
    if (stored) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
        // Valid JSON is not enough: a stored "[]" parses but is no object, and is handled as
        // undecodable too.
        if (error.error == QJsonParseError::NoError && doc.isObject())
            co_return doc.object();
        // A record this build cannot decode would fail every later call as well: this read reports it, and
        // from now on the session reads as signed out.
        const std::string reason =
            error.error != QJsonParseError::NoError ? error.errorString().toStdString() : "Invalid encrypted session";
        qCWarning(lcKeychain) << "the stored session record cannot be decoded; it is replaced by an empty one";
        try {
            co_await _writeEmpty();
        } catch (...) {
            // Left as it is; the next read tries again.
        }
        // Thrown even when the replacement was written, so this caller learns that a session was
        // lost. The next read then finds "{}" and returns an empty record.
        throw SessionFormatError(reason);
    }

    // No record yet: an older build may have kept the session in separate keys. Read them together.
    std::array<QCoro::Task<std::optional<QString>>, kLegacyKeys.size()> reads{
        _get(key(kLegacyKeys[0])), _get(key(kLegacyKeys[1])), _get(key(kLegacyKeys[2])), _get(key(kLegacyKeys[3])),
        _get(key(kLegacyKeys[4]))};
    std::array<std::optional<QString>, kLegacyKeys.size()> legacy;
    std::exception_ptr failure;
    // The reads start when their tasks are created, so each one is awaited even after a failure.
    // The first failure is kept and rethrown at the end: a legacy key that could not be read must
    // not pass for a missing one, which would look like being signed out.
    for (std::size_t i = 0; i < reads.size(); ++i) {
        try {
            legacy[i] = co_await reads[i];
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);

    // The tokens, role and user id must all be there, otherwise there is no session to move and
    // nothing is written. The supervisor flag may be missing and then becomes false.
    for (std::size_t i = 0; i < 4; ++i)
        if (!legacy[i] || legacy[i]->isEmpty())
            co_return QJsonObject{};

    const QJsonObject record{{key(kRecordKeys[0]), *legacy[0]},
                             {key(kRecordKeys[1]), *legacy[1]},
                             {key(kRecordKeys[2]), *legacy[2]},
                             {key(kRecordKeys[3]), *legacy[3]},
                             {key(kRecordKeys[4]), legacy[4].value_or(QString()) == QLatin1String("1")}};
    // The record is written before the legacy keys go. If this write fails, they are still in
    // place and the next read can try the move again. The epoch stays as it is, since the session
    // is the same one.
    co_await _put(key(kSessionKey), encodeRecord(record));
    co_await _removeLegacy();
    co_return record;
}

// The epoch moves once the operation is over, so that "the session has changed" is never seen before the rest
// of what ends a session has happened.
QCoro::Task<> SecureStorageService::_writeEmpty() {
    // An empty record is stored instead of deleting the key, because a missing record would send
    // _read to the legacy keys, where leftovers could bring the old session back. If this write
    // throws, the epoch does not move.
    co_await _put(key(kSessionKey), kEmptyRecord);
    co_await _removeLegacy();
    ++_epoch;
}

QCoro::Task<> SecureStorageService::_removeLegacy() {
    for (const char* k : kLegacyKeys) {
        // Each key has its own try block, so one failed deletion does not keep the others from
        // being removed.
        try {
            co_await _delete(key(k));
        } catch (...) {
            // A key that cannot be deleted stays; the record under kSessionKey wins from now on anyway.
        }
    }
}

QCoro::Task<QJsonObject> SecureStorageService::readSession() {
    auto turn = co_await _chain->turn();
    co_return co_await _read();
}

// Record and epoch are taken in the same turn, so they describe the same session. The epoch can
// later be given to clearSessionOf to end this session and no newer one.
QCoro::Task<StoredSession> SecureStorageService::currentSession() {
    auto turn = co_await _chain->turn();
    StoredSession session;
    session.record = co_await _read();
    session.epoch = _epoch;
    co_return session;
}

// The turn is taken inside readSession, so a method that already holds one reads through _read
// instead.
QCoro::Task<std::optional<QString>> SecureStorageService::authToken() {
    const QJsonObject record = co_await readSession();
    co_return stringMember(record, kRecordKeys[0]);
}

QCoro::Task<std::optional<QString>> SecureStorageService::refreshToken() {
    const QJsonObject record = co_await readSession();
    co_return stringMember(record, kRecordKeys[1]);
}

QCoro::Task<> SecureStorageService::saveSession(QString accessToken, QString refreshToken, QString role, QString userId,
                                                bool isSupervisor) {
    auto turn = co_await _chain->turn();
    // Checked before anything is written, so an incomplete sign-in leaves the stored session
    // untouched.
    if (accessToken.isEmpty() || refreshToken.isEmpty() || role.isEmpty() || userId.isEmpty())
        throw SessionArgumentError("Incomplete session");
    const QJsonObject record{{key(kRecordKeys[0]), accessToken},
                             {key(kRecordKeys[1]), refreshToken},
                             {key(kRecordKeys[2]), role},
                             {key(kRecordKeys[3]), userId},
                             {key(kRecordKeys[4]), isSupervisor}};
    co_await _put(key(kSessionKey), encodeRecord(record));
    co_await _removeLegacy();
    // Reached only after the record was stored. If the epoch was 4, both counters become 5, and a
    // clearSessionOf(4) still waiting for its turn will change nothing.
    _signInEpoch = ++_epoch;
}

QCoro::Task<bool> SecureStorageService::refreshSession(QString accessToken, QString startedFrom,
                                                       QString newRefreshToken) {
    auto turn = co_await _chain->turn();
    QJsonObject record = co_await _read();
    // The refresh token serves as the session's identity: if it is no longer startedFrom, the
    // session was refreshed, replaced or ended in the meantime and the new tokens are dropped. An
    // emptied record has no token and matches no string. This comes before the argument check, so
    // an outdated call returns false even with empty tokens.
    if (stringMember(record, kRecordKeys[1]) != startedFrom)
        co_return false;
    if (accessToken.isEmpty() || newRefreshToken.isEmpty())
        throw SessionArgumentError("Incomplete token pair");
    // Only the two tokens change; role, user id and other members stay as read. The epoch does not
    // move, because a refresh continues the same session.
    record.insert(key(kRecordKeys[0]), accessToken);
    record.insert(key(kRecordKeys[1]), newRefreshToken);
    co_await _put(key(kSessionKey), encodeRecord(record));
    co_return true;
}

QCoro::Task<bool> SecureStorageService::invalidateSession(QString rejected) {
    auto turn = co_await _chain->turn();
    const QJsonObject record = co_await _read();
    // A rejected token ends the session only while it is still the stored one. If a refresh has
    // replaced it, the newer session stays and the result is false.
    if (stringMember(record, kRecordKeys[1]) != rejected)
        co_return false;
    co_await _writeEmpty();
    co_return true;
}

// Writes without reading first, so signing out also works when the stored record cannot be
// decoded.
QCoro::Task<> SecureStorageService::clearSession() {
    auto turn = co_await _chain->turn();
    co_await _writeEmpty();
}

QCoro::Task<bool> SecureStorageService::clearSessionOf(quint64 epoch) {
    auto turn = co_await _chain->turn();
    // Compared after the turn is granted, so that a sign-in queued earlier has already moved the
    // epoch.
    if (epoch != _epoch)
        co_return false;
    co_await _writeEmpty();
    co_return true;
}

// --- language and violation marks ------------------------------------------------------------------------------

QCoro::Task<> SecureStorageService::savePreferredLocale(QString code) {
    auto turn = co_await _chain->turn();
    co_await _put(key(kPreferredLocaleKey), code);
}

QCoro::Task<std::optional<QString>> SecureStorageService::readPreferredLocale() {
    co_return co_await _get(key(kPreferredLocaleKey));
}

QCoro::Task<> SecureStorageService::markAssessmentViolation(QString assessmentId) {
    // Each assessment has its own key, apart from the session record, so the mark outlasts signing
    // out and in again.
    co_await _put(key(kViolationPrefix) + assessmentId, kViolationMark);
}

QCoro::Task<bool> SecureStorageService::hasAssessmentViolation(QString assessmentId) {
    const auto value = co_await _get(key(kViolationPrefix) + assessmentId);
    // A missing key compares unequal and gives false, as does any stored text other than the mark.
    co_return value == kViolationMark;
}

QCoro::Task<> SecureStorageService::clearAssessmentViolation(QString assessmentId) {
    co_await _delete(key(kViolationPrefix) + assessmentId);
}

// --- lesson violations not yet accepted ------------------------------------------------------------------------

QCoro::Task<QJsonArray> SecureStorageService::readPendingLessonViolations(QString userId) {
    const std::optional<QString> stored = co_await _get(key(kPendingLessonViolationsPrefix) + userId);
    co_return decodeEntries(stored);
}

// Replaces the user's whole list, so entries to be kept must be passed in again. An empty list
// deletes the key, which reads back as empty just the same.
QCoro::Task<> SecureStorageService::writePendingLessonViolations(QString userId, QJsonArray entries) {
    const QString k = key(kPendingLessonViolationsPrefix) + userId;
    if (entries.isEmpty())
        co_await _delete(k);
    else
        co_await _put(k, QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
}
