/*
 * Opens real dialogs, file pickers and toasts over a page widget and answers them as a user would.
 * A dialog call hands back a task at once; the test then finds the dialog among the page's
 * children, acts on it, and awaitTask yields the answer. The page is shared through _page, rebuilt
 * before each test and destroyed after it, and some tests reset it early to see how a pending task
 * ends.
 */
#include "core/components/ui/dialogs.h"
#include "core/components/ui/file_picker.h"
#include "core/components/ui/toast.h"
#include "tests/support/await_task.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QDialog* openDialog(QWidget* parent) {
    QDialog* dialog = nullptr;
    // QTRY_VERIFY leaves its function with a bare return when it fails, which a function returning
    // a pointer cannot do, so it runs inside a lambda. After a timeout the result may still be
    // null, hence the QVERIFY(dialog) in the callers.
    [&] { QTRY_VERIFY((dialog = parent->findChild<QDialog*>()) && dialog->isVisible()); }();
    return dialog;
}

// The order matters: tests name an option by its index, so 1 is English and 2 is Français, and the
// same index ends the button's object name.
const QStringList kOptions{QStringLiteral("العربية"), QStringLiteral("English"), QStringLiteral("Français")};

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _page;
    // Built without a default parent, so these tests pass the page with each call.
    WidgetDialogs _dialogs;

