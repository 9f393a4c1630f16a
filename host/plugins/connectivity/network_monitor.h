#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>

class QObject;

// The part of the connectivity plug-in that needs Qt Network, built as a module of its own
// (data/plugins/network_monitor) so that the program loads Qt Network, and what it pulls in (Kerberos, GSSAPI,
// libproxy), on the first connectivity question instead of before main(). Both sides are built together by the
// same compiler, so the interface is plain C++; the module stays loaded until the process ends.
//
// Used on the UI thread only.
namespace host::connectivity {

class Monitor {
public:
    virtual ~Monitor() = default;
    // "none", "ethernet", "wifi", "mobile", "other", or "unknown" where no backend can tell.
    virtual QString status() = 0;
    // Calls `changed` on every change of reachability, until the connection is broken or `context` goes.
    virtual QMetaObject::Connection onChange(QObject* context, std::function<void()> changed) = 0;
};

// The module's one exported symbol: returns the monitor, which lives as long as the module.
inline constexpr const char* kMonitorSymbol = "quorvane_network_monitor";
using MonitorEntry = Monitor* (*)();

} // namespace host::connectivity
