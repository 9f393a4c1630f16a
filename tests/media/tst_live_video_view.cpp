// The live video view widget: fitted without cropping, the own camera mirrored, an empty area without video,
// and the same widget following its view as the video comes and goes.
#include "features/live_classroom/ui/live_video_view.h"
#include "tests/support/page_test.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Left half red, right half blue: mirroring swaps them.
QImage halves(QSize size) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixelColor(x, y, Qt::blue);
    return image;
}

} // namespace

class TestLiveVideoView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fitsWithoutCroppingAndTellsItsSize() {
        auto view = std::make_shared<RtcVideoView>(12);
        LiveVideoView widget(view);
        widget.resize(400, 200);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QCOMPARE(view->targetSize(), QSize(400, 200) * widget.devicePixelRatioF());

        view->setFrame(halves(QSize(320, 240)));
        QVERIFY(widget.showsVideo());
        // 4:3 in 400×200: full height, centred, bars at the sides.
        QCOMPARE(widget.frameRect(), QRect(QPoint(67, 0), QSize(266, 200)));
        const QImage shot = widget.grab().toImage();
        QCOMPARE(shot.pixelColor(80, 100), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(320, 100), QColor(Qt::blue));
        keepPicture(&widget, u"live_video_view_remote"_s);
    }

    void mirrorsTheOwnCamera() {
        auto own = std::make_shared<RtcVideoView>(std::nullopt);
        LiveVideoView widget(own);
        widget.resize(320, 240);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        own->setFrame(halves(QSize(320, 240)));
        const QImage shot = widget.grab().toImage();
        QCOMPARE(shot.pixelColor(40, 120), QColor(Qt::blue));
        QCOMPARE(shot.pixelColor(280, 120), QColor(Qt::red));
        keepPicture(&widget, u"live_video_view_own"_s);
    }

    void anEmptyAreaWithoutVideoThenThePictureBack() {
        QWidget tile;
        tile.setAutoFillBackground(true);
        QPalette palette = tile.palette();
        palette.setColor(QPalette::Window, Qt::darkGreen);
        tile.setPalette(palette);
        auto view = std::make_shared<RtcVideoView>(12);
        auto* widget = new LiveVideoView(view, &tile);
        widget->setGeometry(0, 0, 200, 150);
        tile.resize(200, 150);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QSignalSpy changed(widget, &LiveVideoView::videoChanged);

        QCOMPARE(widget->size(), QSize(200, 150)); // the full area, nothing painted on it
        QCOMPARE(tile.grab().toImage().pixelColor(100, 75), QColor(Qt::darkGreen));
        view->setFrame(halves(QSize(200, 150)));
        QCOMPARE(tile.grab().toImage().pixelColor(20, 75), QColor(Qt::red));
        view->clear(); // camera muted
        QCOMPARE(tile.grab().toImage().pixelColor(20, 75), QColor(Qt::darkGreen));
        view->setFrame(halves(QSize(200, 150))); // unmuted: the same widget shows it again
        QCOMPARE(tile.grab().toImage().pixelColor(20, 75), QColor(Qt::red));
        QCOMPARE(changed.size(), 3);
    }
};

QTEST_MAIN(TestLiveVideoView)
#include "tst_live_video_view.moc"
