#pragma once

#include "features/live_classroom/models/class_session_model.h"

#include <QAbstractListModel>
#include <QList>

class SessionsHubProvider;

// The sessions hub's sessions as rows for a view, in the hub's order. The hub fetches every page of the list
// before it shows any; this model follows it, resetting when the hub replaces the list.
class ClassSessionListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SubjectRole,
        HeadingRole, // "{subject} — {programTitle}" (each isolated), or the subject alone
        TeacherNameRole,
        StartTimeRole,
        IsLiveRole,
        AgoraChannelRole, // text; empty when the session has no media room
        ProgramIdRole,
    };

    explicit ClassSessionListModel(SessionsHubProvider& hub, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ClassSessionModel& at(int row) const { return _sessions.at(row); }

private:
    void _sync();

    SessionsHubProvider& _hub;
    QList<ClassSessionModel> _sessions;
};

// The exams open to the student, as rows, in the hub's order.
class AvailableExamListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ExamIdRole = Qt::UserRole + 1,
        TitleRole,
        SubjectRole,
        TeacherNameRole,
        QuestionCountRole,
        AttemptIdRole, // text; null QVariant when there is no unfinished attempt
    };

    explicit AvailableExamListModel(SessionsHubProvider& hub, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const AvailableExam& at(int row) const { return _exams.at(row); }

private:
    void _sync();

    SessionsHubProvider& _hub;
    QList<AvailableExam> _exams;
};
