#include "host/plugins/connectivity/connectivity_plugin.h"

#include "engine/channel_names.h"
#include "engine/engine.h"

#include <QNetworkInformation>

namespace host {
namespace {

// The backend talks to the system's network manager over D-Bus; loading it costs start-up time, so it is
// loaded by the first question, not at registration.
QNetworkInformation* information() {
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return QNetworkInformation::instance();
}

QString currentStatus() {
    const QNetworkInformation* info = information();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return QStringLiteral("unknown");
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return QStringLiteral("none");
    case QNetworkInformation::Reachability::Unknown:
        return QStringLiteral("unknown");
    default:
        break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return QStringLiteral("ethernet");
    case QNetworkInformation::TransportMedium::WiFi:
        return QStringLiteral("wifi");
    case QNetworkInformation::TransportMedium::Cellular:
        return QStringLiteral("mobile");
    default:
        return QStringLiteral("other");
    }
}

} // namespace

void registerConnectivityPlugin(engine::PluginRegistrar& registrar) {
    // Where no backend exists (no NetworkManager, say) the status stays "unknown".
    registrar.setMethodHandler(engine::channels::connectivity, [](QString method, QVariant) -> QCoro::Task<QVariant> {
        if (method != QLatin1String("check"))
            throw engine::MissingPluginException(engine::channels::connectivity, method);
        co_return currentStatus();
    });

    auto connection = std::make_shared<QMetaObject::Connection>();
    registrar.setStreamHandler(engine::channels::connectivityEvents,
                               {[connection](std::shared_ptr<engine::EventSink> sink) {
                                    if (auto* info = information()) {
                                        *connection =
                                            QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                                                             [sink] { sink->success(currentStatus()); });
                                    }
                                    sink->success(currentStatus());
                                },
                                [connection] { QObject::disconnect(*connection); }});
}

} // namespace host
