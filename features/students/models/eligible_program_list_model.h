#pragma once

#include "features/students/models/eligible_program_model.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>

class StudentsService;

// The programs on offer for one set of choices (grade, gender, curriculum), page by page: load() starts over
// from the first page, fetchMore() appends the next one. Only the answer to the latest request changes the
// list; a failed page keeps the rows there were, and the next fetchMore() asks for that page again.
class EligibleProgramListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kPageSize = 20;

    enum Role {
        TitleRole = Qt::UserRole + 1,
        GradeLevelRole,
        PriceRole,
        IdRole,
    };

    explicit EligibleProgramListModel(StudentsService& service, QObject* parent = nullptr);

    // Empties the list and asks for the first page of programs for `query`.
    void load(EligibleProgramsQuery query);
    // The same choices again, from the first page.
    void reload() { load(_query); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // More may come once loading has started, when the last page was full and nothing is loading.
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

    const EligibleProgramModel& at(int row) const { return _programs.at(row); }
    EligibleProgramsQuery query() const { return _query; }
    // The pages loaded so far.
    int page() const { return _page; }
    bool moreAvailable() const { return _moreAvailable; }
    bool isLoading() const { return _loading; }
    // The display text of the latest request's failure; empty when it did not fail.
    QString error() const { return _error; }

Q_SIGNALS:
    // Loading, the error or moreAvailable changed.
    void stateChanged();
    // A request finished, whether or not its answer was still wanted.
    void settled();

private:
    QCoro::Task<> _request(int page);

    StudentsService& _service;
    EligibleProgramsQuery _query;
    QList<EligibleProgramModel> _programs;
    int _page = 0;
    bool _moreAvailable = true;
    bool _loading = false;
    QString _error;
    int _requestNumber = 0;
    bool _started = false;
};
