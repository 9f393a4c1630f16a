#include "core/network/api_client.h"

#include "core/services/secure_storage_service.h"
#include "core/utils/shared_task.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>

namespace {

const QString kStoredSessionUnreadable = QStringLiteral("تعذرت قراءة جلسة الدخول المحفوظة. سجّل الخروج ثم ادخل مجدداً.");
const QString kSessionChanged = QStringLiteral("تغيرت جلسة الدخول أثناء التجديد.");
const QString kSessionCheckFailed = QStringLiteral("تعذر التحقق من الجلسة المحفوظة.");
const QString kSessionSaveFailed = QStringLiteral("تعذر حفظ جلسة الدخول بأمان. حاول مجدداً.");
const QString kTooManyPages = QStringLiteral("أعاد الخادم قائمة أطول من المتوقع. حاول مرة أخرى لاحقاً.");
const QString kRefreshPath = QStringLiteral("/auth/refresh");
const QString kTeacherProfilePath = QStringLiteral("/teachers/me");
const QString kAuthRetried = QStringLiteral("authRetried");
const QString kRefreshTokenKey = QStringLiteral("refreshToken");
const QString kPageKey = QStringLiteral("page");
const QString kPageSizeKey = QStringLiteral("pageSize");

// A failure made by the client itself for `path` (no response): shows through the "no status" rule unless
// its message is the stored-session one.
HttpFailure requestError(const QString& path, const QString& message, HttpFailureType type = HttpFailureType::unknown) {
    HttpRequest request;
    request.path = path;
    return HttpFailure(type, std::move(request), std::nullopt, message);
}

QString textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// The envelope's "data": an object, or none when absent; anything else is a malformed payload.
std::optional<QJsonObject> envelopeObject(const HttpResponse& response) {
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
    QJsonValue data = response.json;
    if (data.isObject())
        data = data.toObject().value(QLatin1String("data"));
    if (data.isUndefined() || data.isNull())
        return std::nullopt;
    if (!data.isArray())
        throw ApiFormatError("Response data is not a list");
    return data.toArray();
}

bool hasPage(const QVariantMap& query) {
    const auto it = query.constFind(kPageKey);
    return it != query.cend() && !it->isNull();
}

} // namespace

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
    : _config(std::move(config))
    , _storage(storage)
    , _timing(timing)
    , _transport(_config.baseUrl, _config.sslConfiguration()) {}

ApiClient::~ApiClient() = default;

bool ApiClient::isExempt(const QString& path) {
    return path.startsWith(QLatin1String("/auth/otp/")) || path.startsWith(QLatin1String("/auth/student/password/")) ||
           path == QLatin1String("/auth/password/login") || path == QLatin1String("/auth/password/reset") ||
           path == kRefreshPath || path == QLatin1String("/auth/access-code");
}

ApiException ApiClient::toApiException(const HttpFailure& failure, const QUrl& origin) {
    const std::optional<int> status = failure.status();
    if (failure.response() && failure.response()->json.isObject()) {
        const QJsonObject body = failure.response()->json.toObject();
        const QJsonValue message = body.value(QLatin1String("message"));
        if (message.isArray()) {
            QStringList parts;
            for (const QJsonValue& item : message.toArray())
                parts << textForm(item);
            return ApiException(parts.join(QStringLiteral("، ")), status);
        }
        if (!message.isUndefined())
            return ApiException(textForm(message), status);
    }
    if (failure.message().startsWith(QStringLiteral("تعذرت قراءة جلسة")))
        return ApiException(failure.message(), status);
    switch (failure.type()) {
    case HttpFailureType::badCertificate:
        return ApiException(
            QStringLiteral("تعذر التحقق من شهادة الأمان. افتح رابط المنصة عبر HTTPS وتحقق من تاريخ الجهاز."), status);
    case HttpFailureType::receiveTimeout:
        return ApiException(QStringLiteral("تأخر رد الخادم. تحقق من وصول رمز واتساب قبل طلبه مجدداً."), status);
    case HttpFailureType::connectionError:
    case HttpFailureType::connectionTimeout:
    case HttpFailureType::sendTimeout:
        return ApiException(
            QStringLiteral("تعذر الوصول إلى خادم المنصة. أعد تحميل الصفحة وتحقق من الشبكة أو جرّب الرابط %1.")
                .arg(origin.toString()),
            status);
    default:
        break;
    }
    if (!status)
        return ApiException(QStringLiteral("تعذر إكمال الطلب. أعد تحميل الصفحة وحاول مرة أخرى."), status);
    return ApiException(QStringLiteral("تعذر تنفيذ الطلب (HTTP %1). حاول مرة أخرى.").arg(*status), status);
}

