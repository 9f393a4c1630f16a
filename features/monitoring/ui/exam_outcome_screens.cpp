/*
 * Builds the two closing pages of a weekly exam, one with the score and one for a cancelled exam.
 * Route data arrives as an args struct, is unpacked by a delegating constructor and ends in the
 * constructor that lays out the page once, as a centred column of icon, texts and a button. On
 * both pages the button and the Enter keys go to the student home through the router, which is
 * held by reference and must outlive the page. They differ in going back: the result page pops the
 * router, while the cancelled page swallows the key.
 */
#include "features/monitoring/ui/exam_outcome_screens.h"

#include "core/components/ui/centered_column.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/plain_text.h"
#include "core/router/app_router.h"
#include "core/utils/bidi_text.h"
#include "features/monitoring/models/exam_route_args.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kHomePath = QStringLiteral("/student");
constexpr int kColumnWidth = 460;
constexpr int kIconSize = 96;

// The label's text is the icon's name, and the icon font draws that name as a picture. With an
// ordinary font the word itself would show.
QLabel* iconLabel(const QString& name, const QColor& colour) {
    auto* icon = new QLabel(name);
    icon->setObjectName(QStringLiteral("outcomeIcon"));
    icon->setFont(materialicons::font(kIconSize));
    icon->setAlignment(Qt::AlignCenter);
    QPalette palette = icon->palette();
    palette.setColor(QPalette::WindowText, colour);
    icon->setPalette(palette);
    return icon;
}

// A font sized in pixels reports its size there, and one sized in points reports -1, so the factor
// is applied to whichever unit is in use. Passing false for bold also clears a bold the widget
// already had.
void scaleFont(QWidget* widget, double factor, bool bold) {
    QFont font = widget->font();
    if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * factor));
    else
        font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    widget->setFont(font);
}

bool isEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

ExamResultScreen::ExamResultScreen(AppRouter& router, QString subject, int score, int total, std::optional<bool> passed,
                                   QWidget* parent)
    : PageScaffold(tr("نتيجة الاختبار"), parent)
    , _router(router) {
    setObjectName(QStringLiteral("ExamResultScreen"));
    const qint64 percent = percentage(score, total);
    // The caller's verdict wins over the score. Without one the rounded percentage decides, so 199
    // of 400 (49.75) becomes 50 and counts as passed.
    _passed = passed.value_or(percent >= 50);

    auto* body = new CenteredColumn(kColumnWidth);
    QVBoxLayout* column = body->column();
    column->addStretch(1);
    auto* icon = _passed ? iconLabel(QStringLiteral("check_circle"), QColor::fromRgba(kPassColour))
                         : iconLabel(QStringLiteral("error"), QColor::fromRgba(kFailColour));
    // The label's text is only an icon name, so screen readers are given the verdict in words
    // instead.
    icon->setAccessibleName(_passed ? tr("ناجح") : tr("راسب"));
    column->addWidget(icon);
    column->addSpacing(16);

    auto* percentLabel = new QLabel(QString::number(percent) + u'%');
    percentLabel->setObjectName(QStringLiteral("percentLabel"));
    percentLabel->setAlignment(Qt::AlignCenter);
    // Digits and the sign read left to right in both directions.
    percentLabel->setLayoutDirection(Qt::LeftToRight);
    // The label has no parent yet, so the factor multiplies the application's font for labels, not
    // one inherited from the page.
    scaleFont(percentLabel, 3, true);
    column->addWidget(percentLabel);
    column->addSpacing(8);

    // The subject comes from the server.
    auto* detail = plainLabel(
        tr("%1 من %2 إجابات صحيحة في اختبار %3").arg(QString::number(score), QString::number(total), isolate(subject)));
    detail->setObjectName(QStringLiteral("detailLabel"));
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    detail->setProperty("muted", true);
    QPalette muted = detail->palette();
    muted.setColor(QPalette::WindowText, QColor(0x75, 0x75, 0x75));
    detail->setPalette(muted);
    scaleFont(detail, 1.15, false);
    column->addWidget(detail);
    column->addSpacing(32);

    _home = new QPushButton(tr("العودة إلى الصفحة الرئيسية"));
    _home->setObjectName(QStringLiteral("homeButton"));
    _home->setProperty("raised", true);
    _home->setMinimumHeight(48);
    // Outside a dialog a focused push button answers Enter only when it is an auto-default one;
    // otherwise just Space presses it.
    _home->setAutoDefault(true);
    connect(_home, &QPushButton::clicked, this, &ExamResultScreen::_goHome);
    column->addWidget(_home);
    column->addStretch(2);
    setBody(body);
    setInitialFocus(_home);

    // When pop() returns false, going back leads to the student home instead, so the action still
    // leaves the page.
    setBackAction([this] {
        if (!_router.pop())
            _goHome();
    });
}

ExamResultScreen::ExamResultScreen(AppRouter& router, const ExamResultArgs& args, QWidget* parent)
    : ExamResultScreen(router, args.subject, args.score, args.total, args.passed, parent) {}

// The screen is created without a parent, so the caller has to put it into a widget tree or delete
// it.
ExamResultScreen* ExamResultScreen::fromExtra(AppRouter& router, const QVariantMap& extra) {
    return new ExamResultScreen(router, ExamResultArgs::fromExtra(extra));
}

