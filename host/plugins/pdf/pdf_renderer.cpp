// The Qt PDF side of the PDF plug-in, loaded on its first call (see pdf_renderer.h).

#include "host/plugins/pdf/pdf_renderer.h"

#include <QBuffer>
#include <QPdfDocument>

namespace host::pdf {
namespace {

// Pages are drawn on a transparent ground: lay them on white, in place, in one pass that leaves the (mostly
// empty) ground at a single store per pixel. Several times faster than blending with QPainter, which first
// converts the straight alpha that Qt PDF gives.
void layOnWhite(QImage& image) {
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    if (!premultiplied)
        image.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const uint alpha = qAlpha(pixel);
            if (alpha == 255)
                continue;
            if (alpha == 0) {
                line[x] = 0xFFFFFFFFu;
                continue;
            }
            const uint ground = 255 - alpha;
            const auto over = [&](uint channel) {
                return premultiplied ? channel + ground : (channel * alpha + 255 * ground + 127) / 255;
            };
            line[x] = qRgb(int(over(qRed(pixel))), int(over(qGreen(pixel))), int(over(qBlue(pixel))));
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

class QtPdfDocument final : public Document {
public:
    // The document reads from the buffer for as long as it is open: both live here with it.
    bool load(const QByteArray& bytes, QString* error) {
        _bytes = bytes;
        _buffer.setData(_bytes);
        _buffer.open(QIODevice::ReadOnly);
        _document.load(&_buffer);
        if (_document.status() != QPdfDocument::Status::Ready) {
            *error = QStringLiteral("not a readable PDF (%1)").arg(int(_document.error()));
            return false;
        }
        if (_document.pageCount() <= 0) {
            *error = QStringLiteral("the PDF has no pages");
            return false;
        }
        return true;
    }

    int pageCount() const override { return _document.pageCount(); }

    QSizeF pagePointSize(int page) const override {
        if (page < 0 || page >= _document.pageCount())
            return {};
        return _document.pagePointSize(page);
    }

    QImage render(int page, QSize size) override {
        QImage image = _document.render(page, size);
        if (image.isNull())
            return {};
        layOnWhite(image);
        return image;
    }

private:
    QByteArray _bytes;
    QBuffer _buffer;
    QPdfDocument _document;
};

class QtPdfRenderer final : public Renderer {
public:
    std::unique_ptr<Document> open(const QByteArray& bytes, QString* error) override {
        if (bytes.isEmpty()) {
            *error = QStringLiteral("no bytes");
            return nullptr;
        }
        auto document = std::make_unique<QtPdfDocument>();
        if (!document->load(bytes, error))
            return nullptr;
        return document;
    }
};

} // namespace
} // namespace host::pdf

extern "C" Q_DECL_EXPORT host::pdf::Renderer* quorvane_pdf_renderer() {
    static host::pdf::QtPdfRenderer renderer;
    return &renderer;
}
