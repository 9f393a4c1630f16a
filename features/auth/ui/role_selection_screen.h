#pragma once

#include <QWidget>
#include <functional>

class BrandingProvider;
class QLabel;
class QPushButton;
class SduiProvider;

// The start page ("/"): the brand, the server-driven subtitle and the three ways in (sign-in, a new account,
// the students' sign-in). The subtitle's configuration is fetched once the page has been shown.
class RoleSelectionScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLogoSize = 190;

    RoleSelectionScreen(BrandingProvider& branding, SduiProvider& sdui, std::function<void()> onLogin,
                        std::function<void()> onRegister, std::function<void()> onStudentLogin,
                        QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _loadConfiguration();
    void _updateBranding();
    void _updateSubtitle();

    BrandingProvider& _branding;
    SduiProvider& _sdui;
    QLabel* _name;
    QLabel* _subtitle;
    QPushButton* _login;
    QPushButton* _register;
    QPushButton* _studentLogin;
    bool _shown = false;
};
