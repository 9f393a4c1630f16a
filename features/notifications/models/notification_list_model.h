/*
 * Declares a read-only list model over the notifications provider, which it holds by reference and
 * which must outlive it; rows are shared records, not copies of their contents.
 */
#pragma once

#include "features/notifications/models/app_notification.h"

#include <QAbstractListModel>
#include <QList>

class NotificationsProvider;

// The notices of NotificationsProvider as rows, in its order (newest first), rebuilt whenever it notifies.
class NotificationListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        BodyRole,
        IsAlertRole,
        IsReadRole,
        CreatedAtRole,
    };

    explicit NotificationListModel(NotificationsProvider& provider, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // There is no range check: the row must lie between 0 and rowCount() - 1.
    AppNotificationPtr at(int row) const { return _rows.at(row); }

private:
    void _sync();

    NotificationsProvider& _provider;
    // The list as last shown to the views; _sync() compares against it, so it may change only
    // there.
    QList<AppNotificationPtr> _rows;
};