private Q_SLOTS:
    // Runs before each test and each data row, so no dialog or toast carries over from the one
    // before. If the page is not exposed in time, the test itself is skipped as failed.
    void init() {
        _page = std::make_unique<QWidget>();
        _page->setLayoutDirection(Qt::RightToLeft);
        _page->resize(400, 300);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    }
    void cleanup() { _page.reset(); }

    void chooseShowsTheOptionsWithOneCheckMark() {
        auto task = _dialogs.choose(_page.get(), QStringLiteral("اللغة"), kOptions, 1);
        QDialog* dialog = openDialog(_page.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("اللغة"));
        // The search covers the whole dialog, so a size of 1 also proves that the other options
        // have no mark; the parent's name then ties the mark to index 1, the current choice passed
        // to choose().
        const auto checks = dialog->findChildren<QLabel*>(QStringLiteral("dialogOptionCheck"));
        QCOMPARE(checks.size(), 1);
        QCOMPARE(checks[0]->parent()->objectName(), QStringLiteral("dialogOption1"));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("dialogOption2"))->accessibleName(),
                 QStringLiteral("Français"));

        // Option 2 is clicked while option 1 is checked, so an answer of 2 can come only from the
        // click.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialogOption2")), Qt::LeftButton);

        QCOMPARE(awaitTask(std::move(task)), std::optional<int>(2));
        QTRY_VERIFY(!_page->findChild<QDialog*>());
    }

    void chooseByKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("enter takes the checked option") << int(Qt::Key_Return) << std::optional<int>(2);
        QTest::newRow("escape closes without a choice") << int(Qt::Key_Escape) << std::optional<int>();
    }
    void chooseByKeyboard() {
        QFETCH(int, key);
        QFETCH(std::optional<int>, expected);
        auto task = _dialogs.choose(_page.get(), QStringLiteral("اللغة"), kOptions, 2);
        QDialog* dialog = openDialog(_page.get());
        QVERIFY(dialog);
        // Focus may arrive a little after the dialog is visible. keyClick sends the key to the
        // very widget it is given, so the test needs the one that has focus.
        QTRY_VERIFY(dialog->focusWidget());

        QTest::keyClick(dialog->focusWidget(), Qt::Key(key));

        QCOMPARE(awaitTask(std::move(task)), expected);
    }

    void confirm_data() {
        QTest::addColumn<QString>("action"); // a button's name or a key
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm button") << QStringLiteral("dialogConfirm") << true;
        QTest::newRow("cancel button") << QStringLiteral("dialogCancel") << false;
        QTest::newRow("enter") << QStringLiteral("enter") << true;
        QTest::newRow("escape") << QStringLiteral("escape") << false;
    }
    void confirm() {
        QFETCH(QString, action);
        QFETCH(bool, expected);
        // The two button labels go in the order cancel, confirm; the check on dialogCancel below
        // fails if they are swapped.
        auto task = _dialogs.confirm(_page.get(), QStringLiteral("تسجيل الخروج"),
                                     QStringLiteral("هل تريد تسجيل الخروج من حسابك؟"), QStringLiteral("إلغاء"),
                                     QStringLiteral("تسجيل الخروج"));
        QDialog* dialog = openDialog(_page.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("dialogCancel"))->text(), QStringLiteral("إلغاء"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                 QStringLiteral("هل تريد تسجيل الخروج من حسابك؟"));

        // Two action names stand for keys; whatever else the row holds is taken as the object name
        // of the button to click.
        if (action == QLatin1String("enter"))
            QTest::keyClick(dialog, Qt::Key_Return);
        else if (action == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QPushButton*>(action), Qt::LeftButton);

        QCOMPARE(awaitTask(std::move(task)), expected);
    }

    // The page goes away while its question is open: the caller gets no answer instead of waiting forever.
    void closingThePageAnswersNothing() {
        auto confirming = _dialogs.confirm(_page.get(), QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("no"),
                                           QStringLiteral("yes"));
        // A second dialog is opened while the first still waits, so a single reset of the page has
        // to end two tasks. A confirmation ends as false, the same as a cancel, while a choice
        // ends as nullopt.
        auto choosing = _dialogs.choose(_page.get(), QStringLiteral("t"), kOptions, 0);
        QVERIFY(openDialog(_page.get()));

        _page.reset();

        QCOMPARE(awaitTask(std::move(confirming)), false);
        QCOMPARE(awaitTask(std::move(choosing)), std::nullopt);
    }

    // The desktop's file dialog: the chosen file is read whole once the dialog is accepted; cancelling, or the
    // page closing, gives nothing.
    void filePickerReadsTheChosenFile_data() {
        QTest::addColumn<QString>("ending"); // "accept", "cancel" or "close the page"
        QTest::newRow("accepted") << QStringLiteral("accept");
        QTest::newRow("cancelled") << QStringLiteral("cancel");
        QTest::newRow("page closed") << QStringLiteral("close the page");
    }
    void filePickerReadsTheChosenFile() {
        QFETCH(QString, ending);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("درس.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 lesson");
        file.close();

        WidgetFilePicker picker;
        auto picking = picker.pickOne(_page.get(), QStringLiteral("رفع PDF"), {QStringLiteral("pdf")});
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = _page->findChild<QFileDialog*>()) && dialog->isVisible());
        // Wide enough for its columns and buttons.
        QVERIFY(dialog->width() >= 800);
        if (ending == QLatin1String("accept")) {
            dialog->selectFile(path);
            // QFileDialog declares accept() protected, so it is called by name through the
            // meta-object; reject() is public and needs no such detour.
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (ending == QLatin1String("cancel")) {
            dialog->reject();
        } else {
            _page.reset();
        }
        const std::optional<PickedFile> picked = awaitTask(std::move(picking));
        // The return also protects the last check, which reads _page: in the "close the page" row
        // that pointer is already null.
        if (ending != QLatin1String("accept")) {
            QVERIFY(!picked);
            return;
        }
        QVERIFY(picked);
        QCOMPARE(picked->name, QStringLiteral("درس.pdf"));
        QCOMPARE(picked->bytes, QByteArray("%PDF-1.4 lesson"));
        // "%PDF-1.4" is 8 bytes, the blank 1 and "lesson" 6, which makes 15.
        QCOMPARE(picked->size, 15);
        // The dialog goes once its choice has been read.
        QTRY_VERIFY(!_page->findChild<QFileDialog*>());
    }

    void withoutParentOpensOverTheDefaultParent() {
        WidgetDialogs dialogs(_page.get());
        auto task = dialogs.confirm(nullptr, QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("no"),
                                    QStringLiteral("yes"));
        QDialog* dialog = openDialog(_page.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
        dialog->reject();
        QCOMPARE(awaitTask(std::move(task)), false);
    }

    void toastAtTheBottomForItsDuration() {
        auto* child = new QWidget(_page.get());
        // Ten seconds is longer than QTRY_VERIFY waits by default, so when this toast goes in
        // time, it was replaced and did not merely expire.
        QPointer<Toast> first = showToast(child, QStringLiteral("أولى"), 10s);
        QPointer<Toast> toast = showToast(child, QStringLiteral("تعذر حفظ اللغة"), 50ms);

        // Asked for over a child, the toast still belongs to the window. In a page 400 by 300 its
        // bottom must lie below 225 and its centre within a pixel of 200, which allows for
        // rounding.
        QCOMPARE(toast->parentWidget(), _page.get());
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->text(), QStringLiteral("تعذر حفظ اللغة"));
        QVERIFY(toast->geometry().bottom() > _page->height() * 3 / 4);
        QVERIFY(std::abs(toast->geometry().center().x() - _page->width() / 2) <= 1);
        // One at a time: the newer one replaces the older.
        QTRY_VERIFY(!first);
        QTRY_VERIFY(!toast);
    }

    void toastKeepsItsPlaceWhenTheWindowResizes() {
        QPointer<Toast> toast = showToast(_page.get(), QStringLiteral("رسالة"), 10s);
        _page->resize(600, 500);
        // Before the resize the page was only 300 high, so a bottom below 400 means the toast has
        // moved. Its centre is then checked against 300, half the new width of 600.
        QTRY_VERIFY(toast->geometry().bottom() > 400);
        QVERIFY(std::abs(toast->geometry().center().x() - 300) <= 1);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
