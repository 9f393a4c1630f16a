/*
 * Carries each REST operation from a path and body to an unwrapped answer, under one stored
 * session. The operations fill in an HttpRequest and hand it to _call, which logs failures and
 * maps them to ApiException; the teacher profile save does this itself around its retries. Below
 * that, _fetch stamps the request with the session epoch and token and sends it, and _onError
 * deals with a 401 by joining a renewal and sending the request again through _fetch. The epoch
 * ties these steps together: it is compared again after waits, because a sign-in or sign-out can
 * replace the session in between. _pending holds the renewal that requests share, and _endedEpoch
 * keeps the end of a session from being announced twice.
 */
#include "core/network/api_client.h"

#include "core/services/secure_storage_service.h"
#include "core/utils/json_text.h"
#include "core/utils/logging.h"
#include "core/utils/shared_task.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QJsonDocument>

namespace {

const QString kRefreshPath = QStringLiteral("/auth/refresh");
const QString kTeacherProfilePath = QStringLiteral("/teachers/me");
const QString kRefreshTokenKey = QStringLiteral("refreshToken");
const QString kPageKey = QStringLiteral("page");
const QString kPageSizeKey = QStringLiteral("pageSize");

// Values that travel with a request (HttpRequest::extra).
const QString kAuthRetried = QStringLiteral("authRetried");   // the retry after a renewal
const QString kSessionEpoch = QStringLiteral("sessionEpoch"); // the session it was sent under
const QString kWithoutToken = QStringLiteral("withoutToken"); // a read sent again after its session ended

using Kind = ApiException::Kind;

// The server's "message": a text (or any value's text form) or a list of texts joined with "، ". Empty, blank
// and null messages, and lists with nothing in them, count as absent.
QString serverMessage(const HttpFailure& failure) {
    // A failure with no response, or with a body that is not a JSON object, has no server text.
    // The empty string returned here goes into the ApiException as its message.
    if (!failure.response() || !failure.response()->json.isObject())
        return {};
    const QJsonValue message = failure.response()->json.toObject().value(QLatin1String("message"));
    if (!message.isArray())
        return jsonTextForm(message).trimmed();
    QStringList parts;
    for (const QJsonValue& item : message.toArray()) {
        const QString part = jsonTextForm(item).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral("، "));
}

// The envelope's "data": an object, or none when absent; anything else is a malformed payload.
std::optional<QJsonObject> envelopeObject(const HttpResponse& response) {
    // A successful answer whose body is a bare list or no JSON object counts as having no data,
    // not as malformed. Only a "data" that is present, not null and of another type throws.
    if (!response.json.isObject())
        return std::nullopt;
    const QJsonValue data = response.json.toObject().value(QLatin1String("data"));
    if (data.isUndefined() || data.isNull())
        return std::nullopt;
    if (!data.isObject())
        throw ApiFormatError("Response data is not an object");
    return data.toObject();
}

// "data" of an object body, or the body itself; a list or absent.
std::optional<QJsonArray> envelopeList(const HttpResponse& response) {
    // Both [1, 2] and {"data": [1, 2]} give the list [1, 2]. An object without "data" gives none,
    // while {"data": 5} throws.
    QJsonValue data = response.json;
    if (data.isObject())
        data = data.toObject().value(QLatin1String("data"));
    if (data.isUndefined() || data.isNull())
        return std::nullopt;
    if (!data.isArray())
        throw ApiFormatError("Response data is not a list");
    return data.toArray();
}

// A "page" that is present but null counts as not given, so getList still walks through the pages
// and puts its own number in place of the null.
bool hasPage(const QVariantMap& query) {
    const auto it = query.constFind(kPageKey);
    return it != query.cend() && !it->isNull();
}

// The text is looked up when it is needed, not kept in a constant, so it follows the translators
// installed at that moment.
QString tooManyPagesText() {
    return QCoreApplication::translate("ApiClient", "أعاد الخادم قائمة أطول من المتوقع. حاول مرة أخرى لاحقاً.");
}

// The log line holds the method, path, status and kind, such as "GET /programs failed: HTTP 503, "
// and the kind's name. The query, the bodies and the server's message are left out of it.
void logFailure(const QByteArray& method, const QString& path, const ApiException& failure) {
    const QString status = failure.statusCode() ? QStringLiteral("HTTP %1, ").arg(*failure.statusCode()) : QString();
    qCWarning(lcHttp).noquote().nospace() << QString::fromLatin1(method) << ' ' << path << " failed: " << status
                                          << ApiException::kindName(failure.kind());
}

} // namespace

