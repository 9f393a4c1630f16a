#pragma once

#include <QObject>
#include <functional>

// Watches the application's state for a monitored page and runs the page's reaction the first time the
// application stops being the active foreground application while the page is monitoring.
//
// Counting states: inactive (another window took the input focus, including another application's), hidden
// (minimised or hidden) and suspended. Active never counts. One act of leaving usually reports more than one
// state (inactive, then hidden); only the first counts, and once one has counted nothing more does for the life
// of the observer (one page visit). A leave while the page is not monitoring counts nothing and leaves the
// observer ready for a later leave.
class FocusMonitorObserver : public QObject {
    Q_OBJECT

public:
    // `isMonitoring` is asked at each leave; `onFocusViolation` runs at most once.
    FocusMonitorObserver(std::function<bool()> isMonitoring, std::function<void()> onFocusViolation,
                         QObject* parent = nullptr);
    ~FocusMonitorObserver() override;

    // Starts listening to the application's state (the page's set-up) and stops (its clean-up). Stopping is
    // also done when the observer is destroyed.
    void start();
    void dispose();

    bool listening() const { return _listening; }
    bool violated() const { return _violated; }

    // Whether a change to `state` counts as leaving the application.
    static bool isLeaving(Qt::ApplicationState state);

    // What the listener runs for each change of the application's state (public so that tests can feed states
    // on platforms that report none, such as offscreen).
    void handleStateChange(Qt::ApplicationState state);

private:
    void _handleLeftApp();

    std::function<bool()> _isMonitoring;
    std::function<void()> _onFocusViolation;
    QMetaObject::Connection _focusListener;
    bool _listening = false;
    bool _violated = false;
};
