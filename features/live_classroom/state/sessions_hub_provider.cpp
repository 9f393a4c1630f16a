/*
 * Fetches a user's sessions and the lists shown beside them over HTTP, and sends the teacher's
 * requests that create, start and complete sessions. Both load kinds run through one coroutine,
 * which fills the lists step by step and signals at its start and its end. The teacher's
 * operations send their requests first and then run the teacher load again, so the lists come from
 * the server and are not patched locally. After a wait, code compares the generation it began with
 * before it touches the state.
 */
#include "features/live_classroom/state/sessions_hub_provider.h"

#include "core/network/api_client.h"
#include "core/utils/date_time.h"
#include "core/utils/error_text.h"
#include "core/utils/json_fields.h"
#include "features/auth/state/auth_provider.h"

#include <QPointer>

namespace {
const QString kSessionsPath = QStringLiteral("/sessions/mine");
const QString kExamsPath = QStringLiteral("/exam-engine/available");
const QString kTeacherSelfPath = QStringLiteral("/teachers/me");
const QString kTeachingPath = QStringLiteral("/programs/teaching");
const QString kCreateSessionPath = QStringLiteral("/sessions");

// The id is percent-encoded so that it stays one path segment: "a/b" gives
// /sessions/a%2Fb/go-live. Keep this to a single arg() call, since a second one would take the
// "%2" of the encoded id for a place marker.
QString goLivePath(const QString& id) {
    return QStringLiteral("/sessions/%1/go-live").arg(QString::fromLatin1(QUrl::toPercentEncoding(id)));
}

QString completePath(const QString& id) {
    return QStringLiteral("/sessions/%1/complete").arg(QString::fromLatin1(QUrl::toPercentEncoding(id)));
}

bool hasMembers(const std::optional<QJsonObject>& object) {
    return object && !object->isEmpty();
}
} // namespace

SessionsHubProvider::SessionsHubProvider(ApiClient& api, QObject* parent)
    : QObject(parent)
    , _api(api)
    , _teacherProfile(TeacherSelf::empty()) {}

void SessionsHubProvider::ensureLoaded(std::optional<QString> userId, bool asTeacher) {
    // A running load turns away a request for another user too; the caller has to ask again once
    // it is done.
    if (isLoading())
        return;
    // The id is recorded when a load starts, not when it succeeds, so after a failure the same
    // user gets a new attempt through retry(), not here. With no id on either side nothing is
    // loaded.
    if (userId == _userId)
        return;
    if (_userId)
        _dropData();
    // Whatever was still on its way belongs to the previous user.
    ++_generation;
    _userId = std::move(userId);
    _asTeacher = asTeacher;
    (void)_load(asTeacher ? Load::teacher : Load::student);
}

QCoro::Task<> SessionsHubProvider::loadStudent() {
    return _load(Load::student);
}

QCoro::Task<> SessionsHubProvider::loadTeacher() {
    return _load(Load::teacher);
}

QCoro::Task<> SessionsHubProvider::retry() {
    return _load(_asTeacher ? Load::teacher : Load::student);
}

void SessionsHubProvider::_dropData() {
    _teacherProfile = TeacherSelf::empty();
    _programs = {};
    _sessions = {};
    _exams = {};
    _isLoaded = false;
}

void SessionsHubProvider::reset() {
    ++_generation;
    _dropData();
    _entered.clear();
    // The loads cut off here return without counting themselves down, so the count is cleared for
    // them.
    _loadsRunning = 0;
    _error.reset();
    _userId.reset();
    Q_EMIT changed();
}

void SessionsHubProvider::noteClassEntered(const QString& sessionId) {
    _entered.insert(sessionId);
}

// The removal itself gives the answer: after one or several notes for an id, the first call
// returns true and the next false.
bool SessionsHubProvider::takeClassEntered(const QString& sessionId) {
    return _entered.remove(sessionId);
}

void SessionsHubProvider::followAuth(AuthProvider& auth) {
    auth.onUserChanged(this, [this] { reset(); });
}

