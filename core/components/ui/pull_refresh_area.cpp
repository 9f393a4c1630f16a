/*
 * Turns drags, upward wheel turns and F5 into calls of pull(), which runs the refresh action as a
 * task. Drags are seen through an event filter on every widget of the content, because the press
 * usually lands on a child and not on the area itself. Each pull takes a number from a shared
 * counter, and the end of a task hides the indicator only if its number is still the latest.
 */
#include "core/components/ui/pull_refresh_area.h"

#include "core/components/ui/page_task.h"
#include "core/components/ui/spinner.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>
#include <optional>

namespace {
constexpr int kIndicatorSize = 28;
constexpr int kIndicatorTop = 10;
} // namespace

PullRefreshArea::PullRefreshArea(QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("pullRefreshArea"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Keys reach it once clicked; Tab goes through the controls inside instead of stopping on the frame.
    setFocusPolicy(Qt::ClickFocus);
    // The indicator is a child of the area, not of the scrolled content, so it stays in place
    // while the page scrolls.
    _indicator = new Spinner(kIndicatorSize, this);
    _indicator->setObjectName(QStringLiteral("pullRefreshIndicator"));
    _indicator->hide();
}

PullRefreshArea* PullRefreshArea::aroundColumn(QWidget* page, QWidget* column, int maxWidth,
                                               const QString& contentName) {
    auto* content = new QWidget;
    content->setObjectName(contentName);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    column->setMaximumWidth(maxWidth);
    // The stretch of 100 against 1 on each side gives the column nearly all the width until it
    // reaches maxWidth; the side stretches then share the rest. With a maximum of 600 in a width
    // of 1000, each side gets 200.
    centre->addWidget(column, 100);
    centre->addStretch(1);

    // The area is created without a parent, so the caller has to place it in a layout or give it
    // an owner.
    auto* area = new PullRefreshArea;
    area->setContent(content);
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), page);
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, area, &PullRefreshArea::pull);
    return area;
}

void PullRefreshArea::setContent(QWidget* content) {
    setWidget(content);
    _watch(content);
}

// Every widget of the content reports its mouse events here, those added later too.
void PullRefreshArea::_watch(QObject* object) {
    // Installing the same filter twice does not make it run twice, so a widget reached again here
    // does no harm.
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType())
            _watch(child);
}

bool PullRefreshArea::_atTop() const {
    // A page short enough not to scroll also counts as at its top.
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

void PullRefreshArea::pull() {
    // A pull during a running one starts the action again. If pulls 1 and 2 overlap and 1 ends
    // first, the indicator stays until 2 ends.
    const int number = ++_pulls;
    _setRefreshing(true);
    if (!_action) {
        _pullEnded(number);
        return;
    }
    std::optional<QCoro::Task<>> task;
    try {
        // This catches what the action throws before it hands back a task; failures inside the
        // task arrive through the callback given to startTask.
        task.emplace(_action());
    } catch (...) {
        _pullFailed(number, errorText(std::current_exception()));
        return;
    }
    startTask(
        this, std::move(*task), [this, number] { _pullEnded(number); },
        [this, number](const QString& error) { _pullFailed(number, error); });
}

void PullRefreshArea::_pullEnded(int pull) {
    // The indicator belongs to the latest pull.
    if (pull == _pulls)
        _setRefreshing(false);
}

void PullRefreshArea::_pullFailed(int pull, const QString& error) {
    // The failure of an overtaken pull is still reported, though the indicator goes on for the
    // newer one.
    _pullEnded(pull);
    Q_EMIT refreshFailed(error);
}

void PullRefreshArea::_setRefreshing(bool refreshing) {
    // Overlapping pulls therefore emit refreshingChanged(true) once, not once for each pull.
    if (_refreshing == refreshing)
        return;
    _refreshing = refreshing;
    _indicator->setVisible(refreshing);
    if (refreshing) {
        _placeIndicator();
        _indicator->raise();
    }
    Q_EMIT refreshingChanged(refreshing);
}

void PullRefreshArea::_placeIndicator() {
    _indicator->setGeometry((width() - kIndicatorSize) / 2, kIndicatorTop, kIndicatorSize, kIndicatorSize);
}

void PullRefreshArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    _placeIndicator();
}

bool PullRefreshArea::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            _watch(child);
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press with another button, or on a page scrolled down, clears the flag, so moves after
        // it cannot pull.
        _pressed = mouse->button() == Qt::LeftButton && _atTop();
        _pulledThisPress = false;
        // Global positions are used because the events come from different widgets, each with its
        // own coordinates.
        _pressPos = mouse->globalPosition().toPoint();
        break;
    }
    case QEvent::MouseMove:
        // A press at y = 200 pulls once the pointer reaches 280, and only once however far the
        // drag goes on.
        if (_pressed && !_pulledThisPress &&
            static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y() - _pressPos.y() >= kDragThreshold) {
            _pulledThisPress = true;
            pull();
        }
        break;
    case QEvent::MouseButtonRelease:
        _pressed = false;
        // A release that ends a pull is not a click on what lies under it.
        if (_pulledThisPress) {
            _pulledThisPress = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void PullRefreshArea::wheelEvent(QWheelEvent* event) {
    const int up = event->angleDelta().y();
    if (up > 0 && _atTop()) {
        // The gap is measured from the previous turn, not from the first, so a slow but steady
        // turn keeps gathering. Two usual notches of 120 reach the threshold of 240.
        if (!_lastWheel.isValid() || _lastWheel.elapsed() > kWheelGapMs)
            _wheelGathered = 0;
        _lastWheel.start();
        _wheelGathered += up;
        if (_wheelGathered >= kWheelThreshold) {
            _wheelGathered = 0;
            pull();
        }
        event->accept();
        return;
    }
    // Turning down or sideways, or scrolling up from lower on the page, drops what was gathered.
    // The turn that brings the page to its top therefore does not count towards a pull.
    _wheelGathered = 0;
    QScrollArea::wheelEvent(event);
}

void PullRefreshArea::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        pull();
        return;
    }
    QScrollArea::keyPressEvent(event);
}
