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

// The one REST client. It attaches the stored access token, renews the token pair once when the server
// answers 401 (one renewal shared by every request of the same session that fails meanwhile), ends the session
// when renewal is refused for good, unwraps the {"data": …} envelope, fetches the known list paths page by page,
// and turns every HTTP-level failure into an ApiException with its kind.
//
// Everything done for a request (renewal, retry, ending the session) stays with the session it was sent
// under: a request of a session that has ended or been replaced fails with the kind sessionChanged and
// touches nothing of the new one.
class ApiClient {
public:
    static constexpr int kPageSize = 50;
    // A server that ignores pageSize and keeps answering full pages would otherwise never end.
    static constexpr int kMaxPages = 1000;

    // Durations and limits; tests shorten them.
    struct Timing {
        // The longest a JSON call may take in all, however steadily a server trickles its answer.
        static constexpr std::chrono::milliseconds kTotal{120000};
        // The longest an upload or a file download may take in all: the largest file at about 256 kbit/s.
        static constexpr std::chrono::milliseconds kLongTransferTotal{900000};

        std::chrono::milliseconds connect{15000};
        std::chrono::milliseconds receive{35000};
        std::chrono::milliseconds longTransfer{180000}; // postForm send/receive, getBytes receive
        std::chrono::milliseconds total = kTotal;
        std::chrono::milliseconds longTransferTotal = kLongTransferTotal; // postForm, getBytes
        std::chrono::milliseconds profileRetryFirst{300};
        std::chrono::milliseconds profileRetrySecond{600};
        int maxPages = kMaxPages;
    };

    // The largest answer body each kind of call accepts; a larger one fails with ApiException::Kind::tooLarge
    // as soon as it is announced or seen, without being held whole.
    struct Limits {
        // A JSON document: a page of a list, a record, an error body.
        static constexpr qint64 kJsonBytes = 4 * 1024 * 1024;
        // A file (getBytes): the 20 MiB a class material may have, with room for what the server adds.
        static constexpr qint64 kFileBytes = 24 * 1024 * 1024;

        qint64 jsonBytes = kJsonBytes;
        qint64 fileBytes = kFileBytes;
    };

    static const QStringList pagedPaths;

    ApiClient(ApiConfig config, SecureStorageService& storage);
    ApiClient(ApiConfig config, SecureStorageService& storage, Timing timing);
    ApiClient(ApiConfig config, SecureStorageService& storage, Timing timing, Limits limits);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    const ApiConfig& config() const { return _config; }

    QCoro::Task<std::optional<QJsonObject>> get(QString path, QVariantMap query = {});
    QCoro::Task<std::optional<QJsonArray>> getList(QString path, QVariantMap query = {});
    // `transfer` follows the download and can cancel it (see transfer.h); the call then fails with
    // Kind::cancelled.
    QCoro::Task<QByteArray> getBytes(QString path, Transfer transfer = {});
    QCoro::Task<std::optional<QJsonObject>> post(QString path, std::optional<QJsonObject> body = std::nullopt);
    // Files given by path are read as they are sent, never whole, and must still be as they were chosen
    // (Kind::fileChanged otherwise); `transfer` follows the upload (bytes sent of the whole body) and can cancel
    // it, which aborts the request mid-way so the server never receives a whole form.
    //
    //     Transfer upload;
    //     upload.onProgress([bar = QPointer(bar)](qint64 sent, qint64 total) { if (bar) bar->show(sent, total); });
    //     connect(cancelButton, &QPushButton::clicked, [upload] { upload.cancel(); });
    //     FormData form;
    //     form.files.append({.field = u"file"_s, .fileName = chosen.name, .contentType = u"application/pdf"_s,
    //                        .path = chosen.path, .size = chosen.size, .modified = chosen.modified});
    //     const auto answer = co_await api.postForm(path, std::move(form), upload);
    QCoro::Task<std::optional<QJsonObject>> postForm(QString path, FormData form, Transfer transfer = {});
    QCoro::Task<std::optional<QJsonObject>> put(QString path, QJsonObject body);
    QCoro::Task<std::optional<QJsonObject>> patch(QString path, std::optional<QJsonObject> body = std::nullopt);

    // Renews the stored token pair through the same shared renewal the requests use, for a caller that was
    // refused with the stored access token elsewhere (the event channels). The new access token; none when the
    // session has ended (listeners were told). Fails with an ApiException when the renewal could not be done.
    QCoro::Task<std::optional<QString>> renewAccessToken();

    // Set once at start-up; called once per session that has ended for good. May be unset.
    std::function<void()> onSessionExpired;

    static bool isExempt(const QString& path);
    // The ApiException of an HTTP-level failure; `origin` is the socket URL named in the offline text.
    static ApiException toApiException(const HttpFailure& failure, const QUrl& origin);

private:
    // The outcome of one renewal: a new access token, or none when the session has ended.
    struct Renewal {
        std::optional<QString> accessToken;
    };
    struct PendingRenewal;

    HttpRequest _request(QByteArray method, QString path) const;
    QCoro::Task<HttpResponse> _call(HttpRequest request);
    QCoro::Task<HttpResponse> _fetch(HttpRequest request);
    QCoro::Task<HttpResponse> _onError(HttpFailure failure);
    QCoro::Task<Renewal> _renew(quint64 epoch);
    QCoro::Task<Renewal> _refresh(quint64 epoch);
    QCoro::Task<HttpResponse> _afterSessionEnd(HttpFailure failure);
    QCoro::Task<std::optional<QJsonObject>> _unwrap(HttpRequest request);
    QCoro::Task<std::optional<QJsonObject>> _saveTeacherProfile(std::optional<QJsonObject> body);
    void _sessionEnded(quint64 epoch);
    ApiException _expired(const HttpFailure& failure) const;

    ApiConfig _config;
    SecureStorageService& _storage;
    Timing _timing;
    Limits _limits;
    HttpTransport _transport;
    std::unique_ptr<PendingRenewal> _pending;
    // The last session this client ended, so that its end is announced once.
    std::optional<quint64> _endedEpoch;
};