// The epoch is kept beside the task so that _renew can tell whether a running renewal belongs to
// the asking request's session. The task is shared because each waiting request holds on to it
// while this record may be dropped or replaced.
struct ApiClient::PendingRenewal {
    quint64 epoch = 0;
    std::shared_ptr<SharedTask<Renewal>> task;
};

// Paths are matched whole, so a path below one of these, such as "/programs/5", is fetched with a
// single request. Adding a path here makes getList send page and pageSize to it and read until a
// page comes back short.
const QStringList ApiClient::pagedPaths = {
    QStringLiteral("/notifications"),
    QStringLiteral("/payments/manual/mine"),
    QStringLiteral("/wallet/payouts/mine"),
    QStringLiteral("/students/me"),
    QStringLiteral("/teachers"),
    QStringLiteral("/sessions/mine"),
    QStringLiteral("/assignments/mine"),
    QStringLiteral("/assignments/available"),
    QStringLiteral("/assignments/parent-results"),
    QStringLiteral("/assessments/sessions"),
    QStringLiteral("/assessments/results"),
    QStringLiteral("/programs"),
    QStringLiteral("/programs/teaching"),
    QStringLiteral("/academics/cohorts"),
    QStringLiteral("/supervisor/students"),
};

ApiClient::ApiClient(ApiConfig config, SecureStorageService& storage)
    : ApiClient(std::move(config), storage, Timing{}) {}

ApiClient::ApiClient(ApiConfig config, SecureStorageService& storage, Timing timing)
    : ApiClient(std::move(config), storage, timing, Limits{}) {}

// The transport is built from the member _config, since the parameter has already been moved from.
// This relies on _config being declared before _transport in the class, as members are initialised
// in declaration order.
ApiClient::ApiClient(ApiConfig config, SecureStorageService& storage, Timing timing, Limits limits)
    : _config(std::move(config))
    , _storage(storage)
    , _timing(timing)
    , _limits(limits)
    , _transport(_config.baseUrl, _config.tls) {}

// Defined here, where PendingRenewal is a complete type, because the unique_ptr to it cannot be
// destroyed where the type is only declared.
ApiClient::~ApiClient() = default;

// Requests to these paths carry no token and no session epoch, and a 401 from them goes back to
// the caller as a plain failure instead of starting a renewal. The first two entries are prefixes;
// the others must match the whole path.
bool ApiClient::isExempt(const QString& path) {
    return path.startsWith(QLatin1String("/auth/otp/")) || path.startsWith(QLatin1String("/auth/student/password/")) ||
           path == QLatin1String("/auth/password/login") || path == QLatin1String("/auth/password/reset") ||
           path == kRefreshPath || path == QLatin1String("/auth/access-code");
}

