/*
 * Builds the root widget: a title bar of fixed height above a stacked page area that starts on a
 * welcome page. One style sheet on the root dresses the whole tree through object names, so a name
 * set here and its selector must change together.
 */
#include "core/app/quorvane_app.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The start page until the sign-in pages exist: the brand and a short welcome.
QWidget* makeStartPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("startPage"));
    auto* layout = new QVBoxLayout(page);
    // The stretches share the spare height 2 to 3, which puts the brand a little above the middle:
    // 500 spare pixels give 200 above and 300 below.
    layout->addStretch(2);
    auto* brand = new QLabel(QStringLiteral("Quorvane"));
    brand->setObjectName(QStringLiteral("startBrand"));
    brand->setAlignment(Qt::AlignCenter);
    auto* welcome = new QLabel(QStringLiteral("منصة التعليم المباشر"));
    welcome->setObjectName(QStringLiteral("startWelcome"));
    welcome->setAlignment(Qt::AlignCenter);
    layout->addWidget(brand);
    layout->addSpacing(8);
    layout->addWidget(welcome);
    layout->addStretch(3);
    return page;
}

} // namespace

QuorvaneApp::QuorvaneApp(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("quorvaneApp"));
    setLayoutDirection(Qt::RightToLeft);
    // A QWidget subclass paints a style sheet background only with this attribute; without it the
    // #quorvaneApp colour would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(R"(
        #quorvaneApp { background: #F5F7FA; }
        #titleBar { background: #0B2545; }
        #titleBar QLabel { color: white; font-size: 20pt; font-weight: bold; }
        #startBrand { color: #0B2545; font-size: 40pt; font-weight: bold; }
        #startWelcome { color: #0F7C82; font-size: 18pt; }
    )"));

    auto* titleBar = new QWidget;
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setAttribute(Qt::WA_StyledBackground, true);
    titleBar->setFixedHeight(64);
    auto* titleLayout = new QHBoxLayout(titleBar);
    _title = new QLabel(QStringLiteral("Quorvane"));
    _title->setObjectName(QStringLiteral("titleLabel"));
    _title->setAlignment(Qt::AlignCenter);
    titleLayout->addWidget(_title);

    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("pageArea"));
    _pages->addWidget(makeStartPage());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    // The stretch factor gives the page area the height left over by the title bar.
    layout->addWidget(_pages, 1);
}

void QuorvaneApp::setTitle(const QString& title) {
    _title->setText(title);
}

QString QuorvaneApp::title() const {
    return _title->text();
}
