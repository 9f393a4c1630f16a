// Leaving the application on a real X display (run under Xvfb by CTest): another application's window taking
// the focus, the focus taken from every window (what clicking the desktop or a task switcher does), and
// minimising (the window manager unmaps an iconified window; the test does that itself, Xvfb having none).
// The other application is this program started again with a role; it talks to the X server directly.

#include "core/observers/focus_monitor_observer.h"
#include "features/monitoring/services/violation_service.h"
#include "tests/monitoring/notice_log.h"
#include "tests/support/api_fixture.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace {

const QString kPath = u"/monitoring/violations"_s;

xcb_connection_t* x11() {
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The other application: a window that takes the focus and stays until it is killed.
int runOtherWindow() {
    QWidget window;
    window.setWindowTitle(u"other"_s);
    window.setGeometry(700, 100, 300, 200);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        xcb_set_input_focus(x11(), XCB_INPUT_FOCUS_POINTER_ROOT, static_cast<xcb_window_t>(window.winId()),
                            XCB_CURRENT_TIME);
        xcb_flush(x11());
        std::puts("focused");
        std::fflush(stdout);
    });
    return qApp->exec();
}

// Takes the focus from every window, or unmaps window `id` (as a window manager iconifies it).
int runX11Action(const QString& action, const QString& id) {
    if (action == u"--focus-none")
        xcb_set_input_focus(x11(), XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    else
        xcb_unmap_window(x11(), static_cast<xcb_window_t>(id.toULongLong()));
    // A round trip, so that the server has done it before this program ends.
    free(xcb_get_input_focus_reply(x11(), xcb_get_input_focus(x11()), nullptr));
    return 0;
}

// A monitored page as the classroom page builds one: the observer set up first; a leave adds the local notice
// and reports the violation.
class MonitoredPage : public QWidget {
public:
    MonitoredPage(bool monitored, MonitoringProvider& monitoring, ViolationService& violations)
        : _observer([monitored] { return monitored; },
                    [this, &monitoring, &violations] {
                        monitoring.reportLessonViolation(u"Math"_s);
                        _reports.push_back(violations.reportLessonViolation(u"s-1"_s, u"Math"_s));
                    }) {
        _observer.start();
        setGeometry(50, 50, 500, 400);
    }
    ~MonitoredPage() override { _observer.dispose(); }
    const FocusMonitorObserver& observer() const { return _observer; }
    // Every report has had its answer (a report still on its way must not outlive the page in a test).
    bool reportsDone() const {
        return std::all_of(_reports.cbegin(), _reports.cend(),
                           [](const QCoro::Task<>& task) { return task.isReady(); });
    }

private:
    FocusMonitorObserver _observer;
    std::vector<QCoro::Task<>> _reports;
};

} // namespace

class TestFocusLeave : public QObject {
    Q_OBJECT

public:
    enum class Leave { otherWindow, focusNone, minimise };

private:
    std::unique_ptr<ApiFixture> _api;
    std::unique_ptr<HttpViolationServiceImpl> _violations;
    NoticeLog _log;
    std::unique_ptr<MonitoringProvider> _monitoring;
    std::unique_ptr<QProcess> _other;

    int posts() const { return _api->server->count("POST", kPath); }

    // Shows `page` and gives it the focus, then waits until the application is the active one.
    bool enter(QWidget& page) {
        page.show();
        if (!QTest::qWaitForWindowExposed(&page))
            return false;
        // As a click on the window does: the focus given now (the window manager's part; Xvfb has none).
        xcb_set_input_focus(x11(), XCB_INPUT_FOCUS_POINTER_ROOT, static_cast<xcb_window_t>(page.winId()),
                            XCB_CURRENT_TIME);
        xcb_flush(x11());
        return QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
    }

    bool leave(QWidget& page, Leave how) {
        const QString self = QCoreApplication::applicationFilePath();
        if (how == Leave::otherWindow) {
            _other = std::make_unique<QProcess>();
            _other->start(self, {u"--other-window"_s});
            if (!_other->waitForReadyRead(10000))
                return false;
        } else {
            const QStringList args = how == Leave::focusNone ? QStringList{u"--focus-none"_s}
                                                             : QStringList{u"--unmap"_s, QString::number(page.winId())};
            if (QProcess::execute(self, args) != 0)
                return false;
        }
        return QTest::qWaitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; });
    }

    void closeOther() {
        if (_other) {
            _other->kill();
            _other->waitForFinished();
            _other.reset();
        }
    }

private Q_SLOTS:
    void init() {
        _api = std::make_unique<ApiFixture>();
        _api->server->onJson("POST", kPath, 201, QJsonObject{{u"success"_s, true}});
        _violations = std::make_unique<HttpViolationServiceImpl>(*_api->api);
        _log.notices.clear();
        _monitoring = std::make_unique<MonitoringProvider>(_log);
    }
    void cleanup() {
        closeOther();
        _monitoring.reset();
        _violations.reset();
        _api.reset();
    }

    void oneLeaveIsOneReportAndOneNotice_data() {
        QTest::addColumn<Leave>("how");
        QTest::newRow("another window takes the focus") << Leave::otherWindow;
        QTest::newRow("the window is deactivated") << Leave::focusNone;
        QTest::newRow("the window is minimised") << Leave::minimise;
    }
    void oneLeaveIsOneReportAndOneNotice() {
        QFETCH(Leave, how);
        MonitoredPage page(true, *_monitoring, *_violations);
        QVERIFY(enter(page));
        QCOMPARE(posts(), 0);
        QVERIFY(leave(page, how));
        QTRY_COMPARE(posts(), 1);
        QCOMPARE(_log.notices.size(), 1);
        QVERIFY(_log.notices.first().isAlert);
        QCOMPARE(_api->server->requestsTo("POST", kPath).first().json().toObject().value(u"type"_s), u"LESSON"_s);
        QTRY_VERIFY(page.reportsDone());
    }

    // Each visit of a monitored page counts its first leave: two visits left once each are two reports; leaving
    // the same visit again adds nothing.
    void twoVisitsLeftAreTwoReports() {
        {
            MonitoredPage first(true, *_monitoring, *_violations);
            QVERIFY(enter(first));
            QVERIFY(leave(first, Leave::otherWindow));
            QTRY_COMPARE(posts(), 1);
            closeOther();
            QVERIFY(enter(first));
            QVERIFY(leave(first, Leave::focusNone));
            QVERIFY(first.observer().violated());
            QCOMPARE(_log.notices.size(), 1);
            QTRY_VERIFY(first.reportsDone());
        }
        MonitoredPage second(true, *_monitoring, *_violations);
        QVERIFY(enter(second));
        QVERIFY(leave(second, Leave::otherWindow));
        QTRY_COMPARE(posts(), 2);
        QCOMPARE(_log.notices.size(), 2);
        QTRY_VERIFY(second.reportsDone());
    }

    void leavingAPageNotMonitoredCountsNothing() {
        MonitoredPage page(false, *_monitoring, *_violations);
        QVERIFY(enter(page));
        QVERIFY(leave(page, Leave::otherWindow));
        // The state change has been delivered to the observer by now.
        QVERIFY(!page.observer().violated());
        QCOMPARE(_log.notices.size(), 0);
        QCOMPARE(_api->server->requestsTo("POST", kPath).size(), 0);
    }
};

Q_DECLARE_METATYPE(TestFocusLeave::Leave)

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == u"--other-window")
        return runOtherWindow();
    if (args.value(1) == u"--focus-none" || args.value(1) == u"--unmap")
        return runX11Action(args.value(1), args.value(2));
    TestFocusLeave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_focus_leave.moc"
