#include "features/live_classroom/ui/board_canvas.h"

#include "features/live_classroom/ui/board_painter.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

qint64 microsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// A transparent image (premultiplied transparent is all bits clear) in memory handed out cleared: its pages are
// mapped as strokes first reach them, so the first segment of a stroke does not wait for the whole image.
QImage clearImage(QSize pixels, qreal ratio) {
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    void* data = pixels.isEmpty() ? nullptr : std::calloc(std::size_t(rowBytes) * std::size_t(pixels.height()), 1);
    if (!data) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(ratio);
        return image;
    }
    QImage image(
        static_cast<uchar*>(data), pixels.width(), pixels.height(), rowBytes, QImage::Format_ARGB32_Premultiplied,
        [](void* memory) { std::free(memory); }, data);
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

BoardCanvas::BoardCanvas(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("boardCanvas"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _slices.setSingleShot(true);
    _slices.setInterval(0);
    connect(&_slices, &QTimer::timeout, this, &BoardCanvas::_continueRebuild);
}

int BoardCanvas::heightForWidth(int width) const {
    return static_cast<int>(std::lround(width / kAspectRatio));
}

QSize BoardCanvas::sizeHint() const {
    return {640, heightForWidth(640)};
}

QSize BoardCanvas::minimumSizeHint() const {
    return {160, heightForWidth(160)};
}

QRect BoardCanvas::boardRect() const {
    // As wide as the widget, unless the height does not allow it.
    int w = width();
    int h = heightForWidth(w);
    if (h > height()) {
        h = height();
        w = static_cast<int>(std::lround(h * kAspectRatio));
    }
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void BoardCanvas::setStrokes(const StrokeList& strokes) {
    // A full list drops its oldest strokes as new ones come (StrokeList): they stay on the picture until it is
    // next redrawn whole, and only the new strokes are drawn.
    qsizetype trimmed = strokes.dropped() - _strokes.dropped();
    if (trimmed < 0 || trimmed > _strokes.size())
        trimmed = 0;
    // The strokes shown now that the new list still holds.
    const qsizetype shown = _strokes.size() - trimmed;
    const bool appended =
        _strokes.isEmpty() || (shown > 0 && strokes.size() >= shown && strokes.first() == _strokes.at(trimmed) &&
                               strokes.at(shown - 1) == _strokes.last());
    if (appended && trimmed == 0 && strokes.size() == shown)
        return;
    if (!appended) {
        _strokes = strokes;
        _cacheStale = true;
        // What was shown is no longer part of the picture: the redraw shows its own progress instead.
        _previous = QImage();
        update();
        return;
    }
    if (trimmed > 0) {
        if (_cacheDrawn < trimmed) {
            _cacheDrawn = 0;
            _cachePoints = 0;
        } else {
            _cacheDrawn -= trimmed;
        }
        _previousDrawn = std::max<qsizetype>(0, _previousDrawn - trimmed);
    }
    // Shared with the caller's list in blocks: neither side copies the board whole, now or at the next append.
    _strokes = strokes;
    if (strokes.size() == shown)
        return;
    if (_rebuilding) {
        // The redraw reaches them in order; over a scaled previous picture they are drawn at each frame.
        if (!_previous.isNull()) {
            const QSize board = boardRect().size();
            QRectF area;
            for (qsizetype i = shown; i < _strokes.size(); ++i)
                area |= BoardPainter::strokeBounds(board, _strokes.at(i));
            _updateBoardArea(area);
        }
        return;
    }
    if (_cacheStale || !_cacheFits() || _cacheDrawn != shown) {
        update();
        return;
    }
    // A stroke received is drawn onto the picture at once. Several at a time (a snapshot onto an empty board) are
    // spread over turns like a redraw, starting with the next turn: the one that brought them has done its share.
    if (_strokes.size() - shown > 1) {
        _rebuilding = true;
        _slices.start();
        return;
    }
    _drawSlice();
}

void BoardCanvas::setDrawingAllowed(bool allowed) {
    if (_drawingAllowed == allowed)
        return;
    if (!allowed)
        _finish();
    _drawingAllowed = allowed;
    setCursor(allowed ? Qt::CrossCursor : Qt::ArrowCursor);
}

void BoardCanvas::setPen(const QString& hexColor, double width, bool erase) {
    _penColor = hexColor;
    _penWidth = width;
    _penErase = erase;
    if (!_points.isEmpty()) {
        _inkDrawn = 0;
        update();
    }
}

BoardStroke BoardCanvas::_strokeInProgress() const {
    BoardStroke stroke;
    stroke.hexColor = _penColor;
    stroke.width = _penWidth;
    stroke.erase = _penErase;
    stroke.points = _points;
    return stroke;
}

void BoardCanvas::_begin(QPointF position) {
    _penDown = true;
    _add(position);
}

void BoardCanvas::_add(QPointF position) {
    const QRect board = boardRect();
    if (board.width() <= 0 || board.height() <= 0)
        return;
    const double x = std::clamp((position.x() - board.left()) / board.width(), 0.0, 1.0);
    const double y = std::clamp((position.y() - board.top()) / board.height(), 0.0, 1.0);
    // Only the newest segment needs repainting.
    BoardStroke segment = _strokeInProgress();
    segment.points =
        _points.size() >= 2 ? QList<double>{_points.at(_points.size() - 2), _points.last(), x, y} : QList<double>{x, y};
    _points << x << y;
    _updateBoardArea(BoardPainter::strokeBounds(board.size(), segment));
    if (_points.size() >= BoardStroke::maxPointNumbers) {
        _finish();
        _begin(position);
    }
}

void BoardCanvas::_finish() {
    _penDown = false;
    if (_points.isEmpty())
        return;
    BoardStroke stroke = _strokeInProgress();
    stroke.id = QString::number(microsSinceEpoch()) + u'-' + QString::number(_counter++);
    if (stroke.points.size() == 2)
        stroke.points << stroke.points.at(0) << stroke.points.at(1);
    const QRectF area = BoardPainter::strokeBounds(boardRect().size(), stroke);
    _points.clear();
    _inkDrawn = 0;
    _updateBoardArea(area);
    Q_EMIT strokeFinished(stroke);
}

void BoardCanvas::_updateBoardArea(QRectF boardArea) {
    update(boardArea.translated(boardRect().topLeft()).toAlignedRect().intersected(boardRect()));
}

bool BoardCanvas::pictureReady() const {
    return !_rebuilding && !_cacheStale && _cacheFits() && _cacheDrawn == _strokes.size();
}

bool BoardCanvas::_cacheFits() const {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(boardRect().size()) * ratio).toSize();
    return !_cache.isNull() && _cache.size() == pixels && qFuzzyCompare(_cache.devicePixelRatio(), ratio);
}

void BoardCanvas::_startRebuild() {
    // A whole picture of part of the same list, at another size, stands in until the new one is done.
    if (!_cacheStale && !_rebuilding && !_cache.isNull()) {
        _previous = std::move(_cache);
        _previousDrawn = _cacheDrawn;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(boardRect().size()) * ratio).toSize();
    // A picture of another list at the same size is drawn over, in memory that is in place already. A new image's
    // pages are each mapped at their first write, which for a large board takes longer than a turn: it is made
    // white a band at a time, as part of the redraw.
    if (_cache.size() != pixels || !qFuzzyCompare(_cache.devicePixelRatio(), ratio)) {
        _cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _cache.setDevicePixelRatio(ratio);
    }
    _cacheWhiteRows = 0;
    _cacheDrawn = 0;
    _cachePoints = 0;
    _cacheStale = false;
    _rebuilding = true;
    _inkDrawn = 0;
    ++_rebuilds;
}

// Draws the next strokes onto `_cache` for at most what is left of the budget after `spentNs` already spent in
// this turn (at least one stroke). Answers whether it is whole.
bool BoardCanvas::_drawSlice(qint64 spentNs) {
    QElapsedTimer clock;
    clock.start();
    const qint64 budget = std::chrono::nanoseconds(_budget).count() - spentNs;
    // White first (premultiplied white is all bits set), at least one band a turn; the strokes follow once it is
    // whole, so that until then the board shows white.
    if (_cacheWhiteRows < _cache.height()) {
        const qsizetype rowBytes = _cache.bytesPerLine();
        const int band = int(std::max<qsizetype>(1, kWhiteBandBytes / rowBytes));
        uchar* bits = _cache.bits();
        do {
            const int rows = std::min(band, _cache.height() - _cacheWhiteRows);
            std::memset(bits + _cacheWhiteRows * rowBytes, 0xFF, std::size_t(rows * rowBytes));
            _cacheWhiteRows += rows;
        } while (_cacheWhiteRows < _cache.height() && clock.nsecsElapsed() < budget);
        if (_cacheWhiteRows < _cache.height()) {
            _rebuilding = true;
            _slices.start();
            return false;
        }
    }
    const QSize board = boardRect().size();
    QRectF area;
    {
        QPainter painter(&_cache);
        painter.setRenderHint(QPainter::Antialiasing);
        while (_cacheDrawn < _strokes.size()) {
            // A stroke is drawn a piece at a time, so a long one also stops at the budget.
            const BoardStroke& stroke = _strokes.at(_cacheDrawn);
            if (_cachePoints == 0)
                area |= BoardPainter::strokeBounds(board, stroke);
            const qsizetype count = BoardPainter::pointCount(stroke);
            const qsizetype to = std::min(count, _cachePoints + kPointsPerLook);
            BoardPainter::drawStrokePart(painter, board, stroke, _cachePoints, to);
            if (to >= count) {
                ++_cacheDrawn;
                _cachePoints = 0;
            } else {
                _cachePoints = to;
            }
            if (clock.nsecsElapsed() >= budget)
                break;
        }
    }
    if (_previous.isNull())
        _updateBoardArea(area);
    if (_cacheDrawn < _strokes.size()) {
        _rebuilding = true;
        _slices.start();
        return false;
    }
    if (!_previous.isNull())
        update(boardRect());
    const bool wasRebuilding = std::exchange(_rebuilding, false);
    _previous = QImage();
    _previousDrawn = 0;
    _slices.stop();
    if (wasRebuilding)
        Q_EMIT rebuildFinished();
    return true;
}

void BoardCanvas::_continueRebuild() {
    if (!_rebuilding)
        return;
    if (boardRect().isEmpty())
        return; // taken up again at the next frame
    if (_cacheStale || !_cacheFits()) {
        // The list was replaced or the board resized since: the next frame starts again.
        update();
        return;
    }
    _drawSlice();
}

void BoardCanvas::setCornerRadius(qreal radius) {
    radius = qMax<qreal>(0, radius);
    if (qFuzzyCompare(radius + 1, _cornerRadius + 1))
        return;
    _cornerRadius = radius;
    update();
}

void BoardCanvas::paintEvent(QPaintEvent* event) {
    const QRect board = boardRect();
    if (board.isEmpty())
        return;
    if (_cacheStale || !_cacheFits()) {
        // The first slice is drawn at once, so a small board shows whole in its first frame.
        // Making the new image counts against the turn's budget.
        QElapsedTimer clock;
        clock.start();
        _startRebuild();
        _drawSlice(clock.nsecsElapsed());
    }
    const QRect exposed = event->rect().intersected(board);
    if (exposed.isEmpty())
        return;
    QPainter painter(this);
    if (_cornerRadius > 0) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(board), _cornerRadius, _cornerRadius);
        QPainterPath clip;
        clip.addRect(QRectF(exposed));
        painter.setClipPath(rounded.intersected(clip));
    } else {
        painter.setClipRect(exposed);
    }
    const QRect source = exposed.translated(-board.topLeft());
    const qreal ratio = _cache.devicePixelRatio();
    const QRectF sourcePixels(source.x() * ratio, source.y() * ratio, source.width() * ratio, source.height() * ratio);
    if (_rebuilding && !_previous.isNull()) {
        painter.drawImage(QRectF(board), _previous);
        if (_previousDrawn < _strokes.size()) {
            // Within the budget (at least one piece): what does not fit shows when the redraw, which draws it
            // too, is done.
            QElapsedTimer clock;
            clock.start();
            const qint64 budget = std::chrono::nanoseconds(_budget).count();
            painter.save();
            painter.translate(board.topLeft());
            painter.setRenderHint(QPainter::Antialiasing);
            bool drawn = false;
            for (qsizetype i = _previousDrawn; i < _strokes.size(); ++i) {
                const BoardStroke& stroke = _strokes.at(i);
                const qsizetype count = BoardPainter::pointCount(stroke);
                for (qsizetype from = 0; from < count; from += kPointsPerLook) {
                    if (drawn && clock.nsecsElapsed() >= budget)
                        break;
                    BoardPainter::drawStrokePart(painter, board.size(), stroke, from, from + kPointsPerLook);
                    drawn = true;
                }
                if (drawn && clock.nsecsElapsed() >= budget)
                    break;
            }
            painter.restore();
        }
    } else if (_cacheWhiteRows < _cache.height()) {
        painter.fillRect(exposed, Qt::white); // what the picture holds until it is white whole
    } else {
        painter.drawImage(QRectF(exposed), _cache, sourcePixels);
    }
    if (!_points.isEmpty()) {
        _drawInk();
        // Only where the stroke has drawn: the rest of the image is clear, and reading it would cost its pages.
        const QRectF inked(QPointF(_inkDirty.topLeft()) / ratio, QSizeF(_inkDirty.size()) / ratio);
        const QRect target = inked.translated(board.topLeft()).toAlignedRect().intersected(exposed);
        if (!target.isEmpty()) {
            const QRect from = target.translated(-board.topLeft());
            painter.drawImage(QRectF(target), _ink,
                              QRectF(from.x() * ratio, from.y() * ratio, from.width() * ratio, from.height() * ratio));
        }
    }
}

