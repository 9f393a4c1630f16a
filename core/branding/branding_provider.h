#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class ApiClient;
class QTimer;

// The branding the platform publishes: application name, four colours and the role pictures. Checks the
// published version every 30 seconds and fetches the branding only when the version moved. Failures are
// swallowed: the branding held so far stays until a later check succeeds.
//
// Colours are 32-bit ARGB values (0xAARRGGBB), so that this holder stays free of the GUI library.
class BrandingProvider : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kRefreshInterval{30000};

    static constexpr quint32 kDefaultPrimary = 0xFF0F7C82;
    static constexpr quint32 kDefaultSecondary = 0xFFC9A44C;
    static constexpr quint32 kDefaultNavy = 0xFF0B2545;
    static constexpr quint32 kDefaultBackground = 0xFFF5F7FA;
    static const QString kDefaultAppName;
    static constexpr qint64 kNoVersion = -1;

    explicit BrandingProvider(ApiClient& api, std::chrono::milliseconds refreshInterval = kRefreshInterval,
                              QObject* parent = nullptr);
    ~BrandingProvider() override;

    // Refreshes at once and, the first time, starts the periodic refresh.
    void start();
    // Never throws; notifies only when a new version was applied.
    QCoro::Task<> refresh();
    // Stops the periodic refresh; refreshes still running are dropped when they finish.
    void dispose();

    QString appName() const { return _appName; }
    quint32 primaryColor() const { return _primary; }
    quint32 secondaryColor() const { return _secondary; }
    quint32 navyColor() const { return _navy; }
    quint32 backgroundColor() const { return _background; }
    // The picture source stored under `key` ("role_parent", "role_teacher"), or empty.
    QString icon(const QString& key) const { return _icons.value(key); }
    qint64 version() const { return _version; }
    bool isRunning() const { return _timer != nullptr; }
    // Refreshes started and not yet finished (a slow server can make ticks overlap).
    int refreshesInFlight() const { return _inFlight; }

    // "#RRGGBB" (opaque) or "#AARRGGBB" as 0xAARRGGBB; anything else yields `fallback`.
    static quint32 parseColor(const QJsonValue& value, quint32 fallback);

Q_SIGNALS:
    void changed();

private:
    void _apply(const QJsonObject& payload, qint64 version);

    ApiClient& _api;
    std::chrono::milliseconds _refreshInterval;
    QString _appName;
    quint32 _primary = kDefaultPrimary;
    quint32 _secondary = kDefaultSecondary;
    quint32 _navy = kDefaultNavy;
    quint32 _background = kDefaultBackground;
    QHash<QString, QString> _icons;
    qint64 _version = kNoVersion;
    QTimer* _timer = nullptr;
    int _inFlight = 0;
    bool _disposed = false;
};
