#include "core/components/ui/centered_column.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kSideMargin = 24;
constexpr int kVerticalMargin = 28;
} // namespace

CenteredColumn::CenteredColumn(int maxWidth, QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("pageScroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a stop of its own on the tab ring (it would show nothing); it scrolls to whichever control takes the
    // focus, and the wheel still scrolls it.
    setFocusPolicy(Qt::NoFocus);

    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("pageCanvas"));
    auto* row = new QHBoxLayout(canvas);
    row->setContentsMargins(kSideMargin, kVerticalMargin, kSideMargin, kVerticalMargin);
    auto* columnWidget = new QWidget;
    columnWidget->setObjectName(QStringLiteral("pageColumn"));
    columnWidget->setMaximumWidth(maxWidth);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _column = new QVBoxLayout(columnWidget);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(14);
    row->addStretch(1);
    row->addWidget(columnWidget, 100);
    row->addStretch(1);
    setWidget(canvas);
}
