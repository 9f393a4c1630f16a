#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;

// The root view of the application: the title bar and the page area, laid out in the text direction of
// the current language. Pages are added by the router.
class QuorvaneApp : public QWidget {
    Q_OBJECT

public:
    explicit QuorvaneApp(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    QStackedWidget* pageArea() const { return _pages; }

private:
    QLabel* _title;
    QStackedWidget* _pages;
};
