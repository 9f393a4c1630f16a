/*
 * Shows one page of a PDF held in memory, using a plug-in channel that opens, renders and closes
 * documents. setBytes starts _open, which closes the old document, opens the new one and calls
 * _render; setPage calls _render directly, and _renderLoop fetches the image that paintEvent
 * draws. The calls are asynchronous, so after each wait the coroutines check that the view still
 * exists and compare _request to see whether newer work has overtaken them. Zoom and offset are
 * applied while painting, so they need no new render.
 */
#include "core/components/ui/pdf_bytes_view.h"

#include "core/components/ui/spinner.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPointer>
#include <QVariantMap>
#include <QWheelEvent>
#include <cmath>

namespace {

constexpr int kSpinnerSize = 36;
constexpr int kErrorMargin = 24;
constexpr qreal kErrorOpacity = 0.7;
// One wheel notch (120 units) zooms by 20 %.
constexpr double kWheelZoomBase = 1.2;

const QString kDocumentId = QStringLiteral("documentId");
const QString kOpen = QStringLiteral("open");
const QString kRender = QStringLiteral("render");
const QString kClose = QStringLiteral("close");
const QString kBytes = QStringLiteral("bytes");
const QString kPageCount = QStringLiteral("pageCount");
const QString kPage = QStringLiteral("page");
const QString kScale = QStringLiteral("scale");
const QString kFormat = QStringLiteral("format");
const QString kImageFormat = QStringLiteral("image");
const QString kBadDocument = QStringLiteral("bad-document");
const QString kNoPages = QStringLiteral("No pages");

// The calls' arguments. (Built outside the coroutines: GCC 12 cannot compile initializer lists in them.)
QVariantMap closeArguments(int documentId) {
    return {{kDocumentId, documentId}};
}

QVariantMap openArguments(const QByteArray& bytes) {
    return {{kBytes, bytes}};
}

QVariantMap renderArguments(int documentId, int page) {
    // Pages count from 1 in this class and from 0 in the call, so page 1 is sent as 0.
    return {
        {kDocumentId, documentId}, {kPage, page - 1}, {kScale, PdfBytesView::kRenderScale}, {kFormat, kImageFormat}};
}

// Closing a document nobody shows any more: failures change nothing on screen.
QCoro::Task<> closeQuietly(engine::MethodChannel channel, int documentId) {
    // The channel was passed by value and lives in the coroutine, so the call can finish after the
    // view that started it is gone.
    try {
        co_await channel.invoke(kClose, closeArguments(documentId));
    } catch (const engine::PlatformException&) {
    }
}

} // namespace

PdfBytesView::PdfBytesView(engine::MethodChannel pdf, QWidget* parent)
    : QWidget(parent)
    , _channel(std::move(pdf))
    , _spinner(new Spinner(kSpinnerSize, this)) {
    setObjectName(QStringLiteral("pdfBytesView"));
    _retranslate();
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grabGesture(Qt::PinchGesture);
    _spinner->setColor(Qt::white);
    _syncSpinner();
}

// Closes the document that is open. One still being opened is closed by _open, when its answer
// arrives and finds the view gone.
PdfBytesView::~PdfBytesView() {
    ++_request;
    if (_documentId)
        closeQuietly(_channel, *_documentId);
}

void PdfBytesView::setBytes(const QByteArray& bytes) {
    // The flag lets a first call through even with an empty array, which would equal the initial
    // _bytes. Checking for shared data first avoids comparing the contents of a large file.
    if (_hasBytes && (bytes.isSharedWith(_bytes) || bytes == _bytes))
        return;
    _hasBytes = true;
    _bytes = bytes;
    resetZoom();
    _open(bytes);
}

void PdfBytesView::setPage(int page) {
    if (page == _page)
        return;
    // Stored unchecked, since the page count may not be known yet; _clampedPage limits it when it
    // is used.
    _page = page;
    // While the document is still opening, the open renders the newest page itself.
    _render();
}

