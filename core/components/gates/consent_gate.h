#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <optional>

class ApiClient;
class AuthProvider;
class BusyButton;
class ErrorLine;
class QCheckBox;
class QLabel;
class QTextBrowser;
class QPushButton;
class QVBoxLayout;

// Keeps a signed-in user out of the application until they have accepted the current version of the
// platform's rights, duties and consent text. Shows its own page while it blocks, the page area (`content`,
// which becomes its child) once this user's acceptance is known. One gate serves one user.
class ConsentGate : public QWidget {
    Q_OBJECT

public:
    ConsentGate(ApiClient& api, AuthProvider& auth, QWidget* content, QWidget* parent = nullptr);

    // The application shows: the loaded policy says "accepted": true.
    bool isSatisfied() const;
    bool isBusy() const { return _busy; }
    std::optional<QJsonObject> policy() const { return _policy; }
    QString error() const { return _error; }

    QWidget* content() const { return _content; }
    // Hands the page area back (no longer a child).
    QWidget* takeContent();

Q_SIGNALS:
    // The gate redrew after a change of its state.
    void changed();

private:
    QCoro::Task<> _load();
    QCoro::Task<> _confirm();
    QCoro::Task<> _signOut();
    void _render();

    ApiClient& _api;
    AuthProvider& _auth;
    QPointer<QWidget> _content;
    QWidget* _page;

    QVBoxLayout* _column;
    QWidget* _topFill;
    QWidget* _bottomFill;
    QLabel* _statusIcon;
    QWidget* _buttons;
    ErrorLine* _errorLine;
    QPushButton* _loadButton;
    QPushButton* _signOutButton;
    QWidget* _policyBox;
    QLabel* _version;
    QTextBrowser* _text;
    QLabel* _emptyText;
    QCheckBox* _agree;
    BusyButton* _confirmButton;

    std::optional<QJsonObject> _policy;
    QString _error;
    bool _agreed = false;
    bool _busy = false;
    bool _signingOut = false;
};
