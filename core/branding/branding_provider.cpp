/*
 * Polls for the published branding version and fetches the whole document only when that version
 * differs from the one held. A refresh asks for the version, then the document, applies the
 * payload and emits the changed signal. Refreshes are coroutines that may overlap or outlive the
 * provider, so each checks after every await that the object still exists and is not disposed.
 */
#include "core/branding/branding_provider.h"

#include "core/network/api_client.h"
#include "core/utils/json_numbers.h"

#include <QJsonValue>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

const QString BrandingProvider::kDefaultAppName = QStringLiteral("منصة كورفان التعليمية");

namespace {

const QString kVersionPath = QStringLiteral("/sdui/app_branding/version");
const QString kBrandingPath = QStringLiteral("/sdui/app_branding");
const QString kVersionKey = QStringLiteral("version");
const QString kPayloadKey = QStringLiteral("payload");
const QString kAppNameKey = QStringLiteral("appName");
const QString kPrimaryKey = QStringLiteral("primaryColorHex");
const QString kSecondaryKey = QStringLiteral("secondaryColorHex");
const QString kNavyKey = QStringLiteral("navyColorHex");
const QString kBackgroundKey = QStringLiteral("backgroundColorHex");
const QString kIconsKey = QStringLiteral("icons");

// A numeric version truncated to an integer; none for anything else (including numbers out of range).
std::optional<qint64> truncatedVersion(const QJsonValue& value) {
    return jsonnumber::exactInteger(value);
}

} // namespace

BrandingProvider::BrandingProvider(ApiClient& api, std::chrono::milliseconds refreshInterval, QObject* parent)
    : QObject(parent)
    , _api(api)
    , _refreshInterval(refreshInterval)
    , _appName(kDefaultAppName) {}

BrandingProvider::~BrandingProvider() = default;

// Refreshes at once, then on each tick. A second call refreshes again but keeps the running timer;
// after dispose() a call has no effect.
void BrandingProvider::start() {
    (void)refresh();
    if (_timer || _disposed)
        return;
    _timer = new QTimer(this);
    _timer->setInterval(_refreshInterval);
    connect(_timer, &QTimer::timeout, this, [this] { (void)refresh(); });
    _timer->start();
}

// Requests already under way are not cancelled here; the flag makes their refresh return without
// applying the reply.
void BrandingProvider::dispose() {
    _disposed = true;
    delete _timer;
    _timer = nullptr;
}

quint32 BrandingProvider::parseColor(const QJsonValue& value, quint32 fallback) {
    if (!value.isString())
        return fallback;
    const QString text = value.toString();
    if (!text.startsWith(QLatin1Char('#')))
        return fallback;
    QString digits = text.mid(1);
    // Six digits carry no alpha, so they are made opaque: "#0B2545" gives 0xFF0B2545, while
    // "#800B2545" keeps its alpha of 80.
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    // RRGGBB or AARRGGBB only ("#FFF" is not a colour): plain hexadecimal digits, no sign, no blanks, no "0x".
    if (digits.size() != 8)
        return fallback;
    for (const QChar c : std::as_const(digits)) {
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return fallback;
    }
    // QChar::isDigit also accepts digits of other scripts, which toUInt does not convert, so its
    // result still has to be checked.
    bool ok = false;
    const quint32 argb = digits.toUInt(&ok, 16);
    return ok ? argb : fallback;
}

QCoro::Task<> BrandingProvider::refresh() {
    if (_disposed)
        co_return;
    // Lives in the coroutine frame, so it can be tested after a suspension. It must be tested
    // before any member is read, which is why it comes first in the conditions below.
    QPointer<BrandingProvider> self(this);
    ApiClient& api = _api;
    ++_inFlight;
    // Runs on every way out, early returns and exceptions included, so the count of running
    // refreshes stays balanced.
    const auto done = qScopeGuard([self] {
        if (self)
            --self->_inFlight;
    });
    try {
        const std::optional<QJsonObject> versionData = co_await api.get(kVersionPath);
        if (!self || _disposed || !versionData || !versionData->contains(kVersionKey))
            co_return;
        const std::optional<qint64> published = truncatedVersion(versionData->value(kVersionKey));
        // With version 7 held and 7 published, the refresh ends after one request; any other
        // number, even a lower one, leads to the second.
        if (!published || *published == _version)
            co_return;

        const std::optional<QJsonObject> document = co_await api.get(kBrandingPath);
        if (!self || _disposed || !document)
            co_return;
        // The document may be newer than the version reply: if 7 was announced and the document
        // says 8, 8 is recorded. Without a usable number of its own, it counts as 7.
        const qint64 version = truncatedVersion(document->value(kVersionKey)).value_or(*published);
        const QJsonValue payload = document->value(kPayloadKey);
        // An overlapping refresh may have applied this version meanwhile.
        if (!payload.isObject() || version == _version)
            co_return;
        _apply(payload.toObject(), version);
    } catch (...) {
        // Network, server and format failures alike: the branding held so far stays; a later tick retries.
        co_return;
    }
    // Emitted after the new state is stored, so slots read the new branding, and outside the try
    // block, so the catch does not swallow what a slot throws.
    if (self)
        Q_EMIT changed();
}

void BrandingProvider::_apply(const QJsonObject& payload, qint64 version) {
    const QJsonValue name = payload.value(kAppNameKey);
    // Unlike the colours, a missing or blank name leaves the current one in place.
    if (name.isString() && !name.toString().trimmed().isEmpty())
        _appName = name.toString().trimmed();

    // A missing or broken colour goes back to the platform default, not to the colour held before.
    _primary = parseColor(payload.value(kPrimaryKey), kDefaultPrimary);
    _secondary = parseColor(payload.value(kSecondaryKey), kDefaultSecondary);
    _navy = parseColor(payload.value(kNavyKey), kDefaultNavy);
    _background = parseColor(payload.value(kBackgroundKey), kDefaultBackground);

    // Icons are replaced as a set: without an icons object none remain, and entries that are not
    // strings are dropped.
    _icons.clear();
    const QJsonValue icons = payload.value(kIconsKey);
    if (icons.isObject()) {
        const QJsonObject entries = icons.toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it.value().isString())
                _icons.insert(it.key(), it.value().toString());
        }
    }
    _version = version;
}
