#pragma once

#include "core/network/lazy_ssl_configuration.h"

#include <QCache>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QUrl>
#include <chrono>
#include <memory>

class QNetworkReply;
template <typename T> class SharedTask;

// Pictures fetched from web addresses and kept in memory. https only, plain http only to loopback hosts;
// TLS is always verified. Concurrent loads of one address share one request; failures are not kept, so a
// later load tries again.
class NetworkImageCache : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds transfer{20000};
    };
    static constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
    static constexpr qint64 kCacheBytes = 48 * 1024 * 1024; // decoded pixels

    // Without a configuration, the system's roots are read when the first picture is fetched.
    explicit NetworkImageCache(LazySslConfiguration ssl = lazyDefaultSsl(), QObject* parent = nullptr);
    NetworkImageCache(LazySslConfiguration ssl, Timing timing, QObject* parent = nullptr);
    ~NetworkImageCache() override;

    // The instance BrandImage uses; made on first use, lives as long as the application object.
    static NetworkImageCache& shared();
    // The system's roots, peer verified.
    static QSslConfiguration defaultSslConfiguration();
    // https, or http to a loopback host.
    static bool isAllowed(const QUrl& url);

    // Trust settings of later requests (e.g. the platform's extra certificates).
    void setSslConfiguration(LazySslConfiguration ssl) { _ssl = std::move(ssl); }

    // The picture when it is already in memory, else a null image.
    QImage cached(const QUrl& url) const;
    // The picture at `url`, or a null image when it cannot be fetched or decoded. Never throws.
    QCoro::Task<QImage> load(QUrl url);

private:
    QCoro::Task<QImage> _fetch(QUrl url);

    static LazySslConfiguration lazyDefaultSsl() { return LazySslConfiguration(&defaultSslConfiguration); }

    LazySslConfiguration _ssl;
    Timing _timing;
    QNetworkAccessManager _manager;
    QCache<QUrl, QImage> _images;
    QHash<QUrl, std::shared_ptr<SharedTask<QImage>>> _inFlight;
    QSet<QNetworkReply*> _replies;
    // Cleared first when the cache goes, so fetches finishing during its destruction leave it alone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
