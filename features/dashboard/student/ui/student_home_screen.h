#pragma once

#include "core/components/ui/page_scaffold.h"

#include <QCoro/QCoroTask>
#include <functional>

class AppRouter;
class AuthProvider;
class AvailableExamListModel;
class CardListView;
class ClassSessionListModel;
class DashboardFrame;
class LoadStatePanel;
class PullRefreshArea;
class QLabel;
class SessionsHubProvider;
class PremiumCard;
class SectionTitle;

// The signed-in student's home (/student): the assignments card, the class sessions (a running one can be
// entered, a scheduled one waits for its teacher) and the weekly exams open to the student. Everything comes
// from the sessions hub and the authentication state, and is drawn again whenever either notifies; the page
// pulls down (or F5) to reload.
class StudentHomeScreen : public PageScaffold {
    Q_OBJECT

public:
    // `openAssignments` opens the student assignments page on top of this one.
    StudentHomeScreen(AuthProvider& auth, SessionsHubProvider& hub, AppRouter& router,
                      std::function<void()> openAssignments, QWidget* parent = nullptr);

    CardListView* sessionsList() const { return _sessionsList; }
    CardListView* examsList() const { return _examsList; }
    ClassSessionListModel* sessionsModel() const { return _sessions; }
    AvailableExamListModel* examsModel() const { return _exams; }
    PullRefreshArea* refreshArea() const;

    // The greeting of the title bar.
    QString greeting() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void _redraw();
    void _retranslate();
    void _enterSession(int row);
    void _openExam(int row);

    AuthProvider& _auth;
    SessionsHubProvider& _hub;
    AppRouter& _router;
    std::function<void()> _openAssignments;
    ClassSessionListModel* _sessions;
    AvailableExamListModel* _exams;
    DashboardFrame* _frame;
    PremiumCard* _assignmentsCard;
    QLabel* _assignmentsLabel;
    QLabel* _assignmentsArrow;
    SectionTitle* _sessionsTitle;
    SectionTitle* _examsTitle;
    CardListView* _sessionsList;
    CardListView* _examsList;
    LoadStatePanel* _sessionsPanel;
    LoadStatePanel* _examsPanel;
};
