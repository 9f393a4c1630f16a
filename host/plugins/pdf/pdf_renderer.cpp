// The Qt PDF side of the PDF plug-in, loaded on its first call (see pdf_renderer.h).

#include "host/plugins/pdf/pdf_renderer.h"

#include <QBuffer>
#include <QPdfDocument>
#include <cstring>

namespace host::pdf {
namespace {

// A pixel of a page laid on white.
inline QRgb overWhite(QRgb pixel, bool premultiplied) {
    const uint alpha = qAlpha(pixel);
    if (alpha == 255)
        return pixel;
    if (alpha == 0)
        return 0xFFFFFFFFu;
    const uint ground = 255 - alpha;
    const auto over = [&](uint channel) {
        return premultiplied ? channel + ground : (channel * alpha + 255 * ground + 127) / 255;
    };
    return qRgb(int(over(qRed(pixel))), int(over(qGreen(pixel))), int(over(qBlue(pixel))));
}

// Pages are drawn on a transparent ground: lay them on white, in place. Most of a page is empty ground, which
// is checked and filled four pixels at a time: this pass costs a fraction of the page's rendering, where
// blending with QPainter (which first converts the straight alpha Qt PDF gives) cost half as much again.
void layOnWhite(QImage& image) {
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    if (!premultiplied)
        image.convertTo(QImage::Format_ARGB32);
    constexpr quint64 kWhitePair = ~quint64(0);
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            quint64 first, second;
            std::memcpy(&first, line + x, sizeof first);
            std::memcpy(&second, line + x + 2, sizeof second);
            if ((first | second) == 0) {
                std::memcpy(line + x, &kWhitePair, sizeof kWhitePair);
                std::memcpy(line + x + 2, &kWhitePair, sizeof kWhitePair);
                continue;
            }
            for (int k = x; k < x + 4; ++k)
                line[k] = overWhite(line[k], premultiplied);
        }
        for (; x < width; ++x)
            line[x] = overWhite(line[x], premultiplied);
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
