#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// A page: a navy title bar (optional back button at the start edge, the centred title, actions at the end
// edge) above the page's body. Esc or the back button runs the back action when one is set.
class PageScaffold : public QWidget {
    Q_OBJECT

public:
    explicit PageScaffold(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setBody(QWidget* body);
    QWidget* body() const { return _body; }
    void setBackAction(std::function<void()> back);
    bool hasBackAction() const { return static_cast<bool>(_backAction); }
    void addTitleBarWidget(QWidget* widget);
    // The control that takes the keyboard when the page first shows. (Not a focus proxy: that would make Tab
    // jump from the page straight to it, past the title bar.)
    void setInitialFocus(QWidget* widget) { _initialFocus = widget; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _retranslate();
    void _updateBackArrow();

    QLabel* _title;
    QToolButton* _back;
    QHBoxLayout* _actions;
    QVBoxLayout* _layout;
    QWidget* _body = nullptr;
    std::function<void()> _backAction;
    QPointer<QWidget> _initialFocus;
    bool _shown = false;
};
