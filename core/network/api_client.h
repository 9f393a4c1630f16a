#pragma once

#include "core/network/api_config.h"
#include "core/network/api_exception.h"
#include "core/network/http_transport.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class SecureStorageService;
template <typename T> class SharedTask;

// A payload of an unexpected shape (e.g. "data" that is neither an object nor absent). Not an HTTP-level
// failure: it reaches callers unchanged and shows as the generic error text.
class ApiFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one REST client. It attaches the stored access token, renews the token pair once when the server
// answers 401 (one renewal shared by every request that fails meanwhile), ends the session when renewal
// is refused for good, unwraps the {"data": …} envelope, fetches the known list paths page by page, and
// turns every HTTP-level failure into an ApiException with an Arabic display message.
class ApiClient {
public:
    struct Timing {
        std::chrono::milliseconds connect{15000};
        std::chrono::milliseconds receive{35000};
        std::chrono::milliseconds longTransfer{180000}; // postForm send/receive, getBytes receive
        std::chrono::milliseconds profileRetryFirst{300};
        std::chrono::milliseconds profileRetrySecond{600};
    };

    static const QStringList pagedPaths;
    static constexpr int kPageSize = 50;
    // A server that ignores pageSize and keeps answering full pages would otherwise never end.
    static constexpr int kMaxPages = 1000;

    ApiClient(ApiConfig config, SecureStorageService& storage);
    ApiClient(ApiConfig config, SecureStorageService& storage, Timing timing);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    const ApiConfig& config() const { return _config; }

    QCoro::Task<std::optional<QJsonObject>> get(QString path, QVariantMap query = {});
    QCoro::Task<std::optional<QJsonArray>> getList(QString path, QVariantMap query = {});
    QCoro::Task<QByteArray> getBytes(QString path);
    QCoro::Task<std::optional<QJsonObject>> post(QString path, std::optional<QJsonObject> body = std::nullopt);
    QCoro::Task<std::optional<QJsonObject>> postForm(QString path, FormData form);
    QCoro::Task<std::optional<QJsonObject>> put(QString path, QJsonObject body);
    QCoro::Task<std::optional<QJsonObject>> patch(QString path, std::optional<QJsonObject> body = std::nullopt);

    // Set once at start-up; called when the session has ended for good. May be unset.
    std::function<void()> onSessionExpired;

    static bool isExempt(const QString& path);
    // The display mapping of an HTTP-level failure; `origin` is the socket URL named in one message.
    static ApiException toApiException(const HttpFailure& failure, const QUrl& origin);

private:
    HttpRequest _request(QByteArray method, QString path) const;
    QCoro::Task<HttpResponse> _call(HttpRequest request);
    QCoro::Task<HttpResponse> _fetch(HttpRequest request);
    QCoro::Task<HttpResponse> _onError(HttpFailure failure);
    QCoro::Task<std::optional<QString>> _refresh();
    QCoro::Task<std::optional<QJsonObject>> _unwrap(HttpRequest request);
    QCoro::Task<std::optional<QJsonObject>> _saveTeacherProfile(std::optional<QJsonObject> body);
    void _sessionExpired();

    ApiConfig _config;
    SecureStorageService& _storage;
    Timing _timing;
    HttpTransport _transport;
    std::shared_ptr<SharedTask<std::optional<QString>>> _pendingRefresh;
};
