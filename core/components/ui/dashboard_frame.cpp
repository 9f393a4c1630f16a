/*
 * Builds a page's refreshable body and runs its load check. Showing the page, setting the loader
 * and calling requestLoad all queue the same zero-delay timer, which then asks for the current
 * user and passes it on.
 */
#include "core/components/ui/dashboard_frame.h"

#include "core/branding/ui/brand_watermark.h"
#include "core/components/ui/pull_refresh_area.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

DashboardFrame::DashboardFrame(QWidget* page, QWidget* column, const QString& contentName)
    : QObject(page)
    , _page(page) {
    _area = PullRefreshArea::aroundColumn(page, column, kColumnWidth, contentName);
    _body = new BrandWatermark(_area, BrandWatermark::page());
    page->installEventFilter(this);
}

void DashboardFrame::setRefreshAction(std::function<QCoro::Task<>()> action) {
    _area->setRefreshAction(std::move(action));
}

void DashboardFrame::setLoader(std::function<QString()> signedInUser,
                               std::function<void(const QString& userId)> ensureLoaded) {
    _signedInUser = std::move(signedInUser);
    _ensureLoadedFor = std::move(ensureLoaded);
    requestLoad();
}

void DashboardFrame::requestLoad() {
    if (_queued)
        return;
    _queued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the load runs, so a request made during it queues another check.
        _queued = false;
        _ensureLoaded();
    });
}

void DashboardFrame::_ensureLoaded() {
    if (!_signedInUser || !_ensureLoadedFor)
        return;
    const QString user = _signedInUser();
    // With nobody signed in nothing is loaded; a later request checks again.
    if (!user.isEmpty())
        _ensureLoadedFor(user);
}

bool DashboardFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _page && event->type() == QEvent::Show)
        requestLoad();
    return QObject::eventFilter(watched, event);
}
