/*
 * Turns the application's state changes into at most one call of the violation callback. start()
 * connects the state signal to handleStateChange(), which passes only leaving states on to
 * _handleLeftApp(). That asks the page whether it is monitoring and latches _violated, which
 * nothing here clears again.
 */
#include "core/observers/focus_monitor_observer.h"

#include <QGuiApplication>

FocusMonitorObserver::FocusMonitorObserver(std::function<bool()> isMonitoring, std::function<void()> onFocusViolation,
                                           QObject* parent)
    : QObject(parent)
    , _isMonitoring(std::move(isMonitoring))
    , _onFocusViolation(std::move(onFocusViolation)) {}

FocusMonitorObserver::~FocusMonitorObserver() {
    dispose();
}

void FocusMonitorObserver::start() {
    if (_listening)
        return;
    _listening = true;
    // Without a QGuiApplication the cast gives null: the observer then counts as listening but
    // reacts only to states handed to handleStateChange() directly.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        _focusListener =
            connect(app, &QGuiApplication::applicationStateChanged, this, &FocusMonitorObserver::handleStateChange);
}

void FocusMonitorObserver::dispose() {
    _listening = false;
    disconnect(_focusListener);
}

bool FocusMonitorObserver::isLeaving(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationInactive:
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        return true;
    case Qt::ApplicationActive:
        return false;
    }
    return false;
}

void FocusMonitorObserver::handleStateChange(Qt::ApplicationState state) {
    if (_listening && isLeaving(state))
        _handleLeftApp();
}

void FocusMonitorObserver::_handleLeftApp() {
    if (_violated)
        return;
    if (!_isMonitoring || !_isMonitoring())
        return;
    // Set before the callback runs, so a state change arriving during it finds the latch closed.
    _violated = true;
    if (_onFocusViolation)
        _onFocusViolation();
}
