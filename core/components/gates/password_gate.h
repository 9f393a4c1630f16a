#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class ApiClient;
class AuthProvider;
class BusyButton;
class ErrorLine;
class QLabel;
class QProgressBar;
class QPushButton;
class TextField;

// Keeps a signed-in user out of the application until the account has a personal password, where the
// server supports passwords for it. Shows its own page while it blocks, the page area (`content`, which
// becomes its child) once the account is known to be set up. One gate serves one user.
class PasswordGate : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinPasswordLength = 10;

    PasswordGate(ApiClient& api, AuthProvider& auth, QWidget* content, QWidget* parent = nullptr);

    bool isLoaded() const { return _loaded; }
    bool isSatisfied() const { return _satisfied; }
    bool isBusy() const { return _busy; }
    QString error() const { return _error; }

    QWidget* content() const { return _content; }
    // Hands the page area back (no longer a child).
    QWidget* takeContent();

Q_SIGNALS:
    // The gate redrew after a change of its state.
    void changed();

private:
    QCoro::Task<> _load();
    QCoro::Task<> _save();
    QCoro::Task<> _signOut();
    void _render();

    ApiClient& _api;
    AuthProvider& _auth;
    QPointer<QWidget> _content;
    QWidget* _page;

    QProgressBar* _progress;
    QWidget* _form;
    TextField* _password;
    TextField* _confirmation;
    BusyButton* _saveButton;
    ErrorLine* _errorLine;
    QPushButton* _retryButton;
    QPushButton* _signOutButton;

    bool _loaded = false;
    bool _satisfied = false;
    bool _busy = false;
    bool _signingOut = false;
    QString _error;
};