int PdfBytesView::_clampedPage() const {
    // Page 9 of a 5-page document gives 5, while _page stays 9 and applies again to a longer
    // document. With a count of 0 the inner max keeps the upper bound at 1, as std::clamp needs
    // bounds in order.
    return std::clamp(_page, 1, std::max(1, _pageCount));
}

QCoro::Task<> PdfBytesView::_open(QByteArray bytes) {
    QPointer<PdfBytesView> self(this);
    // A copy, because the channel may be needed to close a document after the view has been
    // destroyed.
    const engine::MethodChannel channel = _channel;
    const int request = ++_request;
    // Taken out before the first wait, so neither the destructor nor a newer _open closes the same
    // document again, and the render loop stops asking for its pages.
    const std::optional<int> previous = std::exchange(_documentId, std::nullopt);
    _pageCount = 0;
    // The old page goes at once, so it is never shown as part of the new document.
    _image = {};
    _imagePage = 0;
    _failure = Failure::none;
    _syncSpinner();
    update();
    try {
        if (previous)
            co_await channel.invoke(kClose, closeArguments(*previous));
        if (!self || request != _request)
            co_return;
        const QVariantMap opened = (co_await channel.invoke(kOpen, openArguments(bytes))).toMap();
        const int id = opened.value(kDocumentId).toInt();
        if (!self || request != _request) {
            // Nothing else knows this id, so the late document would stay open in the plug-in if
            // it were not closed here.
            closeQuietly(channel, id);
            co_return;
        }
        const int count = opened.value(kPageCount).toInt();
        if (count <= 0) {
            closeQuietly(channel, id);
            // Caught below, so a document without pages ends in the same failure as one that
            // cannot be opened.
            throw engine::PlatformException(kBadDocument, kNoPages);
        }
        _documentId = id;
        _pageCount = count;
        Q_EMIT pageCountChanged(count);
        // A handler of pageCountChanged may have deleted the view.
        if (!self)
            co_return;
        _render();
    } catch (const engine::PlatformException&) {
        if (self && request == _request)
            _fail(Failure::open);
    }
}

void PdfBytesView::_render() {
    // Leaves before _request is raised. Otherwise a page change during opening would make the
    // running _open look overtaken, and its document would be closed.
    if (!_documentId || _failure != Failure::none)
        return;
    ++_request;
    // One render at a time: the running one renders the newest page next when its answer is stale.
    if (!_rendering)
        _renderLoop();
}

// Renders until the wanted page is on screen, with one request in flight at a time. If the user
// goes from page 2 to 3 and 4 while 2 renders, the answer for 2 is dropped, 4 is requested next
// and 3 is skipped.
QCoro::Task<> PdfBytesView::_renderLoop() {
    QPointer<PdfBytesView> self(this);
    _rendering = true;
    // Until the newest page is on screen (it may already be: back to the page shown while another rendered).
    while (_documentId && _failure == Failure::none && !(_clampedPage() == _imagePage && !_image.isNull())) {
        // Taken before the wait, to be compared with the members afterwards, when both page and
        // document may have changed.
        const int request = _request;
        const int id = *_documentId;
        const int page = _clampedPage();
        QVariant reply;
        bool failed = false;
        try {
            reply = co_await _channel.invoke(kRender, renderArguments(id, page));
        } catch (const engine::PlatformException&) {
            failed = true;
        }
        if (!self)
            co_return;
        // Overtaken by a newer page or new bytes: the loop condition decides what comes next. (A page asked for
        // again while it rendered is still the one wanted.)
        if (request != _request && !(_documentId == id && _clampedPage() == page))
            continue;
        // A plug-in that answers with encoded bytes (JPEG) instead of an image is understood as well.
        QImage image =
            reply.typeId() == QMetaType::QImage ? reply.value<QImage>() : QImage::fromData(reply.toByteArray());
        // A reply that cannot be decoded gives a null image and counts as a failure too.
        if (failed || image.isNull())
            _fail(Failure::page);
        else
            _setImage(std::move(image), page);
        break;
    }
    _rendering = false;
}

