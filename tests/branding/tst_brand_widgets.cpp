/*
 * Tests the brand picture, logo and watermark widgets by building them over small pictures made in
 * memory, files in temporary directories and a local fake HTTP server, then checking their state,
 * geometry and drawn pixels. The logo tests work on one process-wide logo: setPath names the file
 * and drops what was read, preload starts a read ahead, and image and pixmap hand over the result.
 * That path carries over from one test to the next unless reset, so it is put back after each. The
 * web picture tests that build widgets go through a shared cache, while the TLS and redirect tests
 * make caches of their own.
 */
#include "core/branding/ui/brand_image.h"
#include "core/branding/ui/brand_logo.h"
#include "core/branding/ui/brand_watermark.h"
#include "core/branding/ui/logo_pixels.h"
#include "core/branding/ui/network_image_cache.h"
#include "core/components/ui/material_icons.h"
#include "core/network/api_config.h"
#include "core/theme/ui/app_fonts.h"
#include "tests/network/tls_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/http_fake.h"
#include "tests/support/page_test.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A w×h picture in one colour, as PNG bytes (or in another format).
QByteArray pngBytes(int w, int h, QColor colour, const char* format = "PNG") {
    // Four channels let a see-through colour survive in PNG; a format without alpha, such as JPG,
    // keeps only the colour.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// True only if the file opened and took the full byte count. The file closes when the function
// returns, so a reader that opens the path afterwards finds the whole content.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The type says PNG whatever the bytes hold, so a caller needing another type builds its own
// address.
QString dataUrl(const QByteArray& bytes) {
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The label is returned without a parent, and each caller hands it straight or shortly after to
// one BrandImage. Make a new one for each view, since a widget can sit in only one parent.
QLabel* fallbackIcon() {
    auto* label = new QLabel(QStringLiteral("person"));
    label->setObjectName(QStringLiteral("fallbackIcon"));
    label->setFont(materialicons::font(24));
    return label;
}

// Status and delay stay as HttpFake sets them; a handler that wants a slow answer changes the
// delay on the returned copy.
HttpFake::Reply picture(const QByteArray& bytes) {
    HttpFake::Reply reply;
    reply.body = bytes;
    reply.contentType = "image/png";
    return reply;
}

// The widget drawn on a transparent sheet (no window background), for pixel checks.
QImage render(QWidget& widget) {
    // Most widgets drawn here were never shown, so style and font have to be applied before the
    // drawing. Leaving DrawWindowBackground out of the flags keeps unpainted pixels at alpha 0,
    // which the transparency checks rely on.
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares colour only, each channel on its own: with the default tolerance a red of 243 matches
// 255 and 242 does not. Alpha is ignored, so a caller to whom transparency matters checks qAlpha
// as well.
bool near(QRgb actual, QColor expected, int tolerance = 12) {
    return std::abs(qRed(actual) - expected.red()) <= tolerance &&
           std::abs(qGreen(actual) - expected.green()) <= tolerance &&
           std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the slot of the same name, which then runs once per row.
class TestBrandWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so that the icon font is there when fallback glyphs are
    // drawn and their pixels counted.
    void initTestCase() { loadApplicationFonts(); }
    // Runs after each test and each data row, also when a failed check left the test early.
    // Without it a missing or temporary logo path would leak into the tests that expect the
    // packaged logo.
    void cleanup() { brandlogo::setPath(brandlogo::defaultPath()); }

    void brandImageChoosesBySource_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("shown");
        const QByteArray png = pngBytes(8, 8, Qt::red);
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("data URL") << dataUrl(png) << true;
        // PNG bytes under a webp label still show: the address has to name an image type, but the
        // bytes decide how they are decoded.
        QTest::newRow("data URL, other type")
            << QStringLiteral("data:image/webp;base64,") + QString::fromLatin1(png.toBase64()) << true;
        // The characters * and # lie outside the Base64 alphabet, so decoding has to be strict; a
        // lenient decoder would skip them and go on with the rest.
        QTest::newRow("invalid Base64") << QStringLiteral("data:image/png;base64,iVBOR*#not-base64") << false;
        // Sound Base64 of an image type whose bytes are plain text, so it is the picture decoding
        // that fails here.
        QTest::newRow("Base64 of no picture")
            << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("hello world").toBase64())
            << false;
        QTest::newRow("no comma") << QStringLiteral("data:image/png;base64") << false;
        QTest::newRow("not an image type")
            << QStringLiteral("data:text/plain;base64,") + QString::fromLatin1(png.toBase64()) << false;
        // Plain http is accepted for loopback only, so this address goes to the fallback at once,
        // with no loading state and no request.
        QTest::newRow("plain http elsewhere") << QStringLiteral("http://example.org/parent.png") << false;
        QTest::newRow("other scheme") << QStringLiteral("ftp://example.org/parent.png") << false;
        QTest::newRow("file path") << QStringLiteral("assets/branding/logo.png") << false;
    }
    void brandImageChoosesBySource() {
        QFETCH(QString, source);
        QFETCH(bool, shown);
        BrandImage image(source, fallbackIcon(), 48);
        // Checked right after construction with no event loop turn between, so a data URL or a
        // refused source must be settled in the constructor.
        QCOMPARE(image.state(), shown ? BrandImage::State::image : BrandImage::State::fallback);
        // The view is never shown, so isVisible would be false in either case; isVisibleTo tells
        // whether the fallback would appear along with its parent.
        QCOMPARE(image.fallback()->isVisibleTo(&image), !shown);
        // The view keeps the side it was given, 48, while image() below holds the picture at its
        // natural 8 by 8.
        QCOMPARE(image.size(), QSize(48, 48));
        if (shown)
            QCOMPARE(image.image().size(), QSize(8, 8));
    }

    // "contain": a wide picture fills the width and leaves bands above and below.
    void brandImageFitsThePictureInside() {
        // 40 by 20 in a square of 80 is scaled by 2 to 80 by 40 and covers rows 20 to 59. Row 40
        // is therefore red out to the edge, while rows 5 and 75 lie in the empty bands.
        BrandImage image(dataUrl(pngBytes(40, 20, Qt::red)), fallbackIcon(), 80);
        const QImage drawn = render(image);
        QVERIFY(near(drawn.pixel(40, 40), Qt::red));
        QVERIFY(near(drawn.pixel(2, 40), Qt::red));
        QCOMPARE(qAlpha(drawn.pixel(40, 5)), 0);
        QCOMPARE(qAlpha(drawn.pixel(40, 75)), 0);

        // Clearing the source must drop the old picture too: the pixel at (2, 40), red a moment
        // ago, is transparent again because the fallback icon does not reach that far.
        image.setSource(QString());
        QCOMPARE(image.state(), BrandImage::State::fallback);
        QCOMPARE(qAlpha(render(image).pixel(2, 40)), 0);
    }

    // Pictures from the web: fetched once, shared by every view of the same address, the fallback meanwhile
    // and for good when the address fails.
    void brandImageFetchesWebPicturesOnce() {
        HttpFake server;
        QVERIFY(server.start() != 0);
        server.on("GET", QStringLiteral("/pictures/parent.png"), [](const HttpFake::Request&) {
            HttpFake::Reply reply = picture(pngBytes(16, 16, Qt::blue));
            // The delay keeps the first request open while the second view asks for the same
            // address, so the two have to share it.
            reply.delay = std::chrono::milliseconds(20);
            return reply;
        });
        const QString address = server.baseUrl() + QStringLiteral("/pictures/parent.png");

        BrandImage first(address, fallbackIcon(), 48);
        BrandImage second(address, fallbackIcon(), 48);
        // No event loop has run since construction, so the answer cannot have been handled yet;
        // the QTRY checks below run the loop until it is.
        QCOMPARE(first.state(), BrandImage::State::loading);
        QVERIFY(first.fallback()->isVisibleTo(&first));
        QTRY_COMPARE(first.state(), BrandImage::State::image);
        QTRY_COMPARE(second.state(), BrandImage::State::image);
        QCOMPARE(first.image().size(), QSize(16, 16));

        // Built after the picture arrived, this view must take it from the cache within its
        // constructor, since nothing waits before the check. The count of 1 then covers three
        // views.
        BrandImage later(address, fallbackIcon(), 48);
        QCOMPARE(later.state(), BrandImage::State::image);
        QCOMPARE(server.count("GET", QStringLiteral("/pictures/parent.png")), 1);

        // No handler is registered for this path. The view starts without a picture and has to end
        // in the fallback state instead of staying in loading.
        BrandImage missing(server.baseUrl() + QStringLiteral("/pictures/none.png"), fallbackIcon(), 48);
        QTRY_COMPARE(missing.state(), BrandImage::State::fallback);
        QVERIFY(missing.fallback()->isVisibleTo(&missing));
    }

    // A view closed while its picture is on the way is left alone when the picture arrives.
    void brandImageClosedWhileLoading() {
        HttpFake server;
        QVERIFY(server.start() != 0);
        server.on("GET", QStringLiteral("/pictures/slow.png"), [](const HttpFake::Request&) {
            HttpFake::Reply reply = picture(pngBytes(4, 4, Qt::green));
            reply.delay = std::chrono::milliseconds(20);
            return reply;
        });
        const QUrl address(server.baseUrl() + QStringLiteral("/pictures/slow.png"));
        auto* image = new BrandImage(address.toString(), fallbackIcon(), 48);
        // Deleted before the event loop has run, so the view goes while its picture is still
        // awaited.
        delete image;
        // Asking the shared cache for the same address and waiting runs the event loop until the
        // picture is there. A completion that still touched the deleted view would do so during
        // this wait.
        QVERIFY(!awaitTask(NetworkImageCache::shared().load(address)).isNull());
    }

    // https pictures are checked against the trusted certificates; a server that is not trusted gives nothing.
    void webPicturesOverTlsAreVerified() {
        TlsFixture tls;
        QVERIFY2(tls.make(), qPrintable(tls.error));
        HttpFake server;
        // The certificate and key are set before start, and baseUrl then gives an https address,
        // as the scheme check below confirms.
        server.useTls(tls.serverCertificate, tls.serverKey);
        QVERIFY(server.start() != 0);
        server.on("GET", QStringLiteral("/pictures/teacher.png"),
                  [](const HttpFake::Request&) { return picture(pngBytes(8, 8, Qt::yellow)); });
        const QUrl address(server.baseUrl() + QStringLiteral("/pictures/teacher.png"));
        QCOMPARE(address.scheme(), QStringLiteral("https"));

        // A cache built without settings does not know the fixture's certificate authority, so the
        // handshake fails. The count of 0 shows that the request itself was never sent.
        NetworkImageCache untrusting;
        QVERIFY(awaitTask(untrusting.load(address)).isNull());
        QCOMPARE(server.count("GET", QStringLiteral("/pictures/teacher.png")), 0);

        // The same address loads once the cache gets TLS settings that name the fixture's
        // authority file, so the refusal above came from trust and not from the server.
        NetworkImageCache trusting(ApiConfig::fromSettings(server.baseUrl(), tls.caFile).tls);
        QCOMPARE(awaitTask(trusting.load(address)).size(), QSize(8, 8));
        QVERIFY(!trusting.cached(address).isNull());
    }

    // A redirect may not lead from loopback to plain http elsewhere.
    void redirectsKeepToTheSameRule() {
        HttpFake server;
        QVERIFY(server.start() != 0);
        server.on("GET", QStringLiteral("/pictures/moved.png"), [](const HttpFake::Request&) {
            HttpFake::Reply reply;
            reply.status = 302;
            reply.body = "<a>moved</a>";
            reply.contentType = "text/html";
            return reply;
        });
        // QHttpServerResponder cannot add a Location header through HttpFake; without one Qt treats the
        // answer as a failure, which must show as no picture either way.
        NetworkImageCache cache;
        QVERIFY(awaitTask(cache.load(QUrl(server.baseUrl() + QStringLiteral("/pictures/moved.png")))).isNull());
        // isAllowed judges the address alone, without contacting it: plain http is refused for a
        // remote host and accepted for IPv6 loopback, here with a port, while https passes for a
        // remote host.
        QVERIFY(!NetworkImageCache::isAllowed(QUrl(QStringLiteral("http://192.0.2.7/p.png"))));
        QVERIFY(NetworkImageCache::isAllowed(QUrl(QStringLiteral("http://[::1]:8080/p.png"))));
        QVERIFY(NetworkImageCache::isAllowed(QUrl(QStringLiteral("https://cdn.example.org/p.png"))));
    }

    void brandLogoShowsThePackagedLogo() {
        // Checked first, with the path in the message, so that a missing packaged file is reported
        // as such and not as a wrong pixel further down.
        QVERIFY2(!brandlogo::image().isNull(), qPrintable(brandlogo::defaultPath()));
        BrandLogo logo(96);
        QVERIFY(!logo.showsFallback());
        QCOMPARE(logo.size(), QSize(96, 96));
        const QImage drawn = render(logo);
        QCOMPARE(qAlpha(drawn.pixel(48, 48)), 255);
        QCOMPARE(qAlpha(drawn.pixel(1, 1)), 0); // round mark, transparent corners
    }

    void brandLogoWithoutItsFileShowsTheGoldSchoolIcon() {
        // A path to no file makes the read come back empty, and BrandLogo then draws its icon in
        // place of the picture.
        brandlogo::setPath(QDir::temp().filePath(QStringLiteral("no-such-logo.png")));
        BrandLogo logo(96);
        QVERIFY(logo.showsFallback());
        const QImage drawn = render(logo);
        int gold = 0;
        // Grows to the smallest rectangle holding the gold pixels; uniting with an empty rectangle
        // gives the other one, so it needs no starting value.
        QRect inked;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                // Alpha above 200 leaves out the soft edge pixels of the glyph, whose colour is
                // less exact after blending.
                if (qAlpha(drawn.pixel(x, y)) > 200 && near(drawn.pixel(x, y), QColor::fromRgba(0xFFD4AF37), 24)) {
                    ++gold;
                    inked |= QRect(x, y, 1, 1);
                }
            }
        }
        // Guards the checks on the rectangle below, which would mean little if only a few stray
        // pixels were gold.
        QVERIFY(gold > 200);
        // The glyph (0.7 of the size) sits in the middle, clear of the edges.
        QVERIFY(inked.left() > 4 && inked.right() < 91);
        // 0.7 of 96 is about 67, which leaves some 14 pixels on each side, well within the limits
        // above. The middle may lie between 44 and 52, as a glyph need not be centred exactly in
        // its own box.
        QVERIFY(qAbs(inked.center().x() - 48) <= 4);
    }

    // The read started ahead on the thread pool hands over what a read on the spot gives, the drawing at the
    // asked size included.
    void preloadHandsOverTheSameLogo_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<qreal>("ratio");
        // A side of 0 asks preload for the read alone; the test then draws at 120, a size that was
        // not prepared.
        QTest::newRow("read only") << 0 << 1.0;
        QTest::newRow("drawn at the start page's size") << 190 << 1.0;
        QTest::newRow("drawn at twice the density") << 96 << 2.0;
    }
    void preloadHandsOverTheSameLogo() {
        QFETCH(int, side);
        QFETCH(qreal, ratio);
        // Held by value, because setPath below drops the logo these pixels come from.
        const QImage expected = brandlogo::image();
        QVERIFY(!expected.isNull());
        const int shown = side > 0 ? side : 120;
        const QImage expectedDrawn = brandlogo::pixmap(shown, ratio).toImage();

        brandlogo::setPath(brandlogo::defaultPath()); // drops what was read
        brandlogo::preload(side, ratio);
        // Nothing waits between preload and this call, so the result has to be the same whether or
        // not the pool has finished by then.
        QCOMPARE(brandlogo::image(), expected);
        const QPixmap drawn = brandlogo::pixmap(shown, ratio);
        QCOMPARE(drawn.devicePixelRatio(), ratio);
        QCOMPARE(drawn.toImage(), expectedDrawn);
    }

    // The build's ready pixels of the packaged logo show what decoding its PNG shows, whole and drawn at the start
    // page's size.
    void readyPixelsShowTheDecodedLogo() {
        QFile packaged(brandlogo::defaultPath());
        QVERIFY(packaged.open(QIODevice::ReadOnly));
        const QByteArray checksum = logopixels::sourceChecksum(packaged.readAll());
        // Both sets of ready pixels, the whole logo and the drawing at 190, must exist and match
        // the PNG's checksum. If they did not, the two sides compared below would both come from
        // decoding and the test would prove nothing.
        QVERIFY(!logopixels::read(logopixels::path(packaged.fileName()), checksum).isNull());
        QVERIFY(!logopixels::read(logopixels::path(packaged.fileName(), QSize(190, 190)), checksum).isNull());
        brandlogo::preload(190, 1.0);
        const QImage ready = brandlogo::image();
        const QImage readyDrawn = brandlogo::pixmap(190, 1.0).toImage();

        QTemporaryDir dir; // a copy of the PNG alone, decoded and drawn here
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(QStringLiteral("logo.png"));
        // Only the PNG is copied, so no ready pixels lie beside it and the logo has to be decoded
        // and scaled here. The results must then be equal pixel for pixel, not merely close.
        QVERIFY(QFile::copy(packaged.fileName(), copy));
        brandlogo::setPath(copy);
        brandlogo::preload(190, 1.0);
        QCOMPARE(brandlogo::image(), ready);
        QCOMPARE(brandlogo::pixmap(190, 1.0).toImage(), readyDrawn);
    }

    // Pixels that do not belong to the PNG beside them, or are damaged, are not shown: the PNG is decoded.
    void unsoundPixelsAreNotShown_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("shown");
        QTest::newRow("sound") << QString() << true;
        QTest::newRow("made from another logo") << QStringLiteral("other") << false;
        QTest::newRow("cut short") << QStringLiteral("short") << false;
        QTest::newRow("longer") << QStringLiteral("long") << false;
        QTest::newRow("header damaged") << QStringLiteral("header") << false;
        QTest::newRow("header only") << QStringLiteral("empty") << false;
    }
    void unsoundPixelsAreNotShown() {
        QFETCH(QString, damage);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString png = dir.filePath(QStringLiteral("logo.png"));
        const QByteArray blue = pngBytes(24, 12, Qt::blue);
        QVERIFY(writeFile(png, blue));
        // Red pixels, unlike the PNG, so that the test sees which of the two is shown.
        QImage red(24, 12, QImage::Format_ARGB32);
        red.fill(Qt::red);
        const QString pixels = logopixels::path(png);
        // The pixel file carries a checksum of the PNG it was made from. For "other" that is a
        // green picture of the same size, so the checksum alone tells that the pixels do not
        // belong to the blue file.
        QVERIFY(logopixels::write(pixels, red, damage == QLatin1String("other") ? pngBytes(24, 12, Qt::green) : blue));
        QFile written(pixels);
        // ReadWrite keeps the content and starts at the first byte, so the "header" case replaces
        // that byte and leaves the length as it was.
        QVERIFY(written.open(QIODevice::ReadWrite));
        if (damage == QLatin1String("short"))
            QVERIFY(written.resize(written.size() - 4));
        else if (damage == QLatin1String("long"))
            written.write(QByteArray(written.size(), 'x'));
        else if (damage == QLatin1String("header"))
            written.write("X");
        else if (damage == QLatin1String("empty"))
            QVERIFY(written.resize(40));
        // Closing writes out what is still buffered; the read started below has to see the damaged
        // file.
        written.close();

        brandlogo::setPath(png);
        brandlogo::preload(24, 1.0);
        const QImage& logo = brandlogo::image();
        // Both pictures are 24 by 12, so the size holds either way and only the colour tells them
        // apart: red means the ready pixels were used, blue that the PNG was decoded.
        QCOMPARE(logo.size(), QSize(24, 12));
        QVERIFY(near(logo.pixel(5, 5), shown ? QColor(Qt::red) : QColor(Qt::blue)));
    }

    // A logo in another format than the packaged PNG still reads, whatever its name says.
    void logoInAnotherFormatReads_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("jpeg") << QStringLiteral("logo.jpg");
        QTest::newRow("jpeg named png") << QStringLiteral("logo.png");
    }
    void logoInAnotherFormatReads() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        // JPEG does not keep colours exactly, hence the check with near below. In the second row
        // the name says PNG, so the reader has to go by the content.
        QVERIFY(writeFile(path, pngBytes(30, 20, Qt::red, "JPG")));
        brandlogo::setPath(path);
        const QImage& read = brandlogo::image();
        QCOMPARE(read.size(), QSize(30, 20));
        QVERIFY(near(read.pixel(15, 10), Qt::red));
    }

    // A logo named after the read began is the one shown; the early read of the default is dropped.
    void preloadYieldsToAPathSetLater_data() {
        QTest::addColumn<bool>("laterFileExists");
        QTest::newRow("branding logo") << true;
        QTest::newRow("branding logo missing") << false;
    }
    void preloadYieldsToAPathSetLater() {
        QFETCH(bool, laterFileExists);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString later = dir.filePath(QStringLiteral("branding.png"));
        if (laterFileExists)
            QVERIFY(writeFile(later, pngBytes(24, 12, Qt::blue)));
        // The read of the default logo may still be running, or already be done, when the path
        // changes on the next line. Either way its result must not be handed out.
        brandlogo::preload(64, 1.0);
        brandlogo::setPath(later);
        const QImage shown = brandlogo::image();
        // With the later file missing the logo has to be empty, which also shows that the default
        // does not step in for it.
        QCOMPARE(shown.isNull(), !laterFileExists);
        BrandLogo logo(64);
        QCOMPARE(logo.showsFallback(), !laterFileExists);
        if (laterFileExists) {
            QCOMPARE(shown.size(), QSize(24, 12));
            QVERIFY(near(shown.pixel(3, 3), Qt::blue));
            // Not the default's drawing kept from the early read: the blue band, "contained" in the square.
            const QPixmap drawn = brandlogo::pixmap(64, 1.0);
            // 24 by 12 fitted into 64 is scaled by 64/24 to 64 by 32, so the pixmap takes the
            // picture's shape and is not padded to a square.
            QCOMPARE(drawn.size(), QSize(64, 32));
            QVERIFY(near(drawn.toImage().pixel(32, 16), Qt::blue));
        }
        // And back to the default: read again, not the branding logo held over.
        brandlogo::preload();
        brandlogo::setPath(brandlogo::defaultPath());
        // The default file is read directly for comparison, which keeps the check free of a fixed
        // logo size.
        QCOMPARE(brandlogo::image().size(), QImage(brandlogo::defaultPath()).size());
    }

    // Larger than the file, the watermark filters while drawing instead of keeping a scaled copy; either way
    // the picture is the smoothly scaled logo in the logo's place.
    void watermarkDrawsTheSmoothlyScaledLogo_data() {
        QTest::addColumn<int>("side");
        QTest::newRow("reduced") << 200;
        QTest::newRow("enlarged") << 700;
    }
    void watermarkDrawsTheSmoothlyScaledLogo() {
        QFETCH(int, side);
        const QImage source = brandlogo::image();
        QVERIFY(!source.isNull());
        // The last setting puts the logo in front of the content, here an empty widget that paints
        // nothing, so the logo is all there is to compare.
        BrandWatermark watermark(new QWidget, {1.0, 1.0, Qt::AlignCenter, true});
        watermark.resize(side + 40, side);
        const QRect place = watermark.logoRect();
        // The area is 40 wider than it is high, so a logo as large as the height sits 20 from the
        // left and touches top and bottom, for 200 as for 700.
        QCOMPARE(place, QRect(20, 0, side, side));

        QImage expected(watermark.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.drawImage(place.topLeft(),
                              source.scaled(place.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        const QImage drawn = render(watermark);
        qint64 total = 0;
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                // The difference of a pixel is that of its worst channel, alpha included. pixel()
                // gives colours with the alpha divided out, so in nearly transparent pixels mere
                // rounding can look like a large difference.
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                total += d;
                worst = std::max(worst, d);
            }
        }
        const double mean = double(total) / (drawn.width() * drawn.height());
        // The mean runs over the whole area, empty margins included: at 240 by 200 the differences
        // may add up to just under 72000. It catches a wrong filter or a shifted logo, while the
        // limit of 64 leaves room for single edge pixels.
        QVERIFY2(mean < 1.5 && worst < 64, qPrintable(QStringLiteral("mean %1, worst %2").arg(mean).arg(worst)));
    }

    void watermarkPlacement_data() {
        QTest::addColumn<BrandWatermark::Settings>("settings");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QRect>("logo");
        // 620 centred in 1000 by 800 leaves 190 at the left and right and 90 above and below.
        QTest::newRow("page, centred") << BrandWatermark::page() << QSize(1000, 800) << Qt::RightToLeft
                                       << QRect(190, 90, 620, 620);
        // 360 is 0.9 of the width of 400, centred with 20 on each side, and 440 + 360 ends exactly
        // at the bottom, 800.
        QTest::newRow("start screen, bottom")
            << BrandWatermark::startScreen() << QSize(400, 800) << Qt::RightToLeft << QRect(20, 440, 360, 360);
        // The same share of 1000 would be 900, more than the height, so the logo is held to 500
        // and centred with 250 on each side.
        QTest::newRow("start screen, short area")
            << BrandWatermark::startScreen() << QSize(1000, 500) << Qt::RightToLeft << QRect(250, 0, 500, 500);
        QTest::newRow("stage, top right")
            << BrandWatermark::classroomStage() << QSize(1000, 600) << Qt::LeftToRight << QRect(860, 0, 140, 140);
        // The same rectangle as in the row above: 860 + 140 reaches the right edge in both
        // directions, so the corner must not be mirrored in a right-to-left layout.
        QTest::newRow("stage, right to left too")
            << BrandWatermark::classroomStage() << QSize(1000, 600) << Qt::RightToLeft << QRect(860, 0, 140, 140);
    }
    void watermarkPlacement() {
        QFETCH(BrandWatermark::Settings, settings);
        QFETCH(QSize, area);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QRect, logo);
        BrandWatermark watermark(new QWidget, settings);
        watermark.setLayoutDirection(direction);
        watermark.resize(area);
        watermark.show();
        // Layout and resize events have been handled once the window is exposed, so the geometry
        // read below is final.
        QVERIFY(QTest::qWaitForWindowExposed(&watermark));
        QCOMPARE(watermark.logoRect(), logo);
        QCOMPARE(watermark.content()->geometry(), QRect(QPoint(), area));
    }

    // In front, the logo shows over the content's own background yet clicks reach the content.
    void watermarkInFrontLetsPointerInputThrough() {
        auto* button = new QPushButton(QStringLiteral("ابدأ"));
        button->setObjectName(QStringLiteral("start"));
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(button);
        // As high as the window, so the button lies under the middle of the logo, where the click
        // goes.
        button->setMinimumHeight(200);
        BrandWatermark watermark(content, {0.5, 0.62, Qt::AlignCenter, true});
        watermark.resize(300, 200);
        watermark.show();
        QVERIFY(QTest::qWaitForWindowExposed(&watermark));

        const QPoint middle = watermark.logoRect().center();
        // childAt must find the button although the logo is drawn over it, so whatever draws the
        // logo has to be transparent to the mouse.
        QCOMPARE(watermark.childAt(middle), button);
        QSignalSpy clicked(button, &QPushButton::clicked);
        // mouseClick takes a position in the coordinates of the widget that receives it, hence the
        // mapping from the watermark to the button.
        QTest::mouseClick(watermark.childAt(middle), Qt::LeftButton, {}, button->mapFrom(&watermark, middle));
        QCOMPARE(clicked.count(), 1);
    }

    void watermarkInFrontOrBehind_data() {
        QTest::addColumn<bool>("inFront");
        QTest::addColumn<bool>("opaqueContent");
        QTest::addColumn<bool>("logoShows");
        // An opaque page hides a logo drawn behind it, so a page that fills its own background
        // needs the logo in front; a see-through stage can have it behind.
        QTest::newRow("in front of an opaque page") << true << true << true;
        QTest::newRow("behind an opaque page") << false << true << false;
        QTest::newRow("behind a see-through stage") << false << false << true;
    }
    void watermarkInFrontOrBehind() {
        QFETCH(bool, inFront);
        QFETCH(bool, opaqueContent);
        QFETCH(bool, logoShows);
        auto* content = new QWidget;
        if (opaqueContent) {
            // The fill belongs to the content, a child of the watermark, so render draws it even
            // though it leaves the watermark's own window background out.
            content->setAutoFillBackground(true);
            QPalette palette = content->palette();
            palette.setColor(QPalette::Window, Qt::white);
            content->setPalette(palette);
        }
        BrandWatermark watermark(content, {0.5, 0.5, Qt::AlignCenter, inFront});
        watermark.resize(200, 200);
        const QImage drawn = render(watermark);
        const QRgb atLogo = drawn.pixel(watermark.logoRect().center());
        const QRgb outside = drawn.pixel(5, 5);
        // The pixel near the corner stands for the bare content. A visible logo must differ from
        // it at its centre, and a covered one must give exactly the same colour.
        if (logoShows)
            QVERIFY(atLogo != outside);
        else
            QCOMPARE(atLogo, outside);
    }

    // Look at it: QUORVANE_SCREENSHOTS=<dir> keeps the picture.
    void screenshot() {
        QWidget sheet;
        // Right to left, so the page added first stands on the right and the stage on the left,
        // sharing the width equally.
        sheet.setLayoutDirection(Qt::RightToLeft);
        sheet.resize(820, 460);
        auto* row = new QHBoxLayout(&sheet);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);

        auto* page = new QWidget;
        page->setAutoFillBackground(true);
        QPalette light = page->palette();
        light.setColor(QPalette::Window, QColor::fromRgba(0xFFF5F7FA));
        page->setPalette(light);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 32, 24, 32);
        column->addWidget(new BrandLogo(120), 0, Qt::AlignHCenter);
        auto* title = new QLabel(QStringLiteral("منصة كورفان التعليمية"));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font: bold 20px 'Cairo'; color: #0B2545;"));
        column->addWidget(title);
        auto* subtitle = new QLabel(QStringLiteral("منصتك التعليمية المتكاملة"));
        subtitle->setAlignment(Qt::AlignCenter);
        subtitle->setStyleSheet(QStringLiteral("font: 14px 'Cairo'; color: #6B7280;"));
        column->addWidget(subtitle);
        column->addStretch();
        auto* fallbackRow = new QHBoxLayout;
        auto* noLogo = fallbackIcon();
        noLogo->setStyleSheet(QStringLiteral("color: #0F7C82;"));
        fallbackRow->addStretch();
        fallbackRow->addWidget(
            new BrandImage(dataUrl(pngBytes(40, 40, QColor::fromRgba(0xFF0F7C82))), fallbackIcon(), 40));
        // The characters @@ are not Base64, so this view shows its fallback icon beside the one
        // that has a picture.
        fallbackRow->addWidget(new BrandImage(QStringLiteral("data:image/png;base64,@@"), noLogo, 40));
        fallbackRow->addStretch();
        column->addLayout(fallbackRow);
        row->addWidget(new BrandWatermark(page, BrandWatermark::startScreen()), 1);

        auto* stage = new QWidget;
        stage->setAttribute(Qt::WA_StyledBackground);
        auto* stageLabel = new QLabel(QStringLiteral("السبورة"), stage);
        stageLabel->setStyleSheet(QStringLiteral("color: white; font: 16px 'Cairo';"));
        stageLabel->move(20, 20);
        auto* stageArea = new BrandWatermark(stage, BrandWatermark::classroomStage());
        // The dark fill is set on the watermark and not on the stage inside it; a filled stage
        // would cover a logo drawn behind the content.
        stageArea->setAutoFillBackground(true);
        QPalette dark = stageArea->palette();
        dark.setColor(QPalette::Window, QColor::fromRgba(0xFF0B2545));
        stageArea->setPalette(dark);
        row->addWidget(stageArea, 1);

        // grab lays out and draws the whole sheet without showing it, so the drawing is exercised
        // on each run, whether or not the picture is kept.
        QVERIFY(!sheet.grab().isNull());
        keepPicture(&sheet, QStringLiteral("brand_logo_watermark"));
    }
};

// The placement table stores its settings in a column by their meta type. The macro has to stand
// at global scope, outside a namespace or class.
Q_DECLARE_METATYPE(BrandWatermark::Settings)

QTEST_MAIN(TestBrandWidgets)
#include "tst_brand_widgets.moc"
