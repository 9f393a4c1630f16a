#pragma once

#include <QWidget>

class NotificationListModel;
class NotificationsProvider;
class QLabel;
class QListView;
class QPushButton;

// The notices in a sheet: the title, "mark all read" while some are unread, then one row per notice (newest
// first) or a note that there are none. Opening it fetches the list once; a click on a row marks it read.
class NotificationsSheet : public QWidget {
    Q_OBJECT

public:
    explicit NotificationsSheet(NotificationsProvider& provider, QWidget* parent = nullptr);

    QListView* list() const { return _list; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _redraw();
    void _retranslate();

    NotificationsProvider& _provider;
    NotificationListModel* _model;
    QLabel* _title;
    QPushButton* _markAll;
    QLabel* _empty;
    QListView* _list;
    bool _refreshed = false;
};
