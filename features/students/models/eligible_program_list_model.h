#pragma once

#include "core/components/models/paged_list_model.h"
#include "features/students/models/eligible_program_model.h"

class StudentsService;

// The programs on offer for one set of choices (grade, gender, curriculum), page by page: load() starts over
// from the first page, fetchMore() appends the next one. Only the answer to the latest request changes the
// list; a failed page keeps the rows there were, and the next fetchMore() asks for that page again. The
// service reads the programs; an entry that is not a program fails its page.
class EligibleProgramListModel : public PagedListModel<EligibleProgramModel> {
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
    EligibleProgramsQuery query() const { return _query; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    StudentsService& _service;
    EligibleProgramsQuery _query;
};
