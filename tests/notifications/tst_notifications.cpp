// Notifications: the holder against a scripted server (following the user, polling, merging local notices,
// marking read, the answers that must be dropped), and the bell and sheet over it.

#include "core/components/ui/bottom_sheet.h"
#include "features/notifications/models/notification_list_model.h"
#include "features/notifications/services/notifications_service.h"
#include "features/notifications/state/notifications_provider.h"
#include "features/notifications/ui/notification_detail.h"
#include "features/notifications/ui/notifications_bell.h"
#include "features/notifications/ui/notifications_sheet.h"
#include "tests/support/api_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/page_test.h"
#include "tests/support/text_runs.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {
const QString kPath = QStringLiteral("/notifications");

// Builds one record as the server would send it. The id and read flag are plain JSON values, so a
// test can send a wrong type: a number as id (its toString() is empty, so the title loses its
// suffix) or the text "true" as the flag.
QJsonObject notice(const QJsonValue& id, const QString& createdAt, const QJsonValue& isRead = false) {
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("title"), QString(QStringLiteral("عنوان ") + id.toString()));
    json.insert(QStringLiteral("body"), QStringLiteral("نص"));
    // An empty time leaves the key out altogether instead of sending an empty string, which is how
    // tests reach the case of a missing createdAt.
    if (!createdAt.isEmpty())
        json.insert(QStringLiteral("createdAt"), createdAt);
    json.insert(QStringLiteral("isRead"), isRead);
    return json;
}

// Tests use this both to script the PATCH answer and to count the requests, so the two can't drift
// apart.
QString readPath(const QString& id) {
    return QStringLiteral("/notifications/%1/read").arg(id);
}
} // namespace

// Each test runs on a fixture and holder made anew in init(). The holder's service is built on the
// fixture's API client, so the fixture is declared first and must go last. Tests start from
// serve() to script the list and signIn() to load it, then drive the holder directly or through
// the widgets.
class TestNotifications : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiFixture> _fixture;
    std::unique_ptr<NotificationsProvider> _provider;

    HttpFake& server() { return *_fixture->server; }
    // The items are captured by copy, so the handler can answer later fetches after the caller's
    // list is gone. A second call replaces the answer for fetches from then on, as the tests that
    // change user rely on.
    void serve(const QJsonArray& items) {
        server().on("GET", kPath, [items](const HttpFake::Request&) { return HttpFake::data(items); });
    }
    // Waiting for loading to end works because syncAuth() has already set the loading state when
    // it returns. If the fetch began later, the wait would pass at once and tests would look at an
    // empty list.
    void signIn(const QString& user) {
        _provider->syncAuth(user);
        QTRY_VERIFY(!_provider->isLoading());
    }

