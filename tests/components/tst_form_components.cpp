/*
 * Checks the small form widgets one by one: the busy button, plain labels and menu text, the error
 * line and the text field. Each test builds its own widgets, acts through setters or simulated
 * input and reads back what a user would see. The tests share no widgets, only the right-to-left
 * layout set on the application before the first of them. Visibility is checked on widgets that
 * have been shown, because isVisible is false for a child of a hidden window.
 */
#include "core/components/ui/busy_button.h"
#include "core/components/ui/error_line.h"
#include "core/components/ui/plain_text.h"
#include "core/components/ui/spinner.h"
#include "core/components/ui/text_field.h"
#include "core/theme/ui/app_theme.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A check returns the message to show, and an empty string means the value passes. Blanks alone
// count as empty: "  " gives the message, "x" gives none.
QString required(const QString& text) {
    return text.trimmed().isEmpty() ? QStringLiteral("هذا الحقل مطلوب") : QString();
}
} // namespace

class TestFormComponents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Applies to every widget created afterwards. The password test depends on it: its first row
    // expects the eye on the left without setting a direction itself.
    void initTestCase() { qApp->setLayoutDirection(Qt::RightToLeft); }

    // Busy: disabled, a spinner in place of the text, and the same label back afterwards, clicks ignored.
    void busyButtonHidesItsLabelWhileBusy() {
        auto* button = BusyButton::raised(QStringLiteral("حفظ"), QStringLiteral("save"));
        // The button has no parent, so this owner deletes it, also when a failed check returns
        // early.
        std::unique_ptr<QWidget> owner(button);
        button->resize(200, 48);
        button->show();
        QSignalSpy clicked(button, &QPushButton::clicked);
        button->setBusy(true);
        QVERIFY(!button->isEnabled());
        QVERIFY(button->text().isEmpty());
        auto* spinner = button->findChild<Spinner*>();
        // The same pointer is used again after the work is done, so the button must hide its
        // spinner then and not delete it.
        QVERIFY(spinner && spinner->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        // A new label while busy shows once the work is done.
        button->setLabel(QStringLiteral("حفظ ومتابعة"));
        QVERIFY(button->text().isEmpty());
        button->setBusy(false);
        QVERIFY(button->isEnabled());
        QVERIFY(!spinner->isVisible());
        QCOMPARE(button->text(), QStringLiteral("حفظ ومتابعة"));
    }

    // With dots the button's own text is the sign of work, unlike the spinner case, where the text
    // is empty.
    void busyButtonWithDots() {
        BusyButton button(QStringLiteral("دخول"));
        button.setIndicator(BusyButton::Indicator::dots);
        button.setBusy(true);
        QCOMPARE(button.text(), QStringLiteral("..."));
        button.setBusy(false);
        QCOMPARE(button.text(), QStringLiteral("دخول"));
    }

    // Outside text: labels never read it as markup, menu entries and buttons never take "&" for a shortcut.
    void outsideTextShowsAsItIs() {
        const QString markup = QStringLiteral("<h1>عنوان</h1> & <img src=\"file:///etc/hostname\">");
        std::unique_ptr<QLabel> label(plainLabel(markup));
        QCOMPARE(label->text(), markup);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The label also carries a marker property, by which outside text can be told from the
        // application's own.
        QVERIFY(label->property(kOutsideTextProperty).toBool());
        // Server messages reach the error line.
        ErrorLine error;
        error.setError(markup);
        QCOMPARE(error.textFormat(), Qt::PlainText);

        // Each "&" is doubled: one becomes two, and the pair "&&" becomes four, so Qt draws
        // exactly the characters that came in.
        QCOMPARE(menuText(QStringLiteral("A & B && C")), QStringLiteral("A && B &&&& C"));
        QVERIFY(QKeySequence::mnemonic(menuText(QStringLiteral("&Save"))).isEmpty());
        // The counter-check: unescaped, the same word does yield a shortcut, so the empty result
        // above says something.
        QVERIFY(!QKeySequence::mnemonic(QStringLiteral("&Save")).isEmpty());
    }

    void errorLineShowsOnlyAnError() {
        QWidget page;
        auto* line = new ErrorLine(QStringLiteral("errorText"), &page);
        // The page is shown first; otherwise the line would count as invisible whatever it did.
        page.show();
        QVERIFY(!line->isVisible());
        line->setError(QStringLiteral("رقم هاتف يمني غير صحيح"));
        QVERIFY(line->isVisible());
        line->clear();
        QVERIFY(!line->isVisible());
    }

    // Every field's message shows at once, the first failing field takes the focus, and typing clears it.
    void validateAllShowsEveryMessage() {
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* first = new TextField(QStringLiteral("الاسم"), QStringLiteral("name"));
        auto* second = new TextField(QStringLiteral("الرمز"), QStringLiteral("code"));
        auto* hidden = new TextField(QStringLiteral("مخفي"), QStringLiteral("hidden"));
        for (TextField* field : {first, second, hidden}) {
            field->setCheck(required);
            // Adding a field to the layout makes the page its parent, so the page deletes it.
            layout->addWidget(field);
        }
        // Hidden explicitly, so showing the page does not bring it back.
        hidden->hide();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // A field can hold the keyboard focus only in the active window, and activation arrives
        // later, hence the waiting check on hasFocus.
        page.activateWindow();

        QVERIFY(!TextField::validateAll({first, second, hidden}));
        QCOMPARE(first->message(), QStringLiteral("هذا الحقل مطلوب"));
        QCOMPARE(second->message(), QStringLiteral("هذا الحقل مطلوب"));
        // A field that is not on the page is not checked.
        QVERIFY(hidden->message().isEmpty());
        QTRY_VERIFY(first->edit()->hasFocus());

        QTest::keyClicks(second->edit(), QStringLiteral("7"));
        QVERIFY(second->message().isEmpty());
        // The message label is found by the field's name plus "Message", here code and
        // codeMessage.
        QVERIFY(!page.findChild<QLabel*>(QStringLiteral("codeMessage"))->isVisible());
        first->setText(QStringLiteral("x"));
        // Passes with "x" and "7" although the hidden field is still empty and has the same check.
        QVERIFY(TextField::validateAll({first, second, hidden}));
    }

    void enterSubmits() {
        TextField field(QStringLiteral("الرمز"), QStringLiteral("code"));
        QSignalSpy submitted(&field, &TextField::submitted);
        // The key goes straight to the inner edit, so the field need not be shown. It has no check
        // set and is empty, and still submits once.
        QTest::keyClick(field.edit(), Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
    }

    // The eye button shows and hides the password; the text keeps clear of the button at the end edge.
    void passwordVisibility_data() {
        QTest::addColumn<bool>("leftToRight");
        QTest::newRow("right to left") << false;
        QTest::newRow("left to right") << true;
    }
    void passwordVisibility() {
        QFETCH(bool, leftToRight);
        TextField field(QStringLiteral("كلمة المرور"), QStringLiteral("password"));
        field.setPassword(true);
        if (leftToRight)
            field.setLeftToRight();
        field.resize(320, 90);
        field.show();
        QVERIFY(field.isTextHidden());
        auto* eye = field.findChild<QToolButton*>(QStringLiteral("passwordVisibility"));
        QVERIFY(eye);
        const QMargins margins = field.edit()->textMargins();
        // Maps the button's corner into the edit's coordinates and compares it with the middle, so
        // the test depends on the side and not on exact pixels.
        const bool eyeOnLeft = eye->mapTo(field.edit(), QPoint(0, 0)).x() < field.edit()->width() / 2;
        QCOMPARE(eyeOnLeft, !leftToRight);
        // The text margin must be on the eye's side; a margin on the other side would let long
        // text run under the button.
        QVERIFY(eyeOnLeft ? margins.left() > 0 : margins.right() > 0);
        QTest::mouseClick(eye, Qt::LeftButton);
        QVERIFY(!field.isTextHidden());
        QTest::mouseClick(eye, Qt::LeftButton);
        QVERIFY(field.isTextHidden());
    }
};

QTEST_MAIN(TestFormComponents)
#include "tst_form_components.moc"
