/*
 * Connects the paged list to the programs service and maps each program's fields to roles. load()
 * stores the query and installs a fetch function for it before the base class starts loading, so
 * the first page is already asked for with the new choices.
 */
#include "features/students/models/eligible_program_list_model.h"

#include "features/students/services/students_service.h"

EligibleProgramListModel::EligibleProgramListModel(StudentsService& service, QObject* parent)
    : PagedListModel({}, {}, parent)
    , _service(service) {
    setPageSize(kPageSize);
}

void EligibleProgramListModel::load(EligibleProgramsQuery query) {
    _query = std::move(query);
    // The service outlives every page that lists programs.
    setFetch([service = &_service, query = _query](int page, int pageSize) {
        return service->eligiblePrograms(query, page, pageSize);
    });
    PagedListModel::load();
}

QVariant EligibleProgramListModel::data(const QModelIndex& index, int role) const {
    // Null when the index has no row, which yields an empty value.
    const EligibleProgramModel* program = rowAt(index);
    if (!program)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return program->title;
    case GradeLevelRole:
        return program->gradeLevel;
    case PriceRole:
        return program->price;
    case IdRole:
        return program->id;
    default:
        return {};
    }
}

QHash<int, QByteArray> EligibleProgramListModel::roleNames() const {
    // Qt's standard role names stay available beside the four added here.
    auto names = QAbstractListModel::roleNames();
    names.insert(TitleRole, "title");
    names.insert(GradeLevelRole, "gradeLevel");
    names.insert(PriceRole, "price");
    names.insert(IdRole, "id");
    return names;
}
