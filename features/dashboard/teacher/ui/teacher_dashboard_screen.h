#pragma once

#include "core/components/ui/page_scaffold.h"
#include "core/components/ui/page_task.h"
#include "features/live_classroom/models/class_session_model.h"

#include <QCoro/QCoroTask>
#include <optional>

class AppRouter;
class AuthProvider;
class CardListView;
class ClassSessionListModel;
class DashboardFrame;
class Dialogs;
class LoadStatePanel;
class PullRefreshArea;
class QLabel;
class QSortFilterProxyModel;
class QStandardItemModel;
class QToolButton;
class SectionTitle;
class SessionsHubProvider;

// The signed-in teacher's home (/teacher): the greeting, the classes scheduled but not yet live (each can be
// started), and the programs assigned to the teacher, each with "start the class" (which enters the class of
// that program and subject that is already live, or starts one). The class page opens on top in teacher view;
// when it closes, the class is completed. Everything comes from the sessions hub and the authentication
// state, and is drawn again whenever either notifies; F5 or a pull reloads.
class TeacherDashboardScreen : public PageScaffold {
    Q_OBJECT

public:
    TeacherDashboardScreen(AuthProvider& auth, SessionsHubProvider& hub, AppRouter& router, Dialogs& dialogs,
                           QWidget* parent = nullptr);

    CardListView* scheduledList() const { return _scheduledList; }
    CardListView* programsList() const { return _programsList; }
    PullRefreshArea* refreshArea() const;
    // A class is being started (its buttons are off meanwhile).
    bool isStarting() const { return _starting.isBusy(); }

    // "{yyyy}-{MM}-{dd}  {HH}:{mm}" in local time, whatever zone `time` carries.
    static QString formatTime(const QDateTime& time);

Q_SIGNALS:
    // The weekly-exam tile: the subjects of the teacher's programs, each once, in the order first met.
    void examBuilderRequested(QStringList subjects);

protected:
    void changeEvent(QEvent* event) override;

private:
    void _redraw();
    void _retranslate();
    void _startProgramClass(const TeacherProgram& program);
    void _startClassFor(const TeacherProgram& program, const QString& subject);
    void _startScheduled(const QString& sessionId);
    void _enterClass(const ClassSessionModel& session);
    void _classClosed(const QString& sessionId);
    void _showStartFailure(const QString& error);

    AuthProvider& _auth;
    SessionsHubProvider& _hub;
    AppRouter& _router;
    Dialogs& _dialogs;
    ClassSessionListModel* _sessions;
    QSortFilterProxyModel* _scheduled;
    QStandardItemModel* _programs;
    DashboardFrame* _frame;
    QToolButton* _supervisorButton;
    QLabel* _greeting;
    QLabel* _summary;
    LoadStatePanel* _loadPanel;
    SectionTitle* _lmsTitle;
    QPushButton* _examTile;
    SectionTitle* _scheduledTitle;
    CardListView* _scheduledList;
    SectionTitle* _programsTitle;
    CardListView* _programsList;
    LoadStatePanel* _programsPanel;
    BusyFlag _starting;
};
