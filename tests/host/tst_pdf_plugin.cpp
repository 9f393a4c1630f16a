#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/host_window.h"
#include "host/plugins/pdf/pdf_plugin.h"
#include "host/plugins/pdf/pdf_renderer.h"
#include "tests/support/await_task.h"
#include "tests/support/pdf_samples.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVariantMap>
#include <condition_variable>
#include <mutex>

namespace {

QVariantMap openArgs(const QByteArray& bytes) {
    return {{QStringLiteral("bytes"), bytes}};
}

QVariantMap renderArgs(const QVariant& id, int page, double scale, const QString& format = {}) {
    QVariantMap args{
        {QStringLiteral("documentId"), id}, {QStringLiteral("page"), page}, {QStringLiteral("scale"), scale}};
    if (!format.isEmpty())
        args.insert(QStringLiteral("format"), format);
    return args;
}

QString failureCode(QCoro::Task<QVariant> task) {
    try {
        awaitTask(std::move(task));
    } catch (const engine::PlatformException& e) {
        return e.code();
    }
    return QStringLiteral("(answered)");
}

bool near(QColor actual, QColor expected, int tolerance = 8) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// A renderer whose pages take as long as the test says: while the gate is shut, every render waits at it.
// Documents of any bytes have ten blank pages.
class GatedRenderer final : public host::pdf::Renderer {
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = true;
        int started = 0;
        QList<int> rendered;
    };

    class Document final : public host::pdf::Document {
    public:
        explicit Document(std::shared_ptr<Gate> gate)
            : _gate(std::move(gate)) {}
        int pageCount() const override { return 10; }
        QSizeF pagePointSize(int) const override { return {100, 100}; }
        QImage render(int page, QSize size) override {
            std::unique_lock lock(_gate->mutex);
            ++_gate->started;
            _gate->opened.wait(lock, [this] { return _gate->open; });
            _gate->rendered << page;
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            return image;
        }

    private:
        std::shared_ptr<Gate> _gate;
    };

public:
    std::unique_ptr<host::pdf::Document> open(const QByteArray&, QString*) override {
        return std::make_unique<Document>(_gate);
    }
    void shut() {
        std::lock_guard lock(_gate->mutex);
        _gate->open = false;
    }
    void release() {
        {
            std::lock_guard lock(_gate->mutex);
            _gate->open = true;
        }
        _gate->opened.notify_all();
    }
    int started() const {
        std::lock_guard lock(_gate->mutex);
        return _gate->started;
    }
    QList<int> rendered() const {
        std::lock_guard lock(_gate->mutex);
        return _gate->rendered;
    }

private:
    std::shared_ptr<Gate> _gate = std::make_shared<Gate>();
};

// An engine with only the PDF plug-in, over a gated renderer, with short durations.
struct GatedPdf {
    GatedRenderer renderer;
    engine::Engine engine{engine::Engine::Project{}};
    engine::MethodChannel pdf = engine.methodChannel(engine::channels::pdf);
    QVariant documentId;

    explicit GatedPdf(std::chrono::milliseconds renderTimeout = host::PdfPluginOptions::kRenderTimeout) {
        host::PdfPluginOptions options;
        options.renderer = &renderer;
        options.stopWait = std::chrono::milliseconds(50);
        options.renderTimeout = renderTimeout;
        host::registerPdfPlugin(engine.registrarFor(engine::channels::plugins::pdf), options);
        documentId =
            awaitTask(pdf.invoke(QStringLiteral("open"), openArgs("%PDF"))).toMap().value(QStringLiteral("documentId"));
    }
    ~GatedPdf() { renderer.release(); }

    QCoro::Task<QVariant> render(int page, const QVariant& view = {}) {
        QVariantMap args = renderArgs(documentId, page, 1, QStringLiteral("image"));
        if (view.isValid())
            args.insert(QStringLiteral("view"), view);
        return pdf.invoke(QStringLiteral("render"), args);
    }
};

bool qtPdfLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("libQt6Pdf");
}

} // namespace

