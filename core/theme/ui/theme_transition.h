#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

// Changes the look of a shown widget (colours, fonts, direction) with a short cross-fade: a picture of the
// old look lies over the new one and fades out. Input goes to the new look at once.
class ThemeTransition {
public:
    static constexpr std::chrono::milliseconds kDuration{200};

    // Runs `apply`, fading from the look `widget` had before it over `duration`. Without a shown widget, or
    // with a zero duration, it only runs `apply`. A transition that starts while another is fading replaces it.
    static void run(QWidget* widget, const std::function<void()>& apply,
                    std::chrono::milliseconds duration = kDuration);

    // Drops the picture of the old look at once (what it shows no longer matches what lies below it).
    static void cancel(QWidget* widget);

    // The picture fading out over `widget`, or null when no transition is running.
    static QWidget* overlay(QWidget* widget);
};
