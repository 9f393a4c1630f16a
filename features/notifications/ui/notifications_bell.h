#pragma once

#include <QToolButton>

class NotificationsProvider;

// The bell of the role home pages' title bars: an outlined bell with the unread count as a badge (hidden at 0,
// "99+" from 100). Pressing it opens the notices in a sheet that slides up.
class NotificationsBell : public QToolButton {
    Q_OBJECT

public:
    explicit NotificationsBell(NotificationsProvider& provider, QWidget* parent = nullptr);

    // The badge's text; empty when it is hidden.
    QString badgeText() const;
    static QString badgeTextFor(int unread);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _retranslate();
    void _open();

    NotificationsProvider& _provider;
};
