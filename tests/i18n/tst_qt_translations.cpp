/*
 * Checks that Qt's own texts follow the language given to QtTranslations and stay English when no
 * catalogue loads. The tests apply a language and look up one button text through
 * QCoreApplication, whose translators outlast a single test unless the helper removes them.
 */
#include "core/i18n/qt_translations.h"

#include <QCoreApplication>
#include <QTest>

namespace {
// A text of Qt's standard buttons, translated in every catalogue Qt ships.
QString cancelText() {
    // Context and text must both match Qt's entry, otherwise translate() just returns "Cancel".
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}
} // namespace

class TestQtTranslations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qtTextsFollowTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("ar") << QStringLiteral("ar") << true << QStringLiteral("ألغِ");
        QTest::newRow("fr") << QStringLiteral("fr") << true << QStringLiteral("Annuler");
        QTest::newRow("es") << QStringLiteral("es") << true << QStringLiteral("Cancelar");
        // Qt has no catalogue for these: its own texts stay English.
        QTest::newRow("ur") << QStringLiteral("ur") << false << QStringLiteral("Cancel");
        QTest::newRow("so") << QStringLiteral("so") << false << QStringLiteral("Cancel");
        QTest::newRow("hi") << QStringLiteral("hi") << false << QStringLiteral("Cancel");
    }
    void qtTextsFollowTheLanguage() {
        QFETCH(QString, language);
        QFETCH(bool, loaded);
        QFETCH(QString, cancel);
        QtTranslations translations;
        // Start from another language, so a catalogue left installed would show.
        QVERIFY(translations.apply(QStringLiteral("fa")));
        // Shows that Persian really was in effect; otherwise "Cancel" in the ur, so and hi rows
        // would not prove its removal.
        QVERIFY(cancelText() != QLatin1String("Cancel"));

        QCOMPARE(translations.apply(language), loaded);

        QCOMPARE(cancelText(), cancel);
        // After a failed load the installed language is empty, neither the refused one nor the
        // earlier fa.
        QCOMPARE(translations.installedLanguage(), loaded ? language : QString());
    }

    void removedWithTheHelper() {
        {
            QtTranslations translations;
            QVERIFY(translations.apply(QStringLiteral("fr")));
        }
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    }

    void missingDirectoryFallsBackToEnglish() {
        QtTranslations translations(QStringLiteral("/nonexistent"));
        // French loads from the default directory in the tests above, so only the directory makes
        // it fail here.
        QVERIFY(!translations.apply(QStringLiteral("fr")));
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    }
};

QTEST_GUILESS_MAIN(TestQtTranslations)
#include "tst_qt_translations.moc"