ApiException ApiClient::toApiException(const HttpFailure& failure, const QUrl& origin) {
    const std::optional<int> status = failure.status();
    const QString message = serverMessage(failure);
    // No default label is used, and the two types that say nothing more precise leave the switch
    // to be judged by their status. The message is passed on where the server may have sent one,
    // and the origin only for the offline kind.
    switch (failure.type()) {
    case HttpFailureType::badCertificate:
        return ApiException(Kind::certificate, status, message);
    case HttpFailureType::receiveTimeout:
    case HttpFailureType::totalTimeout:
        return ApiException(Kind::timeout, status, message);
    case HttpFailureType::tooLarge:
        return ApiException(Kind::tooLarge, status);
    case HttpFailureType::cancel:
        return ApiException(Kind::cancelled);
    case HttpFailureType::fileChanged:
        return ApiException(Kind::fileChanged);
    case HttpFailureType::connectionError:
    case HttpFailureType::connectionTimeout:
    case HttpFailureType::sendTimeout:
        return ApiException(Kind::offline, status, message, origin);
    case HttpFailureType::badResponse:
    case HttpFailureType::unknown:
        break;
    }
    // An answer with a status, such as 404 or 500, was refused by the server. Without a status the
    // exchange broke off, which is reported as incomplete.
    return ApiException(status ? Kind::refused : Kind::incomplete, status, message);
}

// Sets the timeouts and body limit of a JSON call. Operations that move files raise what they need
// afterwards, so a new operation that forgets to do so gets the shorter limits.
HttpRequest ApiClient::_request(QByteArray method, QString path) const {
    HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.connectTimeout = _timing.connect;
    request.receiveTimeout = _timing.receive;
    request.totalTimeout = _timing.total;
    request.maxBodyBytes = _limits.jsonBytes;
    return request;
}

ApiException ApiClient::_expired(const HttpFailure& failure) const {
    return ApiException(Kind::sessionExpired, failure.status(), serverMessage(failure));
}

void ApiClient::_sessionEnded(quint64 epoch) {
    // Each request waiting on the same renewal gets here when it finds the session over, so the
    // first one announces it and the rest return.
    if (_endedEpoch == epoch)
        return;
    // Recorded before the callback runs, so that a call for the same epoch from within the
    // callback returns at once. It is also recorded when a newer sign-in suppresses the callback,
    // because _onError reads it to tell an ended session from a replaced one.
    _endedEpoch = epoch;
    // A sign-in that came after it is a session of its own, which this end must not sign out.
    if (_storage.signInEpoch() > epoch)
        return;
    qCInfo(lcAuth) << "the session has ended for good; signing out";
    if (onSessionExpired) {
        try {
            onSessionExpired();
        } catch (...) {
        }
    }
}

// --- the request hook ------------------------------------------------------------------------------------------

QCoro::Task<HttpResponse> ApiClient::_fetch(HttpRequest request) {
    // Exempt and tokenless requests skip the session altogether, so storage that cannot be read
    // does not stop a sign-in.
    if (!isExempt(request.path) && !request.extra.value(kWithoutToken).toBool()) {
        std::optional<StoredSession> session;
        try {
            session = co_await _storage.currentSession();
        } catch (...) {
        }
        // Not sent at all, and not renewed: the stored session has to be replaced by signing in again.
        if (!session)
            throw ApiException(Kind::storedSessionUnreadable);
        // A retry goes out only under the session its first attempt was sent under.
        const QVariant sentUnder = request.extra.value(kSessionEpoch);
        // On a first attempt nothing is stored under this key and the check passes. A retry
        // carries the epoch of its first attempt: sent under 4 while storage is now at 5, it fails
        // here, and the old user's request does not go out with the new user's token.
        if (sentUnder.isValid() && sentUnder.toULongLong() != session->epoch)
            throw ApiException(Kind::sessionChanged);
        request.extra.insert(kSessionEpoch, session->epoch);
        if (const std::optional<QString> token = session->accessToken())
            request.setHeader("Authorization", "Bearer " + token->toUtf8());
    }

    // The failure is copied out of the handler because C++ does not allow co_await inside a catch
    // block, and _onError has to be awaited.
    std::optional<HttpFailure> failure;
    try {
        co_return co_await _transport.send(request);
    } catch (const HttpFailure& f) {
        failure.emplace(f);
    }
    co_return co_await _onError(std::move(*failure));
}

