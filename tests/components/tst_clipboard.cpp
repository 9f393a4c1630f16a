#include "core/components/ui/clipboard.h"
#include "core/components/ui/toast.h"
#include "tests/support/fake_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

enum class Action { copyKeys, cutKeys, pasteKeys, contextMenu, drop, selection };

const QString kQuestion = u"Question42"_s;
const QString kOutside = u"from elsewhere"_s;

} // namespace
Q_DECLARE_METATYPE(Action)

// Runs on a real X display (xvfb-run), where the X11 selection exists; elsewhere that row is skipped.
class TestClipboard : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    QWidget* _question = nullptr; // the scope an exam page blocks
    QLineEdit* _field = nullptr;
    QLineEdit* _outside = nullptr;

    QClipboard* clipboard() const { return QGuiApplication::clipboard(); }

    // Starts an action afresh: the question's text selected and focused, something else on the clipboard.
    void prepare() {
        _field->setText(kQuestion);
        _field->selectAll();
        _field->setFocus();
        clipboard()->setText(kOutside);
        QTRY_COMPARE(clipboard()->text(), kOutside);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // Does `action` inside the question and tells whether it took effect.
    bool run(Action action) {
        prepare();
        switch (action) {
        case Action::copyKeys:
            QTest::keySequence(_field, QKeySequence::Copy);
            QTest::keyClick(_field, Qt::Key_Insert, Qt::ControlModifier);
            return clipboard()->text() == kQuestion;
        case Action::cutKeys:
            QTest::keySequence(_field, QKeySequence::Cut);
            return _field->text().isEmpty();
        case Action::pasteKeys:
            QTest::keySequence(_field, QKeySequence::Paste);
            QTest::keyClick(_field, Qt::Key_Insert, Qt::ShiftModifier);
            return _field->text().contains(kOutside);
        case Action::contextMenu: {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, _field->rect().center(),
                                    _field->mapToGlobal(_field->rect().center()));
            QApplication::sendEvent(_field, &event);
            QPointer<QWidget> menu = QApplication::activePopupWidget();
            if (menu)
                menu->close();
            return menu != nullptr;
        }
        case Action::drop: {
            QMimeData data;
            data.setText(u"dragged"_s);
            const QPointF at = _field->rect().center();
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(_field, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(_field, &drop);
            return enter.isAccepted() && _field->text().contains(u"dragged"_s);
        }
        case Action::selection:
            // What a text widget does on X11 when text is selected in it.
            clipboard()->setText(kQuestion, QClipboard::Selection);
            QCoreApplication::processEvents();
            return clipboard()->text(QClipboard::Selection) == kQuestion;
        }
        return false;
    }

private Q_SLOTS:
    void init() {
        _window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(_window.get());
        _question = new QWidget;
        auto* inner = new QVBoxLayout(_question);
        _field = new QLineEdit;
        _field->setObjectName(u"answerField"_s);
        inner->addWidget(_field);
        _outside = new QLineEdit;
        layout->addWidget(_question);
        layout->addWidget(_outside);
        _window->resize(400, 200);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        _window->activateWindow();
        QTRY_VERIFY(_window->isActiveWindow());
    }
    void cleanup() { _window.reset(); }

    // Each way out of or into the question does nothing while blocked, and works again once the block is gone.
    void blockedThenRestored_data() {
        QTest::addColumn<Action>("action");
        QTest::newRow("copy keys") << Action::copyKeys;
        QTest::newRow("cut keys") << Action::cutKeys;
        QTest::newRow("paste keys") << Action::pasteKeys;
        QTest::newRow("context menu") << Action::contextMenu;
        QTest::newRow("drop") << Action::drop;
        QTest::newRow("X11 selection") << Action::selection;
    }
    void blockedThenRestored() {
        QFETCH(Action, action);
        if (action == Action::selection && !clipboard()->supportsSelection())
            QSKIP("this platform has no selection clipboard");
        SystemClipboard system;
        auto block = system.block(_question);
        QCOMPARE(block->scope(), _question);
        QVERIFY2(!run(action), "took effect while blocked");
        block.reset();
        QVERIFY2(run(action), "still blocked after the block was removed");
    }

    // Only the question is blocked: the rest of the window keeps its clipboard.
    void outsideTheScopeStillCopies() {
        SystemClipboard system;
        auto block = system.block(_question);
        _outside->setText(u"note"_s);
        _outside->selectAll();
        _outside->setFocus();
        QTest::keySequence(_outside, QKeySequence::Copy);
        QTRY_COMPARE(clipboard()->text(), u"note"_s);
    }

    // A block outliving its page does no harm.
    void scopeGoneFirst() {
        SystemClipboard system;
        auto block = system.block(_question);
        delete _question;
        _question = nullptr;
        QVERIFY(!block->scope());
        _outside->setText(u"still here"_s);
        _outside->selectAll();
        _outside->setFocus();
        QTest::keySequence(_outside, QKeySequence::Copy);
        QTRY_COMPARE(clipboard()->text(), u"still here"_s);
    }

    // Copying a code puts it on the clipboard and confirms it at the bottom of the window.
    void copyConfirms() {
        SystemClipboard system;
        system.copy(_outside, u"REF-7731"_s, u"تم نسخ الرمز"_s);
        QTRY_COMPARE(clipboard()->text(), u"REF-7731"_s);
        auto* toast = _window->findChild<Toast*>();
        QVERIFY(toast);
        QCOMPARE(toast->text(), u"تم نسخ الرمز"_s);

        FakeClipboard fake;
        fake.copy(_field, u"CODE"_s, u"تم"_s);
        QCOMPARE(fake.copied.size(), 1);
        QCOMPARE(fake.copied.first().text, u"CODE"_s);
        QCOMPARE(clipboard()->text(), u"REF-7731"_s); // the double leaves the system clipboard alone
    }
};

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
