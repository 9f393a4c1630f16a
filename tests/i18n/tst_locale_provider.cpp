/*
 * Drives LocaleProvider against a test keychain: restoring the stored language, choosing another,
 * and the cases where the two overlap, fail or finish after dispose(). restore() and setLocale()
 * return tasks that awaitTask() waits for, and the keychain's delay keeps them pending long enough
 * to cross. Results are read from the provider's state, the number of changed signals and the
 * values left in the keychain.
 */
#include "core/i18n/locale_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/test_keychain.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const QString kKey = QString::fromLatin1(SecureStorageService::kPreferredLocaleKey);
} // namespace

class TestLocaleProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<TestKeychain> _keys;
    std::unique_ptr<LocaleProvider> _locale;

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so stored values, delays and
    // failure cues do not carry over.
    void init() {
        _keys = std::make_unique<TestKeychain>();
        _locale = std::make_unique<LocaleProvider>(_keys->storage);
    }
    void cleanup() {
        // The provider goes first, as it was built on the storage held by _keys.
        _locale.reset();
        _keys.reset();
    }

    void languagesInDialogOrder() {
        QStringList codes;
        for (const auto& entry : SupportedLocale::all())
            codes << entry.languageCode;
        // The order counts too, so adding or moving a language in SupportedLocale::all() needs the
        // same change here.
        QCOMPARE(codes,
                 (QStringList{QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("es"),
                              QStringLiteral("ur"), QStringLiteral("fa"), QStringLiteral("so"), QStringLiteral("hi")}));
        // restore() has not run yet: Arabic is the language before anything is read from storage.
        QCOMPARE(_locale->languageCode(), QStringLiteral("ar"));
        QVERIFY(_locale->isRtl());
    }

    void restore_data() {
        QTest::addColumn<QString>("stored"); // "<none>" for no value, "<error>" for a failing keychain
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("notifications");
        QTest::newRow("supported") << QStringLiteral("fr") << QStringLiteral("fr") << 1;
        QTest::newRow("right to left") << QStringLiteral("fa") << QStringLiteral("fa") << 1;
        // A value that is not accepted leaves Arabic in place and sends no signal, hence the 0.
        QTest::newRow("unsupported") << QStringLiteral("de") << QStringLiteral("ar") << 0;
        // A stored value has to be the bare code: en_US is not shortened to en, unlike a QLocale
        // given to setLocale().
        QTest::newRow("region form") << QStringLiteral("en_US") << QStringLiteral("ar") << 0;
        // Here an empty string really is stored, while the next row puts nothing under the key.
        QTest::newRow("empty") << QString() << QStringLiteral("ar") << 0;
        QTest::newRow("nothing stored") << QStringLiteral("<none>") << QStringLiteral("ar") << 0;
        QTest::newRow("unreadable") << QStringLiteral("<error>") << QStringLiteral("ar") << 0;
    }
    void restore() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(int, notifications);
        if (stored == QLatin1String("<error>"))
            _keys->keychain.setUnavailable(true);
        else if (stored != QLatin1String("<none>"))
            _keys->keychain.values.insert(kKey, stored);
        QSignalSpy changed(_locale.get(), &LocaleProvider::changed);

        awaitTask(_locale->restore());

        QCOMPARE(_locale->languageCode(), expected);
        QCOMPARE(changed.size(), notifications);
        // A failed read must not be reported as a failed save, so this holds in the unreadable row
        // too.
        QVERIFY(!_locale->saveFailed());
    }

    void choiceDuringRestoreWins() {
        _keys->keychain.values.insert(kKey, QStringLiteral("fr"));
        // The delay keeps the read of fr pending while the choice of English is made.
        _keys->keychain.setDelay(30ms);
        auto restoring = _locale->restore();
        auto choosing = _locale->setLocale(QLocale(QLocale::English));
        // Checked before any waiting: the choice takes effect within the setLocale() call itself.
        QCOMPARE(_locale->languageCode(), QStringLiteral("en"));

        awaitTask(std::move(restoring));
        awaitTask(std::move(choosing));

        // The read of fr completes after the choice and must replace neither the language in
        // effect nor the stored en.
        QCOMPARE(_locale->languageCode(), QStringLiteral("en"));
        QCOMPARE(_keys->keychain.values.value(kKey), QStringLiteral("en"));
    }

    void choiceIsAppliedAtOnceAndStored_data() {
        QTest::addColumn<QLocale>("choice");
        QTest::addColumn<QString>("code");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("urdu") << QLocale(QLocale::Urdu) << QStringLiteral("ur") << Qt::RightToLeft;
        QTest::newRow("persian") << QLocale(QLocale::Persian) << QStringLiteral("fa") << Qt::RightToLeft;
        QTest::newRow("somali") << QLocale(QLocale::Somali) << QStringLiteral("so") << Qt::LeftToRight;
        // The region is dropped: hi_IN is reported and stored as hi.
        QTest::newRow("hindi, with a region")
            << QLocale(QStringLiteral("hi_IN")) << QStringLiteral("hi") << Qt::LeftToRight;
    }
    void choiceIsAppliedAtOnceAndStored() {
        QFETCH(QLocale, choice);
        QFETCH(QString, code);
        QFETCH(Qt::LayoutDirection, direction);
        QSignalSpy changed(_locale.get(), &LocaleProvider::changed);

        awaitTask(_locale->setLocale(choice));

        QCOMPARE(_locale->languageCode(), code);
        QCOMPARE(_locale->layoutDirection(), direction);
        // One signal for the new language; a save that succeeds adds no second one.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(_keys->keychain.values.value(kKey), code);
        QVERIFY(!_locale->saveFailed());
    }

    void unsupportedChoiceIsIgnored() {
        QSignalSpy changed(_locale.get(), &LocaleProvider::changed);
        awaitTask(_locale->setLocale(QLocale(QLocale::German)));
        QCOMPARE(_locale->languageCode(), QStringLiteral("ar"));
        QCOMPARE(changed.size(), 0);
        // The log stays empty because an unsupported choice is turned away before it reaches the
        // keychain.
        QVERIFY(_keys->keychain.log.isEmpty());
    }

    void choiceThatCannotBeStoredStaysInEffect() {
        _keys->keychain.setUnavailable(true);
        QSignalSpy changed(_locale.get(), &LocaleProvider::changed);

        awaitTask(_locale->setLocale(QLocale(QLocale::English)));

        QCOMPARE(_locale->languageCode(), QStringLiteral("en"));
        QVERIFY(_locale->saveFailed());
        // One signal is for the new language, the other for saveFailed() turning true once the
        // write has failed.
        QCOMPARE(changed.size(), 2);

        // The next choice starts clean.
        _keys->keychain.setUnavailable(false);
        awaitTask(_locale->setLocale(QLocale(QLocale::French)));
        QVERIFY(!_locale->saveFailed());
    }

    // Two choices in quick succession; only the storing of the second may mark the failure.
    void onlyTheLatestChoiceMarksSaveFailed_data() {
        QTest::addColumn<bool>("firstFails");
        QTest::addColumn<bool>("secondFails");
        QTest::newRow("older choice fails") << true << false;
        QTest::newRow("latest choice fails") << false << true;
    }
    void onlyTheLatestChoiceMarksSaveFailed() {
        QFETCH(bool, firstFails);
        QFETCH(bool, secondFails);
        // Writes run one after another and meet the failure cue only after the delay.
        _keys->keychain.setDelay(20ms);
        if (firstFails)
            _keys->keychain.failNext(QStringLiteral("write"), kKey);
        auto first = _locale->setLocale(QLocale(QLocale::English));
        auto second = _locale->setLocale(QLocale(QLocale::French));

        awaitTask(std::move(first));
        // Holds in both rows. Where the first write failed, French had already replaced English as
        // the latest choice, so the failure no longer counts.
        QVERIFY(!_locale->saveFailed());
        // Set only now that the first write is over, so the cue meets the second one. Set before
        // the first await, it would fail the write of English instead.
        if (secondFails)
            _keys->keychain.failNext(QStringLiteral("write"), kKey);
        awaitTask(std::move(second));

        QCOMPARE(_locale->languageCode(), QStringLiteral("fr"));
        QCOMPARE(_locale->saveFailed(), secondFails);
    }

    void disposedHolderIgnoresLateResults() {
        _keys->keychain.values.insert(kKey, QStringLiteral("fr"));
        _keys->keychain.setDelay(20ms);
        auto restoring = _locale->restore();
        // The write is made to fail so that a late result would have something to show: without
        // dispose() it would set saveFailed().
        _keys->keychain.failNext(QStringLiteral("write"), kKey);
        auto choosing = _locale->setLocale(QLocale(QLocale::English));
        // Created after setLocale(), whose signal for English has already gone out, so the spy
        // counts only what follows.
        QSignalSpy changed(_locale.get(), &LocaleProvider::changed);

        _locale->dispose();
        // The tasks still have to run to their end after dispose(); awaiting them gives the late
        // results their chance to do harm.
        awaitTask(std::move(restoring));
        awaitTask(std::move(choosing));

        // English was applied before dispose() and stays; the late fr is dropped.
        QCOMPARE(_locale->languageCode(), QStringLiteral("en"));
        QVERIFY(!_locale->saveFailed());
        QCOMPARE(changed.size(), 0);

        // A disposed provider ignores new choices as well, even a supported language such as
        // Spanish.
        awaitTask(_locale->setLocale(QLocale(QLocale::Spanish)));
        QCOMPARE(_locale->languageCode(), QStringLiteral("en"));
    }
};

QTEST_GUILESS_MAIN(TestLocaleProvider)
#include "tst_locale_provider.moc"
