#pragma once

#include "core/network/stack/network_stack.h"

#include <QCache>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <memory>

namespace net {
class StackLoader;
}
template <typename T> class SharedTask;

// Pictures fetched from web addresses and kept in memory. https only, plain http only to loopback hosts;
// TLS is always verified. Concurrent loads of one address share one request; failures are not kept, so a
// later load tries again. The first fetch waits for the network stack when it is still loading.
class NetworkImageCache : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds transfer{20000};
    };
    static constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
    static constexpr qint64 kCacheBytes = 48 * 1024 * 1024; // decoded pixels

    // `loader`: the application's network stack (net::StackLoader::global()) when not given.
    explicit NetworkImageCache(net::TlsSettings tls = {}, QObject* parent = nullptr);
    NetworkImageCache(net::TlsSettings tls, Timing timing, QObject* parent = nullptr,
                      net::StackLoader* loader = nullptr);
    ~NetworkImageCache() override;

    // The instance BrandImage uses; made on first use, lives as long as the application object.
    static NetworkImageCache& shared();
    // https, or http to a loopback host.
    static bool isAllowed(const QUrl& url);

    // Trust settings of later requests (e.g. the platform's extra certificates).
    void setTls(net::TlsSettings tls) { _tls = std::move(tls); }

    // The picture when it is already in memory, else a null image.
    QImage cached(const QUrl& url) const;
    // The picture at `url`, or a null image when it cannot be fetched or decoded. Never throws.
    QCoro::Task<QImage> load(QUrl url);

private:
    QCoro::Task<QImage> _fetch(QUrl url);

    net::TlsSettings _tls;
    Timing _timing;
    net::StackLoader& _loader;
    // Made with the first fetch, once the stack is there.
    std::unique_ptr<net::HttpClient> _client;
    QCache<QUrl, QImage> _images;
    QHash<QUrl, std::shared_ptr<SharedTask<QImage>>> _inFlight;
    QList<std::shared_ptr<net::Call>> _calls;
    // Cleared first when the cache goes, so fetches finishing during its destruction leave it alone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
