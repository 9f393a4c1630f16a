#include "core/components/ui/pdf_bytes_view.h"
#include "core/components/ui/spinner.h"
#include "core/i18n/app_translations.h"
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/pdf/pdf_plugin.h"
#include "tests/support/page_test.h"
#include "tests/support/pdf_samples.h"

#include <QCoro/QCoroSignal>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QString kOpenError = QStringLiteral("تعذّر عرض ملف PDF");
const QString kPageError = QStringLiteral("تعذّر عرض الصفحة");

// Lets queued answers reach their callers (awaited signals resume coroutines through the event loop).
void settle() {
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// The answer to one call on the fake channel, given when the test says so.
class Reply : public QObject {
    Q_OBJECT

public:
    void answer(const QVariant& value) {
        _value = value;
        _settle();
    }
    void fail(const QString& code) {
        _error = code;
        _settle();
    }
    bool settled() const { return _settled; }
    const QVariant& value() const { return _value; }
    const QString& error() const { return _error; }

Q_SIGNALS:
    void done();

private:
    void _settle() {
        if (std::exchange(_settled, true))
            return;
        Q_EMIT done();
    }
    QVariant _value;
    QString _error;
    bool _settled = false;
};

// A page image in the sample colour of `page` (from 1).
QImage pageImage(int page) {
    QImage image(300, 420, QImage::Format_RGB32);
    image.fill(samplePageColour(page));
    return image;
}

// The PDF channel answered by the test: every call is recorded; opens and closes are answered at once unless
// held, renders wait for the test unless answered automatically.
class FakePdf {
public:
    struct Call {
        QString method;
        QVariantMap args;
        std::shared_ptr<Reply> reply;
    };

    bool holdOpens = false;
    bool autoRender = false;
    int pageCount = 5;

    FakePdf() {
        _engine.messenger().setMethodHandler(engine::channels::pdf, [this](QString method, QVariant args) {
            return _handle(std::move(method), args.toMap());
        });
    }

    // Calls still waiting fail, so that no caller is left suspended.
    ~FakePdf() {
        _closing = true;
        for (auto& call : _calls)
            call.reply->fail(QStringLiteral("closed"));
    }

    engine::MethodChannel channel() { return _engine.methodChannel(engine::channels::pdf); }

    QList<Call> calls(const QString& method) const {
        QList<Call> found;
        for (const auto& call : _calls)
            if (call.method == method)
                found << call;
        return found;
    }
    QList<Call> pending(const QString& method) const {
        QList<Call> found;
        for (const auto& call : calls(method))
            if (!call.reply->settled())
                found << call;
        return found;
    }
    // Answers a render with the picture of the page it asked for; the callers have it on return.
    void answerRender(const Call& call) {
        call.reply->answer(pageImage(call.args.value(QStringLiteral("page")).toInt() + 1));
        settle();
    }
    void answer(const Call& call, const QVariant& value) {
        call.reply->answer(value);
        settle();
    }
    void fail(const Call& call, const QString& code) {
        call.reply->fail(code);
        settle();
    }

private:
    QVariantMap _opened() {
        QVariantMap opened;
        opened.insert(QStringLiteral("documentId"), _nextId++);
        opened.insert(QStringLiteral("pageCount"), pageCount);
        return opened;
    }

    QCoro::Task<QVariant> _handle(QString method, QVariantMap args) {
        if (_closing)
            throw engine::PlatformException(QStringLiteral("closed"), QStringLiteral("closed"));
        Call call;
        call.method = method;
        call.args = args;
        call.reply = std::make_shared<Reply>();
        _calls.push_back(call);
        std::shared_ptr<Reply> reply = call.reply;
        if (method == QLatin1String("open") && !holdOpens)
            reply->answer(_opened());
        else if (method == QLatin1String("close"))
            reply->answer(QVariant());
        else if (method == QLatin1String("render") && autoRender)
            answerRender(call);
        if (!reply->settled())
            co_await qCoro(reply.get(), &Reply::done);
        if (!reply->error().isEmpty())
            throw engine::PlatformException(reply->error(), reply->error());
        co_return reply->value();
    }

public:
    // Answers a held open as the plug-in would.
    void answerOpen(const Call& call) {
        call.reply->answer(_opened());
        settle();
    }

private:
    engine::Engine _engine{{}};
    QList<Call> _calls;
    int _nextId = 1;
    bool _closing = false;
};

bool near(QColor actual, QColor expected, int tolerance = 10) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QColor centreColour(QWidget* view) {
    const QImage picture = view->grab().toImage();
    return picture.pixelColor(picture.rect().center());
}

// The view on a dark stage, as the classroom and the file viewer show it.
struct Stage {
    std::unique_ptr<QWidget> frame = std::make_unique<QWidget>();
    PdfBytesView* view;

    explicit Stage(engine::MethodChannel channel, QSize size = {480, 360}) {
        frame->setAutoFillBackground(true);
        QPalette dark = frame->palette();
        dark.setColor(QPalette::Window, QColor::fromRgba(0xFF0B2545));
        frame->setPalette(dark);
        auto* layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new PdfBytesView(std::move(channel));
        layout->addWidget(view);
        frame->resize(size);
        frame->show();
    }
};

} // namespace