qint64 ExamResultScreen::percentage(int score, int total) {
    if (total == 0)
        return 0;
    // In integers: score ÷ total is rarely exact in binary (23 ÷ 40 × 100 comes out as 57.4999…), so a
    // floating-point product would round some halves the wrong way. Halves go away from zero.
    const qint64 numerator = qint64(score) * 100;
    // Both values are widened to 64 bits before the sign is removed, so neither the product with
    // 100 nor the negation of the smallest int can overflow.
    const qint64 denominator = total;
    const bool negative = (numerator < 0) != (denominator < 0);
    const qint64 n = numerator < 0 ? -numerator : numerator;
    const qint64 d = denominator < 0 ? -denominator : denominator;
    // Adding half the divisor before the truncating division rounds to the nearest whole: 23 of 40
    // gives (4600 + 40) / 80 = 58. Working on magnitudes and restoring the sign afterwards sends
    // -12.5 to -13.
    const qint64 magnitude = (2 * n + d) / (2 * d);
    return negative ? -magnitude : magnitude;
}

// Key presses come here when the focused child has not used them, so Enter goes home even if the
// button has lost the focus. Other keys keep the handling of the base class.
void ExamResultScreen::keyPressEvent(QKeyEvent* event) {
    if (isEnter(event)) {
        _goHome();
        return;
    }
    PageScaffold::keyPressEvent(event);
}

void ExamResultScreen::_goHome() {
    _router.go(kHomePath);
}

RedExamCancelledScreen::RedExamCancelledScreen(AppRouter& router, QString subject, QWidget* parent)
    : QWidget(parent)
    , _router(router) {
    setObjectName(QStringLiteral("RedExamCancelledScreen"));
    // A plain child widget does not paint its own background, so without this the Window colour
    // set below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kPageColour));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new CenteredColumn(kColumnWidth);
    layout->addWidget(body);
    QVBoxLayout* column = body->column();
    column->addStretch(1);
    auto* icon = iconLabel(QStringLiteral("gpp_bad"), Qt::white);
    column->addWidget(icon);
    column->addSpacing(20);

    const QColor light(255, 255, 255, 220);
    auto* headline = new QLabel(tr("تم إلغاء الاختبار بسبب محاولة الخروج/الغش"));
    headline->setObjectName(QStringLiteral("headline"));
    headline->setAlignment(Qt::AlignCenter);
    headline->setWordWrap(true);
    scaleFont(headline, 1.8, true);
    QPalette whitePalette = headline->palette();
    whitePalette.setColor(QPalette::WindowText, Qt::white);
    headline->setPalette(whitePalette);
    column->addWidget(headline);
    column->addSpacing(14);

    auto* subjectLabel = plainLabel(tr("اختبار: %1").arg(isolate(subject)));
    subjectLabel->setObjectName(QStringLiteral("subjectLabel"));
    subjectLabel->setAlignment(Qt::AlignCenter);
    subjectLabel->setWordWrap(true);
    scaleFont(subjectLabel, 1.2, false);
    // Both smaller texts share this palette, a slightly translucent white (220 of 255) that sets
    // them below the headline.
    QPalette lightPalette = subjectLabel->palette();
    lightPalette.setColor(QPalette::WindowText, light);
    subjectLabel->setPalette(lightPalette);
    column->addWidget(subjectLabel);
    column->addSpacing(10);

    auto* notice = new QLabel(tr("تم إشعار ولي الأمر فوراً عبر الرسائل النصية والإشعارات بمحاولة عدم الأمانة."));
    notice->setObjectName(QStringLiteral("noticeLabel"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    scaleFont(notice, 0.95, false);
    notice->setPalette(lightPalette);
    column->addWidget(notice);
    column->addSpacing(36);

    _home = new QPushButton(tr("العودة إلى الصفحة الرئيسية"));
    _home->setObjectName(QStringLiteral("homeButton"));
    _home->setMinimumHeight(48);
    _home->setAutoDefault(true);
    // The text colour repeats kPageColour as a literal, so a change of the page's red has to be
    // made here too. The focus rule brings back a border, since the base rule removes it and the
    // focus would otherwise be hard to see.
    _home->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #D32F2F; border: none;"
                                        " border-radius: 12px; padding: 12px 20px; font-weight: bold; }"
                                        "QPushButton:focus { border: 2px solid #0B2545; }"));
    connect(_home, &QPushButton::clicked, this, &RedExamCancelledScreen::_goHome);
    column->addWidget(_home);
    column->addStretch(2);
}

RedExamCancelledScreen::RedExamCancelledScreen(AppRouter& router, const ExamCancelledArgs& args, QWidget* parent)
    : RedExamCancelledScreen(router, args.subject, parent) {}

RedExamCancelledScreen* RedExamCancelledScreen::fromExtra(AppRouter& router, const QVariantMap& extra) {
    return new RedExamCancelledScreen(router, ExamCancelledArgs::fromExtra(extra));
}

// Accepting the event ends its journey here. An ignored key would travel on to the parent widgets,
// where it could still trigger going back.
void RedExamCancelledScreen::keyPressEvent(QKeyEvent* event) {
    if (isEnter(event)) {
        _goHome();
        return;
    }
    // Esc and the back keys stay here: the only way out is the button.
    event->accept();
}

// The focus is set on every show, since this page has no scaffold to give it an initial one. Enter
// or Space then presses the button straight away.
void RedExamCancelledScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _home->setFocus();
}

// Goes to a fixed path and does not pop, so leaving does not depend on which page lies below.
void RedExamCancelledScreen::_goHome() {
    _router.go(kHomePath);
}