void PdfBytesView::_setImage(QImage image, int page) {
    _image = std::move(image);
    _imagePage = page;
    // pageShown waits for the paint that really draws this image; a hidden view therefore reports
    // it once it becomes visible.
    _announce = true;
    _syncSpinner();
    update();
}

QString PdfBytesView::errorText() const {
    switch (_failure) {
    case Failure::open:
        return tr("تعذّر عرض ملف PDF");
    case Failure::page:
        return tr("تعذّر عرض الصفحة");
    case Failure::none:
        break;
    }
    return {};
}

void PdfBytesView::_fail(Failure failure) {
    _failure = failure;
    _syncSpinner();
    update();
}

void PdfBytesView::_syncSpinner() {
    // While another page of the same document renders, the earlier image stays and no spinner
    // appears.
    _spinner->setVisible(_failure == Failure::none && _image.isNull() && _hasBytes);
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

// The page's place at zoom 1, centred with its proportions kept. An 800 by 1000 image in a 1000 by
// 500 view becomes 400 by 500 and starts at x = 300, y = 0.
QRectF PdfBytesView::_fitRect() const {
    if (_image.isNull())
        return {};
    QSizeF size = _image.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PdfBytesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (_failure != Failure::none) {
        QColor colour(Qt::white);
        colour.setAlphaF(kErrorOpacity);
        painter.setPen(colour);
        painter.drawText(rect().adjusted(kErrorMargin, kErrorMargin, -kErrorMargin, -kErrorMargin),
                         Qt::AlignCenter | Qt::TextWordWrap, errorText());
        return;
    }
    if (_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving before scaling puts a point p at _offset + p * _zoom. zoomTo and _clampOffset count
    // on this order.
    painter.translate(_offset);
    painter.scale(_zoom, _zoom);
    painter.drawImage(_fitRect(), _image);
    painter.end();
    // The exchange makes this one signal per image, however often it is repainted. The painter has
    // ended by now, so a handler does not run in the middle of the drawing.
    if (std::exchange(_announce, false))
        Q_EMIT pageShown(_imagePage);
}

void PdfBytesView::resizeEvent(QResizeEvent* event) {
    // The allowed offsets depend on the size, so an offset that was valid before may now leave a
    // gap at an edge.
    _clampOffset();
    _syncSpinner();
    QWidget::resizeEvent(event);
}

void PdfBytesView::zoomTo(double zoom, QPointF anchor) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == _zoom)
        return;
    // The point of the page under the anchor stays under it.
    const QPointF content = (anchor - _offset) / _zoom;
    _zoom = zoom;
    // From zoom 1 and offset 0 to zoom 2 at x = 100, the offset becomes 100 - 200 = -100, and the
    // point at 100 is drawn at -100 + 200 = 100 again. Near an edge the clamping below may shift
    // it, as covering the view comes first.
    _offset = anchor - content * zoom;
    _clampOffset();
    update();
}

void PdfBytesView::resetZoom() {
    _zoom = 1;
    _offset = {};
    update();
}

void PdfBytesView::_panBy(QPointF delta) {
    _offset += delta;
    _clampOffset();
    update();
}

// The zoomed view always covers the whole area: no panning past the edges, none at all at zoom 1.
void PdfBytesView::_clampOffset() {
    // At width 400 and zoom 2.5 the offset may run from -600 to 0. Below zoom 1 the lower bound
    // would be positive and the bounds out of order, so kMinZoom must not go under 1.
    _offset.setX(std::clamp(_offset.x(), width() * (1 - _zoom), 0.0));
    _offset.setY(std::clamp(_offset.y(), height() * (1 - _zoom), 0.0));
}

void PdfBytesView::_retranslate() {
    setAccessibleName(tr("عارض ملف PDF"));
    update(); // the error, if any
}

