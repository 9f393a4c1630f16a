#pragma once

#include "core/components/ui/gates/gate_page.h"

#include <QJsonObject>
#include <optional>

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
class ConsentGate : public GatePage {
    Q_OBJECT

public:
    ConsentGate(ApiClient& api, AuthProvider& auth, QWidget* content, QWidget* parent = nullptr);

    // The application shows: the loaded policy says "accepted": true.
    bool isSatisfied() const;
    std::optional<QJsonObject> policy() const { return _policy; }

private:
    void _load();
    void _confirm();
    void _render() override;
    void _retranslate() override;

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
    bool _agreed = false;
};