class TestPdfPlugin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The host registers the plug-in without loading Qt PDF; the first call loads it. (This test links the
    // whole host, so a host that linked Qt PDF again would fail here.)
    void qtPdfLoadsOnTheFirstCall() {
#ifndef Q_OS_LINUX
        QSKIP("reads /proc/self/maps");
#endif
        engine::Engine engine({});
        host::registerPlugins(engine);
        QVERIFY(!qtPdfLoaded());
        const auto pdf = engine.methodChannel(engine::channels::pdf);
        awaitTask(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(1))));
        QVERIFY(qtPdfLoaded());
    }

    // Without its module beside the application, the plug-in refuses every document as unavailable.
    void missingRendererModule() {
        engine::Engine engine({QString(), QStringLiteral("/nonexistent/data/app.so"), {}});
        host::registerPlugins(engine);
        const auto pdf = engine.methodChannel(engine::channels::pdf);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot load the PDF renderer")));
        QCOMPARE(failureCode(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(1)))),
                 QStringLiteral("unavailable"));
        QCOMPARE(failureCode(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(1)))),
                 QStringLiteral("unavailable"));
    }

    // The channel's original form: JPEG (quality 85) on white, at the scale asked for.
    void pagesRenderAsJpegOnWhite() {
        engine::Engine engine({});
        host::registerPlugins(engine);
        const auto pdf = engine.methodChannel(engine::channels::pdf);
        const QVariantMap opened = awaitTask(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(2)))).toMap();
        QCOMPARE(opened.value(QStringLiteral("pageCount")).toInt(), 2);
        const QVariant id = opened.value(QStringLiteral("documentId"));
        const QByteArray jpeg = awaitTask(pdf.invoke(QStringLiteral("render"), renderArgs(id, 1, 2.0))).toByteArray();
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        const QImage image = QImage::fromData(jpeg, "JPEG");
        QCOMPARE(image.width(), qRound(QPageSize(QPageSize::A5).sizePoints().width() * 2.0));
        QVERIFY(qGray(image.pixel(4, 4)) > 240); // the page's margin: white, not black
        QVERIFY(near(image.pixelColor(image.rect().center()), samplePageColour(2)));
    }

    // The decoded picture, for views that show it at once.
    void pagesRenderAsImages() {
        engine::Engine engine({});
        host::registerPlugins(engine);
        const auto pdf = engine.methodChannel(engine::channels::pdf);
        const QVariant id = awaitTask(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(3))))
                                .toMap()
                                .value(QStringLiteral("documentId"));
        const QVariant reply =
            awaitTask(pdf.invoke(QStringLiteral("render"), renderArgs(id, 2, 1.5, QStringLiteral("image"))));
        QCOMPARE(reply.typeId(), QMetaType::QImage);
        const QImage image = reply.value<QImage>();
        QCOMPARE(image.size(), (QPageSize(QPageSize::A5).sizePoints().toSizeF() * 1.5).toSize());
        QCOMPARE(image.pixelColor(4, 4), QColor(Qt::white));
        QVERIFY(near(image.pixelColor(image.rect().center()), samplePageColour(3)));
    }

    // Half-transparent ink is blended with the white ground, not shown on black or at full strength.
    void translucentInkIsLaidOnWhite() {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A6));
        writer.setPageMargins({});
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.setOpacity(0.5);
        painter.fillRect(painter.viewport(), QColor(0, 0, 255));
        painter.end();

        engine::Engine engine({});
        host::registerPlugins(engine);
        const auto pdf = engine.methodChannel(engine::channels::pdf);
        const QVariant id =
            awaitTask(pdf.invoke(QStringLiteral("open"), openArgs(bytes))).toMap().value(QStringLiteral("documentId"));
        const QImage image =
            awaitTask(pdf.invoke(QStringLiteral("render"), renderArgs(id, 0, 1, QStringLiteral("image"))))
                .value<QImage>();
        QVERIFY2(near(image.pixelColor(image.rect().center()), QColor(128, 128, 255), 4),
                 qPrintable(image.pixelColor(image.rect().center()).name()));
    }

    void refusals_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QString>("code");
        const QByteArray pdf = samplePdf(2);
        QTest::newRow("not a PDF") << "open" << openArgs("hello, this is not a PDF") << "bad-document";
        QTest::newRow("no bytes") << "open" << openArgs(QByteArray()) << "bad-document";
        QTest::newRow("cut in half") << "open" << openArgs(pdf.left(pdf.size() / 2)) << "bad-document";
        QTest::newRow("last bytes missing") << "open" << openArgs(pdf.left(pdf.size() - 40)) << "bad-document";
        QTest::newRow("only the header") << "open" << openArgs(pdf.left(16)) << "bad-document";
        QTest::newRow("larger than the cap")
            << "open" << openArgs(pdf + QByteArray(host::PdfPluginOptions::kMaxDocumentBytes - pdf.size() + 1, ' '))
            << "too-large";
        QTest::newRow("page past the end") << "render" << renderArgs(1, 2, 1) << "bad-page";
        QTest::newRow("negative page") << "render" << renderArgs(1, -1, 1) << "bad-page";
        QTest::newRow("scale 0") << "render" << renderArgs(1, 0, 0) << "bad-scale";
        QTest::newRow("scale too large") << "render" << renderArgs(1, 0, 9) << "bad-scale";
        QTest::newRow("unknown format") << "render" << renderArgs(1, 0, 1, QStringLiteral("png")) << "bad-format";
        QTest::newRow("document never opened") << "render" << renderArgs(77, 0, 1) << "not-open";
        QTest::newRow("unknown method") << "print" << QVariantMap() << "missing-plugin";
    }
    // Document 1 is a two-page document open in the plug-in.
    void refusals() {
        QFETCH(QString, method);
        QFETCH(QVariantMap, args);
        QFETCH(QString, code);
        engine::Engine engine({});
        host::registerPlugins(engine);
        const auto pdf = engine.methodChannel(engine::channels::pdf);
        const QVariantMap opened = awaitTask(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(2)))).toMap();
        QCOMPARE(opened.value(QStringLiteral("documentId")).toInt(), 1);
        QCOMPARE(failureCode(pdf.invoke(method, args)), code);
    }

    void closedDocumentsAreGone() {
        engine::Engine engine({});
        host::registerPlugins(engine);
        const auto pdf = engine.methodChannel(engine::channels::pdf);
        const QVariant id = awaitTask(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(1))))
                                .toMap()
                                .value(QStringLiteral("documentId"));
        awaitTask(pdf.invoke(QStringLiteral("close"), QVariantMap{{QStringLiteral("documentId"), id}}));
        QCOMPARE(failureCode(pdf.invoke(QStringLiteral("render"), renderArgs(id, 0, 1))), QStringLiteral("not-open"));
        // Closing twice is harmless.
        awaitTask(pdf.invoke(QStringLiteral("close"), QVariantMap{{QStringLiteral("documentId"), id}}));
    }

    // The call is answered later, through the event loop: the caller's thread runs on meanwhile (a timer set
    // after the call fires before the answer of a large render), and calls are answered in order.
    void renderingRunsOffTheCallersThread() {
        engine::Engine engine({});
        host::registerPlugins(engine);
        const auto pdf = engine.methodChannel(engine::channels::pdf);
        const QVariant id =
            awaitTask(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(2, QPageSize(QPageSize::A3)))))
                .toMap()
                .value(QStringLiteral("documentId"));
        QStringList order;
        auto render = [&](int page, double scale) -> QCoro::Task<> {
            co_await pdf.invoke(QStringLiteral("render"), renderArgs(id, page, scale, QStringLiteral("image")));
            order << QStringLiteral("page %1").arg(page);
        };
        auto large = render(0, 4); // A3 at 4x: about 27 megapixels
        auto small = render(1, 0.5);
        QTimer::singleShot(0, this, [&order] { order << QStringLiteral("timer"); });
        QCOMPARE(order, QStringList());
        awaitTask(std::move(large));
        awaitTask(std::move(small));
        QCOMPARE(order, (QStringList{QStringLiteral("timer"), QStringLiteral("page 0"), QStringLiteral("page 1")}));
    }

    // A page that claims an enormous size is rendered within the limits rather than exhausting memory.
    void hugePagesAreCapped() {
        engine::Engine engine({});
        host::registerPlugins(engine);
        const auto pdf = engine.methodChannel(engine::channels::pdf);
        const QPageSize poster(QSizeF(14400, 7200), QPageSize::Point); // the largest page PDF allows is 200 in
        const QVariant id = awaitTask(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(1, poster))))
                                .toMap()
                                .value(QStringLiteral("documentId"));
        const QImage image =
            awaitTask(pdf.invoke(QStringLiteral("render"), renderArgs(id, 0, 2, QStringLiteral("image"))))
                .value<QImage>();
        QVERIFY(!image.isNull());
        QVERIFY(qint64(image.width()) * image.height() <= 16'000'000);
        QVERIFY(image.width() <= 8192 && image.height() <= 8192);
        QVERIFY(std::abs(image.width() / double(image.height()) - 2.0) < 0.01); // the page's shape is kept
    }

    // Calls still queued when the engine shuts down fail as "closed" instead of waiting for ever; the one being
    // rendered may still finish.
    void shutdownWithCallsWaiting() {
        engine::Engine engine({});
        host::registerPlugins(engine);
        const auto pdf = engine.methodChannel(engine::channels::pdf);
        const QVariant id =
            awaitTask(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(1, QPageSize(QPageSize::A3)))))
                .toMap()
                .value(QStringLiteral("documentId"));
        std::vector<QCoro::Task<QVariant>> renders;
        for (int i = 0; i < 4; ++i)
            renders.push_back(pdf.invoke(QStringLiteral("render"), renderArgs(id, 0, 4, QStringLiteral("image"))));
        engine.shutdown();
        QStringList outcomes;
        for (auto& render : renders)
            outcomes << failureCode(std::move(render));
        QCOMPARE(outcomes.last(), QStringLiteral("closed"));
        for (const QString& outcome : outcomes)
            QVERIFY2(outcome == QLatin1String("closed") || outcome == QLatin1String("(answered)"), qPrintable(outcome));
    }

    // A render waiting behind another is replaced by a newer one for the same view of the same document: it
    // is answered "superseded" at once, and only the newest page is rendered. Renders of other views, or
    // naming none, all wait their turn.
    void newerRendersReplaceWaitingOnes_data() {
        QTest::addColumn<QVariantList>("views");
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<QList<int>>("rendered");
        const QString answered = QStringLiteral("(answered)");
        const QString superseded = QStringLiteral("superseded");
        QTest::newRow("one view") << QVariantList{QStringLiteral("stage"), QStringLiteral("stage"),
                                                  QStringLiteral("stage")}
                                  << QStringList{superseded, superseded, answered} << QList<int>{0, 3};
        QTest::newRow("views by number") << QVariantList{7, 7, 7} << QStringList{superseded, superseded, answered}
                                         << QList<int>{0, 3};
        QTest::newRow("other views") << QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
                                     << QStringList{answered, answered, answered} << QList<int>{0, 1, 2, 3};
        QTest::newRow("no view") << QVariantList{QVariant(), QVariant(), QVariant()}
                                 << QStringList{answered, answered, answered} << QList<int>{0, 1, 2, 3};
        QTest::newRow("one view among others")
            << QVariantList{QStringLiteral("stage"), QStringLiteral("thumbs"), QStringLiteral("stage")}
            << QStringList{superseded, answered, answered} << QList<int>{0, 2, 3};
    }
    void newerRendersReplaceWaitingOnes() {
        QFETCH(QVariantList, views);
        QFETCH(QStringList, outcomes);
        QFETCH(QList<int>, rendered);
        GatedPdf plugin;
        plugin.renderer.shut();
        auto first = plugin.render(0, views.first());
        QTRY_COMPARE(plugin.renderer.started(), 1);
        std::vector<QCoro::Task<QVariant>> waiting;
        for (int i = 0; i < views.size(); ++i)
            waiting.push_back(plugin.render(i + 1, views.at(i)));
        // The replaced ones are answered while the page before them is still rendering.
        for (int i = 0; i < int(waiting.size()); ++i)
            if (outcomes.at(i) == QLatin1String("superseded"))
                QCOMPARE(failureCode(std::move(waiting[i])), outcomes.at(i));
        QCOMPARE(plugin.renderer.started(), 1);
        plugin.renderer.release();
        QCOMPARE(failureCode(std::move(first)), QStringLiteral("(answered)"));
        for (int i = 0; i < int(waiting.size()); ++i)
            if (outcomes.at(i) != QLatin1String("superseded"))
                QCOMPARE(failureCode(std::move(waiting[i])), outcomes.at(i));
        QCOMPARE(plugin.renderer.rendered(), rendered);
    }

    // Closing a document answers its waiting renders at once, without rendering them; the page under way
    // still finishes.
    void closingDropsWaitingRenders() {
        GatedPdf plugin;
        plugin.renderer.shut();
        auto first = plugin.render(0);
        QTRY_COMPARE(plugin.renderer.started(), 1);
        auto second = plugin.render(1);
        auto third = plugin.render(2, QStringLiteral("stage"));
        auto close =
            plugin.pdf.invoke(QStringLiteral("close"), QVariantMap{{QStringLiteral("documentId"), plugin.documentId}});
        QCOMPARE(failureCode(std::move(second)), QStringLiteral("not-open"));
        QCOMPARE(failureCode(std::move(third)), QStringLiteral("not-open"));
        plugin.renderer.release();
        QCOMPARE(failureCode(std::move(first)), QStringLiteral("(answered)"));
        awaitTask(std::move(close));
        QCOMPARE(plugin.renderer.rendered(), QList<int>{0});
    }

    // A render that never ends fails the caller as "timeout" instead of holding it for ever, and the renders
    // that waited behind it leave the queue with it; once the worker is free, pages render again.
    void renderTimeLimit() {
        GatedPdf plugin(std::chrono::milliseconds(1000));
        plugin.renderer.shut();
        auto stuck = plugin.render(0);
        auto behind = plugin.render(1);
        QCOMPARE(failureCode(std::move(stuck)), QStringLiteral("timeout"));
        QCOMPARE(failureCode(std::move(behind)), QStringLiteral("timeout"));
        plugin.renderer.release();
        QTRY_COMPARE(plugin.renderer.rendered(), QList<int>{0});
        QCOMPARE(failureCode(plugin.render(2)), QStringLiteral("(answered)"));
        QCOMPARE(plugin.renderer.rendered(), (QList<int>{0, 2}));
    }

    // Quitting while a page renders for ever returns after a moment: waiting calls fail as "closed" at once,
    // and the worker finishes the page on its own afterwards.
    void quickStopWithARenderUnderWay() {
        GatedPdf plugin;
        plugin.renderer.shut();
        auto stuck = plugin.render(0);
        QTRY_COMPARE(plugin.renderer.started(), 1);
        auto waiting = plugin.render(1);
        QElapsedTimer clock;
        clock.start();
        plugin.engine.shutdown();
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(failureCode(std::move(waiting)), QStringLiteral("closed"));
        plugin.renderer.release();
        QCOMPARE(failureCode(std::move(stuck)), QStringLiteral("(answered)"));
        QCOMPARE(plugin.renderer.rendered(), QList<int>{0});
    }

    // An engine that shuts down with documents open frees them and ends its worker.
    void shutdownWithOpenDocuments() {
        auto engine = std::make_unique<engine::Engine>(engine::Engine::Project{});
        host::registerPlugins(*engine);
        const auto pdf = engine->methodChannel(engine::channels::pdf);
        awaitTask(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(2))));
        awaitTask(pdf.invoke(QStringLiteral("open"), openArgs(samplePdf(1))));
        engine.reset();
        QCOMPARE(failureCode(pdf.invoke(QStringLiteral("close"), QVariantMap{{QStringLiteral("documentId"), 1}})),
                 QStringLiteral("missing-plugin"));
    }
};

QTEST_MAIN(TestPdfPlugin)
#include "tst_pdf_plugin.moc"
