#include "core/app/ui/route_table.h"
#include "core/router/app_router.h"
#include "tests/tour/tour_pages.h"

#include <QFile>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// QUORVANE_SOURCE_DIR must be a string literal, as it is joined to the slash at compile time. An
// unreadable file gives an empty string, which the caller has to check.
QString sourceFile(const char* path) {
    QFile file(QStringLiteral(QUORVANE_SOURCE_DIR "/") + QLatin1String(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
} // namespace

class TestTourPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows with an error leave the remaining columns empty, because parsing() returns before it
    // reads them.
    void parsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error"); // empty: reads
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariantMap>("extra");
        QTest::newRow("role and path") << u"student /student"_s << QString() << u"student"_s << QString()
                                       << QVariantMap();
        // The first line is skipped whole and the second loses its trailing note, so one stop
        // remains.
        QTest::newRow("comments") << u"# a note {x}\n  teacher /teacher bell  # the sheet"_s << QString()
                                  << u"teacher"_s << u"bell"_s << QVariantMap();
        // The hash sits inside the JSON and must be kept. The expected 7 is an int and 9.5 a
        // double.
        QTest::newRow("extra with spaces and a hash")
            << u"QRV-100001 /exam-result {\"subject\": \"C# 1\", \"score\": 7, \"total\": 9.5, \"passed\": false}"_s
            << QString() << u"QRV-100001"_s << QString()
            << QVariantMap{{u"subject"_s, u"C# 1"_s}, {u"score"_s, 7}, {u"total"_s, 9.5}, {u"passed"_s, false}};
        QTest::newRow("page by name with arguments")
            << u"772000002 /teacher open:MyExamsScreen {\"page\": 2}"_s << QString() << u"772000002"_s
            << u"open:MyExamsScreen"_s << QVariantMap{{u"page"_s, 2}};
        QTest::newRow("access code") << u"code:615204 /student"_s << QString() << u"code:615204"_s << QString()
                                     << QVariantMap();
        QTest::newRow("unknown account") << u"\n\nadmin /"_s << u"line 3: unknown account \"admin\""_s << QString()
                                         << QString() << QVariantMap();
        QTest::newRow("path without slash")
            << u"parent parent"_s << u"line 1: the path must begin with /"_s << QString() << QString() << QVariantMap();
        // Only the start of the message is given, since the rest holds the JSON parser's own
        // wording.
        QTest::newRow("extra not an object")
            << u"parent /parent {\"a\": }"_s << u"line 1:"_s << QString() << QString() << QVariantMap();
        QTest::newRow("too many columns")
            << u"parent /parent bell again"_s << u"line 1:"_s << QString() << QString() << QVariantMap();
    }
    void parsing() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, account);
        QFETCH(QString, action);
        QFETCH(QVariantMap, extra);
        QString why;
        const QList<TourStop> stops = parseTourPages(text, &why);
        if (!error.isEmpty()) {
            // Compares the beginning only, so a row can give the full message or just its line
            // number.
            QVERIFY2(why.startsWith(error), qPrintable(why));
            return;
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // A failed QCOMPARE returns from the test, so first() below is not reached with an empty
        // list.
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.first().account, account);
        QCOMPARE(stops.first().action, action);
        QCOMPARE(stops.first().extra, extra);
        // Navigation arguments are typed: a whole JSON number is an int, as a page reads it.
        if (extra.contains(u"score"_s))
            QCOMPARE(stops.first().extra.value(u"score"_s).typeId(), QMetaType::Int);
    }

    // The tour reaches every route and every page opened by name, each line names a demo account the stand-in
    // seeds, a route the router matches and a page the application has.
    void theTourReachesEveryPage() {
        const QString list = sourceFile("scripts/tour_pages.txt");
        const QString accounts = sourceFile("tools/platform-standin/README.md");
        // An unreadable list would parse without error into no stops and fail much later, as a
        // missing route, so both files are checked first.
        QVERIFY(!list.isEmpty() && !accounts.isEmpty());
        QString error;
        const QList<TourStop> stops = parseTourPages(list, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const RouteTable table = appRouteTable();
        QSet<QString> pages;
        for (const RouteTable::Page& page : table.pages())
            pages << page.name;
        QSet<QString> routesSeen;
        QSet<QString> pagesSeen;
        // The actions that main handles, apart from "open:NAME", which is checked against the page
        // names. A new action has to be added here before the list can use it.
        static const QStringList actions{
            u""_s, u"bell"_s, u"enter"_s, u"class"_s, u"class:camera"_s, u"class:whiteboard"_s, u"class:pdf"_s};
        for (const TourStop& stop : stops) {
            const QString where = u"line %1"_s.arg(stop.line);
            // Has a value, because the list was read without an error and the parser refuses
            // unknown accounts.
            const TourAccount account = *tourAccount(stop.account);
            // The backticks make the README hold the whole id: 77100000 would not pass as part of
            // `771000001`. A signed-out stop has no id to look for.
            if (account.kind != TourAccount::Kind::signedOut)
                QVERIFY2(accounts.contains(u'`' + account.id + u'`'), qPrintable(where + u": no such demo account"_s));
            const auto match = AppRouter::match(stop.path);
            QVERIFY2(match, qPrintable(where));
            // Records the matched route's own path, not the path on the line, so that it can be
            // compared with AppRouter::routes below.
            routesSeen << match->routePath;
            if (!stop.openedPage().isEmpty()) {
                QVERIFY2(pages.contains(stop.openedPage()), qPrintable(where));
                pagesSeen << stop.openedPage();
            } else {
                QVERIFY2(actions.contains(stop.action), qPrintable(where));
            }
        }
        // The other direction: the loop above finds lines that name something unknown, these two
        // find routes and pages that no line names.
        for (const QString& route : AppRouter::routes)
            QVERIFY2(routesSeen.contains(route), qPrintable(u"no tour line shows "_s + route));
        for (const QString& page : pages)
            QVERIFY2(pagesSeen.contains(page), qPrintable(u"no tour line opens "_s + page));
    }
};

QTEST_MAIN(TestTourPages)
#include "tst_tour_pages.moc"