QCoro::Task<HttpResponse> ApiClient::_onError(HttpFailure failure) {
    const HttpRequest& sent = failure.request();
    // A failure without a status also differs from 401 and is passed on here. Renewal is for a 401
    // on a request that was sent under a session.
    if (failure.status() != 401 || isExempt(sent.path) || sent.extra.value(kWithoutToken).toBool())
        throw failure;

    // The epoch is present at this point, since _fetch stamps it on each request that is neither
    // exempt nor tokenless.
    const quint64 epoch = sent.extra.value(kSessionEpoch).toULongLong();
    if (epoch != _storage.sessionEpoch()) {
        // Its session is over: ended for good by another request's renewal, or replaced by a sign-out or a
        // sign-in. Nothing is renewed, retried or cleared for it.
        if (_endedEpoch == epoch)
            co_return co_await _afterSessionEnd(std::move(failure));
        throw ApiException(Kind::sessionChanged);
    }

    if (sent.extra.value(kAuthRetried).toBool()) {
        // The renewed token was refused as well: the session is over, unless another one began meanwhile.
        bool ours = true;
        try {
            ours = co_await _storage.clearSessionOf(epoch);
        } catch (...) {
            // A failed clear is left as it is; the session is over all the same.
        }
        // When the clear reports that the session was no longer this one, _endedEpoch tells why.
        // If it matches, another request ended this same session and the failure is an expiry;
        // otherwise a different session took its place.
        if (!ours && _endedEpoch != epoch)
            throw ApiException(Kind::sessionChanged);
        _sessionEnded(epoch);
        throw _expired(failure);
    }

    const Renewal renewal = co_await _renew(epoch);
    if (renewal.accessToken) {
        // The copy keeps the stamped epoch, so _fetch checks the session once more before sending.
        // The retried mark limits this to one renewal per request: a second 401 ends in the branch
        // above.
        HttpRequest retry = sent;
        retry.extra.insert(kAuthRetried, true);
        retry.setHeader("Authorization", "Bearer " + renewal.accessToken->toUtf8());
        co_return co_await _fetch(std::move(retry));
    }
    co_return co_await _afterSessionEnd(std::move(failure));
}

// A request that failed only because its session ended. A read goes out once more without a token, so that
// what the platform serves to everyone (branding, the announcement) arrives at once, not at its next refresh.
QCoro::Task<HttpResponse> ApiClient::_afterSessionEnd(HttpFailure failure) {
    const HttpRequest& sent = failure.request();
    // A request already marked as retried has been sent twice and is not sent a third time. Writes
    // are left out, so that a change meant for a signed-in user is not sent without one.
    if (sent.method == "GET" && !sent.extra.value(kAuthRetried).toBool()) {
        HttpRequest again = sent;
        // The copied request still has the old token in its header, and _fetch does not touch the
        // header of a tokenless request, so it has to be taken off here.
        again.removeHeader("Authorization");
        again.extra.insert(kWithoutToken, true);
        std::optional<HttpResponse> response;
        try {
            response = co_await _fetch(std::move(again));
        } catch (...) {
            // Not public after all (or unreachable): the request fails with the end of its session.
        }
        if (response)
            co_return std::move(*response);
    }
    throw _expired(failure);
}

// Joins the renewal of the request's session, or starts it. Renewals of different sessions never share.
QCoro::Task<ApiClient::Renewal> ApiClient::_renew(quint64 epoch) {
    // Two requests of epoch 7 that both get a 401 share one task: the first creates it and the
    // second finds the epoch equal. A request of epoch 8 replaces the record, while those waiting
    // on 7 keep their own task.
    if (!_pending || _pending->epoch != epoch)
        _pending.reset(new PendingRenewal{epoch, SharedTask<Renewal>::start(_refresh(epoch))});
    // A copy of the pointer is held across the wait, because _pending may be cleared or replaced
    // before this coroutine resumes.
    const auto task = _pending->task;
    std::optional<Renewal> renewal;
    std::exception_ptr error;
    try {
        renewal = co_await task->result();
    } catch (...) {
        // The error is held back until the pending record has been cleared. Otherwise a failed
        // renewal would stay in place, and later requests of the session would join its old
        // failure instead of trying again.
        error = std::current_exception();
    }
    // Only the renewal this request joined is forgotten; a newer one may already be running.
    if (_pending && _pending->task == task)
        _pending.reset();
    if (error)
        std::rethrow_exception(error);
    if (!renewal->accessToken)
        _sessionEnded(epoch);
    co_return *renewal;
}

