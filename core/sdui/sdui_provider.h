#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class SduiService;

// Server-driven configuration of screens, fetched once per screen key and kept for the life of the process.
// The start screen reads its subtitle from the "mobile_home" configuration.
class SduiProvider : public QObject {
    Q_OBJECT

public:
    static const QString kHomeKey;          // "mobile_home"
    static const QString kSubtitlePath;     // "roleSelectionSubtitle"
    static const QString kFallbackSubtitle; // shown while there is no configuration

    explicit SduiProvider(SduiService& service, QObject* parent = nullptr);
    // Owning the service (the registry creates both together).
    explicit SduiProvider(std::unique_ptr<SduiService> service, QObject* parent = nullptr);
    ~SduiProvider() override;

    // Fetches the "mobile_home" configuration unless it is cached or already being fetched. A failed fetch
    // leaves nothing cached, so a later call tries again. Never throws.
    QCoro::Task<> load();

    // The start screen's subtitle: the value at kSubtitlePath in the "mobile_home" configuration, as text.
    QString text() const;

    std::optional<QJsonObject> config(const QString& key) const;
    bool isLoading(const QString& key) const { return _inFlight.contains(key); }

    // The value at a dotted `path` inside `config`, as text; none when the path does not resolve.
    static std::optional<QString> lookup(const QJsonObject& config, const QString& path);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _load(QString key);

    std::unique_ptr<SduiService> _ownedService;
    SduiService& _service;
    QHash<QString, QJsonObject> _cache;
    QSet<QString> _inFlight;
};
