#include "core/utils/date_time.h"
#include "features/live_classroom/models/class_session_model.h"

#include <QJsonObject>
#include <QTest>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Runs the rest of a test in the time zone `zone`, and puts the previous one back afterwards.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const QByteArray& zone)
        : _had(qEnvironmentVariableIsSet("TZ"))
        , _previous(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope() {
        if (_had)
            qputenv("TZ", _previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool _had;
    QByteArray _previous;
};

} // namespace

class TestDateTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Server times shown as the local wall clock, across day, month and year boundaries in both directions.
    void serverToLocal_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Riyadh, same day") << "Asia/Riyadh"_ba << u"2026-12-16T10:00:00Z"_s << u"2026-12-16  13:00"_s;
        QTest::newRow("Riyadh, into the next day")
            << "Asia/Riyadh"_ba << u"2026-03-01T22:30:00.000Z"_s << u"2026-03-02  01:30"_s;
        QTest::newRow("Riyadh, into the next year")
            << "Asia/Riyadh"_ba << u"2026-12-31T21:15:00.000Z"_s << u"2027-01-01  00:15"_s;
        QTest::newRow("New York, into the previous day and month")
            << "America/New_York"_ba << u"2026-03-01T02:30:00.000Z"_s << u"2026-02-28  21:30"_s;
        QTest::newRow("New York in summer time")
            << "America/New_York"_ba << u"2026-07-04T03:00:00Z"_s << u"2026-07-03  23:00"_s;
        QTest::newRow("offset in the text")
            << "America/New_York"_ba << u"2026-03-01T01:00:00+03:00"_s << u"2026-02-28  17:00"_s;
        QTest::newRow("no offset means UTC") << "Asia/Riyadh"_ba << u"2026-03-01T12:00:00"_s << u"2026-03-01  15:00"_s;
        QTest::newRow("no offset, inside a local summer-time gap")
            << "America/New_York"_ba << u"2026-03-08T02:30:00"_s << u"2026-03-07  21:30"_s;
        QTest::newRow("blanks around") << "Asia/Riyadh"_ba << u" 2026-12-16T10:00:00.250Z\n"_s
                                       << u"2026-12-16  13:00"_s;
    }
    void serverToLocal() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, server);
        QFETCH(QString, shown);
        TimeZoneScope scope(zone);
        const auto local = datetime::fromServer(server);
        QVERIFY(local);
        QCOMPARE(local->timeSpec(), Qt::LocalTime);
        QCOMPARE(datetime::displayText(*local), shown);
        QCOMPARE(datetime::displayDate(*local) + u"  "_s + datetime::displayTime(*local), shown);
        // A time held in UTC is shown in local time all the same.
        QCOMPARE(datetime::displayText(local->toUTC()), shown);

        // A class's start is read the same way.
        const QJsonObject record{{u"id"_s, u"s-1"_s}, {u"subject"_s, u"math"_s}, {u"startTime"_s, server}};
        QCOMPARE(datetime::displayText(ClassSessionModel::fromJson(record).startTime), shown);
    }

    void unreadable_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("empty") << QString();
        QTest::newRow("words") << u"غداً"_s;
        QTest::newRow("month 13") << u"2026-13-01T00:00:00Z"_s;
        QTest::newRow("hour 25") << u"2026-01-01T25:00:00Z"_s;
        QTest::newRow("too long") << u"2026-01-01T10:00:00.000Z"_s + QString(100, u' ') + u"x"_s;
        QTest::newRow("padded past the limit") << u"2026-01-01T10:00:00"_s + QString(60, u'0') + u"Z"_s;
    }
    void unreadable() {
        QFETCH(QString, server);
        QVERIFY(!datetime::fromServer(server));
    }

    // A day and time picked on the local clock go to the server as the UTC instant, across the day boundary.
    void localToServer_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("server");
        QTest::newRow("Riyadh, early morning is the previous day in UTC")
            << "Asia/Riyadh"_ba << QDate(2026, 3, 2) << QTime(1, 30) << u"2026-03-01T22:30:00.000Z"_s;
        QTest::newRow("New York, late evening is the next day in UTC")
            << "America/New_York"_ba << QDate(2026, 2, 28) << QTime(21, 30) << u"2026-03-01T02:30:00.000Z"_s;
        QTest::newRow("New York in summer time")
            << "America/New_York"_ba << QDate(2026, 7, 3) << QTime(23, 0) << u"2026-07-04T03:00:00.000Z"_s;
        QTest::newRow("UTC itself") << "UTC"_ba << QDate(2026, 1, 1) << QTime(0, 0) << u"2026-01-01T00:00:00.000Z"_s;
    }
    void localToServer() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, server);
        TimeZoneScope scope(zone);
        const QDateTime local = datetime::localDateTime(date, time);
        QTEST(datetime::toServer(local), "server");
        // And back: the server's answer shows the day and time that were picked.
        const auto again = datetime::fromServer(server);
        QVERIFY(again);
        QCOMPARE(again->date(), date);
        QCOMPARE(again->time(), time);
    }

    // 02:30 does not exist in New York on the day clocks go forward; the pick still gives a time, just after.
    void pickedTimeInAGap() {
        TimeZoneScope scope("America/New_York");
        const QDateTime local = datetime::localDateTime(QDate(2026, 3, 8), QTime(2, 30));
        QVERIFY(local.isValid());
        const QDateTime utc = local.toUTC();
        QVERIFY(utc >= QDateTime(QDate(2026, 3, 8), QTime(7, 0), Qt::UTC));
        QVERIFY(utc <= QDateTime(QDate(2026, 3, 8), QTime(8, 0), Qt::UTC));
        QVERIFY(datetime::toServer(QDateTime()).isEmpty());
        QVERIFY(datetime::displayText(QDateTime()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_date_time.moc"