QCoro::Task<ApiClient::Renewal> ApiClient::_refresh(quint64 epoch) {
    std::optional<StoredSession> session;
    try {
        session = co_await _storage.currentSession();
    } catch (...) {
    }
    // Storage that cannot be read says nothing about whether the session is still valid, so this
    // is a failed renewal and not the end of the session.
    if (!session) {
        qCWarning(lcAuth) << "token renewal not started: the stored session cannot be read";
        throw ApiException(Kind::incomplete);
    }
    // The session may have been replaced between the 401 and this read. Going on would spend the
    // new session's refresh token for a request of the old one.
    if (session->epoch != epoch)
        throw ApiException(Kind::sessionChanged);
    const std::optional<QString> startedFrom = session->refreshToken();
    // Nothing to renew with: the session is over.
    if (!startedFrom)
        co_return Renewal{};

    // The refresh path is exempt, so _fetch adds no token and _onError throws a 401 from it
    // straight back. Without that exemption a refused renewal would wait on another renewal.
    HttpRequest request = _request("POST", kRefreshPath);
    request.contentType = "application/json";
    QJsonObject payload;
    payload.insert(kRefreshTokenKey, *startedFrom);
    request.body = QJsonDocument(payload).toJson(QJsonDocument::Compact);

    std::optional<HttpResponse> response;
    std::optional<HttpFailure> failure;
    try {
        response = co_await _fetch(std::move(request));
    } catch (const HttpFailure& f) {
        failure.emplace(f);
    }

    if (failure) {
        const auto status = failure->status();
        // Only 401 and 403 mean that the refresh token was refused. With any other status, or
        // none, the session stays and a later request can try again; a request whose own 401 led
        // here then fails with this failure, for example a 503.
        if (status != 401 && status != 403) {
            logFailure("POST", kRefreshPath, toApiException(*failure, _config.socketUrl));
            throw *failure;
        }
        bool emptied = false;
        bool checked = true;
        try {
            // The refresh token this renewal began with is passed along, so the stored session is
            // given up only if it still belongs to that token. A false result is treated as a
            // session that changed meanwhile.
            emptied = co_await _storage.invalidateSession(*startedFrom);
        } catch (...) {
            checked = false;
        }
        if (!checked) {
            qCWarning(lcAuth) << "token renewal refused, and the stored session could not be checked";
            throw ApiException(Kind::incomplete);
        }
        if (!emptied)
            throw ApiException(Kind::sessionChanged);
        qCInfo(lcAuth).nospace() << "token renewal refused (HTTP " << *status << "): the session is over";
        co_return Renewal{};
    }

    QString accessToken;
    QString refreshToken;
    bool stored = false;
    try {
        // Converting a missing or wrongly typed value with toObject gives an empty object, so any
        // malformed answer ends up at the string check below without separate tests.
        const QJsonObject data = response->json.toObject().value(QLatin1String("data")).toObject();
        const QJsonValue access = data.value(QLatin1String("accessToken"));
        const QJsonValue refresh = data.value(QLatin1String("refreshToken"));
        if (!access.isString() || !refresh.isString())
            throw ApiFormatError("Token pair missing from the renewal answer");
        accessToken = access.toString();
        refreshToken = refresh.toString();
        // The starting refresh token goes with the new pair, and a false result means the pair was
        // not stored because the session had changed. The new access token is handed out only
        // after the pair is stored.
        stored = co_await _storage.refreshSession(accessToken, *startedFrom, refreshToken);
    } catch (const std::exception& e) {
        qCWarning(lcAuth) << "the renewed session could not be stored:" << e.what();
        throw ApiException(Kind::incomplete);
    }
    if (!stored)
        throw ApiException(Kind::sessionChanged);
    Renewal renewal;
    renewal.accessToken = accessToken;
    co_return renewal;
}

