#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/app_loader.h"
#include "host/command_line.h"
#include "host/font_setup.h"
#include "host/host_window.h"
#include "host/platform/platform_setup.h"
#include "host/plugins/connectivity/connectivity_plugin.h"
#include "tests/support/await_task.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QVariantMap>
#include <algorithm>
#include <fontconfig/fontconfig.h>

namespace {

// The family that draws `text` in the bundled Arabic face or its fallbacks; empty when it draws as missing glyphs.
QString familyDrawing(const QString& text) {
    QTextLayout layout(text, QFont(QStringLiteral("Cairo")));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto runs = layout.glyphRuns();
    for (const QGlyphRun& run : runs) {
        const auto glyphs = run.glyphIndexes();
        if (std::any_of(glyphs.cbegin(), glyphs.cend(), [](quint32 glyph) { return glyph != 0; }))
            return run.rawFont().familyName();
    }
    return {};
}

// Counts the font changes a widget is told of.
class FontChanges : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FontChange)
            ++count;
        return false;
    }
};

} // namespace

class TestHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First, before anything here loads the application and its fonts. The worker registers every font file of
    // the folder, a file that is no font among them, and only then lists the fonts: the bundled ones alone until
    // the first frame is out. Then the system's join, and text laid out before is laid out again; a script the
    // bundle lacks then draws with a system font.
    void fontSetupRegistersTheBundledFontsOnItsWorkerAndTheSystemsAfter() {
        const QDir bundled(QCoreApplication::applicationDirPath() + QStringLiteral("/data/fonts"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::copy(bundled.filePath(QStringLiteral("Cairo_700Bold.ttf")),
                            dir.filePath(QStringLiteral("Cairo_700Bold.ttf"))));
        QFile broken(dir.filePath(QStringLiteral("Broken.ttf")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a font");
        broken.close();

        host::FontSetup setup;
        setup.registerBundledFonts(dir.path());
        engine::Engine engine({});
        QVERIFY(!engine.fontsPrepared());
        engine.setFontPreparation(setup.done());
        QVERIFY(engine.fontsPrepared());
        engine.waitForFonts();
        // The bundled family, and the toolkit's generic names for it.
        const QStringList first = QFontDatabase::families();
        QVERIFY(first.contains(QStringLiteral("Cairo")));
        QVERIFY(QFontDatabase::bold(QStringLiteral("Cairo"), QStringLiteral("Bold")));
        const QString hebrew = QStringLiteral("\u05D0\u05D1");
        QCOMPARE(familyDrawing(hebrew), QString());

        QLabel label(hebrew);
        label.setFont(QFont(QStringLiteral("Cairo")));
        FontChanges changes;
        label.installEventFilter(&changes);
        bool finished = false;
        setup.addSystemFonts([&finished] { finished = true; });
        QTRY_VERIFY(finished);
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Cairo")));
        QVERIFY(QFontDatabase::families().size() > first.size());
        QCOMPARE(changes.count, 1);
        const QString fallback = familyDrawing(hebrew);
        QVERIFY2(!fallback.isEmpty() && fallback != QLatin1String("Cairo"), qPrintable(fallback));
        // Asked again, nothing more happens.
        setup.addSystemFonts([] { QFAIL("the system's fonts joined twice"); });
        setup.wait();
        QCOMPARE(changes.count, 1);
        // The font configuration cached what it learnt of the folder; the folder goes, its cache with it.
        FcDirCacheUnlink(reinterpret_cast<const FcChar8*>(QFile::encodeName(dir.path()).constData()),
                         FcConfigGetCurrent());
    }

    // Waited for before the system's fonts are in, the set-up ends with the bundled fonts alone.
    void fontSetupWaitedForBeforeTheSystemsFontsJoinEnds() {
        host::FontSetup setup;
        setup.registerBundledFonts(QCoreApplication::applicationDirPath() + QStringLiteral("/data/fonts"));
        bool finished = false;
        setup.addSystemFonts([&finished] { finished = true; });
        setup.wait();
        QCoreApplication::processEvents();
        QVERIFY(!finished);
    }

    // A program that ends before its application object exists still ends: the worker is not left waiting.
    void fontSetupWithoutFontsEnds() {
        auto setup = std::make_unique<host::FontSetup>();
        const auto done = setup->done();
        setup.reset();
        QCOMPARE(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    }

    void utf16Arguments_data() {
        QTest::addColumn<std::u16string>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ascii") << std::u16string(u"--flag") << QByteArray("--flag");
        QTest::newRow("arabic") << std::u16string(u"مرحبا") << QString::fromUtf16(u"مرحبا").toUtf8();
        QTest::newRow("pair") << std::u16string(u"\U0001F600x") << QByteArray("\xF0\x9F\x98\x80x");
        QTest::newRow("lone high") << std::u16string(u"a\xD83D"
                                                     u"b")
                                   << QByteArray();
        QTest::newRow("lone low") << std::u16string(u"\xDE00") << QByteArray();
        QTest::newRow("high at end") << std::u16string(u"ab\xD83D") << QByteArray();
        QTest::newRow("empty") << std::u16string() << QByteArray();
    }
    void utf16Arguments() {
        QFETCH(std::u16string, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(host::utf8FromUtf16(input)), expected);
    }

    void programPathIsDropped() {
        const auto args = host::entryPointArguments({u"C:\\quorvane.exe", u"one", u"bad\xD800"});
        QCOMPARE(args.size(), std::size_t(2));
        QCOMPARE(args[0], std::string("one"));
        QCOMPARE(args[1], std::string());
    }

    // Elsewhere than Windows the bytes are checked instead: what is not UTF-8 reaches the application as "".
    void utf8Arguments_data() {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ascii") << QByteArray("--flag") << QByteArray("--flag");
        QTest::newRow("arabic") << QString::fromUtf16(u"مرحبا").toUtf8() << QString::fromUtf16(u"مرحبا").toUtf8();
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << QByteArray("\xF0\x9F\x98\x80");
        QTest::newRow("latin-1") << QByteArray("caf\xE9") << QByteArray();
        QTest::newRow("cut short") << QByteArray("ab\xD9") << QByteArray();
        QTest::newRow("stray continuation") << QByteArray("\x80x") << QByteArray();
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QByteArray();
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << QByteArray();
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QByteArray();
        QTest::newRow("beyond unicode") << QByteArray("\xF4\x90\x80\x80") << QByteArray();
    }
    void utf8Arguments() {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, expected);
        QByteArray program("quorvane");
        char* argv[] = {program.data(), argument.data(), nullptr};
        const auto args = host::entryPointArguments(2, argv);
        QCOMPARE(args.size(), std::size_t(1));
        QCOMPARE(QByteArray::fromStdString(args[0]), expected);
    }

    void pluginsRegisterInOrder() {
        engine::Engine engine({});
        host::registerPlugins(engine);
        QCOMPARE(engine.pluginNames(), (QStringList{QStringLiteral("connectivity"), QStringLiteral("secure_storage"),
                                                    QStringLiteral("webrtc"), QStringLiteral("media_room"),
                                                    QStringLiteral("pdf"), QStringLiteral("permissions")}));
        const QString connectivity =
            awaitTask(engine.methodChannel(engine::channels::connectivity).invoke(QStringLiteral("check"))).toString();
        QVERIFY2(QStringList({QStringLiteral("wifi"), QStringLiteral("ethernet"), QStringLiteral("mobile"),
                              QStringLiteral("other"), QStringLiteral("none"), QStringLiteral("unknown")})
                     .contains(connectivity),
                 qPrintable(connectivity));
        const QVariantMap camera{{QStringLiteral("permission"), QStringLiteral("camera")}};
        QCOMPARE(
            awaitTask(engine.methodChannel(engine::channels::permissions).invoke(QStringLiteral("request"), camera)),
            QVariant(QStringLiteral("granted")));
        // The devices channel answers from the media module (lists that are empty on a machine without devices).
        const QVariantMap devices =
            awaitTask(engine.methodChannel(engine::channels::webrtc).invoke(QStringLiteral("devices"))).toMap();
        QVERIFY(devices.contains(QStringLiteral("cameras")) && devices.contains(QStringLiteral("microphones")) &&
                devices.contains(QStringLiteral("speakers")));
        // The media room checks its arguments before it touches the network.
        try {
            awaitTask(engine.methodChannel(engine::channels::mediaRoom).invoke(QStringLiteral("connect")));
            QFAIL("a connect without a server address or token answered");
        } catch (const engine::PlatformException& e) {
            QCOMPARE(e.code(), QStringLiteral("bad-arguments"));
        }
    }

    // The connectivity plug-in answers from a module it loads on the first question; without the module the
    // status is "unknown", on the method and on the events channel alike, never a failure.
    void connectivityWithoutItsModuleIsUnknown() {
        engine::Engine engine({QString(), QStringLiteral("/nonexistent/quorvane/data/app.so"), {}});
        host::registerConnectivityPlugin(engine.registrarFor(engine::channels::plugins::connectivity));
        QVariantList events;
        const auto subscription =
            engine.eventChannel(engine::channels::connectivityEvents).listen([&events](const QVariant& event) {
                events << event;
            });
        QCOMPARE(awaitTask(engine.methodChannel(engine::channels::connectivity).invoke(QStringLiteral("check"))),
                 QVariant(QStringLiteral("unknown")));
        QTRY_COMPARE(events, QVariantList{QStringLiteral("unknown")});
    }

    // A listener that leaves while the module is still loading hears nothing later; the next one hears the status.
    void connectivityListenerGoneBeforeTheLoadHearsNothing() {
        engine::Engine engine({});
        host::registerConnectivityPlugin(engine.registrarFor(engine::channels::plugins::connectivity));
        const auto events = engine.eventChannel(engine::channels::connectivityEvents);
        QVariantList heard;
        events
            .listen([&heard](const QVariant& event) { heard << QVariant(QStringLiteral("gone:") + event.toString()); })
            .cancel();
        // The question waits for the same load, so the early listener would have been answered by now.
        const QString status =
            awaitTask(engine.methodChannel(engine::channels::connectivity).invoke(QStringLiteral("check"))).toString();
        QCoreApplication::processEvents();
        QCOMPARE(heard, QVariantList{});
        const auto subscription = events.listen([&heard](const QVariant& event) { heard << event; });
        QTRY_COMPARE(heard, QVariantList{status});
    }

    void windowStaysHiddenUntilTheViewPaints() {
        engine::Engine engine({});
        bool framed = false;
        engine.setFirstFrameCallback([&framed] { framed = true; });
        host::HostWindow window(engine);
        QCOMPARE(window.windowTitle(), QStringLiteral("quorvane"));
        QCOMPARE(window.geometry(), QRect(10, 10, 1280, 720));
        QVERIFY(!window.isVisible());
        auto* view = new QLabel(QStringLiteral("root"));
        engine.presentRootView(view);
        QVERIFY(window.isVisible());
        QTRY_VERIFY(framed);
        delete view; // the application's to free
    }

    void missingOrBrokenLibraryIsReported() {
        engine::Engine engine({});
        host::AppLoader missing;
        QVERIFY(!missing.start(engine, QStringLiteral("/nonexistent/data/app.so")));
        QVERIFY(missing.error().contains(QLatin1String("missing")));

        host::AppLoader notALibrary;
        QVERIFY(!notALibrary.start(engine, QFINDTESTDATA("tst_host.cpp")));
        QVERIFY(notALibrary.error().contains(QLatin1String("cannot load")));
    }

    // The system's compressed web copies of a font (the icon font's WOFF2 among them) would be chosen over the
    // bundled file and decompressed before the first icon shows; the system's copies of the bundled families
    // only add candidates to every font match. Other system fonts stay in the full configuration (they draw
    // scripts the bundle lacks); the first holds the bundled fonts alone.
    void fontConfigurationHoldsTheFontsAsked_data() {
        QTest::addColumn<host::platform::FontConfiguration::Fonts>("fonts");
        QTest::newRow("bundled alone") << host::platform::FontConfiguration::Fonts::bundledOnly;
        QTest::newRow("with the system's") << host::platform::FontConfiguration::Fonts::bundledAndSystem;
    }
    void fontConfigurationHoldsTheFontsAsked() {
        QFETCH(host::platform::FontConfiguration::Fonts, fonts);
        const bool bundledOnly = fonts == host::platform::FontConfiguration::Fonts::bundledOnly;
        const QString bundled = QCoreApplication::applicationDirPath() + QStringLiteral("/data/fonts");
        const auto configuration = host::platform::FontConfiguration::build(bundled, fonts);
        QVERIFY(configuration);
        configuration.makeCurrent();
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
        FcFontSet* list = FcFontList(nullptr, pattern, objects);
        QStringList files;
        for (int i = 0; list && i < list->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(list->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                files << QString::fromUtf8(reinterpret_cast<const char*>(file));
        }
        if (list)
            FcFontSetDestroy(list);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        const QString folder = QDir::cleanPath(bundled) + QLatin1Char('/');
        const auto inFolder = std::count_if(files.cbegin(), files.cend(),
                                            [&folder](const QString& file) { return file.startsWith(folder); });
        QCOMPARE(inFolder,
                 QDir(bundled).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files).size());
        for (const QString& file : std::as_const(files)) {
            QVERIFY2(!file.endsWith(QLatin1String(".woff")) && !file.endsWith(QLatin1String(".woff2")),
                     qPrintable(file));
            if (bundledOnly)
                QVERIFY2(file.startsWith(folder), qPrintable(file));
            const QString name = file.section(QLatin1Char('/'), -1);
            if (file.startsWith(QLatin1String("/usr/share/fonts/")))
                QVERIFY2(!name.startsWith(QLatin1String("Inter")) &&
                             !name.startsWith(QLatin1String("NotoSansDevanagari")) &&
                             !name.startsWith(QLatin1String("MaterialIcons")),
                         qPrintable(file));
        }
        if (!bundledOnly)
            QVERIFY(std::any_of(files.cbegin(), files.cend(), [](const QString& file) {
                return file.startsWith(QLatin1String("/usr/share/fonts/"));
            }));
    }

    // The first configuration reads only the system's drawing rules. Over the bundled fonts it must draw exactly
    // as the whole set of rules would: the same file, hinting, antialiasing, subpixel order and synthesis for every
    // family, language and weight the application asks for, and the same fallback order.
    void firstConfigurationDrawsAsTheWholeRulesWould() {
        using host::platform::FontConfiguration;
        const QString bundled = QCoreApplication::applicationDirPath() + QStringLiteral("/data/fonts");
        FontConfiguration drawing = FontConfiguration::load(FontConfiguration::Rules::rendering);
        FontConfiguration whole = FontConfiguration::load(FontConfiguration::Rules::all);
        QVERIFY(drawing.addFonts(bundled, FontConfiguration::Fonts::bundledOnly));
        QVERIFY(whole.addFonts(bundled, FontConfiguration::Fonts::bundledOnly));
        QVERIFY(!FontConfiguration::load(FontConfiguration::Rules::rendering)
                     .addFonts(bundled, FontConfiguration::Fonts::bundledAndSystem));

        const auto describe = [](const FontConfiguration& configuration, const QByteArray& family,
                                 const QByteArray& language, int weight) {
            configuration.makeCurrent();
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
            FcLangSet* languages = FcLangSetCreate();
            FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language.constData()));
            FcPatternAddLangSet(pattern, FC_LANG, languages);
            FcLangSetDestroy(languages);
            FcPatternAddInteger(pattern, FC_WEIGHT, weight);
            FcPatternAddDouble(pattern, FC_PIXEL_SIZE, 15);
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            QStringList facts;
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
                for (const char* object : {FC_FILE, FC_HINTING, FC_HINT_STYLE, FC_ANTIALIAS, FC_AUTOHINT, FC_RGBA,
                                           FC_LCD_FILTER, FC_EMBOLDEN, FC_EMBEDDED_BITMAP, FC_MATRIX}) {
                    FcValue value;
                    FcPattern* one = FcPatternCreate();
                    if (FcPatternGet(match, object, 0, &value) == FcResultMatch)
                        FcPatternAdd(one, object, value, FcTrue);
                    FcChar8* text = FcNameUnparse(one);
                    facts << QString::fromUtf8(reinterpret_cast<char*>(text));
                    FcStrFree(text);
                    FcPatternDestroy(one);
                }
                FcPatternDestroy(match);
            }
            if (FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
                for (int i = 0; i < sorted->nfont; ++i) {
                    FcChar8* file = nullptr;
                    if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                        facts << QStringLiteral("fallback=%1").arg(QString::fromUtf8(reinterpret_cast<char*>(file)));
                }
                FcFontSetDestroy(sorted);
            }
            FcPatternDestroy(pattern);
            return facts;
        };
        for (const QByteArray family : {"Cairo", "Inter", "Noto Sans Devanagari", "Material Icons", "sans-serif"}) {
            for (const QByteArray language : {"ar", "en", "hi", "fa"}) {
                for (const int weight : {FC_WEIGHT_REGULAR, FC_WEIGHT_DEMIBOLD, FC_WEIGHT_BOLD}) {
                    const QStringList expected = describe(whole, family, language, weight);
                    QVERIFY(!expected.isEmpty());
                    QCOMPARE(describe(drawing, family, language, weight), expected);
                }
            }
        }
        // It did leave the family rules out: a metric alias adds its stand-in only under the whole set.
        const auto aliases = [](const FontConfiguration& configuration) {
            configuration.makeCurrent();
            FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Arial"));
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            int families = 0;
            FcChar8* name = nullptr;
            while (FcPatternGetString(pattern, FC_FAMILY, families, &name) == FcResultMatch)
                ++families;
            FcPatternDestroy(pattern);
            return families;
        };
        QCOMPARE(aliases(drawing), 1);
        QVERIFY(aliases(whole) > 1);
    }

    void applicationRefusesABadBaseUrl() {
        const QString app = qEnvironmentVariable("QUORVANE_TEST_APP");
        QVERIFY(!app.isEmpty());
        qputenv("QUORVANE_API_BASE_URL", "http://platform.example.org/api/v1");
        engine::Engine engine({});
        host::AppLoader loader;
        QVERIFY(!loader.start(engine, app));
        QVERIFY(loader.error().contains(QLatin1String("failed to start")));
        engine.shutdown();
        loader.unload();
        qunsetenv("QUORVANE_API_BASE_URL");
    }
};

Q_DECLARE_METATYPE(host::platform::FontConfiguration::Fonts)

QTEST_MAIN(TestHost)
#include "tst_host.moc"
