#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

struct RosterEntry;

// The live roster of a class as the teacher's roster sheet lists it: students with a raised hand first, the
// others after them, each group in the server's order. One row per student (a user id the server repeats is
// listed once, at its first place), at most kMaxRows rows.
//
// The roster is sent whole on every change, and the sheet hands every classroom change to setRoster() (each
// stroke on the board is one). Rows are kept, not rebuilt: a row whose student stays in place changes through
// dataChanged (nothing at all when nothing about it changed), a student who left is removed, one who joined is
// inserted, and one who moves (a raised hand goes to the top) is moved. Views keep their current row, their
// selection and, for row widgets, their keyboard focus across every update; there is never a reset.
class RosterListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        NameRole, // the name as sent, possibly empty (DisplayRole shows the fallback)
        HandRaisedRole,
        MicGrantedRole,
        CamGrantedRole,
    };

    // A room holds far fewer; a roster longer than this is cut there.
    static constexpr qsizetype kMaxRows = 500;

    explicit RosterListModel(QObject* parent = nullptr);
    ~RosterListModel() override;

    void setRoster(const QList<RosterEntry>& roster);

    // The row of `userId`, or -1.
    int rowOf(const QString& userId) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString userId;
        QString name;
        bool handRaised = false;
        bool micGranted = false;
        bool camGranted = false;
        bool operator==(const Row&) const = default;
    };

    QList<Row> _rows;
};