HttpRequest ApiClient::_request(QByteArray method, QString path) const {
    HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.connectTimeout = _timing.connect;
    request.receiveTimeout = _timing.receive;
    return request;
}

void ApiClient::_sessionExpired() {
    if (onSessionExpired)
        onSessionExpired();
}

// --- the request hook ------------------------------------------------------------------------------------------

QCoro::Task<HttpResponse> ApiClient::_fetch(HttpRequest request) {
    if (!isExempt(request.path)) {
        std::optional<QString> token;
        bool unreadable = false;
        try {
            token = co_await _storage.authToken();
        } catch (...) {
            unreadable = true;
        }
        // Not sent at all, and not renewed: the stored session has to be replaced by signing in again.
        if (unreadable)
            throw HttpFailure(HttpFailureType::unknown, std::move(request), std::nullopt, kStoredSessionUnreadable);
        if (token)
            request.setHeader("Authorization", "Bearer " + token->toUtf8());
    }

    std::optional<HttpFailure> failure;
    try {
        co_return co_await _transport.send(request);
    } catch (const HttpFailure& f) {
        failure.emplace(f);
    }
    co_return co_await _onError(std::move(*failure));
}

QCoro::Task<HttpResponse> ApiClient::_onError(HttpFailure failure) {
    if (failure.status() != 401 || isExempt(failure.request().path))
        throw failure;

    if (failure.request().extra.value(kAuthRetried).toBool()) {
        // The renewed token was refused as well: the session is over.
        try {
            co_await _storage.clearSession();
        } catch (...) {
        }
        _sessionExpired();
        throw failure;
    }

    if (!_pendingRefresh)
        _pendingRefresh = SharedTask<std::optional<QString>>::start(_refresh());
    const auto pending = _pendingRefresh;
    std::optional<QString> token;
    std::exception_ptr renewalError;
    try {
        token = co_await pending->result();
    } catch (...) {
        renewalError = std::current_exception();
    }
    // Only the renewal this request joined is forgotten; a newer one may already be running.
    if (_pendingRefresh == pending)
        _pendingRefresh.reset();
    if (renewalError)
        std::rethrow_exception(renewalError);

    if (token) {
        HttpRequest retry = failure.request();
        retry.extra.insert(kAuthRetried, true);
        retry.setHeader("Authorization", "Bearer " + token->toUtf8());
        co_return co_await _fetch(std::move(retry));
    }

    std::optional<QString> stored;
    bool readable = true;
    try {
        stored = co_await _storage.refreshToken();
    } catch (...) {
        readable = false;
    }
    if (readable && !stored) {
        try {
            _sessionExpired();
        } catch (...) {
        }
    }
    throw failure;
}

QCoro::Task<std::optional<QString>> ApiClient::_refresh() {
    std::optional<QString> startedFrom;
    try {
        startedFrom = co_await _storage.refreshToken();
    } catch (...) {
        throw requestError(kRefreshPath, kSessionSaveFailed);
    }
    if (!startedFrom)
        co_return std::nullopt;

    HttpRequest request = _request("POST", kRefreshPath);
    request.contentType = "application/json";
    QJsonObject payload{{kRefreshTokenKey, *startedFrom}};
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
        if (status != 401 && status != 403)
            throw *failure;
        bool emptied = false;
        bool checked = true;
        try {
            emptied = co_await _storage.invalidateSession(*startedFrom);
        } catch (...) {
            checked = false;
        }
        if (!checked)
            throw requestError(kRefreshPath, kSessionCheckFailed);
        if (!emptied)
            throw requestError(kRefreshPath, kSessionChanged, HttpFailureType::cancel);
        co_return std::nullopt;
    }

    QString accessToken;
    QString refreshToken;
    bool stored = false;
    try {
        const QJsonObject data = response->json.toObject().value(QLatin1String("data")).toObject();
        const QJsonValue access = data.value(QLatin1String("accessToken"));
        const QJsonValue refresh = data.value(QLatin1String("refreshToken"));
        if (!access.isString() || !refresh.isString())
            throw ApiFormatError("Token pair missing from the renewal answer");
        accessToken = access.toString();
        refreshToken = refresh.toString();
        stored = co_await _storage.refreshSession(accessToken, *startedFrom, refreshToken);
    } catch (...) {
        throw requestError(kRefreshPath, kSessionSaveFailed);
    }
    if (!stored)
        throw requestError(kRefreshPath, kSessionChanged, HttpFailureType::cancel);
    co_return accessToken;
}

