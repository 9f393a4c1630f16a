/*
 * Presents the provider's notices to Qt views as a flat list. The model keeps its own copy of the
 * list, and each change signal compares that copy with the provider's current one to choose
 * between a light repaint and a full reset. Reads are answered from the copy alone.
 */
#include "features/notifications/models/notification_list_model.h"

#include "features/notifications/state/notifications_provider.h"

NotificationListModel::NotificationListModel(NotificationsProvider& provider, QObject* parent)
    : QAbstractListModel(parent)
    , _provider(provider)
    , _rows(provider.notifications()) {
    connect(&_provider, &NotificationsProvider::changed, this, &NotificationListModel::_sync);
}

void NotificationListModel::_sync() {
    const QList<AppNotificationPtr> fresh = _provider.notifications();
    // Shared pointers compare by address, so this holds only for the same objects in the same
    // order. A fetch creates new records and therefore leads to a reset even if their texts are
    // equal.
    if (fresh == _rows) {
        // The same records: only their read state may have changed.
        if (!_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(_rows.size()) - 1), {IsReadRole});
        return;
    }
    // The rows change only between the two reset calls, so that views drop their old indexes
    // before the count changes.
    beginResetModel();
    _rows = fresh;
    endResetModel();
}

int NotificationListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const {
    // Turns away invalid indexes, those of another model and rows beyond the end, which makes the
    // access below valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AppNotification& notice = *_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return notice.title;
    case BodyRole:
        return notice.body;
    case IsAlertRole:
        return notice.isAlert;
    case IsReadRole:
        return notice.isRead;
    case CreatedAtRole:
        return notice.createdAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> NotificationListModel::roleNames() const {
    auto names = QAbstractListModel::roleNames();
    names.insert(TitleRole, "title");
    names.insert(BodyRole, "body");
    names.insert(IsAlertRole, "isAlert");
    names.insert(IsReadRole, "isRead");
    names.insert(CreatedAtRole, "createdAt");
    return names;
}
