#pragma once

#include "core/components/ui/busy_flag.h"

#include <QCoro/QCoroTask>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <vector>

class AppRouter;
class AuthProvider;
class Dialogs;
class LocaleProvider;
class QMenu;

struct AccountMenuTiming {
    // How long the message about a language that could not be stored stays on screen.
    std::chrono::milliseconds saveFailedMessage{4000};
};

// The account menu of the role home pages' title bars: the enterprise workspace, the signed-in user's
// name, the language and signing out. The menu is built afresh each time it opens, so it shows the
// current name.
class AccountMenuButton : public QToolButton {
    Q_OBJECT

public:
    using Timing = AccountMenuTiming;

    // `openEnterprise` opens the enterprise workspace; `resets` clear the holders that keep a user's data
    // (sessions hub, programs), run after signing out and before going to the start page.
    AccountMenuButton(AuthProvider& auth, LocaleProvider& locale, AppRouter& router, Dialogs& dialogs,
                      std::function<void()> openEnterprise, std::vector<std::function<void()>> resets = {},
                      QWidget* parent = nullptr, Timing timing = {});

    QMenu* accountMenu() const { return _menu; }

private:
    void _showMenu();
    void _rebuildMenu();
    QCoro::Task<> _chooseLanguage();
    QCoro::Task<> _logout();
    void _act(QCoro::Task<> (AccountMenuButton::*action)());

    AuthProvider& _auth;
    LocaleProvider& _locale;
    AppRouter& _router;
    Dialogs& _dialogs;
    std::function<void()> _openEnterprise;
    std::vector<std::function<void()>> _resets;
    Timing _timing;
    BusyFlag _acting;
    QMenu* _menu;
};
