/*
 * Shows content in a panel that slides up over a dimmed window and takes it away again. open()
 * makes the sheet a child of the anchor's window, and the constructor filters that window's events
 * so that _place() can follow its resizes. Drags on the handle arrive through eventFilter() and
 * end in setFraction(), which keeps the height within its limits. close() animates the panel out
 * before emitting closed(), while _anchorGone() skips the animation; _closing marks that either
 * has begun.
 */
#include "core/components/ui/bottom_sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Read each time the two-argument open() runs; sheets already open keep the duration copied into
// their settings.
std::chrono::milliseconds gDefaultSlide{220};
constexpr int kHandleHeight = 22;
constexpr int kRadius = 20;
const QColor kScrim(0, 0, 0, 90);
} // namespace

std::chrono::milliseconds BottomSheet::defaultSlide() {
    return gDefaultSlide;
}

void BottomSheet::setDefaultSlide(std::chrono::milliseconds slide) {
    gDefaultSlide = slide;
}

BottomSheet* BottomSheet::open(QWidget* anchor, QWidget* content) {
    Settings settings;
    settings.slide = gDefaultSlide;
    return open(anchor, content, settings);
}

BottomSheet* BottomSheet::open(QWidget* anchor, QWidget* content, Settings settings) {
    // The sheet is a child of the window, so an anchor that is the window itself needs no
    // connection: Qt deletes children with their parent.
    auto* sheet = new BottomSheet(anchor->window(), content, settings);
    // The content may show what the anchor's page holds: it does not outlive the page.
    if (anchor != anchor->window())
        connect(anchor, &QObject::destroyed, sheet, &BottomSheet::_anchorGone);
    return sheet;
}

void BottomSheet::_anchorGone() {
    // A sheet that has finished closing is hidden and only awaits deletion, so closed() is not
    // emitted again. One still sliding away is visible and goes at once.
    if (_closing && !isVisible())
        return;
    _closing = true;
    parentWidget()->removeEventFilter(this);
    if (_slide)
        _slide->stop();
    hide();
    Q_EMIT closed();
    deleteLater();
}

BottomSheet::BottomSheet(QWidget* window, QWidget* content, Settings settings)
    : QWidget(window)
    , _settings(settings)
    , _content(content)
    , _previousFocus(QApplication::focusWidget())
    , _fraction(std::clamp(settings.initialFraction, settings.minFraction, settings.maxFraction)) {
    setObjectName(QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);

    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("bottomSheetPanel"));
    _panel->setAttribute(Qt::WA_StyledBackground, true);
    _panel->setStyleSheet(QStringLiteral("#bottomSheetPanel { background: palette(base); border-top-left-radius: "
                                         "%1px; border-top-right-radius: %1px; }")
                              .arg(kRadius));
    auto* layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The grip: a short rounded bar the user drags to change the sheet's height.
    _handle = new QWidget;
    _handle->setObjectName(QStringLiteral("bottomSheetHandle"));
    _handle->setFixedHeight(kHandleHeight);
    _handle->setCursor(Qt::SizeVerCursor);
    // The handle is a plain QWidget, so its painting and dragging are done in eventFilter().
    _handle->installEventFilter(this);
    layout->addWidget(_handle);
    content->setParent(_panel);
    layout->addWidget(content, 1);

    window->installEventFilter(this);
    // Puts the panel at its final place before any slide exists; with a zero duration it stays
    // there.
    _place();
    show();
    raise();
    setFocus(Qt::PopupFocusReason);

    const QRect target = _panelRect(_fraction);
    if (_settings.slide.count() > 0) {
        _slide = new QPropertyAnimation(_panel, "geometry", this);
        _slide->setDuration(int(_settings.slide.count()));
        _slide->setEasingCurve(QEasingCurve::OutCubic);
        // In a 1000 px high window at fraction 0.6 the target has y 400 and height 600, so the
        // slide starts at y 1000, just below the bottom edge.
        _slide->setStartValue(target.translated(0, target.height()));
        _slide->setEndValue(target);
        _slide->start();
    }
}

QRect BottomSheet::_panelRect(qreal fraction) const {
    const int height = int(qRound(this->height() * fraction));
    return {0, this->height() - height, width(), height};
}

void BottomSheet::_place() {
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    // A running slide sets the panel's geometry at each step and would overwrite a value set here.
    if (!_slide || _slide->state() != QAbstractAnimation::Running)
        _panel->setGeometry(_panelRect(_fraction));
}

void BottomSheet::setFraction(qreal fraction) {
    _fraction = std::clamp(fraction, _settings.minFraction, _settings.maxFraction);
    if (_slide)
        _slide->stop();
    _panel->setGeometry(_panelRect(_fraction));
}

void BottomSheet::close() {
    if (_closing)
        return;
    _closing = true;
    parentWidget()->removeEventFilter(this);
    // Focus returns first, if the widget that had it still exists. QWidget::close() comes last
    // because WA_DeleteOnClose makes it delete the sheet; an unqualified close() would stop at the
    // _closing check.
    const auto finish = [this] {
        if (_previousFocus)
            _previousFocus->setFocus(Qt::PopupFocusReason);
        Q_EMIT closed();
        QWidget::close();
    };
    if (_settings.slide.count() <= 0) {
        finish();
        return;
    }
    if (_slide)
        _slide->stop();
    auto* away = new QPropertyAnimation(_panel, "geometry", this);
    away->setDuration(int(_settings.slide.count()));
    away->setEasingCurve(QEasingCurve::InCubic);
    // Starting from the current geometry lets a sheet closed halfway through its opening leave
    // from where it is.
    away->setStartValue(_panel->geometry());
    away->setEndValue(_panel->geometry().translated(0, _panel->height()));
    connect(away, &QPropertyAnimation::finished, this, finish);
    away->start();
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        _place();
    } else if (watched == _handle) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            _dragging = mouse->button() == Qt::LeftButton;
            _dragStartY = mouse->globalPosition().toPoint().y();
            _dragStartFraction = _fraction;
            return true;
        }
        case QEvent::MouseMove:
            if (_dragging && height() > 0) {
                const int dy = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y() - _dragStartY;
                // Measured from the press, not the last move, in global coordinates because the
                // handle moves with the panel. In a 1000 px high sheet, dragging up 100 px from
                // 0.6 gives dy = -100 and a fraction of 0.7.
                setFraction(_dragStartFraction - qreal(dy) / height());
            }
            return true;
        case QEvent::MouseButtonRelease:
            _dragging = false;
            return true;
        case QEvent::Paint: {
            QPainter painter(_handle);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette().color(QPalette::Mid));
            const QRectF grip(_handle->width() / 2.0 - 20, kHandleHeight / 2.0 - 2, 40, 4);
            painter.drawRoundedRect(grip, 2, 2);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BottomSheet::mousePressEvent(QMouseEvent* event) {
    // A click on the backdrop closes the sheet; clicks on the panel stay with it.
    if (!_panel->geometry().contains(event->position().toPoint()))
        close();
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kScrim);
}
