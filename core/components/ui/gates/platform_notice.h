#pragma once

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>

class ApiClient;
class QFrame;
class QLabel;
class QVBoxLayout;

// How often the announcement is read again; tests shorten it.
struct PlatformNoticeTiming {
    std::chrono::milliseconds refresh{30000};
};

// The platform's current announcement as a strip above the page area, for everyone, signed in or not.
// It is read when the notice is created and then every refresh period; a failed read keeps the last
// announcement. The page area (`content`) becomes a child of the notice and fills the rest of it.
class PlatformNotice : public QWidget {
    Q_OBJECT

public:
    using Timing = PlatformNoticeTiming;

    PlatformNotice(ApiClient& api, QWidget* content, Timing timing = {}, QWidget* parent = nullptr);

    QString announcement() const { return _announcement; }
    bool isLoading() const { return _loading; }

    QWidget* content() const { return _content; }
    // Hands the page area back (no longer a child); the notice then shows only the strip.
    QWidget* takeContent();
    // Puts a page area below the strip; any earlier one must have been taken first.
    void setContent(QWidget* content);

Q_SIGNALS:
    // A read of the announcement has finished, whether or not it succeeded.
    void loadFinished();

private:
    void _load();
    void _render();

    ApiClient& _api;
    QPointer<QWidget> _content;
    QVBoxLayout* _layout;
    QFrame* _strip;
    QLabel* _text;
    QTimer _timer;
    QString _announcement;
    bool _loading = false;
};
