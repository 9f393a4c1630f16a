#include "core/components/ui/date_time_picker.h"
#include "core/utils/date_time.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_date_time_picker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

namespace {

QDialog* openDialog(QWidget* parent) {
    QDialog* dialog = nullptr;
    [&] { QTRY_VERIFY((dialog = parent->findChild<QDialog*>()) && dialog->isVisible()); }();
    return dialog;
}

const QDate kToday(2026, 12, 18);

} // namespace

class TestDateTimePicker : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _page;
    WidgetDateTimePicker _picker;

private Q_SLOTS:
    void init() {
        _page = std::make_unique<QWidget>();
        _page->setLayoutDirection(Qt::RightToLeft);
        _page->resize(500, 500);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    }
    void cleanup() { _page.reset(); }

    // The calendar opens on the initial day held within the range, right to left as its page, and Enter takes
    // the day under the cursor.
    void dateByKeyboard() {
        auto task = _picker.pickDate(_page.get(), kToday.addDays(400), kToday, kToday.addDays(180));
        QDialog* dialog = openDialog(_page.get());
        QVERIFY(dialog->isRightToLeft());
        auto* calendar = dialog->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"));
        QVERIFY(calendar);
        QCOMPARE(calendar->minimumDate(), kToday);
        QCOMPARE(calendar->maximumDate(), kToday.addDays(180));
        QCOMPARE(calendar->selectedDate(), kToday.addDays(180));
        calendar->setSelectedDate(kToday.addDays(3));
        // Keys go to the calendar's table of days.
        QWidget* days = calendar->focusWidget() ? calendar->focusWidget() : calendar;
        QTest::keyClick(days, Qt::Key_Return);
        QCOMPARE(awaitTask(std::move(task)), std::optional<QDate>(kToday.addDays(3)));
        QTRY_VERIFY(!_page->findChild<QDialog*>());
    }

    void dateClosedWithoutChoice() {
        auto task = _picker.pickDate(_page.get(), kToday, kToday, kToday.addDays(10));
        QDialog* dialog = openDialog(_page.get());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(awaitTask(std::move(task)), std::nullopt);
    }

    void timeByButton() {
        auto task = _picker.pickTime(_page.get(), QTime(14, 35, 59));
        QDialog* dialog = openDialog(_page.get());
        auto* field = dialog->findChild<QTimeEdit*>(QStringLiteral("timePickerField"));
        QCOMPARE(field->time(), QTime(14, 35)); // hours and minutes only
        field->setTime(QTime(23, 50));
        dialog->findChild<QPushButton*>(QStringLiteral("pickerConfirm"))->click();
        QCOMPARE(awaitTask(std::move(task)), std::optional<QTime>(QTime(23, 50)));
    }

    void timeCancelled() {
        auto task = _picker.pickTime(_page.get(), QTime(9, 0));
        openDialog(_page.get())->findChild<QPushButton*>(QStringLiteral("pickerCancel"))->click();
        QCOMPARE(awaitTask(std::move(task)), std::nullopt);
    }

    // The page going away under an open picker ends the wait without a choice instead of leaving it hanging.
    void pageGoneWhilePicking() {
        auto task = _picker.pickDate(_page.get(), kToday, kToday, kToday.addDays(10));
        openDialog(_page.get());
        _page.reset();
        QCOMPARE(awaitTask(std::move(task)), std::nullopt);
    }

    // The double answers on cue and records what was asked; the two picks make one local time.
    void doubleAnswersOnCue() {
        FakeDateTimePicker fake;
        fake.setNextDate(QDate(2026, 12, 20));
        fake.setNextTime(QTime(18, 30));
        const auto date = awaitTask(fake.pickDate(_page.get(), kToday, kToday, kToday.addDays(180)));
        const auto time = awaitTask(fake.pickTime(_page.get(), QTime(10, 0)));
        QCOMPARE(fake.asked.size(), 2);
        QCOMPARE(fake.asked[0].kind, QStringLiteral("date"));
        QCOMPARE(fake.asked[0].last, kToday.addDays(180));
        QCOMPARE(fake.asked[1].initialTime, QTime(10, 0));
        const QDateTime chosen = datetime::localDateTime(*date, *time);
        QCOMPARE(chosen.timeSpec(), Qt::LocalTime);
        QCOMPARE(chosen.date(), QDate(2026, 12, 20));
        QCOMPARE(chosen.time(), QTime(18, 30));
        // Nothing queued: closed without a choice.
        QCOMPARE(awaitTask(fake.pickTime(nullptr, QTime())), std::nullopt);
    }
};

QTEST_MAIN(TestDateTimePicker)
#include "tst_date_time_picker.moc"
