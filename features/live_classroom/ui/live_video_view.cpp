#include "features/live_classroom/ui/live_video_view.h"

#include <QPainter>
#include <QResizeEvent>

LiveVideoView::LiveVideoView(std::shared_ptr<RtcVideoView> view, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("liveVideoView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setView(std::move(view));
}

void LiveVideoView::setView(std::shared_ptr<RtcVideoView> view) {
    if (_view)
        _view->disconnect(this);
    _view = std::move(view);
    if (_view) {
        connect(_view.get(), &RtcVideoView::frameChanged, this, [this] {
            update();
            if (showsVideo() != _showed) {
                _showed = showsVideo();
                Q_EMIT videoChanged(_showed);
            }
        });
        _tellSize();
    }
    _showed = showsVideo();
    update();
}

QRect LiveVideoView::frameRect() const {
    if (!showsVideo())
        return {};
    const QSize fitted = _view->frame().size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void LiveVideoView::paintEvent(QPaintEvent*) {
    if (!showsVideo())
        return; // an empty area of the full size: the tile's own ground shows through
    QPainter painter(this);
    const QRect target = frameRect();
    if (_view->mirrored()) {
        // The own camera, as in a mirror.
        painter.translate(target.left() * 2 + target.width(), 0);
        painter.scale(-1, 1);
    }
    // Frames arrive scaled for this widget already; this only covers the last few pixels of a resize.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != _view->frame().size());
    painter.drawImage(target, _view->frame());
}

void LiveVideoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _tellSize();
}

void LiveVideoView::_tellSize() {
    if (_view && !size().isEmpty())
        _view->setTargetSize(size() * devicePixelRatioF());
}