// --- operations ------------------------------------------------------------------------------------------------

QCoro::Task<HttpResponse> ApiClient::_call(HttpRequest request) {
    std::optional<HttpFailure> failure;
    try {
        co_return co_await _fetch(std::move(request));
    } catch (const HttpFailure& f) {
        failure.emplace(f);
    }
    throw toApiException(*failure, _config.socketUrl);
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::_unwrap(HttpRequest request) {
    const HttpResponse response = co_await _call(std::move(request));
    co_return envelopeObject(response);
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::get(QString path, QVariantMap query) {
    HttpRequest request = _request("GET", std::move(path));
    request.query = std::move(query);
    co_return co_await _unwrap(std::move(request));
}

QCoro::Task<std::optional<QJsonArray>> ApiClient::getList(QString path, QVariantMap query) {
    if (!pagedPaths.contains(path) || hasPage(query)) {
        HttpRequest request = _request("GET", std::move(path));
        request.query = std::move(query);
        const HttpResponse response = co_await _call(std::move(request));
        co_return envelopeList(response);
    }

    QJsonArray items;
    for (int page = 1;; ++page) {
        if (page > kMaxPages)
            throw ApiException(kTooManyPages);
        HttpRequest request = _request("GET", path);
        request.query = query;
        request.query.insert(kPageKey, page);
        request.query.insert(kPageSizeKey, kPageSize);
        const HttpResponse response = co_await _call(std::move(request));
        const QJsonArray pageItems = envelopeList(response).value_or(QJsonArray{});
        for (const QJsonValue& item : pageItems)
            items.append(item);
        if (pageItems.size() < kPageSize)
            break;
    }
    co_return items;
}

QCoro::Task<QByteArray> ApiClient::getBytes(QString path) {
    HttpRequest request = _request("GET", std::move(path));
    request.rawBody = true;
    request.receiveTimeout = _timing.longTransfer;
    const HttpResponse response = co_await _call(std::move(request));
    co_return response.body;
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::post(QString path, std::optional<QJsonObject> body) {
    HttpRequest request = _request("POST", std::move(path));
    request.contentType = "application/json";
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    co_return co_await _unwrap(std::move(request));
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::postForm(QString path, FormData form) {
    HttpRequest request = _request("POST", std::move(path));
    request.body = HttpTransport::encodeForm(form, request.contentType);
    request.sendTimeout = _timing.longTransfer;
    request.receiveTimeout = _timing.longTransfer;
    co_return co_await _unwrap(std::move(request));
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::put(QString path, QJsonObject body) {
    HttpRequest request = _request("PUT", std::move(path));
    request.contentType = "application/json";
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    co_return co_await _unwrap(std::move(request));
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::patch(QString path, std::optional<QJsonObject> body) {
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
            const HttpResponse response = co_await _fetch(request);
            co_return envelopeObject(response);
        } catch (const HttpFailure& f) {
            failure.emplace(f);
        }
        const auto status = failure->status();
        const bool noAnswer = !failure->response() && (failure->type() == HttpFailureType::connectionError ||
                                                       failure->type() == HttpFailureType::connectionTimeout ||
                                                       failure->type() == HttpFailureType::sendTimeout ||
                                                       failure->type() == HttpFailureType::receiveTimeout);
        const bool transient = noAnswer || (status && *status >= 500);
        if (!transient || attempt == 2)
            throw toApiException(*failure, _config.socketUrl);
        co_await QCoro::sleepFor(delays[attempt]);
    }
}
