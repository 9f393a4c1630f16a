/*
 * Checks which catalogue files AppTranslations installs for a language and which text the
 * application then shows. The tests apply a language, compare installedFiles() with the expected
 * file names, or look up one known Arabic source text through QCoreApplication. Installed
 * translators belong to the application object, so all the tests share them and a helper has to
 * take its own off again.
 */
#include "core/i18n/app_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A text of the shared components, in the core catalogue.
QString accountText() {
    // translate() returns the source text when no translator answers, so Arabic here means that no
    // catalogue is in effect for this text.
    return QCoreApplication::translate("AccountMenuButton", "الحساب");
}

// Sorted by name, because the tests compare this list with installedFiles() element by element.
QStringList builtCatalogues(const QString& language) {
    return QDir(AppTranslations::defaultDirectory())
        .entryList({QStringLiteral("quorvane_*_%1.qm").arg(language)}, QDir::Files, QDir::Name);
}
} // namespace

class TestAppTranslations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void languagesWithoutCatalogueFallBackByDirection_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("account");
        QTest::newRow("ar") << QStringLiteral("ar") << true << false << QStringLiteral("الحساب");
        QTest::newRow("en") << QStringLiteral("en") << false << true << QStringLiteral("Account");
        // No catalogues of their own yet: left to right reads English, right to left the Arabic source texts.
        QTest::newRow("fr") << QStringLiteral("fr") << false << true << QStringLiteral("Account");
        QTest::newRow("so") << QStringLiteral("so") << false << true << QStringLiteral("Account");
        QTest::newRow("hi") << QStringLiteral("hi") << false << true << QStringLiteral("Account");
        QTest::newRow("ur") << QStringLiteral("ur") << true << false << QStringLiteral("الحساب");
        QTest::newRow("fa") << QStringLiteral("fa") << true << false << QStringLiteral("الحساب");
    }
    void languagesWithoutCatalogueFallBackByDirection() {
        QFETCH(QString, language);
        QFETCH(bool, rtl);
        QFETCH(bool, english);
        QFETCH(QString, account);
        // Without this check an empty build directory would make the expected list empty as well,
        // and the file comparison would prove nothing.
        QVERIFY(!builtCatalogues(QStringLiteral("en")).isEmpty());
        AppTranslations translations;
        // From another language first, so that anything left installed would show.
        translations.apply(QStringLiteral("en"), false);

        translations.apply(language, rtl);

        QCOMPARE(translations.installedFiles(), english ? builtCatalogues(QStringLiteral("en")) : QStringList());
        QCOMPARE(accountText(), account);
    }

    // An area with a catalogue of the language uses it; the others fall back, each on its own.
    void ownCatalogueBeatsTheFallback() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString english =
            QDir(AppTranslations::defaultDirectory()).filePath(QStringLiteral("quorvane_core_en.qm"));
        // The same English content goes under four names, since this test compares file names and
        // not texts. French and Persian each get a core catalogue but none for auth.
        for (const QString& name : {QStringLiteral("quorvane_core_en.qm"), QStringLiteral("quorvane_auth_en.qm"),
                                    QStringLiteral("quorvane_core_fr.qm"), QStringLiteral("quorvane_core_fa.qm")})
            QVERIFY(QFile::copy(english, dir.filePath(name)));
        AppTranslations translations(dir.path());

        translations.apply(QStringLiteral("fr"), false);
        // auth has no French file and falls back to English, while core uses its own.
        QCOMPARE(translations.installedFiles(),
                 QStringList({QStringLiteral("quorvane_auth_en.qm"), QStringLiteral("quorvane_core_fr.qm")}));

        translations.apply(QStringLiteral("fa"), true);
        // auth is absent here: right to left has no English fallback, so that area keeps its
        // Arabic source texts.
        QCOMPARE(translations.installedFiles(), QStringList{QStringLiteral("quorvane_core_fa.qm")});
    }

    void removedWithTheHelper() {
        {
            // The inner scope destroys the helper before the second lookup, which must find its
            // translators gone.
            AppTranslations translations;
            translations.apply(QStringLiteral("en"), false);
            QCOMPARE(accountText(), QStringLiteral("Account"));
        }
        QCOMPARE(accountText(), QStringLiteral("الحساب"));
    }
};

QTEST_GUILESS_MAIN(TestAppTranslations)
#include "tst_app_translations.moc"
