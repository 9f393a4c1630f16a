// The catalogues against the code: every text the code shows has a finished English translation in the catalogue
// of its area, and the catalogues hold nothing the code no longer has.

#include "catalogues.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One entry of a .ts catalogue as readCatalogue() fills it. key() tells entries apart across
// catalogues, and finished() decides whether the translation counts.
struct Message {
    QString context;
    QString source;
    QString comment;
    QString type;             // the translation's state: "" (finished), "unfinished", "vanished", "obsolete"
    QStringList translations; // one, or one per plural form

    // The same source may occur in several contexts or with different comments, so all three parts
    // are needed. A null character cannot occur in XML text, which keeps the joins unambiguous:
    // "ab" with "c" differs from "a" with "bc".
    QString key() const { return context + QChar(0) + source + QChar(0) + comment; }
    QString describe() const { return QStringLiteral("[%1] %2").arg(context, source); }
    // Each plural form needs visible text, so "%1 files" beside a blank form is not finished. The
    // isEmpty() check is needed because all_of is true for an empty list.
    bool finished() const {
        return type.isEmpty() && !translations.isEmpty() &&
               std::all_of(translations.cbegin(), translations.cend(),
                           [](const QString& text) { return !text.trimmed().isEmpty(); });
    }
};

// Reads the file in one pass, carrying the current context and message from element to element. An
// unreadable file or broken XML ends the program through qFatal, so it cannot pass for an empty
// catalogue.
QList<Message> readCatalogue(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // The context is given once ahead of its messages and is copied into each. Starting
            // afresh also clears the comment, which an entry may lack, and the earlier
            // translations.
            message = Message{context, {}, {}, {}, {}};
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            message.comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // Without a type attribute this is an empty string, the finished state.
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            // Either plain text or one <numerusform> per plural form.
            QString text;
            // Walked by hand because readElementText() by default treats child elements as an
            // error. With plural forms, text gathers only what stands between them and is not
            // used.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters())
                    text += xml.text();
                else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                    message.translations << xml.readElementText();
                else if (xml.isEndElement() && xml.name() == QLatin1String("translation"))
                    break;
            }
            // No plural form was found, so the plain text is the one translation. An empty element
            // gives one empty string, which finished() rejects.
            if (message.translations.isEmpty())
                message.translations << text;
            // The entry is stored when its translation ends, so its source and comment must come
            // earlier in the file.
            messages << message;
        }
    }
    // atEnd() is also true after a parse error, so the end of the loop alone does not mean the
    // whole file was read.
    if (xml.hasError())
        qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return messages;
}

// lupdate over `folders` into `catalogue`, keeping what the code no longer has (marked vanished).
void runLupdate(const QStringList& folders, const QString& catalogue, const QString& language) {
    QStringList arguments{QStringLiteral("-silent"),
                          QStringLiteral("-locations"),
                          QStringLiteral("none"),
                          QStringLiteral("-no-ui-lines"),
                          QStringLiteral("-source-language"),
                          QStringLiteral("ar"),
                          QStringLiteral("-target-language"),
                          language,
                          QStringLiteral("-I"),
                          QString::fromUtf8(catalogues::kSourceDir)};
    arguments << folders << QStringLiteral("-ts") << catalogue;
    QProcess lupdate;
    // Merged so that the readAll() below also shows what lupdate wrote to its error output.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QString::fromUtf8(catalogues::kLupdate), arguments);
    // The limit is two minutes. waitForFinished() also returns false if lupdate could not be
    // started.
    QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, lupdate.readAll().constData());
}

