#pragma once

#include <QWidget>
#include <functional>
#include <initializer_list>

class QLabel;
class QLineEdit;
class QToolButton;

// A labelled one-line field with its check: the label above, the field, and the check's message below it
// (shown by validate(), cleared when the text changes). The QLineEdit carries the object name given;
// its message label is "<name>Message" and the show/hide button of a password field "<name>Visibility".
class TextField : public QWidget {
    Q_OBJECT

public:
    // Gives the message to show for a text, or an empty text when the text is fine.
    using Check = std::function<QString(const QString&)>;

    TextField(const QString& label, const QString& objectName, QWidget* parent = nullptr);

    QLineEdit* edit() const { return _edit; }
    QString text() const;
    void setText(const QString& text);
    void setLabel(const QString& label);
    QString label() const;
    void setHint(const QString& hint);
    void setCheck(Check check) { _check = std::move(check); }
    // Typed left to right whatever the page's direction (phone numbers, codes, ids).
    void setLeftToRight();
    // Hidden input; with `toggle`, an eye button at the end of the field shows and hides it.
    void setPassword(bool toggle);
    bool isTextHidden() const;

    // Runs the check and shows its message; true when there is none.
    bool validate();
    QString message() const;

    // Runs every field's check (all of them, so every message shows), focuses the first field that fails,
    // and tells whether all passed.
    static bool validateAll(std::initializer_list<TextField*> fields);

Q_SIGNALS:
    // Enter was pressed in the field.
    void submitted();

protected:
    void changeEvent(QEvent* event) override;

private:
    void _setTextHidden(bool hidden);
    void _keepTextClearOfVisibility();

    QLabel* _label;
    QLineEdit* _edit;
    QLabel* _message;
    QToolButton* _visibility = nullptr;
    Check _check;
};
