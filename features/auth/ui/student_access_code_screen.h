#pragma once

#include "core/components/ui/busy_flag.h"
#include "core/components/ui/page_scaffold.h"

class AppRouter;
class AuthProvider;
class BusyButton;
class ErrorLine;
class QFrame;
class QLabel;
class QPushButton;
class TextField;

// The students' sign-in: academic id and password; first activation with the code the parent sees; and a
// new password with such a code. A successful sign-in opens the student home.
class StudentAccessCodeScreen : public PageScaffold {
    Q_OBJECT

public:
    static constexpr int kMinPasswordLength = 10;

    StudentAccessCodeScreen(AuthProvider& auth, AppRouter& router, QWidget* parent = nullptr);

    bool activationMode() const { return _activationMode; }
    bool resetMode() const { return _resetMode; }
    bool isBusy() const { return _busy.isBusy(); }
    QString errorText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _toggleActivation();
    void _toggleReset();
    void _modeChanged();
    void _busyChanged(bool busy);
    void _updateSubmitLabel();
    void _submit();
    void _showError(const QString& error, bool activation);

    AuthProvider& _auth;
    AppRouter& _router;
    bool _activationMode = false;
    bool _resetMode = false;
    BusyFlag _busy;
    bool _shown = false;

    QLabel* _explanation;
    TextField* _identifier;
    TextField* _password;
    TextField* _confirmation;
    ErrorLine* _error;
    BusyButton* _submitButton;
    QPushButton* _activationButton;
    QPushButton* _resetButton;
    QFrame* _modeSeparator;
};