QCoro::Task<std::optional<QString>> ApiClient::renewAccessToken() {
    std::optional<HttpFailure> failure;
    try {
        // The epoch is read at the moment of the call, so this joins a renewal already running for
        // the current session. An ApiException passes through unchanged; only an HttpFailure is
        // mapped below.
        const Renewal renewal = co_await _renew(_storage.sessionEpoch());
        co_return renewal.accessToken;
    } catch (const HttpFailure& f) {
        failure.emplace(f);
    }
    throw toApiException(*failure, _config.socketUrl);
}

// --- operations ------------------------------------------------------------------------------------------------

// Every operation's request ends here: its failure becomes an ApiException and is logged, once.
QCoro::Task<HttpResponse> ApiClient::_call(HttpRequest request) {
    // Method and path are copied first because the request is moved into _fetch before a failure
    // can be logged.
    const QByteArray method = request.method;
    const QString path = request.path;
    std::optional<HttpFailure> failure;
    try {
        co_return co_await _fetch(std::move(request));
    } catch (const HttpFailure& f) {
        failure.emplace(f);
    } catch (const ApiException& e) {
        // Failures that _fetch raises itself, such as a changed session, already have their kind
        // and are passed on as they are.
        logFailure(method, path, e);
        throw;
    }
    const ApiException mapped = toApiException(*failure, _config.socketUrl);
    logFailure(method, path, mapped);
    throw mapped;
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::_unwrap(HttpRequest request) {
    const QByteArray method = request.method;
    const QString path = request.path;
    const HttpResponse response = co_await _call(std::move(request));
    try {
        co_return envelopeObject(response);
    } catch (const ApiFormatError& e) {
        // By now _call has succeeded and logged nothing, so a malformed envelope has to be logged
        // here.
        logFailure(method, path, e);
        throw;
    }
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::get(QString path, QVariantMap query) {
    HttpRequest request = _request("GET", std::move(path));
    request.query = std::move(query);
    co_return co_await _unwrap(std::move(request));
}

QCoro::Task<std::optional<QJsonArray>> ApiClient::getList(QString path, QVariantMap query) {
    // A caller that names a page gets just that page with its own query. In this branch missing
    // data stays none, whereas the paged branch below gives an empty list.
    if (!pagedPaths.contains(path) || hasPage(query)) {
        HttpRequest request = _request("GET", path);
        request.query = std::move(query);
        const HttpResponse response = co_await _call(std::move(request));
        try {
            co_return envelopeList(response);
        } catch (const ApiFormatError& e) {
            logFailure("GET", path, e);
            throw;
        }
    }

    QJsonArray items;
    for (int page = 1;; ++page) {
        // Checked before sending: with a limit of 3, a full third page leads to this failure and
        // no fourth request. The items gathered so far are dropped, so a caller does not take a
        // cut-off list for a whole one.
        if (page > _timing.maxPages) {
            const ApiException tooLong(Kind::malformedAnswer, std::nullopt, tooManyPagesText());
            logFailure("GET", path, tooLong);
            throw tooLong;
        }
        HttpRequest request = _request("GET", path);
        // The query is copied, since every page needs it again. The two inserts replace a null
        // page and any pageSize the caller gave.
        request.query = query;
        request.query.insert(kPageKey, page);
        request.query.insert(kPageSizeKey, kPageSize);
        const HttpResponse response = co_await _call(std::move(request));
        QJsonArray pageItems;
        try {
            pageItems = envelopeList(response).value_or(QJsonArray{});
        } catch (const ApiFormatError& e) {
            logFailure("GET", path, e);
            throw;
        }
        for (const QJsonValue& item : pageItems)
            items.append(item);
        // A page that is not full is the last. For 120 items the pages hold 50, 50 and 20, and
        // three requests are sent; for 100 items the third page is empty and ends the loop.
        if (pageItems.size() < kPageSize)
            break;
    }
    co_return items;
}

QCoro::Task<QByteArray> ApiClient::getBytes(QString path, Transfer transfer) {
    HttpRequest request = _request("GET", std::move(path));
    request.rawBody = true;
    request.receiveTimeout = _timing.longTransfer;
    request.totalTimeout = _timing.longTransferTotal;
    request.maxBodyBytes = _limits.fileBytes;
    request.transfer = std::move(transfer);
    // Goes through _call and not _unwrap, because the answer is the file itself and has no
    // envelope.
    const HttpResponse response = co_await _call(std::move(request));
    co_return response.body;
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::post(QString path, std::optional<QJsonObject> body) {
    HttpRequest request = _request("POST", std::move(path));
    request.contentType = "application/json";
    // No body leaves the request body empty, which differs from an empty object, sent as "{}".
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    co_return co_await _unwrap(std::move(request));
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::postForm(QString path, FormData form, Transfer transfer) {
    HttpRequest request = _request("POST", std::move(path));
    // Held by shared pointer so that copies of the request, such as the retry after a renewal,
    // share one form instead of duplicating its contents.
    request.form = std::make_shared<const FormData>(std::move(form));
    request.sendTimeout = _timing.longTransfer;
    request.receiveTimeout = _timing.longTransfer;
    request.totalTimeout = _timing.longTransferTotal;
    request.transfer = std::move(transfer);
    co_return co_await _unwrap(std::move(request));
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::put(QString path, QJsonObject body) {
    HttpRequest request = _request("PUT", std::move(path));
    request.contentType = "application/json";
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    co_return co_await _unwrap(std::move(request));
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::patch(QString path, std::optional<QJsonObject> body) {
    // Compared as a whole path; this one save is repeated after passing failures, while other
    // patches are sent without such repeats.
    if (path == kTeacherProfilePath)
        co_return co_await _saveTeacherProfile(std::move(body));
    HttpRequest request = _request("PATCH", std::move(path));
    request.contentType = "application/json";
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    co_return co_await _unwrap(std::move(request));
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::_saveTeacherProfile(std::optional<QJsonObject> body) {
    HttpRequest request = _request("PATCH", kTeacherProfilePath);
    request.contentType = "application/json";
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);

    const std::chrono::milliseconds delays[] = {_timing.profileRetryFirst, _timing.profileRetrySecond};
    for (int attempt = 0;; ++attempt) {
        std::optional<HttpFailure> failure;
        try {
            // Calls _fetch and not _call, because the loop needs the raw HttpFailure to decide on
            // a repeat and logs only the final one. The request is passed as a copy, so its body
            // is still there for the next attempt.
            const HttpResponse response = co_await _fetch(request);
            co_return envelopeObject(response);
        } catch (const HttpFailure& f) {
            failure.emplace(f);
        } catch (const ApiException& e) {
            logFailure(request.method, request.path, e);
            throw;
        }
        const auto status = failure->status();
        // A total timeout and a bad certificate are not in this list, so they fail at once.
        const bool noAnswer = !failure->response() && (failure->type() == HttpFailureType::connectionError ||
                                                       failure->type() == HttpFailureType::connectionTimeout ||
                                                       failure->type() == HttpFailureType::sendTimeout ||
                                                       failure->type() == HttpFailureType::receiveTimeout);
        const bool transient = noAnswer || (status && *status >= 500);
        // Attempts run from 0 to 2, three in all, with the default waits of 300 ms and 600 ms
        // between them. Stopping at 2 also keeps the index into the two delays in range. A 404
        // fails on the first attempt, while a 503 is tried again.
        if (!transient || attempt == 2) {
            const ApiException mapped = toApiException(*failure, _config.socketUrl);
            logFailure(request.method, request.path, mapped);
            throw mapped;
        }
        co_await QCoro::sleepFor(delays[attempt]);
    }
}
