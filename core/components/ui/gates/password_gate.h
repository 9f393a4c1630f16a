#pragma once

#include "core/components/ui/gates/gate_page.h"

class BusyButton;
class ErrorLine;
class QLabel;
class QProgressBar;
class QPushButton;
class TextField;

// Keeps a signed-in user out of the application until the account has a personal password, where the
// server supports passwords for it. Shows its own page while it blocks, the page area (`content`, which
// becomes its child) once the account is known to be set up. One gate serves one user.
class PasswordGate : public GatePage {
    Q_OBJECT

public:
    static constexpr int kMinPasswordLength = 10;

    PasswordGate(ApiClient& api, AuthProvider& auth, QWidget* content, QWidget* parent = nullptr);

    bool isLoaded() const { return _loaded; }
    bool isSatisfied() const { return _satisfied; }

private:
    void _load();
    void _save();
    void _render() override;
    void _retranslate() override;

    QLabel* _intro;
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
};
