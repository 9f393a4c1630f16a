/*
 * Builds the strip of classroom tools as a stack of three pages, one per board mode: an empty one
 * for the camera, upload and paging for the PDF, and pen controls for the whiteboard. Clicks on
 * upload, paging and clear only emit requests; the bar changes no document or drawing itself. The
 * page number flows back in through setPdfState, which also decides what can be clicked. Pen
 * colour, eraser and width are held here, and penChanged carries no values, so a listener reads
 * them back from the bar.
 */
#include "features/live_classroom/ui/live_classroom_tool_bar.h"

#include "core/components/ui/material_icons.h"
#include "features/live_classroom/ui/live_classroom_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>

namespace {

// The icon is passed as text: the icon font draws a name such as "delete_sweep" as one glyph. A
// screen reader would otherwise get that raw name, which is why _retranslate gives these buttons
// accessible names.
QToolButton* iconButton(const QString& name, const QString& icon) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setFont(materialicons::font(24));
    button->setText(icon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Sets both roles because buttons draw their text with ButtonText and labels with WindowText, so
// one helper serves the chevrons and the page counter.
void tint(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

const QStringList& LiveClassroomToolBar::penColours() {
    static const QStringList colours{QStringLiteral("#000000"), QStringLiteral("#D32F2F"), QStringLiteral("#1565C0"),
                                     QStringLiteral("#2E7D32"), QStringLiteral("#F9A825")};
    return colours;
}

// The pages are added in the order that setMode relies on. The closing calls need every widget to
// exist, so new controls must be created before them.
LiveClassroomToolBar::LiveClassroomToolBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("classroomToolsBar"));
    _stack = new QStackedLayout(this);

    // camera: nothing.
    _stack->addWidget(new QWidget);

    // pdf
    auto* pdf = new QWidget;
    auto* pdfLayout = new QHBoxLayout(pdf);
    pdfLayout->setContentsMargins(12, 6, 12, 6);
    _upload = new QPushButton;
    _upload->setObjectName(QStringLiteral("uploadPdfButton"));
    _upload->setProperty("raised", true);
    _upload->setIcon(materialicons::icon(QStringLiteral("upload_file"), Qt::white, 20));
    _upload->setCursor(Qt::PointingHandCursor);
    connect(_upload, &QPushButton::clicked, this, &LiveClassroomToolBar::uploadRequested);
    pdfLayout->addWidget(_upload);
    pdfLayout->addStretch(1);
    // The previous page lies toward the start of the reading direction: a chevron pointing right in Arabic.
    _previous = iconButton(QStringLiteral("previousPageButton"), QString());
    _counter = new QLabel;
    _counter->setObjectName(QStringLiteral("pageCounter"));
    _counter->setAlignment(Qt::AlignCenter);
    _counter->setMinimumWidth(64);
    _next = iconButton(QStringLiteral("nextPageButton"), QString());
    // Shaped left to right so that the icon font draws each chevron as named; the page's direction picks them.
    _previous->setLayoutDirection(Qt::LeftToRight);
    _next->setLayoutDirection(Qt::LeftToRight);
    // The casts give the braced list one element type; three different pointer types would not
    // compile here.
    for (QWidget* w : {static_cast<QWidget*>(_previous), static_cast<QWidget*>(_counter), static_cast<QWidget*>(_next)})
        tint(w, Qt::white);
    // _page is read at click time and not changed here. On page 3 these emit 2 and 4, and the
    // counter stays at 3 until setPdfState is called with the new page.
    connect(_previous, &QToolButton::clicked, this, [this] { Q_EMIT pageRequested(_page - 1); });
    connect(_next, &QToolButton::clicked, this, [this] { Q_EMIT pageRequested(_page + 1); });
    pdfLayout->addWidget(_previous);
    pdfLayout->addWidget(_counter);
    pdfLayout->addWidget(_next);
    _stack->addWidget(pdf);

    // whiteboard
    auto* board = new QWidget;
    auto* boardLayout = new QHBoxLayout(board);
    boardLayout->setContentsMargins(12, 6, 12, 6);
    for (const QString& hex : penColours()) {
        auto* swatch = new ColourSwatch(hex);
        // mid(1) drops the leading "#", so "#D32F2F" gives "swatch_D32F2F".
        swatch->setObjectName(QStringLiteral("swatch_") + hex.mid(1));
        connect(swatch, &ColourSwatch::clicked, this, [this, hex] {
            _penColour = hex;
            _eraser = false;
            _syncPen();
        });
        _swatches.append(swatch);
        boardLayout->addWidget(swatch);
    }
    _eraserButton = iconButton(QStringLiteral("eraserButton"), QStringLiteral("auto_fix_normal"));
    // The colour is left untouched, so switching the eraser off returns to the last pen colour.
    connect(_eraserButton, &QToolButton::clicked, this, [this] {
        _eraser = !_eraser;
        _syncPen();
    });
    boardLayout->addWidget(_eraserButton);
    _width = new QSlider(Qt::Horizontal);
    _width->setObjectName(QStringLiteral("penWidthSlider"));
    _width->setRange(kMinPenWidth, kMaxPenWidth);
    // Set after the range, which would clamp it, and before the connection below, so the initial
    // value emits no penChanged.
    _width->setValue(_penWidth);
    _width->setMaximumWidth(180);
    connect(_width, &QSlider::valueChanged, this, [this](int value) {
        _penWidth = value;
        Q_EMIT penChanged();
    });
    boardLayout->addWidget(_width, 1);
    boardLayout->addStretch(1);
    _clear = iconButton(QStringLiteral("clearBoardButton"), QStringLiteral("delete_sweep"));
    tint(_clear, Qt::white);
    connect(_clear, &QToolButton::clicked, this, &LiveClassroomToolBar::clearRequested);
    boardLayout->addWidget(_clear);
    _stack->addWidget(board);

    _retranslate();
    // This emits penChanged before the creator can connect to it, so the starting pen has to be
    // read from the bar.
    _syncPen();
    setPdfState(false, false, 1, 1);
}

void LiveClassroomToolBar::setMode(BoardMode mode) {
    // The enumerator's value is used as the page index, so reordering BoardMode or the addWidget
    // calls would show the wrong tools.
    _stack->setCurrentIndex(static_cast<int>(mode));
    // Nothing to show for the camera: the bar takes no room then.
    setVisible(mode != BoardMode::camera);
}

// Pages count from 1. With 5 pages shown, page 1 disables the previous button and page 5 the next
// one, which keeps requests within 1 to 5. Without a shown PDF both are disabled, while loading
// blocks only the upload.
void LiveClassroomToolBar::setPdfState(bool loading, bool pdfShown, int page, int pageCount) {
    _page = page;
    _upload->setEnabled(!loading);
    _previous->setEnabled(pdfShown && page > 1);
    _next->setEnabled(pdfShown && page < pageCount);
    _counter->setText(QStringLiteral("%1 / %2").arg(page).arg(pageCount));
}

void LiveClassroomToolBar::_syncPen() {
    for (ColourSwatch* swatch : _swatches)
        swatch->setCurrent(!_eraser && swatch->hexColor() == _penColour);
    tint(_eraserButton, _eraser ? classroomcolors::gold : QColor(Qt::white));
    _eraserButton->setChecked(_eraser);
    Q_EMIT penChanged();
}

void LiveClassroomToolBar::_retranslate() {
    _upload->setText(tr("رفع PDF"));
    _eraserButton->setToolTip(tr("ممحاة"));
    _eraserButton->setAccessibleName(tr("ممحاة"));
    _clear->setToolTip(tr("مسح السبورة"));
    _clear->setAccessibleName(tr("مسح السبورة"));
    _previous->setAccessibleName(tr("الصفحة السابقة"));
    _next->setAccessibleName(tr("الصفحة التالية"));
    _width->setAccessibleName(tr("سماكة القلم"));
    // Taken from the bar, not from the chevron buttons, whose own direction is fixed left to
    // right.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The previous page lies toward the start of the reading direction.
    _previous->setText(rtl ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"));
    _next->setText(rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"));
}

void LiveClassroomToolBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A direction change alone must also run this, since the chevrons swap even when the language
    // stays the same.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        _retranslate();
}
