#pragma once

#include <QLabel>
#include <QPointer>
#include <chrono>

// A short message at the bottom of a window that goes away by itself. One at a time per window: a new
// toast replaces the one on screen.
class Toast : public QLabel {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultDuration{4000};

    // How long toasts stay when the caller does not say; tests shorten it.
    static std::chrono::milliseconds defaultDuration();
    static void setDefaultDuration(std::chrono::milliseconds duration);

    // Shows `text` at the bottom of `anchor`'s window for `duration`. Returns the toast, which deletes
    // itself when its time is up (or with the window).
    static Toast* showOn(QWidget* anchor, const QString& text, std::chrono::milliseconds duration);
    static Toast* showOn(QWidget* anchor, const QString& text) { return showOn(anchor, text, defaultDuration()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Toast(QWidget* window, const QString& text);
    void _place();
};

inline Toast* showToast(QWidget* anchor, const QString& text) {
    return Toast::showOn(anchor, text);
}
inline Toast* showToast(QWidget* anchor, const QString& text, std::chrono::milliseconds duration) {
    return Toast::showOn(anchor, text, duration);
}