bool PdfBytesView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::LanguageChange:
        _retranslate();
        break;
    case QEvent::NativeGesture: {
        // Touchpad pinches (macOS, Wayland) arrive as native zoom gestures carrying the change in scale.
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Each event carries the change since the last one: 0.1 at zoom 2 gives 2.2.
            zoomTo(_zoom * (1 + gesture->value()), gesture->position());
            return true;
        }
        break;
    }
    case QEvent::Gesture: {
        // Touch-screen pinches.
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // The total scale factor counts from the start of the pinch, so it is applied to the
            // zoom of that moment; applied to the current zoom it would compound with every
            // update.
            if (pinch->state() == Qt::GestureStarted)
                _pinchZoom = _zoom;
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                zoomTo(_pinchZoom * pinch->totalScaleFactor(), mapFromGlobal(pinch->centerPoint()));
            gestures->accept(pinch);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void PdfBytesView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Fine wheels and touchpads send parts of a notch: 60 units are half a notch, a factor of
        // about 1.095, and two of them make the full 1.2.
        const double notches = event->angleDelta().y() / 120.0;
        zoomTo(_zoom * std::pow(kWheelZoomBase, notches), event->position());
        event->accept();
        return;
    }
    if (_zoom > kMinZoom) {
        // Devices that report pixels pan by exactly that distance; others pan by kKeyPanStep for
        // each notch.
        const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 120.0 * kKeyPanStep
                                                           : QPointF(event->pixelDelta());
        _panBy(delta);
        event->accept();
        return;
    }
    event->ignore(); // an unzoomed page leaves the wheel to what holds it
}

void PdfBytesView::mousePressEvent(QMouseEvent* event) {
    // At the smallest zoom there is nothing to pan, so the press is left to the base class.
    if (event->button() == Qt::LeftButton && _zoom > kMinZoom) {
        _dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PdfBytesView::mouseMoveEvent(QMouseEvent* event) {
    if (_dragFrom) {
        _panBy(event->position() - *_dragFrom);
        // Each move pans by the distance since the last one. Movement past an edge is not saved
        // up, so dragging back takes effect at once.
        _dragFrom = event->position();
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void PdfBytesView::mouseReleaseEvent(QMouseEvent* event) {
    if (_dragFrom && event->button() == Qt::LeftButton) {
        _dragFrom.reset();
        unsetCursor();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PdfBytesView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Toggles between the whole page and an enlarged view around the clicked point.
    if (event->button() == Qt::LeftButton && !_image.isNull()) {
        if (_zoom > kMinZoom)
            resetZoom();
        else
            zoomTo(kDoubleClickZoom, event->position());
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void PdfBytesView::keyPressEvent(QKeyEvent* event) {
    // The floating-point rectangle gives the true middle, 200 for a width of 400, where the
    // integer one would give 199.
    const QPointF centre = QRectF(rect()).center();
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: // + without Shift
        // Steps multiply and divide by the same factor, so a plus followed by a minus returns to
        // the earlier zoom unless a limit was reached.
        zoomTo(_zoom * kKeyZoomStep, centre);
        return;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        zoomTo(_zoom / kKeyZoomStep, centre);
        return;
    case Qt::Key_0:
        resetZoom();
        return;
    default:
        break;
    }
    if (_zoom > kMinZoom) {
        // Arrows move the view over the page; unzoomed, they are left to what holds the view (turning pages).
        static const std::map<int, QPointF> pans{
            {Qt::Key_Left, {1, 0}}, {Qt::Key_Right, {-1, 0}}, {Qt::Key_Up, {0, 1}}, {Qt::Key_Down, {0, -1}}};
        if (const auto it = pans.find(event->key()); it != pans.end()) {
            // The offset moves against the arrow: Right lowers x, which slides the page left and
            // reveals what lies to its right.
            _panBy(it->second * kKeyPanStep);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
