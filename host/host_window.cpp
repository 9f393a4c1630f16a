/*
 * Hosts the application's root view in a top-level window and ties that view's first paint to the
 * engine. The constructor hands the engine a handler; when a view arrives through it, embed()
 * places the view in the layout, watches its events and shows the window. The first paint event
 * then leads to one notifyFrame() call, and later paints add none.
 */
#include "host/host_window.h"

#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/platform/platform_setup.h"
#include "host/plugins/connectivity/connectivity_plugin.h"
#include "host/plugins/media_room/media_room_plugin.h"
#include "host/plugins/pdf/pdf_plugin.h"
#include "host/plugins/permissions/permissions_plugin.h"
#include "host/plugins/secure_storage/secure_storage_plugin.h"
#include "host/plugins/webrtc/webrtc_plugin.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace host {

void registerPlugins(engine::Engine& engine) {
    namespace p = engine::channels::plugins;
    registerConnectivityPlugin(engine.registrarFor(p::connectivity));
    registerSecureStoragePlugin(engine.registrarFor(p::secureStorage));
    registerWebRtcPlugin(engine.registrarFor(p::webrtc));
    registerMediaRoomPlugin(engine.registrarFor(p::mediaRoom));
    registerPdfPlugin(engine.registrarFor(p::pdf));
    registerPermissionsPlugin(engine.registrarFor(p::permissions));
}

HostWindow::HostWindow(engine::Engine& engine)
    : _engine(engine) {
    setWindowTitle(QStringLiteral("quorvane"));
    setObjectName(QStringLiteral("hostWindow"));
    setGeometry(kX, kY, kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    platform::applyTitleBarTheme(this);
    _engine.setRootViewHandler([this](QWidget* view) { embed(view); });
    _engine.setRootViewParent(this);
}

HostWindow::~HostWindow() {
    // The handler captures this window, so it is cleared before the window goes.
    _engine.setRootViewHandler({});
    _engine.setRootViewParent(nullptr);
    // The view belongs to the application, which frees it; never delete it from here.
    if (_view) {
        _view->removeEventFilter(this);
        // QWidget's destructor deletes the children it still has, so the view is detached first.
        _view->setParent(nullptr);
    }
}

void HostWindow::embed(QWidget* view) {
    // A second view is ignored while the first lives; the QPointer turns null if that view is
    // deleted.
    if (!view || _view)
        return;
    _view = view;
    layout()->addWidget(view);
    // Installed before show(), so the first paint cannot slip past the filter.
    view->installEventFilter(this);
    view->setFocus();
    show();
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view && event->type() == QEvent::Paint && !_framePresented) {
        _framePresented = true;
        // Told once the paint has been handed over, not in the middle of it.
        QTimer::singleShot(0, this, [this] { _engine.notifyFrame(); });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace host
