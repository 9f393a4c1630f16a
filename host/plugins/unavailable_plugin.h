#pragma once

#include "engine/engine.h"

namespace host {

// A plug-in whose native side is not built yet: every call fails with "unavailable".
inline void registerUnavailable(engine::PluginRegistrar& registrar, const QString& channel, const QString& what) {
    registrar.setMethodHandler(channel, [what](QString method, QVariant) -> QCoro::Task<QVariant> {
        throw engine::PlatformException(QStringLiteral("unavailable"),
                                        QStringLiteral("%1 is not available in this build (%2)").arg(what, method));
        co_return QVariant();
    });
}

} // namespace host
