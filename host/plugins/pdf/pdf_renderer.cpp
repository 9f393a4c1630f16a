// The Qt PDF side of the PDF plug-in, loaded on its first call (see pdf_renderer.h).

#include "host/plugins/pdf/pdf_renderer.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>

namespace host::pdf {
namespace {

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
        QImage rendered = _document.render(page, size);
        if (rendered.isNull())
            return {};
        // Pages are drawn on a transparent ground; lay them on white. Premultiplied first: Qt blends that
        // format several times faster than plain ARGB32.
        rendered.convertTo(QImage::Format_ARGB32_Premultiplied);
        QImage page_(size, QImage::Format_RGB32);
        page_.fill(Qt::white);
        QPainter painter(&page_);
        painter.drawImage(0, 0, rendered);
        painter.end();
        return page_;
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