// For core and en this is translations/quorvane_core_en.ts under the source directory.
QString catalogueFile(const QString& area, const QString& language) {
    return QDir(QString::fromUtf8(catalogues::kSourceDir))
        .filePath(QStringLiteral("translations/quorvane_%1_%2.ts").arg(area, language));
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// The placeholders (%1, %2, ...) a text uses, sorted.
QStringList placeholders(const QString& text) {
    // %L1 is Qt's localised form of %1, so the L is dropped and both count as the same: "%2 of
    // %L1" gives %1, %2. Repeats are kept, so using %1 twice differs from using it once. %n does
    // not match, which lets a plural form leave out the number.
    static const QRegularExpression pattern(QStringLiteral("%L?\\d+"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured().remove(QLatin1Char('L'));
    return sorted(found);
}

bool hasArabicLetters(const QString& text) {
    // Goes by Unicode script, so shared punctuation such as the Arabic comma does not count as a
    // letter.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogueMatchesTheCode_data() {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QStringList>("folders");
        for (const auto& [area, folders] : catalogues::areas())
            QTest::newRow(qPrintable(area)) << area << folders;
    }
    // Refreshing the catalogue from the code changes nothing that matters: each text is there and translated,
    // and nothing is left over from texts the code dropped.
    void catalogueMatchesTheCode() {
        QFETCH(QString, area);
        QFETCH(QStringList, folders);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // lupdate rewrites the file it is given, so it works on a copy and the catalogue in the
        // source tree stays as it is.
        const QString copy = dir.filePath(QStringLiteral("catalogue.ts"));
        QVERIFY(QFile::copy(catalogueFile(area, QStringLiteral("en")), copy));
        runLupdate(folders, copy, QStringLiteral("en"));

        QStringList untranslated;
        QStringList leftOver;
        for (const Message& message : readCatalogue(copy)) {
            // Tested first, because any type makes finished() false and a dropped text would
            // otherwise be listed as untranslated.
            if (message.type == QLatin1String("vanished") || message.type == QLatin1String("obsolete"))
                leftOver << message.describe();
            else if (!message.finished())
                untranslated << message.describe();
        }
        // Printed before the checks, since the first one to fail leaves the test and its message
        // gives only a number.
        if (!untranslated.isEmpty() || !leftOver.isEmpty())
            qWarning().noquote() << "Refresh the catalogues (cmake --build --preset dev --target update_translations)"
                                 << "and translate:\n  untranslated:" << untranslated.join(QStringLiteral("\n    "))
                                 << "\n  no longer in the code:" << leftOver.join(QStringLiteral("\n    "));
        QVERIFY2(untranslated.isEmpty(),
                 qPrintable(QStringLiteral("%1 texts without English").arg(untranslated.size())));
        QVERIFY2(leftOver.isEmpty(), qPrintable(QStringLiteral("%1 texts no longer in the code").arg(leftOver.size())));
    }

    // A text in a folder no catalogue covers would never be translated.
    void everyTextBelongsToACatalogue() {
        QSet<QString> covered;
        for (const auto& [area, folders] : catalogues::areas()) {
            // Entries count as covered whatever their state; catalogueMatchesTheCode() deals with
            // missing translations.
            for (const Message& message : readCatalogue(catalogueFile(area, QStringLiteral("en"))))
                covered.insert(message.key());
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // This file does not exist yet, so lupdate fills it with just the texts now in the app
        // folders, including folders that no area lists.
        const QString all = dir.filePath(QStringLiteral("all.ts"));
        QStringList folders;
        for (const char* folder : catalogues::kAppFolders)
            folders << QString::fromUtf8(folder);
        runLupdate(folders, all, QStringLiteral("en"));

        QStringList orphans;
        for (const Message& message : readCatalogue(all)) {
            // Compared by key, so the same wording in another context still counts as an orphan.
            if (!covered.contains(message.key()))
                orphans << message.describe();
        }
        QVERIFY2(orphans.isEmpty(), qPrintable(QStringLiteral("texts in no catalogue (add the area's catalogue):\n") +
                                               orphans.join(QLatin1Char('\n'))));
    }

    void translationsAreEnglishWithTheSamePlaceholders_data() {
        QTest::addColumn<QString>("area");
        for (const auto& [area, folders] : catalogues::areas())
            QTest::newRow(qPrintable(area)) << area;
    }
    void translationsAreEnglishWithTheSamePlaceholders() {
        QFETCH(QString, area);
        QStringList faults;
        for (const Message& message : readCatalogue(catalogueFile(area, QStringLiteral("en")))) {
            // catalogueMatchesTheCode() already reports these, and an empty translation of a text
            // with %1 would only show up again as a placeholder fault.
            if (!message.finished())
                continue;
            // Plural forms are checked one by one, each against the full set of placeholders in
            // the source.
            for (const QString& translation : message.translations) {
                if (hasArabicLetters(translation))
                    faults << message.describe() + QStringLiteral(": Arabic left in \"%1\"").arg(translation);
                if (placeholders(translation) != placeholders(message.source))
                    faults << message.describe() + QStringLiteral(": placeholders differ in \"%1\"").arg(translation);
            }
        }
        // Faults are gathered first, so that one run lists them all for the area.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
