/*
 * Follows a violation through its parts: noticing that the application was left, building the
 * local notice and sending the report. Most tests drive one part alone, with states passed in by
 * hand, a fixed clock, a recording sink or a local test server. The last one joins the notice side
 * to a real notification list and then takes that list away. No test needs a window or a real
 * change of focus.
 */
#include "core/observers/focus_monitor_observer.h"
#include "features/monitoring/services/violation_service.h"
#include "features/monitoring/state/notifications_notice_sink.h"
#include "features/notifications/services/notifications_service.h"
#include "tests/monitoring/notice_log.h"
#include "tests/support/api_fixture.h"
#include "tests/support/await_task.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets a test data column and QFETCH carry the list; it must be seen before the first use of the
// type there.
Q_DECLARE_METATYPE(QList<Qt::ApplicationState>)

class TestMonitoring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // States fed to a started observer; `monitoringFrom` is the index of the first state at which the page
    // monitors (-1: never).
    void observerCountsTheFirstLeave_data() {
        QTest::addColumn<QList<Qt::ApplicationState>>("states");
        QTest::addColumn<int>("monitoringFrom");
        QTest::addColumn<int>("violations");
        using S = QList<Qt::ApplicationState>;
        // Leaving can pass through several states in a row; the second must not count again.
        QTest::newRow("inactive then hidden is one leave")
            << S{Qt::ApplicationInactive, Qt::ApplicationHidden} << 0 << 1;
        QTest::newRow("minimised") << S{Qt::ApplicationHidden} << 0 << 1;
        QTest::newRow("suspended") << S{Qt::ApplicationSuspended} << 0 << 1;
        QTest::newRow("active never counts") << S{Qt::ApplicationActive, Qt::ApplicationActive} << 0 << 0;
        // Coming back to active does not clear the flag, so the later leave adds nothing.
        QTest::newRow("a second leave on the same visit")
            << S{Qt::ApplicationInactive, Qt::ApplicationActive, Qt::ApplicationInactive} << 0 << 1;
        // Monitoring starts at index 2. The leave at index 0 is neither counted nor remembered, so
        // the one at index 2 still counts and the total is 1; had the first set the flag, it would
        // be 0.
        QTest::newRow("not monitoring keeps the flag clear")
            << S{Qt::ApplicationInactive, Qt::ApplicationActive, Qt::ApplicationInactive} << 2 << 1;
        QTest::newRow("never monitoring") << S{Qt::ApplicationInactive, Qt::ApplicationHidden} << -1 << 0;
    }
    void observerCountsTheFirstLeave() {
        QFETCH(QList<Qt::ApplicationState>, states);
        QFETCH(int, monitoringFrom);
        int step = 0;
        int violations = 0;
        // Both callbacks capture by reference, so the observer sees the current step each time it
        // asks whether the page monitors.
        FocusMonitorObserver observer([&] { return monitoringFrom >= 0 && step >= monitoringFrom; },
                                      [&] { ++violations; });
        observer.start();
        // The step lives outside the loop because the callback above compares it with the starting
        // index while each state is handled.
        for (; step < states.size(); ++step)
            observer.handleStateChange(states.at(step));
        QTEST(violations, "violations");
    }

    void observerStopsListeningWhenDisposed() {
        int violations = 0;
        FocusMonitorObserver observer([] { return true; }, [&] { ++violations; });
        // States are ignored until start() has been called, even though the page says it monitors.
        observer.handleStateChange(Qt::ApplicationInactive); // before set-up
        observer.start();
        QVERIFY(observer.listening());
        observer.dispose();
        observer.handleStateChange(Qt::ApplicationInactive);
        // One check covers both ignored states, the one before start() and the one after
        // dispose().
        QCOMPARE(violations, 0);
        // A new visit is a new observer with a clear flag.
        FocusMonitorObserver next([] { return true; }, [&] { ++violations; });
        next.start();
        next.handleStateChange(Qt::ApplicationHidden);
        QCOMPARE(violations, 1);
    }

    void lessonAndExamNotices_data() {
        QTest::addColumn<bool>("exam");
        QTest::addColumn<QVariant>("studentName");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // Must be the same instant as in the test function: the expected id is a prefix followed
        // by its milliseconds, for example violation_1765800000123.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1765800000123);
        const QString ms = QString::number(at.toMSecsSinceEpoch());
        QTest::newRow("lesson")
            << false << QVariant() << u"violation_"_s + ms << u"تنبيه مغادرة الحصة"_s
            << u"غادر الطالب حصة \u2068الرياضيات\u2069 التطبيق. تم إنهاء الجلسة وإبلاغ المدرس والمشرف."_s;
        QTest::newRow("exam") << true << QVariant(u"سارة"_s) << u"exam_violation_"_s + ms
                              << u"تنبيه: إلغاء اختبار لمحاولة غش"_s
                              << u"تم إلغاء اختبار \u2068الرياضيات\u2069 للطالب \u2068سارة\u2069."_s;
        // Without a name the sentence keeps an empty place, and the isolating marks around the
        // name are dropped as well.
        QTest::newRow("exam without a name")
            << true << QVariant() << u"exam_violation_"_s + ms << u"تنبيه: إلغاء اختبار لمحاولة غش"_s
            << u"تم إلغاء اختبار \u2068الرياضيات\u2069 للطالب ."_s;
    }
    void lessonAndExamNotices() {
        QFETCH(bool, exam);
        QFETCH(QVariant, studentName);
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1765800000123);
        NoticeLog log;
        // The injected clock makes the id and the creation time predictable.
        MonitoringProvider monitoring(log, [at] { return at; });
        QSignalSpy changed(&monitoring, &MonitoringProvider::changed);
        // Listeners hear of it before the notice is pushed.
        QList<qsizetype> noticesWhenChanged;
        connect(&monitoring, &MonitoringProvider::changed, this, [&] { noticesWhenChanged << log.notices.size(); });
        const QString subject = u"الرياضيات"_s;
        if (exam)
            monitoring.reportExamViolation(studentName.isValid() ? std::optional(studentName.toString()) : std::nullopt,
                                           subject);
        else
            monitoring.reportLessonViolation(subject);
        // A single 0 proves two things: the signal came once, and the log was still empty at that
        // moment. Pushing first would have given 1.
        QCOMPARE(noticesWhenChanged, QList<qsizetype>{0});
        QCOMPARE(log.notices.size(), 1);
        const LocalNotice& notice = log.notices.first();
        QTEST(notice.id, "id");
        QTEST(notice.title, "title");
        QTEST(notice.body, "body");
        QCOMPARE(notice.createdAt, at);
        QCOMPARE(notice.createdAt.timeSpec(), Qt::LocalTime);
        QVERIFY(notice.isAlert);
        QVERIFY(!notice.isRead);
        QVERIFY(notice.isLocal);

        monitoring.beginMonitoring(subject);
        monitoring.endMonitoring();
        // One signal from the report, one from beginning and one from ending make 3, while the log
        // keeps its single notice: beginning and ending push nothing.
        QCOMPARE(changed.size(), 3);
        QCOMPARE(log.notices.size(), 1);
    }

    void violationReportBody_data() {
        QTest::addColumn<QVariant>("sessionId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("with a session") << QVariant(u"s-7"_s) << 201
                                        << QByteArray(
                                               "{\"classSessionId\":\"s-7\",\"subject\":\"Math\",\"type\":\"LESSON\"}");
        // With no session the key is left out of the body altogether; it is not sent as null.
        QTest::newRow("without one") << QVariant() << 201 << QByteArray("{\"subject\":\"Math\",\"type\":\"LESSON\"}");
        // A 500 answer must not reach the caller as an error, and the body sent is the same as for
        // a success.
        QTest::newRow("refused, not raised")
            << QVariant(u"s-7"_s) << 500
            << QByteArray("{\"classSessionId\":\"s-7\",\"subject\":\"Math\",\"type\":\"LESSON\"}");
    }
    void violationReportBody() {
        QFETCH(QVariant, sessionId);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ApiFixture fixture;
        fixture.server->onJson("POST", u"/monitoring/violations"_s, status,
                               QJsonObject{{u"success"_s, status < 300}, {u"message"_s, u"no"_s}});
        HttpViolationServiceImpl service(*fixture.api);
        awaitTask(service.reportLessonViolation(
            sessionId.isValid() ? std::optional(sessionId.toString()) : std::nullopt, u"Math"_s));
        const auto requests = fixture.server->requestsTo("POST", u"/monitoring/violations"_s);
        // Exactly one request, also for the refused row, so a failed report is not sent again
        // within the call.
        QCOMPARE(requests.size(), 1);
        // Both sides are compared as parsed objects, so key order and spacing do not matter.
        QCOMPARE(requests.first().json().toObject(), QJsonDocument::fromJson(body).object());
    }

    // The server is destroyed before the call, so nothing can answer. There is no value to
    // compare: the test passes when the awaited report simply ends.
    void violationReportSurvivesAGoneServer() {
        ApiFixture fixture;
        fixture.server.reset();
        HttpViolationServiceImpl service(*fixture.api);
        awaitTask(service.reportLessonViolation(u"s-1"_s, u"Math"_s));
    }

    // The registry builds the holder over the user's notification list: a violation is an unread alert there at
    // once, and a list that has gone away takes nothing.
    void violationReachesTheNotificationList() {
        // Answers at once with no entries, so whatever the list holds later can only come from the
        // local notice.
        struct EmptyList : NotificationsService {
            QCoro::Task<QJsonArray> fetch() override { co_return QJsonArray(); }
            QCoro::Task<> markRead(QString) override { co_return; }
        };
        auto notifications =
            std::make_unique<NotificationsProvider>(std::make_unique<EmptyList>(), NotificationsProvider::Timing{});
        notifications->syncAuth(u"u-student-1"_s);
        // The first load has to finish before the spy and the report, so that its own changes are
        // not mistaken for those of the violation.
        QTRY_VERIFY(!notifications->isLoading());
        auto* sink = new NotificationsNoticeSink(*notifications);
        MonitoringProvider monitoring(*sink);
        // The sink must exist before the provider that refers to it, so it can be given its parent
        // only afterwards. From then on the provider owns it and deletes it.
        sink->setParent(&monitoring);
        // Created after loading, so it records only what the violation causes.
        QSignalSpy changed(notifications.get(), &NotificationsProvider::changed);
        monitoring.reportLessonViolation(u"الرياضيات"_s);
        QCOMPARE(notifications->unreadCount(), 1);
        QVERIFY(!changed.isEmpty());
        const AppNotificationPtr notice = notifications->notifications().constFirst();
        QVERIFY(notice->isLocal && notice->isAlert && !notice->isRead);
        QVERIFY(notice->id.startsWith(u"violation_"_s));
        // The list goes first while the provider and its sink live on, so the next report runs
        // through a sink whose target is gone and must drop the notice.
        notifications.reset();
        monitoring.reportLessonViolation(u"الرياضيات"_s); // nothing to crash into
    }
};

// Runs on a QCoreApplication without a display, which is enough because application states are
// passed to the observer directly.
QTEST_GUILESS_MAIN(TestMonitoring)
#include "tst_monitoring.moc"
