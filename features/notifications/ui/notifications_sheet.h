#pragma once

#include "core/components/ui/busy_flag.h"

#include <QWidget>

class NotificationDetail;
class NotificationListModel;
class NotificationsProvider;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

// The notices in a sheet: the title, "mark all read" while some are unread, then one row per notice (newest
// first) or a note that there are none. Opening it fetches the list once. A row shows as much of the notice as one
// line each allows; opening it (click, Enter) marks it read and shows the whole notice in the sheet, from which
// the back arrow or Esc returns to the list.
class NotificationsSheet : public QWidget {
    Q_OBJECT

public:
    explicit NotificationsSheet(NotificationsProvider& provider, QWidget* parent = nullptr);

    QListView* list() const { return _list; }
    NotificationDetail* detail() const { return _detail; }
    bool isShowingDetail() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _redraw();
    void _retranslate();
    void _open(const QModelIndex& index);
    void _backToList();
    void _markAllRead();

    NotificationsProvider& _provider;
    NotificationListModel* _model;
    QLabel* _title;
    QPushButton* _markAll;
    QLabel* _empty;
    QListView* _list;
    QStackedWidget* _pages;
    QWidget* _listPage;
    NotificationDetail* _detail;
    bool _refreshed = false;
    BusyFlag _markingAll;
};
