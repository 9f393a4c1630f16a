/*
 * Tells how the machine is connected, using Qt's network information backend. The exported
 * function hands out one monitor; its two methods both go through information(), so whichever is
 * called first loads the backend.
 */
#include "host/plugins/connectivity/network_monitor.h"

#include <QNetworkInformation>

namespace host::connectivity {
namespace {

// The backend talks to the system's network manager over D-Bus; loading it costs time, so it is loaded by the
// first question, not when the module loads.
QNetworkInformation* information() {
    // After a failed load the instance stays null, so the next question tries again.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return QNetworkInformation::instance();
}

class NetworkMonitor final : public Monitor {
public:
    QString status() override {
        const QNetworkInformation* info = information();
        if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
            return QStringLiteral("unknown");
        // Disconnected and Unknown are settled here; the other levels, such as Local or Online,
        // count as connected, and the transport medium then names the kind.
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

    QMetaObject::Connection onChange(QObject* context, std::function<void()> changed) override {
        QNetworkInformation* info = information();
        // Without a backend the caller gets an empty connection and is not called back.
        if (!info)
            return {};
        return QObject::connect(info, &QNetworkInformation::reachabilityChanged, context,
                                [changed = std::move(changed)] { changed(); });
    }
};

} // namespace
} // namespace host::connectivity

// The monitor is built by the first call, and later calls return the same address; the caller must
// not delete it.
extern "C" Q_DECL_EXPORT host::connectivity::Monitor* quorvane_network_monitor() {
    static host::connectivity::NetworkMonitor monitor;
    return &monitor;
}
