#pragma once

#include "engine/method_channel.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointF>
#include <QWidget>
#include <optional>

class Spinner;

// One page of a PDF held in memory, rendered by the PDF plug-in (never in this process's UI thread), fitted
// into the view and centred, on the caller's (dark) ground. The user zooms from 1 to 5 times (Ctrl + wheel, a
// pinch, the + and − keys, a double click; 0 resets) and pans a zoomed page by dragging, with the wheel or the
// arrow keys.
//
// The page on screen stays until the next one is ready; a failure shows "تعذّر عرض ملف PDF" (opening) or
// "تعذّر عرض الصفحة" (rendering) until the view is given new bytes. Every open, render and the view's end
// move a request counter on, so a result that arrives after it moved on is dropped (a late document is closed).
class PdfBytesView : public QWidget {
    Q_OBJECT

public:
    static constexpr double kRenderScale = 2; // pages are rendered at twice their own size
    static constexpr double kMinZoom = 1;
    static constexpr double kMaxZoom = 5;
    static constexpr double kKeyZoomStep = 1.25;
    static constexpr double kDoubleClickZoom = 2.5;
    static constexpr int kKeyPanStep = 48;

    explicit PdfBytesView(engine::MethodChannel pdf, QWidget* parent = nullptr);
    ~PdfBytesView() override;

    // Opens the document the first time and whenever the bytes differ from the current ones.
    void setBytes(const QByteArray& bytes);
    const QByteArray& bytes() const { return _bytes; }

    // The page to show, from 1; shown clamped to the document's pages.
    void setPage(int page);
    int page() const { return _page; }

    // 0 until a document is open.
    int pageCount() const { return _pageCount; }
    QString errorText() const;
    // The page on screen (from 1) and its image; 0 and a null image while there is none.
    int shownPage() const { return _imagePage; }
    const QImage& image() const { return _image; }

    double zoom() const { return _zoom; }
    QPointF panOffset() const { return _offset; }
    // Zooms to `zoom` (clamped) keeping the point `anchor` of the view where it is.
    void zoomTo(double zoom, QPointF anchor);
    void resetZoom();

Q_SIGNALS:
    // After every successful open: the document's page count.
    void pageCountChanged(int pageCount);
    // A newly rendered page has been painted.
    void pageShown(int page);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Failure { none, open, page };

    QCoro::Task<> _open(QByteArray bytes);
    void _render();
    QCoro::Task<> _renderLoop();
    int _clampedPage() const;
    void _setImage(QImage image, int page);
    void _fail(Failure failure);
    void _retranslate();
    void _syncSpinner();
    QRectF _fitRect() const;
    void _panBy(QPointF delta);
    void _clampOffset();

    engine::MethodChannel _channel;
    QByteArray _bytes;
    bool _hasBytes = false;
    int _page = 1;
    int _pageCount = 0;
    std::optional<int> _documentId;
    QImage _image;
    int _imagePage = 0;
    bool _announce = false;
    Failure _failure = Failure::none;
    int _request = 0;
    bool _rendering = false;

    double _zoom = 1;
    QPointF _offset; // where the zoomed view's top-left corner lies, in view coordinates (≤ 0)
    std::optional<QPointF> _dragFrom;
    double _pinchZoom = 1; // the zoom when the current pinch began

    Spinner* _spinner;
};
