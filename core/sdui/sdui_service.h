#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

// One server-driven configuration document for a screen: its payload.
struct SduiFetchResult {
    QJsonObject payload;
};

// Server-driven configuration of screens, by screen key ("mobile_home").
class SduiService {
public:
    virtual ~SduiService() = default;

    // None when there is no configuration or it could not be fetched or read; never throws.
    virtual QCoro::Task<std::optional<SduiFetchResult>> fetchConfig(QString key) = 0;
};
