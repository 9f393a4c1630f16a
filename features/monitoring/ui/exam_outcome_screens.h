#pragma once

#include "core/components/ui/page_scaffold.h"

#include <QVariantMap>
#include <QWidget>
#include <optional>

class AppRouter;
class QPushButton;
struct ExamCancelledArgs;
struct ExamResultArgs;

// The score of a finished weekly exam, shown at /exam-result. Back returns to the page below (the student home).
class ExamResultScreen : public PageScaffold {
    Q_OBJECT

public:
    static constexpr QRgb kPassColour = 0xFF2E7D32;
    static constexpr QRgb kFailColour = 0xFFD32F2F;

    ExamResultScreen(AppRouter& router, QString subject, int score, int total, std::optional<bool> passed,
                     QWidget* parent = nullptr);
    ExamResultScreen(AppRouter& router, const ExamResultArgs& args, QWidget* parent = nullptr);
    // From the navigation's extra object: `subject`, `score`, `total`, `passed` (absent ones take their defaults).
    static ExamResultScreen* fromExtra(AppRouter& router, const QVariantMap& extra);

    // score ÷ total × 100 rounded half away from zero; 0 when total is 0.
    static qint64 percentage(int score, int total);
    bool passed() const { return _passed; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _goHome();

    AppRouter& _router;
    bool _passed;
    QPushButton* _home;
};

// The end of a weekly exam cancelled because the student left the application, shown at /exam-cancelled. A red
// page without a title bar; back is refused, the button home is the only way out.
class RedExamCancelledScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb kPageColour = 0xFFD32F2F;

    RedExamCancelledScreen(AppRouter& router, QString subject, QWidget* parent = nullptr);
    RedExamCancelledScreen(AppRouter& router, const ExamCancelledArgs& args, QWidget* parent = nullptr);
    static RedExamCancelledScreen* fromExtra(AppRouter& router, const QVariantMap& extra);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _goHome();

    AppRouter& _router;
    QPushButton* _home;
};
