/*
 * Keeps a flat list of students in step with a roster that arrives whole each time. setRoster()
 * first works out the wanted rows, then turns the current ones into them by removals, moves,
 * inserts and updates, each announced to the views as it happens. The other methods only read
 * _rows, so they agree with what the views were last told.
 */
#include "features/live_classroom/models/roster_list_model.h"

#include "core/utils/logging.h"
#include "features/live_classroom/state/classroom_provider.h"

#include <QSet>

RosterListModel::RosterListModel(QObject* parent)
    : QAbstractListModel(parent) {}

RosterListModel::~RosterListModel() = default;

int RosterListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant RosterListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.name.isEmpty() ? tr("طالب") : row.name;
    case UserIdRole:
        return row.userId;
    case NameRole:
        return row.name;
    case HandRaisedRole:
        return row.handRaised;
    case MicGrantedRole:
        return row.micGranted;
    case CamGrantedRole:
        return row.camGranted;
    default:
        return {};
    }
}

QHash<int, QByteArray> RosterListModel::roleNames() const {
    // Starts from the base names so that the built-in roles, such as display, stay reachable by
    // name.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(UserIdRole, "userId");
    names.insert(NameRole, "name");
    names.insert(HandRaisedRole, "handRaised");
    names.insert(MicGrantedRole, "micGranted");
    names.insert(CamGrantedRole, "camGranted");
    return names;
}

int RosterListModel::rowOf(const QString& userId) const {
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        if (_rows.at(i).userId == userId)
            return int(i);
    }
    return -1;
}

void RosterListModel::setRoster(const QList<RosterEntry>& roster) {
    // The rows wanted, in order: raised hands first, each group in the server's order, each student once.
    QList<Row> raised;
    QList<Row> others;
    QSet<QString> seen;
    for (const RosterEntry& entry : roster) {
        if (raised.size() + others.size() >= kMaxRows) {
            qCWarning(lcClassroom) << "the roster lists" << roster.size() << "students; the sheet shows the first"
                                   << kMaxRows;
            break;
        }
        if (seen.contains(entry.userId))
            continue;
        seen.insert(entry.userId);
        (entry.handRaised ? raised : others)
            .append(Row{entry.userId, entry.name, entry.handRaised, entry.micGranted, entry.camGranted});
    }
    QList<Row> wanted = std::move(raised);
    wanted.append(others);
    if (wanted == _rows)
        return; // most changes of the class (strokes, pages) leave the roster as it was

    // Students who left go first, from the bottom up so that the rows above keep their numbers.
    for (qsizetype i = _rows.size() - 1; i >= 0; --i) {
        if (seen.contains(_rows.at(i).userId))
            continue;
        qsizetype first = i;
        while (first > 0 && !seen.contains(_rows.at(first - 1).userId))
            --first;
        beginRemoveRows({}, int(first), int(i));
        _rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }
    // Then row by row: the student in place is updated, one further down is moved up, a new one inserted.
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const Row& want = wanted.at(i);
        if (i < _rows.size() && _rows.at(i).userId == want.userId) {
            if (!(_rows.at(i) == want)) {
                _rows[i] = want;
                const QModelIndex changed = index(int(i));
                Q_EMIT dataChanged(changed, changed);
            }
            continue;
        }
        qsizetype from = -1;
        for (qsizetype j = i + 1; j < _rows.size(); ++j) {
            if (_rows.at(j).userId == want.userId) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            // The destination is the row to insert before. As `from` is always greater than i
            // here, that is also the row's final place, matching QList::move(); a downward move
            // would need a destination one higher.
            beginMoveRows({}, int(from), int(from), {}, int(i));
            _rows.move(from, i);
            endMoveRows();
            // The move carried the old contents along, so a change such as the newly raised hand
            // still has to be written and announced.
            if (!(_rows.at(i) == want)) {
                _rows[i] = want;
                const QModelIndex changed = index(int(i));
                Q_EMIT dataChanged(changed, changed);
            }
        } else {
            beginInsertRows({}, int(i), int(i));
            _rows.insert(i, want);
            endInsertRows();
        }
    }
}
