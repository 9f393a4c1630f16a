/*
 * Fetches pictures over the network and keeps the decoded images in a memory cache with a size
 * limit. load() answers from that cache, joins the running fetch for the address or starts
 * _fetch(), which stores a picture only once it has decoded. A coroutine here can outlive the
 * object, so it holds its own share of the _alive flag and tests it after waiting, before it
 * touches a member.
 */
#include "core/branding/ui/network_image_cache.h"

#include "core/network/api_config.h"
#include "core/network/stack/reply_awaiter.h"
#include "core/network/stack/stack_loader.h"
#include "core/utils/shared_task.h"

#include <QCoreApplication>

namespace {
const QString kHttps = QStringLiteral("https");
const QString kHttp = QStringLiteral("http");
} // namespace

NetworkImageCache::NetworkImageCache(net::TlsSettings tls, QObject* parent)
    : NetworkImageCache(std::move(tls), Timing{}, parent) {}

NetworkImageCache::NetworkImageCache(net::TlsSettings tls, Timing timing, QObject* parent, net::StackLoader* loader)
    : QObject(parent)
    , _tls(std::move(tls))
    , _timing(timing)
    , _loader(loader ? *loader : net::StackLoader::global())
    , _images(static_cast<int>(kCacheBytes / 1024)) {}

NetworkImageCache::~NetworkImageCache() {
    *_alive = false;
    // Waiting fetches end now (aborting reports each one), so no coroutine is left suspended for good.
    const auto calls = _calls;
    // A fetch resumed by abort() finds the flag cleared and returns before it reaches _calls; the
    // copied list keeps each call referenced until the loop is done.
    for (const auto& call : calls)
        call->abort();
}

NetworkImageCache& NetworkImageCache::shared() {
    static QPointer<NetworkImageCache> instance;
    if (!instance)
        instance = new NetworkImageCache({}, Timing{}, QCoreApplication::instance());
    return *instance;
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
    // Several loads can wait on one fetch, and the first to resume removes it. A later one may
    // then find a newer fetch under the same address, which must stay.
    if (*alive && _inFlight.value(url) == fetch)
        _inFlight.remove(url);
    co_return image;
}

QCoro::Task<QImage> NetworkImageCache::_fetch(QUrl url) {
    const std::shared_ptr<bool> alive = _alive;
    if (!_client) {
        net::Stack* stack = co_await _loader.ready();
        if (!*alive || !stack)
            co_return QImage();
        // Another fetch may have made the client while this one waited.
        if (!_client)
            _client = stack->httpClient();
    }

    net::Request request;
    request.url = url;
    request.tls = _tls;
    request.connectTimeout = _timing.transfer;
    request.receiveTimeout = _timing.transfer;
    // Redirects must keep to the same rule as the first address.
    request.allowRedirect = &isAllowed;
    request.maxRedirects = 5;
    request.maxBodyBytes = kMaxImageBytes;

    std::shared_ptr<net::Call> call;
    auto sent = net::sendAndWait(*_client, std::move(request), &call);
    // Listed before the wait, so the destructor can reach and abort it.
    _calls.append(call);
    const net::Reply reply = co_await std::move(sent);
    if (!*alive)
        co_return QImage();
    _calls.removeOne(call);

    if (reply.failure != net::Failure::none || !reply.status || *reply.status < 200 || *reply.status >= 300)
        co_return QImage();
    QImage image = QImage::fromData(reply.body);
    if (image.isNull())
        co_return QImage();
    // Counted in KiB like the cache's limit: 512 x 512 pixels of 4 bytes cost 1024, and an image
    // under 1 KiB still costs 1. The cache owns the copy it is given and may drop it at once, so
    // the local image is returned.
    const auto cost = static_cast<int>(std::max<qint64>(1, image.sizeInBytes() / 1024));
    _images.insert(url, new QImage(image), cost);
    co_return image;
}
