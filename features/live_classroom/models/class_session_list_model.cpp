/*
 * Presents the hub's sessions and exams as two flat, read-only list models. Each model keeps its
 * own copy of the hub's list, so rows stay stable between notifications. When the hub signals a
 * change, the copy is compared with the hub's list and replaced inside a model reset only if they
 * differ. The hub is held by reference and must outlive the models' use of it.
 */
#include "features/live_classroom/models/class_session_list_model.h"

#include "core/utils/bidi_text.h"
#include "features/live_classroom/state/sessions_hub_provider.h"

ClassSessionListModel::ClassSessionListModel(SessionsHubProvider& hub, QObject* parent)
    : QAbstractListModel(parent)
    , _hub(hub)
    , _sessions(hub.sessions()) {
    // The copy is taken before connecting, so the first notification already has rows to compare
    // with. Having this model as receiver ends the connection when it is destroyed.
    connect(&_hub, &SessionsHubProvider::changed, this, &ClassSessionListModel::_sync);
}

void ClassSessionListModel::_sync() {
    // A notification that changed something else keeps the rows (and the view's state) as they are.
    if (_sessions == _hub.sessions())
        return;
    // The copy may change only between the begin and end calls, because views drop their indexes
    // and selection on a reset and then ask for the rows again.
    beginResetModel();
    _sessions = _hub.sessions();
    endResetModel();
}

int ClassSessionListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent reports 0; otherwise a tree-like view would find
    // the whole list again under each row.
    return parent.isValid() ? 0 : int(_sessions.size());
}

QVariant ClassSessionListModel::data(const QModelIndex& index, int role) const {
    // This rejects invalid, foreign and out-of-range indexes, so the at() below stays within the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ClassSessionModel& session = _sessions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case HeadingRole:
        // Two outside texts side by side: each keeps its own order, and the dash between them the page's.
        return session.programTitle ? isolate(session.subject) + QStringLiteral(" — ") + isolate(*session.programTitle)
                                    : session.subject;
    case IdRole:
        return session.id;
    case SubjectRole:
        return session.subject;
    case TeacherNameRole:
        return session.teacherName;
    case StartTimeRole:
        return session.startTime;
    case IsLiveRole:
        return session.isLive;
    case AgoraChannelRole:
        // A missing channel reaches the view as an empty string, so a delegate tests for empty
        // text rather than for null.
        return session.agoraChannel.value_or(QString());
    case ProgramIdRole:
        return session.programId.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> ClassSessionListModel::roleNames() const {
    // Starting from the base names keeps the standard ones, such as "display", usable beside the
    // added roles. A new role needs an entry here as well as a case in data().
    auto names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(SubjectRole, "subject");
    names.insert(HeadingRole, "heading");
    names.insert(TeacherNameRole, "teacherName");
    names.insert(StartTimeRole, "startTime");
    names.insert(IsLiveRole, "isLive");
    names.insert(AgoraChannelRole, "agoraChannel");
    names.insert(ProgramIdRole, "programId");
    return names;
}

AvailableExamListModel::AvailableExamListModel(SessionsHubProvider& hub, QObject* parent)
    : QAbstractListModel(parent)
    , _hub(hub)
    , _exams(hub.exams()) {
    connect(&_hub, &SessionsHubProvider::changed, this, &AvailableExamListModel::_sync);
}

void AvailableExamListModel::_sync() {
    // Comparing whole lists means a change in one field of one exam resets all rows, while a
    // notification about sessions alone leaves them untouched.
    if (_exams == _hub.exams())
        return;
    beginResetModel();
    _exams = _hub.exams();
    endResetModel();
}

int AvailableExamListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_exams.size());
}

QVariant AvailableExamListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AvailableExam& exam = _exams.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return exam.title;
    case ExamIdRole:
        return exam.examId;
    case SubjectRole:
        return exam.subject;
    case TeacherNameRole:
        return exam.teacherName;
    case QuestionCountRole:
        return exam.questionCount;
    case AttemptIdRole:
        // The null QVariant lets a view tell an exam without an attempt from one whose attempt id
        // is text.
        return exam.attemptId ? QVariant(*exam.attemptId) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> AvailableExamListModel::roleNames() const {
    auto names = QAbstractListModel::roleNames();
    names.insert(ExamIdRole, "examId");
    names.insert(TitleRole, "title");
    names.insert(SubjectRole, "subject");
    names.insert(TeacherNameRole, "teacherName");
    names.insert(QuestionCountRole, "questionCount");
    names.insert(AttemptIdRole, "attemptId");
    return names;
}
