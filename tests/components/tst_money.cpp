#include "core/i18n/app_translations.h"
#include "core/network/api_exception.h"
#include "core/utils/money.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QTest>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Money::Refusal)
Q_DECLARE_METATYPE(Money::Decimals)

class TestMoney : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What the server sends, as numbers and as texts, in hundredths.
    void reading_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("minor");
        QTest::newRow("whole number") << QJsonValue(150) << qint64(15000);
        QTest::newRow("fraction") << QJsonValue(99.5) << qint64(9950);
        QTest::newRow("zero") << QJsonValue(0) << qint64(0);
        QTest::newRow("negative zero") << QJsonValue(-0.0) << qint64(0);
        // 1.005 × 100 is 100.49999… in binary; the server wrote 1.005, which rounds up.
        QTest::newRow("binary half") << QJsonValue(1.005) << qint64(101);
        QTest::newRow("0.1 + 0.2") << QJsonValue(0.1 + 0.2) << qint64(30);
        QTest::newRow("third decimal below half") << QJsonValue(2.344) << qint64(234);
        QTest::newRow("largest") << QJsonValue(double(Money::kMaxUnits)) << Money::kMaxMinor;
        QTest::newRow("text") << QJsonValue(u"1250.5"_s) << qint64(125050);
        QTest::newRow("text with blanks") << QJsonValue(u" 0.75\n"_s) << qint64(75);
        QTest::newRow("text without whole part") << QJsonValue(u".5"_s) << qint64(50);
        QTest::newRow("text with many decimals") << QJsonValue(u"0.00500000000000000001"_s) << qint64(1);
        QTest::newRow("text with leading zeros") << QJsonValue(u"000012.30"_s) << qint64(1230);
        QTest::newRow("Arabic-Indic digits") << QJsonValue(u"١٢٥٠٫٥"_s) << qint64(125050);
        QTest::newRow("Extended Arabic-Indic digits") << QJsonValue(u"۳.۲۵"_s) << qint64(325);
        QTest::newRow("exponent text") << QJsonValue(u"1.5e3"_s) << qint64(150000);
        QTest::newRow("plus sign") << QJsonValue(u"+7"_s) << qint64(700);
        QTest::newRow("rounds up to the limit") << QJsonValue(u"999999999.995"_s) << Money::kMaxMinor;
    }
    void reading() {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, minor);
        const MoneyReading reading = Money::read(value);
        QVERIFY(reading.money);
        QCOMPARE(reading.money->minor(), minor);
    }

    // What no amount looks like is refused, with the reason.
    void refusals_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<Money::Refusal>("refusal");
        QTest::newRow("negative") << QJsonValue(-0.01) << Money::Refusal::negative;
        QTest::newRow("negative text") << QJsonValue(u"-5"_s) << Money::Refusal::negative;
        QTest::newRow("NaN text") << QJsonValue(u"NaN"_s) << Money::Refusal::notFinite;
        QTest::newRow("infinite text") << QJsonValue(u"-inf"_s) << Money::Refusal::notFinite;
        QTest::newRow("overflowing text") << QJsonValue(u"1e400"_s) << Money::Refusal::tooLarge;
        QTest::newRow("absurd") << QJsonValue(1e300) << Money::Refusal::tooLarge;
        QTest::newRow("just past the limit") << QJsonValue(double(Money::kMaxUnits) + 0.01) << Money::Refusal::tooLarge;
        QTest::newRow("long digits") << QJsonValue(QString(400, u'9')) << Money::Refusal::tooLarge;
        QTest::newRow("letters") << QJsonValue(u"مئة"_s) << Money::Refusal::notANumber;
        QTest::newRow("empty text") << QJsonValue(u"  "_s) << Money::Refusal::notANumber;
        QTest::newRow("thousands separator") << QJsonValue(u"1,000"_s) << Money::Refusal::notANumber;
        QTest::newRow("two points") << QJsonValue(u"1.2.3"_s) << Money::Refusal::notANumber;
        QTest::newRow("currency in the text") << QJsonValue(u"100 ريال"_s) << Money::Refusal::notANumber;
        QTest::newRow("lone point") << QJsonValue(u"."_s) << Money::Refusal::notANumber;
        QTest::newRow("boolean") << QJsonValue(true) << Money::Refusal::wrongType;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << Money::Refusal::wrongType;
        QTest::newRow("object") << QJsonValue(QJsonObject{{u"amount"_s, 5}}) << Money::Refusal::wrongType;
        QTest::newRow("list") << QJsonValue(QJsonArray{5}) << Money::Refusal::wrongType;
    }
    void refusals() {
        QFETCH(QJsonValue, value);
        QFETCH(Money::Refusal, refusal);
        const MoneyReading reading = Money::read(value);
        QVERIFY(!reading.money);
        QCOMPARE(reading.refusal, refusal);

        // In a server record the refusal fails the record and names the member.
        const QJsonObject record{{u"price"_s, value}};
        if (value.isNull()) {
            QVERIFY(!Money::optional(record, "price"));
            return;
        }
        try {
            Money::require(record, "price");
            QFAIL("an amount no record may hold was read");
        } catch (const ApiFormatError& error) {
            QVERIFY(QByteArray(error.what()).contains("\"price\""));
            QVERIFY(QByteArray(error.what()).contains(Money::refusalName(refusal)));
        }
    }

    void absentMembers() {
        const QJsonObject record{{u"other"_s, 5}};
        QVERIFY(!Money::optional(record, "price"));
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, Money::require(record, "price"));
        QCOMPARE(Money::require(QJsonObject{{u"price"_s, u"12"_s}}, "price"), Money::fromUnits(12));
    }

    // Each Part's decimals: whole riyals (halves away from zero), two decimals only with a fraction, always two.
    void formatting_data() {
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<Money::Decimals>("decimals");
        QTest::addColumn<QString>("amount");
        using D = Money::Decimals;
        QTest::newRow("1234.6 whole") << qint64(123460) << D::whole << u"1235"_s;
        QTest::newRow("1234.5 whole") << qint64(123450) << D::whole << u"1235"_s;
        QTest::newRow("1234.49 whole") << qint64(123449) << D::whole << u"1234"_s;
        QTest::newRow("12.5 whole") << qint64(1250) << D::whole << u"13"_s;
        QTest::newRow("0.49 whole") << qint64(49) << D::whole << u"0"_s;
        QTest::newRow("-2.5 whole") << qint64(-250) << D::whole << u"-3"_s;
        QTest::newRow("-0.4 whole is no negative zero") << qint64(-40) << D::whole << u"0"_s;
        QTest::newRow("150 price") << qint64(15000) << D::twoWhenFractional << u"150"_s;
        QTest::newRow("99.5 price") << qint64(9950) << D::twoWhenFractional << u"99.50"_s;
        QTest::newRow("0.05 price") << qint64(5) << D::twoWhenFractional << u"0.05"_s;
        QTest::newRow("150 two") << qint64(15000) << D::two << u"150.00"_s;
        QTest::newRow("-0.05 two") << qint64(-5) << D::two << u"-0.05"_s;
        QTest::newRow("largest, no exponent") << Money::kMaxMinor << D::two << u"1000000000.00"_s;
        QTest::newRow("lowest 64-bit") << std::numeric_limits<qint64>::min() << D::two << u"-92233720368547758.08"_s;
    }
    void formatting() {
        QFETCH(qint64, minor);
        QFETCH(Money::Decimals, decimals);
        QTEST(Money::fromMinor(minor).amountText(decimals), "amount");
    }

    // Sums of many small amounts stay exact, where adding doubles drifts.
    void totals() {
        Money total;
        double drifting = 0;
        for (int i = 0; i < 1000; ++i) {
            total += *Money::read(QJsonValue(0.1)).money;
            drifting += 0.1;
        }
        QCOMPARE(total, Money::fromUnits(100));
        QVERIFY(drifting != 100.0); // the fault the type exists for
        QCOMPARE(total.amountText(Money::Decimals::two), u"100.00"_s);

        QCOMPARE(Money::fromMinor(1050) - Money::fromMinor(1100), Money::fromMinor(-50));
        QCOMPARE(Money::fromMinor(333) * 3, Money::fromMinor(999));
        QVERIFY(Money::fromMinor(1) < Money::fromMinor(2));
        const Money huge = Money::fromMinor(std::numeric_limits<qint64>::max());
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, huge + Money::fromMinor(1));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::fromMinor(-1) - huge - Money::fromMinor(2));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, huge * 2);
    }

    // "{amount} ريال" in Arabic; the English catalogue names the currency in English; digits are Latin in both, as
    // every number of the application is.
    void bothLanguages_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<Money::Decimals>("decimals");
        QTest::addColumn<QString>("text");
        using D = Money::Decimals;
        QTest::newRow("ar whole") << u"ar"_s << qint64(123460) << D::whole << u"1235 ريال"_s;
        QTest::newRow("ar price") << u"ar"_s << qint64(9950) << D::twoWhenFractional << u"99.50 ريال"_s;
        QTest::newRow("ar negative keeps its sign") << u"ar"_s << qint64(-500) << D::whole << u"\u2068-5\u2069 ريال"_s;
        QTest::newRow("en whole") << u"en"_s << qint64(123460) << D::whole << u"1235 rials"_s;
        QTest::newRow("en price") << u"en"_s << qint64(9950) << D::twoWhenFractional << u"99.50 rials"_s;
    }
    void bothLanguages() {
        QFETCH(QString, language);
        QFETCH(qint64, minor);
        QFETCH(Money::Decimals, decimals);
        AppTranslations translations;
        translations.apply(language, language == u"ar"_s);
        QTEST(Money::fromMinor(minor).text(decimals), "text");
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