void BoardCanvas::_drawInk() {
    const QSize board = boardRect().size();
    const qreal ratio = devicePixelRatioF();
    if (_ink.size() != _cache.size() || !qFuzzyCompare(_ink.devicePixelRatio(), ratio)) {
        _ink = clearImage(_cache.size(), ratio);
        _inkDirty = {};
        _inkDrawn = 0;
    }
    if (_inkDrawn == 0 && !_inkDirty.isEmpty()) {
        // The image is kept from stroke to stroke; only what the last one drew is cleared.
        const qsizetype rowBytes = _ink.bytesPerLine();
        uchar* bits = _ink.bits();
        for (int y = _inkDirty.top(); y <= _inkDirty.bottom(); ++y)
            std::memset(bits + y * rowBytes + qsizetype(_inkDirty.left()) * 4, 0, std::size_t(_inkDirty.width()) * 4);
        _inkDirty = {};
    }
    const qsizetype count = _points.size() / 2;
    if (_inkDrawn >= count)
        return;
    // Only the segments added since the last frame: a long stroke costs no more per frame than a short one. The
    // finished stroke is drawn whole onto the kept picture.
    BoardStroke piece = _strokeInProgress();
    const qsizetype from = std::max<qsizetype>(_inkDrawn - 1, 0);
    piece.points = _points.mid(2 * from, 2 * (count - from));
    QPainter painter(&_ink);
    painter.setRenderHint(QPainter::Antialiasing);
    BoardPainter::drawStroke(painter, board, piece);
    _inkDrawn = count;
    const QRectF bounds = BoardPainter::strokeBounds(board, piece);
    _inkDirty |= QRectF(bounds.topLeft() * ratio, bounds.bottomRight() * ratio).toAlignedRect().adjusted(-1, -1, 1, 1) &
                 _ink.rect();
}

bool BoardCanvas::event(QEvent* event) {
    if (event->type() == QEvent::TouchCancel && _penDown) {
        _finish();
        return true;
    }
    return QWidget::event(event);
}

void BoardCanvas::mousePressEvent(QMouseEvent* event) {
    if (!_drawingAllowed || event->button() != Qt::LeftButton || !boardRect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    _begin(event->position());
}

void BoardCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (_penDown && _drawingAllowed)
        _add(event->position());
}

void BoardCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (_penDown && event->button() == Qt::LeftButton)
        _finish();
}

void BoardCanvas::tabletEvent(QTabletEvent* event) {
    if (!_drawingAllowed) {
        event->ignore();
        return;
    }
    switch (event->type()) {
    case QEvent::TabletPress:
        if (boardRect().contains(event->position().toPoint()))
            _begin(event->position());
        break;
    case QEvent::TabletMove:
        if (_penDown)
            _add(event->position());
        break;
    case QEvent::TabletRelease:
        if (_penDown)
            _finish();
        break;
    default:
        break;
    }
    // Accepted, so no mouse event is made from it as well.
    event->accept();
}
