#include "host/plugins/pdf/pdf_plugin.h"

#include "engine/channel_names.h"
#include "engine/engine.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QVariantMap>
#include <map>
#include <memory>

namespace host {
namespace {

// Open documents by id. A document keeps its bytes in a buffer that must outlive it.
class PdfDocuments {
public:
    QVariant open(const QByteArray& bytes) {
        auto entry = std::make_unique<Entry>();
        entry->bytes = bytes;
        entry->buffer.setData(entry->bytes);
        entry->buffer.open(QIODevice::ReadOnly);
        entry->document.load(&entry->buffer);
        if (entry->document.status() != QPdfDocument::Status::Ready || entry->document.pageCount() <= 0)
            throw engine::PlatformException(QStringLiteral("bad-document"), QStringLiteral("The PDF cannot be opened"));
        const int id = _nextId++;
        const int pages = entry->document.pageCount();
        _documents[id] = std::move(entry);
        return QVariantMap{{QStringLiteral("documentId"), id}, {QStringLiteral("pageCount"), pages}};
    }

    QVariant render(int id, int page, double scale) {
        QPdfDocument& doc = _document(id);
        if (page < 0 || page >= doc.pageCount())
            throw engine::PlatformException(QStringLiteral("bad-page"), QStringLiteral("No page %1").arg(page));
        if (!(scale > 0) || scale > 8)
            throw engine::PlatformException(QStringLiteral("bad-scale"), QStringLiteral("Scale out of range"));
        const QSize size = (doc.pagePointSize(page) * scale).toSize().expandedTo(QSize(1, 1));
        const QImage rendered = doc.render(page, size);
        // Pages may be transparent: lay them on white before dropping the alpha channel.
        QImage page_(size, QImage::Format_RGB32);
        page_.fill(Qt::white);
        QPainter painter(&page_);
        painter.drawImage(0, 0, rendered);
        painter.end();
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        page_.save(&out, "JPEG", 85);
        return jpeg;
    }

    void close(int id) { _documents.erase(id); }

private:
    struct Entry {
        QByteArray bytes;
        QBuffer buffer;
        QPdfDocument document;
    };

    QPdfDocument& _document(int id) {
        const auto it = _documents.find(id);
        if (it == _documents.end())
            throw engine::PlatformException(QStringLiteral("not-open"), QStringLiteral("No open document %1").arg(id));
        return it->second->document;
    }

    std::map<int, std::unique_ptr<Entry>> _documents;
    int _nextId = 1;
};

} // namespace

void registerPdfPlugin(engine::PluginRegistrar& registrar) {
    auto documents = std::make_shared<PdfDocuments>();
    registrar.setMethodHandler(engine::channels::pdf,
                               [documents](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                                   const QVariantMap args = arguments.toMap();
                                   if (method == QLatin1String("open"))
                                       co_return documents->open(args.value(QStringLiteral("bytes")).toByteArray());
                                   if (method == QLatin1String("render"))
                                       co_return documents->render(args.value(QStringLiteral("documentId")).toInt(),
                                                                   args.value(QStringLiteral("page")).toInt(),
                                                                   args.value(QStringLiteral("scale"), 1.0).toDouble());
                                   if (method == QLatin1String("close")) {
                                       documents->close(args.value(QStringLiteral("documentId")).toInt());
                                       co_return QVariant();
                                   }
                                   throw engine::MissingPluginException(engine::channels::pdf, method);
                               });
}

} // namespace host