private Q_SLOTS:
    // With no slide time the sheet has its final geometry as soon as it opens, so a test can check
    // its height right after the click.
    void initTestCase() {
        usePageTheme();
        BottomSheet::setDefaultSlide(0ms);
    }
    void init() {
        _fixture = std::make_unique<ApiFixture>();
        // One minute between polls is far longer than a test runs, so the exact GET counts below
        // hold just the fetches a test causes itself. The polling test puts in a holder with a
        // short interval.
        _provider = std::make_unique<NotificationsProvider>(
            std::make_unique<HttpNotificationsServiceImpl>(*_fixture->api), NotificationsProvider::Timing{60000ms});
    }
    // Requests still under way are let finish first, since they run through objects about to be
    // destroyed. Then the holder goes before the fixture, because its service keeps using the
    // fixture's API client.
    void cleanup() {
        QTRY_COMPARE(_provider->requestsInFlight(), 0);
        _provider.reset();
        _fixture.reset();
    }

    void signInFetchesAndMergesNewestFirst() {
        // The server's order is a, b, c, while the dates put b first, then c, then a, so the
        // result shows real sorting. The bare string between b and c is not an object: it is
        // passed over and c after it is still read.
        serve({notice(QStringLiteral("a"), QStringLiteral("2026-12-10T08:00:00Z")),
               notice(QStringLiteral("b"), QStringLiteral("2026-12-12T08:00:00Z"), true), QStringLiteral("skipped"),
               notice(QStringLiteral("c"), QStringLiteral("2026-12-11T08:00:00Z"), QStringLiteral("true"))});
        QSignalSpy changed(_provider.get(), &NotificationsProvider::changed);
        _provider->syncAuth(QStringLiteral("u-1"));
        QVERIFY(_provider->isEnabled());
        QCOMPARE(changed.count(), 0); // told later, never from inside syncAuth
        QTRY_VERIFY(!_provider->isLoading());
        QVERIFY(changed.count() >= 1);
        _provider->push(AppNotification::local(QStringLiteral("l-1"), QStringLiteral("تنبيه"), {}, true));
        const auto all = _provider->notifications();
        QCOMPARE(all.size(), 4);
        QCOMPARE(all.at(0)->id, QStringLiteral("l-1"));
        QCOMPARE(all.at(1)->id, QStringLiteral("b"));
        QCOMPARE(all.at(2)->id, QStringLiteral("c"));
        QCOMPARE(all.at(3)->id, QStringLiteral("a"));
        // "true" as text is unread; the local one counts too.
        QCOMPARE(_provider->unreadCount(), 3);
        // The times were sent in UTC (the trailing Z); the holder keeps them converted to local
        // time, which the detail view then prints as they are.
        QCOMPARE(all.at(3)->createdAt.timeSpec(), Qt::LocalTime);

        // The same user again changes nothing.
        _provider->syncAuth(QStringLiteral("u-1"));
        // Still the one GET from the first sign-in: repeating the same user neither fetches again
        // nor clears the list, and the pushed local notice stays too.
        QCOMPARE(server().count("GET", kPath), 1);
        QCOMPARE(_provider->notifications().size(), 4);
    }

    void recordWithoutTextIdStopsTheReading() {
        // An object whose id is not text ends the reading, unlike a non-object entry, which is
        // skipped. Here a is kept, 42 stops the loop and c is not reached, so the size is 1 and
        // not 2.
        serve({notice(QStringLiteral("a"), {}), notice(42, {}), notice(QStringLiteral("c"), {})});
        QSignalSpy changed(_provider.get(), &NotificationsProvider::changed);
        signIn(QStringLiteral("u-1"));
        QCOMPARE(_provider->notifications().size(), 1);
        QCOMPARE(_provider->notifications().first()->id, QStringLiteral("a"));
        // Missing createdAt: the time of reading.
        QVERIFY(_provider->notifications().first()->createdAt.secsTo(QDateTime::currentDateTime()) < 60);
    }

    void signOutEmptiesAndDropsTheLateAnswer() {
        serve({notice(QStringLiteral("a"), {})});
        signIn(QStringLiteral("u-1"));
        QCOMPARE(_provider->unreadCount(), 1);
        server().on("GET", kPath, [](const HttpFake::Request&) {
            HttpFake::Reply reply = HttpFake::data(QJsonArray{notice(QStringLiteral("late"), {})});
            reply.delay = 100ms;
            return reply;
        });
        // The order matters: the refresh is started for u-1, the user leaves while it runs, and
        // the task is awaited only afterwards. If the holder took the answer without checking that
        // its user is still there, "late" would show up in the list.
        auto fetch = _provider->refresh();
        _provider->syncAuth(std::nullopt);
        QVERIFY(!_provider->isEnabled());
        QCOMPARE(_provider->unreadCount(), 0);
        awaitTask(std::move(fetch));
        QVERIFY(_provider->notifications().isEmpty());
        // Nothing is fetched or kept while signed out.
        awaitTask(_provider->refresh());
        // Local notices follow the same rule as fetched ones: without a user a push is ignored, so
        // nothing is carried over to whoever signs in next.
        _provider->push(AppNotification::local(QStringLiteral("l"), QStringLiteral("x"), {}, false));
        QVERIFY(_provider->notifications().isEmpty());
    }

    void anotherUserFetchesAtOnce() {
        serve({notice(QStringLiteral("a"), {})});
        signIn(QStringLiteral("u-1"));
        serve({notice(QStringLiteral("b"), {}), notice(QStringLiteral("c"), {})});
        // Changing straight from one user to another needs no sign-out between. The list is
        // emptied before syncAuth() returns, so u-2 can't see the notices of u-1 while the new
        // fetch runs.
        _provider->syncAuth(QStringLiteral("u-2"));
        QVERIFY(_provider->notifications().isEmpty());
        QTRY_COMPARE(_provider->notifications().size(), 2);
        // One GET per user. With the poll a minute away, the second can only come from the change
        // of user.
        QCOMPARE(server().count("GET", kPath), 2);
    }

    void pollsWhileSignedIn() {
        // Replaces the holder from init(), which has not signed in yet and so has no request under
        // way.
        _provider = std::make_unique<NotificationsProvider>(
            std::make_unique<HttpNotificationsServiceImpl>(*_fixture->api), NotificationsProvider::Timing{40ms});
        serve({});
        signIn(QStringLiteral("u-1"));
        // The sign-in accounts for one GET, so a count of three needs at least two ticks of the
        // timer.
        QTRY_VERIFY(server().count("GET", kPath) >= 3);
        _provider->syncAuth(std::nullopt);
        // Counted after the sign-out, so the comparison at the end shows that an explicit
        // refresh() without a user sends nothing.
        const int asked = server().count("GET", kPath);
        QTRY_VERIFY(!_provider->isLoading());
        // The timer is gone with the user: the holder has no way left to ask.
        QVERIFY(!_provider->isEnabled());
        awaitTask(_provider->refresh());
        QCOMPARE(server().count("GET", kPath), asked);
    }

    void markAllReadOneAtATimeAndUndoesAFailure() {
        serve({notice(QStringLiteral("a"), QStringLiteral("2026-12-10T08:00:00Z")),
               notice(QStringLiteral("b"), QStringLiteral("2026-12-11T08:00:00Z")),
               notice(QStringLiteral("c"), QStringLiteral("2026-12-12T08:00:00Z"))});
        signIn(QStringLiteral("u-1"));
        _provider->push(AppNotification::local(QStringLiteral("l"), QStringLiteral("x"), {}, true));
        // The requests the client has under way whenever one arrives: never more than that one.
        int most = 0;
        NotificationsProvider* provider = _provider.get();
        for (const QString& id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            server().on("PATCH", readPath(id), [&most, provider, id](const HttpFake::Request&) {
                // Sampled as a request reaches the server, when the client counts at least that
                // one. If the next marking were sent before the previous answer came, this would
                // read 2.
                most = std::max(most, provider->requestsInFlight());
                HttpFake::Reply reply =
                    id == QLatin1String("b") ? HttpFake::json(500, QJsonObject()) : HttpFake::data(QJsonObject());
                // The delay keeps each request open for a while, giving an overlapping one time to
                // arrive and be counted.
                reply.delay = 10ms;
                return reply;
            });
        }
        awaitTask(_provider->markAllRead());
        QCOMPARE(server().count("PATCH", readPath(QStringLiteral("a"))), 1);
        QCOMPARE(server().count("PATCH", readPath(QStringLiteral("b"))), 1);
        QCOMPARE(server().count("PATCH", readPath(QStringLiteral("c"))), 1);
        QCOMPARE(most, 1);
        // Four were unread: a, b, c and the local one. The 500 for b doesn't stop the round, so c
        // is still marked after it, and only b is put back to unread.
        QCOMPARE(_provider->unreadCount(), 1);
        const auto all = _provider->notifications();
        const auto b =
            std::find_if(all.cbegin(), all.cend(), [](const auto& n) { return n->id == QLatin1String("b"); });
        QVERIFY(!(*b)->isRead);
        // The server order: a first.
        QCOMPARE(server().requests.at(1).path, readPath(QStringLiteral("a")));
    }

    void localNoticeIsMarkedWithoutARequest() {
        serve({});
        signIn(QStringLiteral("u-1"));
        auto local = AppNotification::local(QStringLiteral("l"), QStringLiteral("مخالفة"), {}, true);
        _provider->push(local);
        QCOMPARE(_provider->unreadCount(), 1);
        awaitTask(_provider->markRead(local));
        // The holder changes the record in place, so the test's own pointer sees the new state
        // without asking for the list again.
        QVERIFY(local->isRead);
        QCOMPARE(server().requests.size(), 1); // the fetch only
        // A record the holder does not hold is left alone.
        auto stranger = AppNotification::local(QStringLiteral("s"), QStringLiteral("x"), {}, false);
        awaitTask(_provider->markRead(stranger));
        QVERIFY(!stranger->isRead);
    }

    // The text is exact up to 99 and stays at "99+" from 100 on, so the badge never needs more
    // than three characters. Zero gives an empty text, meaning no badge.
    void badgeText_data() {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("1");
        QTest::newRow("99") << 99 << QStringLiteral("99");
        QTest::newRow("100") << 100 << QStringLiteral("99+");
        QTest::newRow("1000") << 1000 << QStringLiteral("99+");
    }
    void badgeText() {
        QFETCH(int, unread);
        QFETCH(QString, text);
        QCOMPARE(NotificationsBell::badgeTextFor(unread), text);
    }

    // The bell opens the sheet; the sheet fetches once, lists the notices, marks one read on a click, and
    // "mark all read" goes once nothing is unread.
    void bellOpensTheSheet() {
        // The newer notice is already read and the older one is not, so the badge starts at 1 and
        // the row to click is the second.
        serve({notice(QStringLiteral("a"), QStringLiteral("2026-12-10T08:00:00Z")),
               notice(QStringLiteral("b"), QStringLiteral("2026-12-11T08:00:00Z"), true)});
        signIn(QStringLiteral("u-1"));
        server().on("PATCH", readPath(QStringLiteral("a")),
                    [](const HttpFake::Request&) { return HttpFake::data(QJsonObject()); });
        QWidget window;
        // The height decides the sheet's expected size further down: 60% of 720 is 432.
        window.resize(1280, 720);
        auto* bell = new NotificationsBell(*_provider, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(bell->badgeText(), QStringLiteral("1"));
        QTest::mouseClick(bell, Qt::LeftButton);
        auto* sheet = window.findChild<BottomSheet*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->panel()->height(), 432);       // 60% of the window
        QTRY_COMPARE(server().count("GET", kPath), 2); // the sheet's own fetch
        auto* list = sheet->findChild<QListView*>(QStringLiteral("notificationsList"));
        auto* markAll = sheet->findChild<QPushButton*>(QStringLiteral("markAllRead"));
        QVERIFY(list && markAll);
        // The sheet's fetch has reached the server but its answer may not be in yet. Rows are read
        // and clicked after loading ends, so the model can't change between finding a row and
        // clicking it.
        QTRY_VERIFY(!_provider->isLoading());
        QCOMPARE(list->model()->rowCount(), 2);
        QVERIFY(markAll->isVisible());
        keepPicture(&window, QStringLiteral("notifications_sheet_ar"));
        // "a" is the older one: second row.
        QCOMPARE(list->model()->index(1, 0).data(NotificationListModel::TitleRole).toString(),
                 QStringLiteral("عنوان a"));
        // The click goes to the viewport because item views take their mouse events there, and
        // visualRect() gives viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        QTRY_COMPARE(server().count("PATCH", readPath(QStringLiteral("a"))), 1);
        // isHidden() asks about the button itself. isVisible() is also false when a parent is
        // hidden, so it could not tell a hidden button from a list page covered by the opened
        // notice.
        QTRY_VERIFY(markAll->isHidden());
        QCOMPARE(bell->badgeText(), QString());
        // The click opened the notice in the sheet: the first Esc goes back to the list, the second closes.
        auto* content = qobject_cast<NotificationsSheet*>(sheet->content());
        QVERIFY(content && content->isShowingDetail());
        QTest::keyClick(content->detail()->findChild<QPlainTextEdit*>(QStringLiteral("notificationDetailBody")),
                        Qt::Key_Escape);
        QVERIFY(!content->isShowingDetail());
        QVERIFY(window.findChild<BottomSheet*>());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<BottomSheet*>());
    }

    // "Mark all read" is off while its requests run, so a second press cannot start a second round beside the
    // first; it comes back when a failed marking leaves a notice unread.
    void markAllIsOffWhileMarking() {
        serve({notice(QStringLiteral("a"), QStringLiteral("2026-12-10T08:00:00Z")),
               notice(QStringLiteral("b"), QStringLiteral("2026-12-11T08:00:00Z"))});
        signIn(QStringLiteral("u-1"));
        int most = 0;
        NotificationsProvider* provider = _provider.get();
        for (const QString& id : {QStringLiteral("a"), QStringLiteral("b")}) {
            server().on("PATCH", readPath(id), [&most, provider, id](const HttpFake::Request&) {
                most = std::max(most, provider->requestsInFlight());
                HttpFake::Reply reply =
                    id == QLatin1String("a") ? HttpFake::json(500, QJsonObject()) : HttpFake::data(QJsonObject());
                reply.delay = 20ms;
                return reply;
            });
        }
        NotificationsSheet sheet(*_provider);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTRY_COMPARE(server().count("GET", kPath), 2);
        QTRY_VERIFY(!_provider->isLoading());
        auto* markAll = sheet.findChild<QPushButton*>(QStringLiteral("markAllRead"));
        QVERIFY(markAll && markAll->isEnabled());

        markAll->click();
        // Checked with no event loop in between: the button has to go off within the click itself,
        // or a quick second press would still get through.
        QVERIFY(!markAll->isEnabled());
        // click() on a disabled button does nothing, so the counts below stay at one PATCH per
        // notice.
        markAll->click();
        QTRY_COMPARE(server().count("PATCH", readPath(QStringLiteral("a"))), 1);
        // The button comes back when the whole round is over, not at the failure of a, which is
        // answered first. That is why the count for b can be compared without waiting.
        QTRY_VERIFY(markAll->isEnabled());
        QVERIFY(markAll->isVisible());
        QCOMPARE(_provider->unreadCount(), 1);
        QCOMPARE(server().count("PATCH", readPath(QStringLiteral("b"))), 1);
        QCOMPARE(most, 1);
    }

    // On an English page an Arabic notice reads right to left, its full stop at its left end; title and body
    // both start at the page's start edge beside the icon.
    void arabicNoticeOnAnEnglishPage() {
        QJsonObject json = notice(QStringLiteral("a"), QStringLiteral("2026-12-10T08:00:00Z"));
        json.insert(QStringLiteral("title"), QStringLiteral("Class moved"));
        json.insert(QStringLiteral("body"), QStringLiteral("تم نقل الحصة إلى الساعة الخامسة."));
        serve({json});
        signIn(QStringLiteral("u-1"));
        NotificationsSheet sheet(*_provider);
        sheet.setLayoutDirection(Qt::LeftToRight);
        sheet.resize(800, 400);
        sheet.show();
        QListView* list = sheet.list();
        QTRY_VERIFY(list->isVisible());
        QTRY_VERIFY(!_provider->isLoading());
        const QModelIndex row = list->model()->index(0, 0);
        TextRunRecorder device;
        paintRow(device, list, row);
        // Listed as they stand on the screen from left to right, which is the reverse of reading
        // order: the full stop ends the sentence and sits leftmost, while the first word is at the
        // right.
        const QStringList body{QStringLiteral("."), QStringLiteral("الخامسة"), QStringLiteral("تم")};
        QCOMPARE(device.leftToRight(body), body);
        const QStringList title{QStringLiteral("Class"), QStringLiteral("moved")};
        QCOMPARE(device.leftToRight(title), title);
        const auto titleStart = device.leftOf(QStringLiteral("Class"));
        // The left edge of the Arabic body is its full stop, so on this left-to-right page it is
        // the full stop that has to line up with the first word of the English title. Two pixels
        // are allowed for differences between glyphs.
        const auto bodyStart = device.leftOf(QStringLiteral("."));
        QVERIFY(titleStart && bodyStart);
        QVERIFY2(std::abs(*titleStart - *bodyStart) <= 2,
                 qPrintable(QStringLiteral("%1 %2").arg(*titleStart).arg(*bodyStart)));
    }

    // A row shows one line of the body; opening it by keyboard shows the whole notice as plain text, with its time
    // in local time, and the back arrow returns to the same row.
    void openedNoticeShowsEverything() {
        QString body;
        // Sixty lines are far more than a row or the view can show, and the tags in them must come
        // through as written. The comparison with toPlainText() covers every line, including the
        // last line break.
        for (int i = 0; i < 60; ++i)
            body += QStringLiteral("السطر %1 من نص طويل يُقرأ كاملاً. <b>ليس تنسيقاً</b>\n").arg(i);
        // Late in the evening in UTC, so local time may fall on the next day: at UTC+3 the detail
        // shows 2026-12-11 01:30.
        QJsonObject json = notice(QStringLiteral("a"), QStringLiteral("2026-12-10T22:30:00Z"));
        json.insert(QStringLiteral("title"), QStringLiteral("<i>موعد</i> & تغيير"));
        json.insert(QStringLiteral("body"), body);
        serve({json, notice(QStringLiteral("b"), QStringLiteral("2026-12-01T08:00:00Z"))});
        server().on("PATCH", readPath(QStringLiteral("a")),
                    [](const HttpFake::Request&) { return HttpFake::data(QJsonObject()); });
        signIn(QStringLiteral("u-1"));
        NotificationsSheet sheet(*_provider);
        sheet.setLayoutDirection(Qt::RightToLeft);
        sheet.resize(700, 500);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QListView* list = sheet.list();
        QTRY_VERIFY(list->isVisible());
        QTRY_VERIFY(!_provider->isLoading());
        list->setFocus();
        // Return opens the current row, so one has to be set first. Row 0 is a, as b is dated nine
        // days earlier.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        // Checked before the PATCH is answered: the notice opens at once and doesn't wait for the
        // marking.
        QVERIFY(sheet.isShowingDetail());
        QTRY_COMPARE(server().count("PATCH", readPath(QStringLiteral("a"))), 1);

        auto* detail = sheet.detail();
        auto* bodyView = detail->findChild<QPlainTextEdit*>(QStringLiteral("notificationDetailBody"));
        QVERIFY(bodyView && bodyView->isVisible() && bodyView->isReadOnly());
        QCOMPARE(bodyView->toPlainText(), body);
        QCOMPARE(bodyView->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
        auto* title = detail->findChild<QLabel*>(QStringLiteral("notificationDetailTitle"));
        // A QLabel left to detect the format itself would take the title for rich text and swallow
        // the tags.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(title->text(), QStringLiteral("<i>موعد</i> & تغيير"));
        QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("notificationDetailTime"))->text(),
                 _provider->notifications().first()->createdAt.toString(QStringLiteral("yyyy-MM-dd  HH:mm")));
        QCOMPARE(sheet.focusWidget(), bodyView);
        keepPicture(&sheet, QStringLiteral("notifications_detail_ar"));

        detail->findChild<QToolButton*>(QStringLiteral("notificationBack"))->click();
        QVERIFY(!sheet.isShowingDetail());
        QCOMPARE(list->currentIndex().row(), 0);
        // Focus returns to the list together with the current row, so someone using the keyboard
        // can go on from where they were.
        QCOMPARE(sheet.focusWidget(), list);
    }

    void emptySheetSaysSo() {
        serve({});
        signIn(QStringLiteral("u-1"));
        NotificationsSheet sheet(*_provider);
        sheet.resize(600, 400);
        sheet.show();
        // Checked straight after show(), without waiting for the sheet's own fetch: with nothing
        // held, the empty text stands in place of the list even while loading.
        QVERIFY(sheet.findChild<QLabel*>(QStringLiteral("notificationsEmpty"))->isVisible());
        QVERIFY(!sheet.list()->isVisible());
        QTRY_VERIFY(!_provider->isLoading());
    }
};

// The bell and the sheet are widgets, so this test needs the full QApplication that this macro
// creates.
QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
