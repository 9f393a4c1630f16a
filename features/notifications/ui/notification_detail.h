#pragma once

#include "features/notifications/models/app_notification.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QToolButton;

// One notice in full, inside the notifications sheet: its title, when it came (local time) and the whole body,
// which a row of the list shows only as far as one line allows. All three are the server's text, shown as plain
// text; a long body scrolls. The back arrow or Esc returns to the list (backRequested).
class NotificationDetail : public QWidget {
    Q_OBJECT

public:
    explicit NotificationDetail(QWidget* parent = nullptr);

    void display(AppNotificationPtr notice);
    const AppNotificationPtr& notice() const { return _notice; }
    // The body takes the keyboard, so that the arrows scroll it at once.
    void focusBody();

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _retranslate();
    void _updateBackArrow();

    AppNotificationPtr _notice;
    QToolButton* _back;
    QLabel* _title;
    QLabel* _time;
    QPlainTextEdit* _body;
};
