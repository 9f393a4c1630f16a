/*
 * Shows the provider's notices as a stack of two pages, the list and one notice in full. The rows
 * come from a model over the provider and are painted by a delegate, while _redraw() sets what
 * stands around them from the current counts. Opening a row marks the notice through the provider
 * and hands the same record to the detail page, whose backRequested leads back to the list.
 * Requests run as tasks with empty callbacks, because their results arrive through the provider's
 * changed(). The provider is held by reference and must outlive the sheet.
 */
#include "features/notifications/ui/notifications_sheet.h"

#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/plain_text.h"
#include "features/notifications/models/notification_list_model.h"
#include "features/notifications/state/notifications_provider.h"
#include "features/notifications/ui/notification_detail.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QColor kAlertColour = QColor::fromRgba(0xFFD32F2F);
const QColor kTeal = QColor::fromRgba(0xFF0F7C82);
constexpr int kPaddingX = 20;
constexpr int kPaddingY = 12;
constexpr int kIconSize = 24;
constexpr int kGap = 14;
constexpr int kLineGap = 3;

// Used for both measuring and painting, so that a row's height fits the weight it is drawn in.
QFont titleFont(const QFont& base, bool read) {
    QFont font = base;
    font.setPointSize(13);
    font.setWeight(read ? QFont::Medium : QFont::Bold);
    return font;
}

QFont bodyFont(const QFont& base) {
    QFont font = base;
    font.setPointSize(12);
    return font;
}

// One notice: a warning sign (alerts) or a ringing bell, the title, the body below it, a faint teal ground while
// unread, and a thin divider under the row. Server texts are drawn as they are.
class NotificationRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool read = index.data(NotificationListModel::IsReadRole).toBool();
        // This sum has to match the positions in paint(). With a 20 px title and an 18 px body the
        // texts take 20 + 3 + 18 = 41, and the row 41 + 24 + 1 = 66, the last pixel being the
        // divider.
        const int texts = QFontMetrics(titleFont(option.font, read)).height() + kLineGap +
                          QFontMetrics(bodyFont(option.font)).height();
        // Before the view has given a width, 320 stands in.
        return {option.rect.width() > 0 ? option.rect.width() : 320, std::max(kIconSize, texts) + 2 * kPaddingY + 1};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool read = index.data(NotificationListModel::IsReadRole).toBool();
        const bool alert = index.data(NotificationListModel::IsAlertRole).toBool();
        // The view paints its rows with one painter, so the pen and font set here must not reach
        // the next row.
        painter->save();
        // Leaves the bottom pixel line free for the divider.
        const QRect row = option.rect.adjusted(0, 0, 0, -1);
        if (!read) {
            QColor ground = kTeal;
            ground.setAlphaF(0.06);
            painter->fillRect(row, ground);
        }
        // Laid over the unread ground, so a focused unread row carries both tints. The base
        // paint() is not called, so this is the only mark of the current row.
        if (option.state & QStyle::State_HasFocus) {
            QColor focus = kTeal;
            focus.setAlphaF(0.10);
            painter->fillRect(row, focus);
        }
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                          option.palette.color(QPalette::Midlight));

        const QRect inner = row.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
        // Positions below are worked out left to right and mirrored inside the padding for
        // right-to-left pages: in a 320 px row the icon's 20 to 43 becomes 276 to 299.
        const auto visual = [&](const QRect& logical) { return QStyle::visualRect(option.direction, inner, logical); };
        painter->setPen(alert ? kAlertColour : kTeal);
        painter->setFont(materialicons::font(kIconSize));
        painter->drawText(visual(QRect(inner.left(), inner.top(), kIconSize, kIconSize)), Qt::AlignCenter,
                          alert ? QStringLiteral("warning") : QStringLiteral("notifications_active"));

        const QFont title = titleFont(option.font, read);
        const QFont body = bodyFont(option.font);
        const int textsLeft = inner.left() + kIconSize + kGap;
        // right() is the last pixel inside, hence the + 1: in a 320 px row the texts start at 58
        // and get 299 - 58 + 1 = 242 px. A very narrow row gives 0, never a negative width.
        const int width = std::max(0, inner.right() - textsLeft + 1);
        const int titleHeight = QFontMetrics(title).height();
        const QRect titleRect = visual(QRect(textsLeft, inner.top(), width, titleHeight));
        const QRect bodyRect =
            visual(QRect(textsLeft, inner.top() + titleHeight + kLineGap, width, QFontMetrics(body).height()));
        // Title and body line up at the page's start edge; each is laid out by its own direction, so an
        // Arabic notice on an English page ends with its full stop on the left.
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(title);
        drawOutsideLine(painter, titleRect, index.data(NotificationListModel::TitleRole).toString(), option.direction);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        painter->setFont(body);
        drawOutsideLine(painter, bodyRect, index.data(NotificationListModel::BodyRole).toString(), option.direction);
        painter->restore();
    }
};
} // namespace

