/*
 * Checks how ThemeTransition::run applies a change of look and when it lays a fading picture of
 * the old look over the window. The tests build their own windows, run a change through a callback
 * and then look for the picture with overlay(). Guarded pointers tell whether a picture has really
 * been destroyed rather than just hidden.
 */
#include "core/theme/ui/theme_transition.h"

#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QTest>

using namespace std::chrono_literals;

class TestThemeTransition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The new look applies at once; the old one lies over it and goes away when the fade is over.
    void fadesFromTheOldLook() {
        QWidget window;
        window.resize(200, 120);
        window.setAutoFillBackground(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bool applied = false;
        ThemeTransition::run(
            &window,
            [&] {
                QPalette palette = window.palette();
                palette.setColor(QPalette::Window, Qt::darkBlue);
                window.setPalette(palette);
                applied = true;
            },
            40ms);
        QVERIFY(applied);
        // QPointer turns null when the overlay is destroyed, so the final wait can detect the end
        // of the 40 ms fade; a raw pointer would dangle.
        QPointer<QWidget> overlay = ThemeTransition::overlay(&window);
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(overlay->geometry(), window.rect());
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(!overlay);
    }

    // A second change while the first is fading leaves one picture, of the look in between.
    void secondChangeReplacesTheFade() {
        QWidget window;
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Ten seconds far outlasts the test, so the first picture can disappear only because the
        // second run removes it.
        ThemeTransition::run(
            &window, [] {}, 10s);
        QPointer<QWidget> first = ThemeTransition::overlay(&window);
        ThemeTransition::run(
            &window, [] {}, 10s);
        QVERIFY(!first);
        QCOMPARE(window.findChildren<QLabel*>().size(), 1);
    }

    void cancelDropsThePicture() {
        QWidget window;
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ThemeTransition::run(
            &window, [] {}, 10s);
        QVERIFY(ThemeTransition::overlay(&window));
        ThemeTransition::cancel(&window);
        QVERIFY(!ThemeTransition::overlay(&window));
        // Cancelling with no picture left must be a no-op.
        ThemeTransition::cancel(&window);
    }

    // With no picture to show, the callback must still run exactly once per call: applied goes
    // from 0 to 1 for the hidden window, then to 2 for the zero duration.
    void hiddenOrInstantOnlyApplies() {
        QWidget hidden;
        int applied = 0;
        ThemeTransition::run(&hidden, [&] { ++applied; });
        QCOMPARE(applied, 1);
        QVERIFY(!ThemeTransition::overlay(&hidden));
        QWidget shown;
        shown.show();
        ThemeTransition::run(
            &shown, [&] { ++applied; }, 0ms);
        QCOMPARE(applied, 2);
        QVERIFY(!ThemeTransition::overlay(&shown));
    }
};

QTEST_MAIN(TestThemeTransition)
#include "tst_theme_transition.moc"
