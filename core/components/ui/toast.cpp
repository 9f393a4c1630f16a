/*
 * Puts a short text over the bottom of a window and deletes it after a while. showOn() retires the
 * window's earlier toasts, creates the new one as the window's child and arms its timer. The toast
 * then watches the window's events to place itself again on a resize or direction change.
 */
#include "core/components/ui/toast.h"

#include <QEvent>
#include <QTimer>

namespace {
std::chrono::milliseconds g_defaultDuration = Toast::kDefaultDuration;
constexpr int kMargin = 24;
constexpr int kMaxWidth = 560;
} // namespace

std::chrono::milliseconds Toast::defaultDuration() {
    return g_defaultDuration;
}

void Toast::setDefaultDuration(std::chrono::milliseconds duration) {
    g_defaultDuration = duration;
}

Toast* Toast::showOn(QWidget* anchor, const QString& text, std::chrono::milliseconds duration) {
    QWidget* window = anchor->window();
    for (auto* previous : window->findChildren<Toast*>(QString(), Qt::FindDirectChildrenOnly))
        previous->deleteLater();
    auto* toast = new Toast(window, text);
    // With the toast as context, the timer is dropped with it if the window or a newer toast
    // removes it first.
    QTimer::singleShot(duration, toast, &QObject::deleteLater);
    toast->show();
    return toast;
}

Toast::Toast(QWidget* window, const QString& text)
    : QLabel(text, window) {
    setObjectName(QStringLiteral("toast"));
    // Failures from the server among them: never markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    window->installEventFilter(this);
    _place();
    raise();
}

bool Toast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        _place();
    return QLabel::eventFilter(watched, event);
}

void Toast::_place() {
    const QWidget* window = parentWidget();
    // Stylesheet font and padding must be in force before the size is measured.
    ensurePolished();
    // A word-wrapping label guesses a narrow shape of its own; take the one-line width, then wrap only
    // what does not fit.
    setWordWrap(false);
    const int oneLine = sizeHint().width();
    setWordWrap(true);
    // A 400 px window allows 352; one of 40 px would give -8, which the lower bound lifts to 1.
    const int width = std::max(1, std::min({kMaxWidth, window->width() - 2 * kMargin, oneLine}));
    const int height = heightForWidth(width);
    const QSize size(width, height > 0 ? height : sizeHint().height());
    resize(size);
    move((window->width() - size.width()) / 2, window->height() - size.height() - kMargin);
}