// _markingAll gets _redraw() as its callback, since the flag decides whether the button is
// enabled. The sheet starts on the list page, the first one added to the stack.
NotificationsSheet::NotificationsSheet(NotificationsProvider& provider, QWidget* parent)
    : QWidget(parent)
    , _provider(provider)
    , _model(new NotificationListModel(provider, this))
    , _markingAll([this](bool) { _redraw(); }) {
    setObjectName(QStringLiteral("notificationsSheet"));
    _title = new QLabel;
    _title->setObjectName(QStringLiteral("notificationsTitle"));
    QFont bold = _title->font();
    bold.setBold(true);
    // The theme sizes fonts in pixels.
    if (bold.pixelSize() > 0)
        bold.setPixelSize(bold.pixelSize() + 3);
    else
        bold.setPointSizeF(bold.pointSizeF() + 2);
    _title->setFont(bold);
    _markAll = new QPushButton;
    _markAll->setObjectName(QStringLiteral("markAllRead"));
    _markAll->setFlat(true);
    _markAll->setCursor(Qt::PointingHandCursor);
    connect(_markAll, &QPushButton::clicked, this, &NotificationsSheet::_markAllRead);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kPaddingX, 4, kPaddingX, 8);
    header->addWidget(_title);
    header->addStretch(1);
    header->addWidget(_markAll);

    _empty = new QLabel;
    _empty->setObjectName(QStringLiteral("notificationsEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));

    _list = new QListView;
    _list->setObjectName(QStringLiteral("notificationsList"));
    _list->setFrameShape(QFrame::NoFrame);
    // Rows are opened, not selected; the keyboard still moves the current row, which the delegate
    // tints.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setItemDelegate(new NotificationRowDelegate(_list));
    _list->setModel(_model);
    // A click and Enter both open the row (a platform may report a click as both; opening twice is harmless).
    connect(_list, &QListView::clicked, this, &NotificationsSheet::_open);
    connect(_list, &QListView::activated, this, &NotificationsSheet::_open);

    _listPage = new QWidget;
    auto* listLayout = new QVBoxLayout(_listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addLayout(header);
    listLayout->addWidget(_empty, 1);
    listLayout->addWidget(_list, 1);

    _detail = new NotificationDetail;
    connect(_detail, &NotificationDetail::backRequested, this, &NotificationsSheet::_backToList);

    _pages = new QStackedWidget;
    _pages->addWidget(_listPage);
    _pages->addWidget(_detail);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_pages);

    connect(&_provider, &NotificationsProvider::changed, this, &NotificationsSheet::_redraw);
    _retranslate();
    // Shows at once what the provider already holds, before the first fetch is answered.
    _redraw();
}

void NotificationsSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, and only the first one may start a
    // fetch.
    if (_refreshed)
        return;
    _refreshed = true;
    // Once the first frame is out; the holder's notification redraws the sheet.
    QTimer::singleShot(0, this, [this] {
        startTask(
            this, _provider.refresh(), [] {}, [](const QString&) {});
    });
}

void NotificationsSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
}

void NotificationsSheet::_retranslate() {
    _title->setText(tr("الإشعارات"));
    _markAll->setText(tr("تعليم الكل كمقروء"));
    _empty->setText(tr("لا توجد إشعارات بعد"));
}

bool NotificationsSheet::isShowingDetail() const {
    return _pages->currentWidget() == _detail;
}

void NotificationsSheet::_open(const QModelIndex& index) {
    // at() is asked only for a row the model still has.
    if (!index.isValid() || index.row() >= _model->rowCount())
        return;
    // Taken out before markRead(), which changes the notice at once and makes the provider notify;
    // the index is not used after that.
    const AppNotificationPtr notice = _model->at(index.row());
    // A failed marking turns the notice back to unread on its own.
    startTask(
        this, _provider.markRead(notice), [] {}, [](const QString&) {});
    // The second report of one click ends here, so the text is not set again and the reader's
    // place is kept. The page check is needed too: the detail keeps its notice after going back,
    // and comparing notices alone would stop the same row from opening twice in a row.
    if (isShowingDetail() && _detail->notice() == notice)
        return;
    _detail->display(notice);
    _pages->setCurrentWidget(_detail);
    // Comes after the page switch, so that the focus goes to a page in view.
    _detail->focusBody();
}

void NotificationsSheet::_backToList() {
    // The detail page still holds its notice after the switch, which is how the row is found
    // again.
    const AppNotificationPtr shown = _detail->notice();
    _pages->setCurrentWidget(_listPage);
    // Back on the row that was opened, when it is still listed.
    for (int row = 0; row < _model->rowCount(); ++row) {
        // Searched by record, not by a remembered row number, since the list may have moved: a
        // notice opened at row 0 is at row 1 once a newer one arrives. If it is gone, the current
        // row is left alone and the list still takes the focus.
        if (_model->at(row) == shown) {
            _list->setCurrentIndex(_model->index(row, 0));
            break;
        }
    }
    _list->setFocus(Qt::OtherFocusReason);
}

// The notices are marked one request at a time; the button stays off until the last answer.
void NotificationsSheet::_markAllRead() {
    // markAllRead() is handed over as a function for startTask() to call, while _open() passes a
    // task from a call already made.
    startTask(
        this, _markingAll, [this] { return _provider.markAllRead(); }, [] {}, [](const QString&) {});
}

void NotificationsSheet::_redraw() {
    // The button goes as soon as nothing is unread, and comes back if a failed marking turns a
    // notice to unread again.
    _markAll->setVisible(_provider.unreadCount() > 0);
    _markAll->setEnabled(!_markingAll);
    // Exactly one of the note and the list is visible, and it fills the space below the header.
    const bool empty = _model->rowCount() == 0;
    _empty->setVisible(empty);
    _list->setVisible(!empty);
}
