/*
 * Cross-fades a widget's look: it grabs the widget, applies the change, then lays the picture on
 * top as a child label whose opacity falls to zero. The label is found again by its object name,
 * so no pointer is stored. It owns both effect and animation, so deleting it ends the whole
 * transition.
 */
#include "core/theme/ui/theme_transition.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>

namespace {
const QString kOverlayName = QStringLiteral("themeTransition");
}

QWidget* ThemeTransition::overlay(QWidget* widget) {
    return widget ? widget->findChild<QLabel*>(kOverlayName, Qt::FindDirectChildrenOnly) : nullptr;
}

void ThemeTransition::cancel(QWidget* widget) {
    // Deleted at once rather than with deleteLater, so the old picture is gone before run grabs
    // the widget; deleting null does nothing.
    delete overlay(widget);
}

void ThemeTransition::run(QWidget* widget, const std::function<void()>& apply, std::chrono::milliseconds duration) {
    if (!widget || !widget->isVisible() || duration.count() <= 0) {
        apply();
        return;
    }
    // The picture of a transition still fading belongs to no look anymore: take the widget as it is now.
    cancel(widget);
    const QPixmap before = widget->grab();
    apply();

    auto* picture = new QLabel(widget);
    picture->setObjectName(kOverlayName);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(before);
    picture->setGeometry(widget->rect());
    auto* fade = new QGraphicsOpacityEffect(picture);
    fade->setOpacity(1.0);
    picture->setGraphicsEffect(fade);
    picture->show();
    picture->raise();

    auto* animation = new QPropertyAnimation(fade, "opacity", picture);
    animation->setDuration(static_cast<int>(duration.count()));
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(animation, &QPropertyAnimation::finished, picture, &QObject::deleteLater);
    animation->start();
}
