#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

// The part of the PDF plug-in that needs Qt PDF, built as a module of its own (data/plugins/pdf_renderer) so
// that the program loads Qt PDF on the first PDF call instead of at start-up. Both sides are built together by
// the same compiler, so the interface is plain C++; the module stays loaded until the process ends.
//
// Not thread-safe: the plug-in calls it from its one worker thread only.
namespace host::pdf {

class Document {
public:
    virtual ~Document() = default;
    virtual int pageCount() const = 0;
    // A page's size in points; an empty size for a page that does not exist.
    virtual QSizeF pagePointSize(int page) const = 0;
    // The page (from 0) rendered to exactly `size` pixels on a white ground; a null image on failure.
    virtual QImage render(int page, QSize size) = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // The document in `bytes` (copied as needed), or nullptr with the reason in `error`.
    virtual std::unique_ptr<Document> open(const QByteArray& bytes, QString* error) = 0;
};

// The module's one exported symbol: returns the renderer, which lives as long as the module.
inline constexpr const char* kRendererSymbol = "quorvane_pdf_renderer";
using RendererEntry = Renderer* (*)();

} // namespace host::pdf
