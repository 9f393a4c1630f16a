#include "core/branding/ui/network_image_cache.h"

#include "core/network/api_config.h"
#include "core/utils/shared_task.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QSslSocket>

namespace {
const QString kHttps = QStringLiteral("https");
const QString kHttp = QStringLiteral("http");
} // namespace

NetworkImageCache::NetworkImageCache(LazySslConfiguration ssl, QObject* parent)
    : NetworkImageCache(std::move(ssl), Timing{}, parent) {}

NetworkImageCache::NetworkImageCache(LazySslConfiguration ssl, Timing timing, QObject* parent)
    : QObject(parent)
    , _ssl(std::move(ssl))
    , _timing(timing)
    , _images(static_cast<int>(kCacheBytes / 1024)) {
    _manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    _manager.setAutoDeleteReplies(false);
}

NetworkImageCache::~NetworkImageCache() {
    *_alive = false;
    // Waiting fetches end now (aborting finishes each reply), so no coroutine is left suspended for good.
    const auto replies = _replies;
    for (QNetworkReply* reply : replies)
        reply->abort();
}

NetworkImageCache& NetworkImageCache::shared() {
    static QPointer<NetworkImageCache> instance;
    if (!instance)
        instance = new NetworkImageCache(lazyDefaultSsl(), Timing{}, QCoreApplication::instance());
    return *instance;
}

QSslConfiguration NetworkImageCache::defaultSslConfiguration() {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return ssl;
}

bool NetworkImageCache::isAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == kHttps)
        return true;
    return scheme == kHttp && ApiConfig::isLoopbackHost(url.host());
}

QImage NetworkImageCache::cached(const QUrl& url) const {
    const QImage* image = _images.object(url);
    return image ? *image : QImage();
}

QCoro::Task<QImage> NetworkImageCache::load(QUrl url) {
    if (!isAllowed(url))
        co_return QImage();
    if (const QImage* image = _images.object(url))
        co_return *image;

    std::shared_ptr<SharedTask<QImage>> fetch = _inFlight.value(url);
    if (!fetch) {
        fetch = SharedTask<QImage>::start(_fetch(url));
        if (!fetch->done())
            _inFlight.insert(url, fetch);
    }
    const std::shared_ptr<bool> alive = _alive;
    QImage image;
    try {
        image = co_await fetch->result();
    } catch (...) {
        image = QImage();
    }
    if (*alive && _inFlight.value(url) == fetch)
        _inFlight.remove(url);
    co_return image;
}

QCoro::Task<QImage> NetworkImageCache::_fetch(QUrl url) {
    QNetworkRequest request(url);
    request.setSslConfiguration(_ssl.get());
    request.setTransferTimeout(static_cast<int>(_timing.transfer.count()));
    request.setMaximumRedirectsAllowed(5);

    QNetworkReply* reply = _manager.get(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
    _replies.insert(reply);
    // Redirects must keep to the same rule as the first address.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (isAllowed(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxImageBytes || total > kMaxImageBytes)
            reply->abort();
    });

    const std::shared_ptr<bool> alive = _alive;
    co_await reply;
    if (!*alive)
        co_return QImage();
    _replies.remove(reply);

    if (reply->error() != QNetworkReply::NoError)
        co_return QImage();
    const QByteArray bytes = reply->readAll();
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        co_return QImage();
    const auto cost = static_cast<int>(std::max<qint64>(1, image.sizeInBytes() / 1024));
    _images.insert(url, new QImage(image), cost);
    co_return image;
}
