#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>

class QPropertyAnimation;
class QVBoxLayout;

// A modal sheet that slides up from the bottom of a window over a dimmed backdrop. Its height can be dragged
// by the handle at its top between two limits (fractions of the window's height). Esc, a click on the backdrop
// or close() slide it away; it deletes itself once gone and emits closed(). When the anchor it was opened from
// is destroyed before the window (a page closed under it), the sheet goes at once with its content.
class BottomSheet : public QWidget {
    Q_OBJECT

public:
    struct Settings {
        qreal initialFraction = 0.6;
        qreal minFraction = 0.3;
        qreal maxFraction = 0.9;
        std::chrono::milliseconds slide{220}; // tests use 0
    };

    // How long the slide takes when callers do not say; tests shorten it.
    static std::chrono::milliseconds defaultSlide();
    static void setDefaultSlide(std::chrono::milliseconds slide);

    // Opens `content` in a sheet over the window of `anchor`. The sheet owns the content.
    static BottomSheet* open(QWidget* anchor, QWidget* content, Settings settings);
    static BottomSheet* open(QWidget* anchor, QWidget* content);

    QWidget* content() const { return _content; }
    QWidget* panel() const { return _panel; }
    // The panel's height as a fraction of the window's height.
    qreal fraction() const { return _fraction; }
    void setFraction(qreal fraction);

public Q_SLOTS:
    void close();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BottomSheet(QWidget* window, QWidget* content, Settings settings);
    void _anchorGone();
    QRect _panelRect(qreal fraction) const;
    void _place();

    Settings _settings;
    QWidget* _panel;
    QWidget* _handle;
    QWidget* _content;
    QPointer<QWidget> _previousFocus;
    qreal _fraction;
    bool _closing = false;
    bool _dragging = false;
    int _dragStartY = 0;
    qreal _dragStartFraction = 0;
    QPropertyAnimation* _slide = nullptr;
};
