#include "host/plugins/permissions/permissions_plugin.h"

#include "engine/channel_names.h"
#include "engine/engine.h"

#include <QVariantMap>

namespace host {

// Desktop Linux has no camera/microphone permission model: access is granted by the device nodes
// themselves, so every request is answered "granted".
void registerPermissionsPlugin(engine::PluginRegistrar& registrar) {
    registrar.setMethodHandler(
        engine::channels::permissions, [](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            const QString permission = arguments.toMap().value(QStringLiteral("permission")).toString();
            if (permission != QLatin1String("camera") && permission != QLatin1String("microphone"))
                throw engine::PlatformException(QStringLiteral("bad-arguments"),
                                                QStringLiteral("unknown permission \"%1\"").arg(permission));
            if (method != QLatin1String("request") && method != QLatin1String("status"))
                throw engine::MissingPluginException(engine::channels::permissions, method);
            co_return QStringLiteral("granted");
        });
}

} // namespace host