// Loads of one generation may overlap, hence a count and not a flag. Failures end in _error, so
// callers can await this without a try block.
QCoro::Task<> SessionsHubProvider::_load(Load kind) {
    QPointer<SessionsHubProvider> self(this);
    const quint64 generation = _generation;
    // Taken before the first wait, because the provider may be destroyed during one and its
    // members must not be read then.
    ApiClient& api = _api;
    ++_loadsRunning;
    _error.reset();
    Q_EMIT changed();

    // After each wait: still here and still the same user's data?
    const auto current = [&self, generation] { return self && self->_generation == generation; };
    try {
        if (kind == Load::student) {
            const std::optional<QJsonArray> sessions = co_await api.getList(kSessionsPath);
            if (!current())
                co_return;
            // Stored before the exams are asked for: if that second request fails, the new
            // sessions stay beside the exams held before.
            _sessions = parseSessions(sessions.value_or(QJsonArray()));
            const std::optional<QJsonArray> exams = co_await api.getList(kExamsPath);
            if (!current())
                co_return;
            _exams = parseAvailableExams(exams.value_or(QJsonArray()));
        } else {
            const std::optional<QJsonObject> me = co_await api.get(kTeacherSelfPath);
            if (!current())
                co_return;
            if (me)
                _teacherProfile = TeacherSelf::fromJson(*me);
            // Without an answer the profile held before decides; after a reset that is the empty
            // one.
            if (_teacherProfile.isApproved) {
                const std::optional<QJsonArray> programs = co_await api.getList(kTeachingPath);
                if (!current())
                    co_return;
                _programs = parseTeacherPrograms(programs.value_or(QJsonArray()));
                const std::optional<QJsonArray> sessions = co_await api.getList(kSessionsPath);
                if (!current())
                    co_return;
                _sessions = parseSessions(sessions.value_or(QJsonArray()));
            } else {
                // Not approved yet: no programs and no sessions in the client.
                _programs = {};
                _sessions = {};
            }
        }
        // Reached only when every request succeeded. A failed reload leaves the flag as it was, so
        // it stays true after an earlier success.
        _isLoaded = true;
    } catch (...) {
        if (!current())
            co_return;
        _error = errorText(std::current_exception());
    }
    if (!current())
        co_return;
    // Only a load of the current generation counts down. If one load is cut off by reset() and
    // another starts, the count is 1 for the new load, and the old one must not bring it to 0.
    --_loadsRunning;
    Q_EMIT changed();
}

QJsonObject SessionsHubProvider::newSessionBody(const TeacherProgram& program, const QString& subject,
                                                const QDateTime& start) {
    QJsonObject body;
    body.insert(QStringLiteral("programId"), program.id);
    body.insert(QStringLiteral("subject"), subject);
    body.insert(QStringLiteral("startTime"), datetime::toServer(start));
    body.insert(QStringLiteral("quadrantBlock"), 1);
    return body;
}

QCoro::Task<std::optional<QJsonObject>> SessionsHubProvider::_createSession(TeacherProgram program, QString subject,
                                                                            QDateTime start) {
    const QJsonObject body = newSessionBody(program, subject, start);
    co_return co_await _api.post(kCreateSessionPath, body);
}

// The teacher's operations reload the lists afterwards, but only for the user who asked: after a sign-out the
// answer belongs to nobody on screen.
QCoro::Task<> SessionsHubProvider::scheduleClass(TeacherProgram program, QString subject, QDateTime start) {
    // Guard and generation are taken before the request, so they stand for the user who asked. A
    // failed request throws past the reload.
    QPointer<SessionsHubProvider> self(this);
    const quint64 generation = _generation;
    co_await _createSession(std::move(program), std::move(subject), std::move(start));
    if (self && self->_generation == generation)
        co_await self->loadTeacher();
}

QCoro::Task<ClassSessionModel> SessionsHubProvider::startClass(TeacherProgram program, QString subject) {
    QPointer<SessionsHubProvider> self(this);
    const quint64 generation = _generation;
    // The go-live request is sent even if the provider is gone or reset after the creation; only
    // the reload depends on them.
    ApiClient& api = _api;
    const std::optional<QJsonObject> created =
        co_await _createSession(std::move(program), std::move(subject), QDateTime::currentDateTimeUtc());
    if (!created)
        throw ApiFormatError("The created session is missing");
    const QString id = jsonfield::requireString(*created, "id");
    const std::optional<QJsonObject> live = co_await api.post(goLivePath(id));
    // An absent or empty go-live answer falls back to the session as it was created.
    const ClassSessionModel session = ClassSessionModel::fromJson(hasMembers(live) ? *live : *created);
    if (self && self->_generation == generation)
        co_await self->loadTeacher();
    co_return session;
}

QCoro::Task<ClassSessionModel> SessionsHubProvider::goLive(QString sessionId) {
    QPointer<SessionsHubProvider> self(this);
    const quint64 generation = _generation;
    const std::optional<QJsonObject> live = co_await _api.post(goLivePath(sessionId));
    if (!live)
        throw ApiFormatError("The session that went live is missing");
    // Built before the reload, so the caller gets this session even when the reload fails.
    const ClassSessionModel session = ClassSessionModel::fromJson(*live);
    if (self && self->_generation == generation)
        co_await self->loadTeacher();
    co_return session;
}

QCoro::Task<> SessionsHubProvider::endClass(QString sessionId) {
    QPointer<SessionsHubProvider> self(this);
    const quint64 generation = _generation;
    co_await _api.post(completePath(sessionId));
    if (self && self->_generation == generation)
        co_await self->loadTeacher();
}
