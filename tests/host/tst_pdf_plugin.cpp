#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/host_window.h"
#include "tests/support/await_task.h"
#include "tests/support/pdf_samples.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVariantMap>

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
