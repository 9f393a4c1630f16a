/*
 * Lays out a page as a fixed-height title bar over one replaceable body, and handles going back.
 * The arrow button and Esc both run the action stored by setBackAction, and the arrow is visible
 * just while there is one. Body replacement relies on the layout holding exactly two items, the
 * bar at index 0 and the body, or a stretch in its place, at index 1.
 */
#include "core/components/ui/page_scaffold.h"

#include "core/components/ui/material_icons.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kTitleBarHeight = 64;
}

PageScaffold::PageScaffold(const QString& title, QWidget* parent)
    : QWidget(parent) {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setFixedHeight(kTitleBarHeight);

    _back = new QToolButton;
    _back->setObjectName(QStringLiteral("backButton"));
    _back->setAutoRaise(true);
    _back->setFont(materialicons::font(24));
    _back->setCursor(Qt::PointingHandCursor);
    _back->hide();
    connect(_back, &QToolButton::clicked, this, [this] {
        if (_backAction)
            _backAction();
    });

    _title = new QLabel;
    _title->setObjectName(QStringLiteral("titleLabel"));
    // A title can hold outside text (a class's subject, a student's name): never read as markup.
    _title->setTextFormat(Qt::PlainText);
    _title->setText(title);
    _title->setAlignment(Qt::AlignCenter);

    auto* actions = new QWidget;
    _actions = new QHBoxLayout(actions);
    _actions->setContentsMargins(0, 0, 0, 0);

    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 0, 12, 0);
    // Equal side columns keep the title centred on the bar.
    auto* start = new QWidget;
    auto* startLayout = new QHBoxLayout(start);
    startLayout->setContentsMargins(0, 0, 0, 0);
    startLayout->addWidget(_back);
    startLayout->addStretch(1);
    // The stretch factors 1, 3 and 1 share the width, so each side gets about a fifth whether or
    // not it holds buttons.
    barLayout->addWidget(start, 1);
    barLayout->addWidget(_title, 3);
    auto* end = new QWidget;
    auto* endLayout = new QHBoxLayout(end);
    endLayout->setContentsMargins(0, 0, 0, 0);
    endLayout->addStretch(1);
    endLayout->addWidget(actions);
    barLayout->addWidget(end, 1);

    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _layout->addWidget(bar);
    // Holds index 1 until the first setBody, and keeps the bar at the top meanwhile.
    _layout->addStretch(1);
    _retranslate();
    _updateBackArrow();
}

void PageScaffold::_retranslate() {
    _back->setToolTip(tr("رجوع"));
    // The button's text is an icon name such as "arrow_back", so assistive tools need a readable
    // name of its own.
    _back->setAccessibleName(_back->toolTip());
}

void PageScaffold::_updateBackArrow() {
    // The arrow points towards the start edge, whichever the text direction.
    _back->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("arrow_forward")
                                                        : QStringLiteral("arrow_back"));
}

void PageScaffold::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later shows, such as returning to this page, leave the focus where the user last had it.
    if (_shown)
        return;
    _shown = true;
    // The pointer clears itself if the widget was deleted before the page first showed.
    if (_initialFocus)
        _initialFocus->setFocus(Qt::OtherFocusReason);
}

void PageScaffold::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The arrow depends on the layout direction and the tooltip on the language; either can change
    // without the other.
    if (event->type() == QEvent::LayoutDirectionChange)
        _updateBackArrow();
    else if (event->type() == QEvent::LanguageChange)
        _retranslate();
}

void PageScaffold::setTitle(const QString& title) {
    _title->setText(title);
}

QString PageScaffold::title() const {
    return _title->text();
}

// Takes over `body` and deletes the earlier one. That deletion is deferred, so a body may be
// replaced from within one of its own handlers.
void PageScaffold::setBody(QWidget* body) {
    if (_body)
        _body->deleteLater();
    // Replace the stretch (or the old body) below the title bar.
    delete _layout->takeAt(1);
    _body = body;
    _layout->addWidget(body, 1);
}

// An empty function removes the action: the arrow disappears and Esc passes on to the base class
// again.
void PageScaffold::setBackAction(std::function<void()> back) {
    _backAction = std::move(back);
    _back->setVisible(static_cast<bool>(_backAction));
}

void PageScaffold::addTitleBarWidget(QWidget* widget) {
    _actions->addWidget(widget);
}

void PageScaffold::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && _backAction) {
        _backAction();
        // Returning without the base class keeps the key from also reaching a parent, which might
        // act on Esc itself.
        return;
    }
    QWidget::keyPressEvent(event);
}