class TestPdfBytesView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { usePageTheme(); }

    // Against the real plug-in: the count is reported, pages show, and a page beyond either end shows the
    // nearest one.
    void showsThePagesOfADocument() {
        engine::Engine engine({});
        host::registerPdfPlugin(engine.registrarFor(engine::channels::plugins::pdf));
        Stage stage(engine.methodChannel(engine::channels::pdf));
        PdfBytesView* view = stage.view;
        QSignalSpy counts(view, &PdfBytesView::pageCountChanged);
        QSignalSpy shown(view, &PdfBytesView::pageShown);
        view->setBytes(samplePdf(5));
        QVERIFY(view->findChild<Spinner*>()->isVisible());
        QTRY_COMPARE(view->shownPage(), 1);
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.at(0).at(0).toInt(), 5);
        QVERIFY(!view->findChild<Spinner*>()->isVisible());
        QVERIFY(near(centreColour(view), samplePageColour(1)));
        QTRY_COMPARE(shown.count(), 1);
        keepPicture(stage.frame.get(), QStringLiteral("pdf_view_page"));

        view->setPage(3);
        QTRY_COMPARE(view->shownPage(), 3);
        QVERIFY(near(centreColour(view), samplePageColour(3)));
        view->setPage(9);
        QTRY_COMPARE(view->shownPage(), 5);
        view->setPage(-2);
        QTRY_COMPARE(view->shownPage(), 1);
        QVERIFY(view->errorText().isEmpty());
    }

    void largeDocument() {
        engine::Engine engine({});
        host::registerPdfPlugin(engine.registrarFor(engine::channels::plugins::pdf));
        Stage stage(engine.methodChannel(engine::channels::pdf));
        PdfBytesView* view = stage.view;
        view->setBytes(samplePdf(300));
        QTRY_COMPARE(view->shownPage(), 1);
        QCOMPARE(view->pageCount(), 300);
        view->setPage(300);
        QTRY_COMPARE(view->shownPage(), 300);
        QVERIFY(near(centreColour(view), samplePageColour(300)));
        view->setPage(301);
        QTest::qWait(0);
        QCOMPARE(view->shownPage(), 300);
    }

    void unreadableBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray pdf = samplePdf(3);
        QTest::newRow("not a PDF") << QByteArray("<html>not a pdf</html>");
        QTest::newRow("truncated") << pdf.left(pdf.size() * 2 / 3);
        QTest::newRow("0 bytes") << QByteArray("");
    }
    void unreadableBytes() {
        QFETCH(QByteArray, bytes);
        engine::Engine engine({});
        host::registerPdfPlugin(engine.registrarFor(engine::channels::plugins::pdf));
        Stage stage(engine.methodChannel(engine::channels::pdf));
        QSignalSpy counts(stage.view, &PdfBytesView::pageCountChanged);
        stage.view->setBytes(bytes);
        QTRY_COMPARE(stage.view->errorText(), kOpenError);
        QCOMPARE(counts.count(), 0);
        QVERIFY(!stage.view->findChild<Spinner*>()->isVisible());
        if (QTest::currentDataTag() == QByteArray("truncated"))
            keepPicture(stage.frame.get(), QStringLiteral("pdf_view_error"));
    }

    // A failure shown in one language reads in the next one the user picks.
    void errorsFollowTheLanguage() {
        FakePdf pdf;
        Stage stage(pdf.channel());
        stage.view->setBytes("%PDF-sample");
        pdf.fail(pdf.pending(QStringLiteral("render")).first(), QStringLiteral("render-failed"));
        QCOMPARE(stage.view->errorText(), kPageError);
        AppTranslations translations;
        translations.apply(QStringLiteral("en"), false);
        QCOMPARE(stage.view->errorText(), QStringLiteral("The page couldn't be shown"));
        QTRY_COMPARE(stage.view->accessibleName(), QStringLiteral("PDF viewer"));
        usePageTheme(QStringLiteral("en"));
        keepPicture(stage.frame.get(), QStringLiteral("pdf_view_error_en"));
        usePageTheme();
        translations.apply(QStringLiteral("ar"), true);
        QCOMPARE(stage.view->errorText(), kPageError);
    }

    // Turning from page 2 to page 3 keeps page 2 on screen until page 3 is ready.
    void previousPageStaysUntilTheNextIsReady() {
        FakePdf pdf;
        Stage stage(pdf.channel());
        PdfBytesView* view = stage.view;
        QSignalSpy shown(view, &PdfBytesView::pageShown);
        view->setPage(2);
        view->setBytes("%PDF-sample");
        QCOMPARE(pdf.pending(QStringLiteral("render")).size(), 1);
        pdf.answerRender(pdf.pending(QStringLiteral("render")).first());
        QCOMPARE(view->shownPage(), 2);

        view->setPage(3);
        QCOMPARE(pdf.pending(QStringLiteral("render")).size(), 1);
        QCOMPARE(pdf.pending(QStringLiteral("render")).first().args.value(QStringLiteral("page")).toInt(), 2);
        QVERIFY(near(centreColour(view), samplePageColour(2)));
        QVERIFY(!view->findChild<Spinner*>()->isVisible());
        pdf.answerRender(pdf.pending(QStringLiteral("render")).first());
        QVERIFY(near(centreColour(view), samplePageColour(3)));
        QTRY_COMPARE(shown.count(), 2);
        QCOMPARE(shown.last().at(0).toInt(), 3);
    }

    // After a page fails, the error stays even when another page would render; new bytes clear it.
    void renderFailureStaysUntilNewBytes() {
        FakePdf pdf;
        Stage stage(pdf.channel());
        PdfBytesView* view = stage.view;
        view->setBytes("%PDF-first");
        pdf.answerRender(pdf.pending(QStringLiteral("render")).first());
        view->setPage(2);
        pdf.fail(pdf.pending(QStringLiteral("render")).first(), QStringLiteral("render-failed"));
        QCOMPARE(view->errorText(), kPageError);
        view->setPage(3);
        QCOMPARE(pdf.pending(QStringLiteral("render")).size(), 0);
        QCOMPARE(view->errorText(), kPageError);
        view->setBytes("%PDF-first"); // the same bytes again change nothing
        QCOMPARE(view->errorText(), kPageError);

        view->setBytes("%PDF-second");
        QVERIFY(view->errorText().isEmpty());
        QCOMPARE(pdf.calls(QStringLiteral("open")).size(), 2);
        pdf.answerRender(pdf.pending(QStringLiteral("render")).first());
        QCOMPARE(view->shownPage(), 3);
        QVERIFY(near(centreColour(view), samplePageColour(3)));
    }

    // New bytes while a page of the old document renders: that page never shows.
    void newBytesDiscardARunningRender() {
        FakePdf pdf;
        Stage stage(pdf.channel());
        PdfBytesView* view = stage.view;
        view->setBytes("%PDF-first");
        const FakePdf::Call oldRender = pdf.pending(QStringLiteral("render")).first();
        view->setBytes("%PDF-second");
        QCOMPARE(pdf.calls(QStringLiteral("close")).size(), 1);
        QCOMPARE(pdf.calls(QStringLiteral("close")).first().args.value(QStringLiteral("documentId")).toInt(), 1);
        QCOMPARE(pdf.calls(QStringLiteral("open")).size(), 2);
        pdf.answer(oldRender, pageImage(4));
        QCOMPARE(view->shownPage(), 0);
        QVERIFY(view->image().isNull());
        const auto renders = pdf.pending(QStringLiteral("render"));
        QCOMPARE(renders.size(), 1);
        QCOMPARE(renders.first().args.value(QStringLiteral("documentId")).toInt(), 2);
        pdf.answerRender(renders.first());
        QCOMPARE(view->shownPage(), 1);
    }

    // A document that opens after the view moved on (new bytes, or the view gone) is closed at once; the view's
    // end closes its document.
    void documentsAreClosed() {
        FakePdf pdf;
        pdf.holdOpens = true;
        pdf.autoRender = true;
        auto stage = std::make_unique<Stage>(pdf.channel());
        stage->view->setBytes("%PDF-first");
        stage->view->setBytes("%PDF-second");
        const auto opens = pdf.pending(QStringLiteral("open"));
        QCOMPARE(opens.size(), 2);
        pdf.answerOpen(opens.at(1)); // document 1: the second bytes
        QCOMPARE(stage->view->shownPage(), 1);
        pdf.answerOpen(opens.at(0)); // document 2 comes late
        QCOMPARE(pdf.calls(QStringLiteral("close")).size(), 1);
        QCOMPARE(pdf.calls(QStringLiteral("close")).last().args.value(QStringLiteral("documentId")).toInt(), 2);

        stage->view->setBytes("%PDF-third"); // closes document 1, opens a third one, held
        QCOMPARE(pdf.calls(QStringLiteral("close")).last().args.value(QStringLiteral("documentId")).toInt(), 1);
        stage.reset();
        pdf.answerOpen(pdf.pending(QStringLiteral("open")).first()); // document 3, for a view that is gone
        QCOMPARE(pdf.calls(QStringLiteral("close")).last().args.value(QStringLiteral("documentId")).toInt(), 3);

        auto another = std::make_unique<Stage>(pdf.channel());
        another->view->setBytes("%PDF-fourth");
        pdf.answerOpen(pdf.pending(QStringLiteral("open")).first());
        another.reset();
        QCOMPARE(pdf.calls(QStringLiteral("close")).last().args.value(QStringLiteral("documentId")).toInt(), 4);
    }

    // Pages turned while one renders: only the newest is rendered next; turning back to the page on screen
    // needs no render at all.
    void fastTurnsRenderOnlyTheNewestPage() {
        FakePdf pdf;
        Stage stage(pdf.channel());
        PdfBytesView* view = stage.view;
        view->setBytes("%PDF-sample");
        pdf.answerRender(pdf.pending(QStringLiteral("render")).first());
        for (int page = 2; page <= 5; ++page)
            view->setPage(page);
        QCOMPARE(pdf.pending(QStringLiteral("render")).size(), 1);
        pdf.answerRender(pdf.pending(QStringLiteral("render")).first()); // page 2: stale
        QCOMPARE(view->shownPage(), 1);
        const auto next = pdf.pending(QStringLiteral("render"));
        QCOMPARE(next.size(), 1);
        QCOMPARE(next.first().args.value(QStringLiteral("page")).toInt(), 4);
        pdf.answerRender(next.first());
        QCOMPARE(view->shownPage(), 5);

        view->setPage(2);
        view->setPage(5);
        pdf.answerRender(pdf.pending(QStringLiteral("render")).first());
        QCOMPARE(pdf.pending(QStringLiteral("render")).size(), 0);
        QCOMPARE(view->shownPage(), 5);
        QCOMPARE(pdf.calls(QStringLiteral("render")).size(), 4);

        // Away and back while a page renders: that page is still the one wanted.
        view->setPage(1);
        view->setPage(3);
        view->setPage(1);
        pdf.answerRender(pdf.pending(QStringLiteral("render")).first());
        QCOMPARE(view->shownPage(), 1);
        QCOMPARE(pdf.pending(QStringLiteral("render")).size(), 0);
        QCOMPARE(pdf.calls(QStringLiteral("render")).size(), 5);
    }

    // A caller that picks the page when it learns the count (the file viewer) causes one render, not two.
    void pageChosenOnTheCount() {
        FakePdf pdf;
        Stage stage(pdf.channel());
        PdfBytesView* view = stage.view;
        connect(view, &PdfBytesView::pageCountChanged, view, [view](int count) { view->setPage(count); });
        view->setBytes("%PDF-sample");
        QCOMPARE(pdf.calls(QStringLiteral("render")).size(), 1);
        pdf.answerRender(pdf.pending(QStringLiteral("render")).first());
        QCOMPARE(view->shownPage(), 5);
        QCOMPARE(pdf.calls(QStringLiteral("render")).size(), 1);
    }

    // A page chosen while the document opens is the first one rendered.
    void pageChosenWhileOpening() {
        FakePdf pdf;
        pdf.holdOpens = true;
        pdf.pageCount = 10;
        Stage stage(pdf.channel());
        stage.view->setBytes("%PDF-sample");
        stage.view->setPage(4);
        pdf.answerOpen(pdf.pending(QStringLiteral("open")).first());
        QCOMPARE(pdf.calls(QStringLiteral("render")).size(), 1);
        QCOMPARE(pdf.calls(QStringLiteral("render")).first().args.value(QStringLiteral("page")).toInt(), 3);
    }

    void keyboardZoom_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("zoom");
        QTest::newRow("+") << "+" << 1.25;
        QTest::newRow("= (+ without shift)") << "=" << 1.25;
        QTest::newRow("+ then -") << "+-" << 1.0;
        QTest::newRow("- at 1") << "-" << 1.0;
        QTest::newRow("+ up to the limit") << "++++++++++++" << 5.0;
        QTest::newRow("0 resets") << "+++0" << 1.0;
    }
    void keyboardZoom() {
        QFETCH(QString, keys);
        QFETCH(double, zoom);
        FakePdf pdf;
        pdf.autoRender = true;
        Stage stage(pdf.channel());
        stage.view->setBytes("%PDF-sample");
        QTest::keyClicks(stage.view, keys);
        QCOMPARE(stage.view->zoom(), zoom);
        QTest::keyClick(stage.view, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(stage.view->zoom(), 1.0);
    }

    // Zooming keeps the point under the pointer in place; dragging a zoomed page moves it no further than its
    // edges; pinches and double clicks zoom as well.
    void zoomAndPan() {
        FakePdf pdf;
        Stage stage(pdf.channel(), {400, 400});
        PdfBytesView* view = stage.view;
        view->setBytes("%PDF-sample");
        // A page in four quarters: red, green / blue, yellow.
        QImage quarters(400, 400, QImage::Format_RGB32);
        {
            QPainter painter(&quarters);
            painter.fillRect(0, 0, 200, 200, Qt::red);
            painter.fillRect(200, 0, 200, 200, Qt::green);
            painter.fillRect(0, 200, 200, 200, Qt::blue);
            painter.fillRect(200, 200, 200, 200, Qt::yellow);
        }
        pdf.answer(pdf.pending(QStringLiteral("render")).first(), quarters);
        QCOMPARE(centreColour(view).red() > 0, true);

        // Ctrl + wheel over the red quarter, five notches in: the view shows nothing but red around the pointer.
        const QPointF pointer(100, 100);
        for (int i = 0; i < 12; ++i) {
            QWheelEvent wheel(pointer, view->mapToGlobal(pointer), {}, QPoint(0, 120), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
        }
        QCOMPARE(view->zoom(), PdfBytesView::kMaxZoom);
        QImage picture = view->grab().toImage();
        QCOMPARE(picture.pixelColor(100, 100), QColor(Qt::red));
        QCOMPARE(picture.pixelColor(10, 10), QColor(Qt::red));

        // Dragged far up and to the left: the bottom-right corner (yellow) comes into view, and no further.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(390, 390));
        QTest::mouseMove(view, QPoint(-3000, -3000));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(-3000, -3000));
        picture = view->grab().toImage();
        QCOMPARE(picture.pixelColor(395, 395), QColor(Qt::yellow));
        QCOMPARE(view->panOffset(), QPointF(400 * (1 - PdfBytesView::kMaxZoom), 400 * (1 - PdfBytesView::kMaxZoom)));

        view->resetZoom();
        // At zoom 1 a drag moves nothing.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(view, QPoint(100, 100));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(view->panOffset(), QPointF());

        // A touchpad pinch of +50 %.
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(300, 300),
                                  QPointF(300, 300), view->mapToGlobal(QPointF(300, 300)), 0.5, {});
        QApplication::sendEvent(view, &pinch);
        QCOMPARE(view->zoom(), 1.5);
        QCOMPARE(view->grab().toImage().pixelColor(300, 300), QColor(Qt::yellow));

        // A double click zooms in where it is, a second one back out.
        view->resetZoom();
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(300, 100));
        QCOMPARE(view->zoom(), PdfBytesView::kDoubleClickZoom);
        QCOMPARE(view->grab().toImage().pixelColor(300, 100), QColor(Qt::green));
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(300, 100));
        QCOMPARE(view->zoom(), 1.0);
    }

    // New bytes show the new document unzoomed.
    void newBytesResetTheZoom() {
        FakePdf pdf;
        pdf.autoRender = true;
        Stage stage(pdf.channel());
        stage.view->setBytes("%PDF-first");
        QTest::keyClicks(stage.view, QStringLiteral("++"));
        QVERIFY(stage.view->zoom() > 1);
        stage.view->setBytes("%PDF-second");
        QCOMPARE(stage.view->zoom(), 1.0);
    }
};

QTEST_MAIN(TestPdfBytesView)
#include "tst_pdf_bytes_view.moc"
