#include "features/students/models/eligible_program_list_model.h"

#include "core/utils/error_text.h"
#include "features/students/services/students_service.h"

#include <QPointer>

EligibleProgramListModel::EligibleProgramListModel(StudentsService& service, QObject* parent)
    : QAbstractListModel(parent)
    , _service(service) {}

void EligibleProgramListModel::load(EligibleProgramsQuery query) {
    _query = std::move(query);
    _started = true;
    // Views ask for more when the rows change: nothing to give while the first page is on its way.
    _loading = true;
    if (!_programs.isEmpty()) {
        beginResetModel();
        _programs.clear();
        endResetModel();
    }
    _page = 0;
    _moreAvailable = true;
    (void)_request(1);
}

int EligibleProgramListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_programs.size());
}

QVariant EligibleProgramListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const EligibleProgramModel& program = _programs.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return program.title;
    case GradeLevelRole:
        return program.gradeLevel;
    case PriceRole:
        return program.price;
    case IdRole:
        return program.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> EligibleProgramListModel::roleNames() const {
    auto names = QAbstractListModel::roleNames();
    names.insert(TitleRole, "title");
    names.insert(GradeLevelRole, "gradeLevel");
    names.insert(PriceRole, "price");
    names.insert(IdRole, "id");
    return names;
}

bool EligibleProgramListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && _started && _moreAvailable && !_loading;
}

void EligibleProgramListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    (void)_request(_page + 1);
}

QCoro::Task<> EligibleProgramListModel::_request(int page) {
    QPointer<EligibleProgramListModel> self(this);
    const int request = ++_requestNumber;
    _loading = true;
    _error.clear();
    Q_EMIT stateChanged();

    StudentsService& service = _service;
    const EligibleProgramsQuery query = _query;
    QList<EligibleProgramModel> programs;
    std::exception_ptr failure;
    try {
        programs = co_await service.eligiblePrograms(query, page, kPageSize);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (request == _requestNumber) {
        if (failure) {
            _error = errorText(failure);
        } else {
            if (!programs.isEmpty()) {
                const int first = int(_programs.size());
                beginInsertRows(QModelIndex(), first, first + int(programs.size()) - 1);
                _programs.append(programs);
                endInsertRows();
            }
            _page = page;
            _moreAvailable = programs.size() == kPageSize;
        }
        _loading = false;
        Q_EMIT stateChanged();
    }
    Q_EMIT settled();
}
