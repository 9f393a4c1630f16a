/*
 * Loads configuration documents through a SduiService, caches them by key and reads single values
 * out of them by path. load fills the cache and emits changed, after which text can give the
 * fetched subtitle instead of the fallback.
 */
#include "core/sdui/sdui_provider.h"

#include "core/sdui/sdui_service.h"
#include "core/utils/json_text.h"

#include <QPointer>

const QString SduiProvider::kHomeKey = QStringLiteral("mobile_home");
const QString SduiProvider::kSubtitlePath = QStringLiteral("roleSelectionSubtitle");
const QString SduiProvider::kFallbackSubtitle = QStringLiteral("منصتك التعليمية المتكاملة");

namespace {

// The final value as text; a null at the end of the path resolves to nothing.
std::optional<QString> textForm(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return jsonTextForm(value);
}

} // namespace

SduiProvider::SduiProvider(SduiService& service, QObject* parent)
    : QObject(parent)
    , _service(service) {}

// The reference is bound to the owned service, so _ownedService must stay declared before
// _service: members are initialised in that order.
SduiProvider::SduiProvider(std::unique_ptr<SduiService> service, QObject* parent)
    : QObject(parent)
    , _ownedService(std::move(service))
    , _service(*_ownedService) {}

SduiProvider::~SduiProvider() = default;

QCoro::Task<> SduiProvider::load() {
    return _load(kHomeKey);
}

QCoro::Task<> SduiProvider::_load(QString key) {
    // A second call during a fetch returns at once and does not wait for the first.
    if (_cache.contains(key) || _inFlight.contains(key))
        co_return;
    // The provider may be destroyed while the fetch is suspended; self is then null and no member
    // may be touched.
    QPointer<SduiProvider> self(this);
    _inFlight.insert(key);
    std::optional<SduiFetchResult> result;
    try {
        result = co_await _service.fetchConfig(key);
    } catch (...) {
        // The service promises not to throw; a broken one still must not leave the key in flight.
    }
    if (!self)
        co_return;
    // Cleared before the result is checked, so that a failed fetch can be tried again.
    _inFlight.remove(key);
    if (!result)
        co_return;
    _cache.insert(key, result->payload);
    Q_EMIT changed();
}

std::optional<QJsonObject> SduiProvider::config(const QString& key) const {
    const auto it = _cache.constFind(key);
    if (it == _cache.cend())
        return std::nullopt;
    return *it;
}

// Each segment steps one object deeper: in {"a":{"b":"x"}} the path "a.b" reaches "x", while
// "a.b.c" gives nothing, since "x" is no object.
std::optional<QString> SduiProvider::lookup(const QJsonObject& config, const QString& path) {
    QJsonValue current = config;
    for (const QString& segment : path.split(QLatin1Char('.'))) {
        if (!current.isObject())
            return std::nullopt;
        const QJsonObject object = current.toObject();
        const auto it = object.constFind(segment);
        if (it == object.constEnd())
            return std::nullopt;
        current = it.value();
    }
    return textForm(current);
}

QString SduiProvider::text() const {
    const auto home = config(kHomeKey);
    if (!home)
        return kFallbackSubtitle;
    return lookup(*home, kSubtitlePath).value_or(kFallbackSubtitle);
}
