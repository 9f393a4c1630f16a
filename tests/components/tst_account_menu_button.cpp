/*
 * Drives the account menu button as a user would, with simulated clicks on the button and on the
 * entries of its menu, while the dialogs, the server and the keychain are fakes. init() signs in a
 * parent, builds the router and the locale holder, and puts the button into the title bar of a
 * small window. A test queues the answer of the coming dialog in _dialogs, picks an entry with
 * choose(), and then waits for the effects. Router moves and holder resets go into one list,
 * _events, so that their order among each other can be checked. Page and button are held by
 * guarded pointers because some tests delete the page while a request or a write is still under
 * way.
 */
#include "core/components/ui/account_menu_button.h"
#include "core/components/ui/toast.h"
#include "core/i18n/locale_provider.h"
#include "core/router/app_router.h"
#include "core/theme/ui/app_fonts.h"
#include "core/theme/ui/app_theme.h"
#include "core/theme/ui/text_theme.h"
#include "features/auth/state/auth_route_guard.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/page_test.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;
// Makes the type known to Qt's metatype system, through which QTest stores and fetches the cells
// of the displayName column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
const QString kSaveFailed = QStringLiteral("تعذر حفظ اللغة على هذا الجهاز. سيبقى الاختيار لهذه الجلسة.");
const QString kLocaleKey = QString::fromLatin1(SecureStorageService::kPreferredLocaleKey);
const QString kName = QStringLiteral("سارة أحمد");

} // namespace

class TestAccountMenuButton : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _fixture;
    std::unique_ptr<AppRouter> _router;
    std::unique_ptr<LocaleProvider> _locale;
    FakeDialogs _dialogs;
    std::unique_ptr<QWidget> _window;
    // Turns null by itself when the page is deleted, by a test or together with _window.
    QPointer<QWidget> _page;
    // Sits in the page's title bar, so deleting _page deletes it too and leaves this null.
    QPointer<AccountMenuButton> _button;
    int _enterpriseOpened = 0;
    // Filled by the router's changed() signal and by the two reset callbacks given to the button,
    // in the order in which they run.
    QStringList _events;

    AuthProvider& auth() { return *_fixture->auth; }

    // Clicks the button, finds the menu among its children by object name and waits until it is
    // visible. The result is null if there is no such menu, so callers check it before use.
    QMenu* openMenu() {
        QTest::mouseClick(_button, Qt::LeftButton);
        QMenu* menu = _button->findChild<QMenu*>(QStringLiteral("accountMenu"));
        // On failure QTRY_VERIFY leaves the enclosing function with a plain return, which a
        // function returning QMenu* does not allow. Inside the lambda it ends just the lambda, and
        // openMenu() goes on to its own return.
        [&] { QTRY_VERIFY(menu && menu->isVisible()); }();
        return menu;
    }
    // Opens the menu and clicks the entry with the given object name. If the entry leads to a
    // dialog, its answer has to be queued in _dialogs beforehand. A failed check in here returns
    // from choose() alone: it is recorded, but the calling test runs on.
    void choose(const QString& entry) {
        QPointer<QMenu> menu = openMenu();
        QVERIFY(menu);
        auto* action = menu->findChild<QAction*>(entry);
        QVERIFY2(action, qPrintable(entry));
        // A click in the middle of the entry goes through the menu's own mouse handling, closing
        // included, which calling trigger() on the action would pass by.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        // The menu goes with its page when the choice closes the page.
        QTRY_VERIFY(!menu || !menu->isVisible());
    }

private Q_SLOTS:
    void initTestCase() {
        // The application stays left to right: the menu has to take its direction from the page itself.
        loadApplicationFonts();
        applyAppTheme(*qApp, buildAppTheme(ThemeColors{}, buildTextTheme(QStringLiteral("ar"), baseTextFont())));
    }

    void init() {
        _fixture = std::make_unique<AuthFixture>();
        // The usual, immediate answer to a sign-out; tests that need a slow server put their own
        // handler in its place.
        _fixture->server.onJson("POST", QStringLiteral("/auth/logout"), 200, QJsonObject{});
        // Set before the router is built, so that the router finds a signed-in parent and starts
        // at /parent, which the end of init() checks. It also comes before the connection below,
        // so this step leaves nothing in _events.
        auth().applyForTesting(AuthStatus::authenticated, UserRole::parent, false, true, kName);
        _router = buildAppRouter(auth());
        _locale = std::make_unique<LocaleProvider>(_fixture->storage);
        _dialogs = FakeDialogs();
        _enterpriseOpened = 0;
        _events.clear();
        connect(_router.get(), &AppRouter::changed, this,
                [this] { _events << QStringLiteral("router:") + _router->location(); });

        _window = std::make_unique<QWidget>();
        _window->setLayoutDirection(Qt::RightToLeft);
        _window->resize(480, 400);
        auto* layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        _page = new QWidget;
        layout->addWidget(_page);
        auto* pageLayout = new QVBoxLayout(_page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto* titleBar = new QFrame;
        titleBar->setObjectName(QStringLiteral("titleBar"));
        titleBar->setFixedHeight(64);
        auto* bar = new QHBoxLayout(titleBar);
        auto* title = new QLabel(QStringLiteral("ولي الأمر"));
        title->setObjectName(QStringLiteral("titleLabel"));
        bar->addSpacing(40);
        bar->addWidget(title, 1);
        pageLayout->addWidget(titleBar);
        pageLayout->addStretch(1);
        // The list in braces holds the resets to run at sign-out; here each just leaves a mark in
        // _events. The button is made without a parent and gets one when it is added to the bar.
        // The 300 ms shorten the stay of the toast, whose end choosingALanguage() waits for.
        _button = new AccountMenuButton(
            auth(), *_locale, *_router, _dialogs, [this] { ++_enterpriseOpened; },
            {[this] { _events << QStringLiteral("reset sessions"); },
             [this] { _events << QStringLiteral("reset programs"); }},
            nullptr, AccountMenuButton::Timing{300ms});
        bar->addWidget(_button);
        _window->show();
        // The clicks and visibility checks need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        QCOMPARE(_router->location(), QStringLiteral("/parent"));
    }
    void cleanup() {
        // The window goes first because the button in it was built on the locale holder, the
        // router and the auth state. The fixture, on which the others rest, goes last.
        _window.reset();
        _locale.reset();
        _router.reset();
        _fixture.reset();
    }

    void menuEntries_data() {
        QTest::addColumn<std::optional<QString>>("displayName");
        QTest::addColumn<QStringList>("entries");
        const QStringList withName{QStringLiteral("accountMenuEnterprise"), QStringLiteral("accountMenuName"),
                                   QStringLiteral("accountMenuLanguage"), QStringLiteral("accountMenuLogout")};
        const QStringList withoutName{QStringLiteral("accountMenuEnterprise"), QStringLiteral("accountMenuLanguage"),
                                      QStringLiteral("accountMenuLogout")};
        QTest::newRow("named") << std::optional<QString>(kName) << withName;
        // A name is shown as it is: no markup, and "&" is no shortcut marker.
        QTest::newRow("markup and ampersand")
            << std::optional<QString>(QStringLiteral("<b>سارة</b> & <i>Co</i>")) << withName;
        // A missing name and an empty one must lead to the same menu, with no name entry at all
        // instead of a blank one.
        QTest::newRow("no name after a restart") << std::optional<QString>() << withoutName;
        QTest::newRow("empty name") << std::optional<QString>(QString()) << withoutName;
    }
    void menuEntries() {
        QFETCH(std::optional<QString>, displayName);
        QFETCH(QStringList, entries);
        auth().applyForTesting(AuthStatus::authenticated, UserRole::parent, false, true, displayName);
        QCOMPARE(_button->toolTip(), QStringLiteral("الحساب"));

        QMenu* menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->layoutDirection(), Qt::RightToLeft);
        QStringList names;
        QStringList texts;
        // actions() includes separators and hidden actions, so the comparison also fails on an
        // additional entry and not just on a missing or misplaced one.
        for (const auto* action : menu->actions()) {
            names << action->objectName();
            texts << action->text();
        }
        QCOMPARE(names, entries);
        QCOMPARE(texts.first(), QStringLiteral("التواصل والجدولة والتقييمات"));
        // The last two are counted from the end because the name entry shifts them: with four
        // entries they start at index 2, with three at index 1.
        QCOMPARE(texts.mid(texts.size() - 2), (QStringList{QStringLiteral("اللغة"), QStringLiteral("تسجيل الخروج")}));
        // Five characters of the row's tag tell the pictures apart: "named", "marku", "no na" and
        // "empty".
        keepPicture(menu, QStringLiteral("account_menu_") + QString::fromLatin1(QTest::currentDataTag()).left(5));
        // Qt takes a single "&" in an action's text as a shortcut marker and "&&" as a plain "&".
        // The name therefore has to be stored with the sign doubled, and turning "&&" back must
        // give the name exactly, tags included. Rows without a name have no such action and skip
        // the block.
        if (auto* name = menu->findChild<QAction*>(QStringLiteral("accountMenuName"))) {
            QVERIFY(QKeySequence::mnemonic(name->text()).isEmpty());
            QCOMPARE(QString(name->text()).replace(QStringLiteral("&&"), QStringLiteral("&")), *displayName);
            QVERIFY(name->font().bold());
            QVERIFY(!name->isEnabled());
        }
    }

    // The same button is used before and after the change, so the entries must come from the auth
    // state of the moment and not from the one at construction.
    void menuShowsTheCurrentName() {
        auth().applyForTesting(AuthStatus::authenticated, UserRole::parent, false, true, std::nullopt);
        QVERIFY(!openMenu()->findChild<QAction*>(QStringLiteral("accountMenuName")));
        openMenu()->close();
        auth().applyForTesting(AuthStatus::authenticated, UserRole::parent, false, true, kName);
        QVERIFY(openMenu()->findChild<QAction*>(QStringLiteral("accountMenuName")));
    }

    void enterpriseEntryOpensTheWorkspace() {
        choose(QStringLiteral("accountMenuEnterprise"));
        QCOMPARE(_enterpriseOpened, 1);
        QVERIFY(_dialogs.asked.isEmpty());
    }

    void cancellingSignOutChangesNothing() {
        _dialogs.setNextConfirm(false);
        choose(QStringLiteral("accountMenuLogout"));

        QCOMPARE(_dialogs.asked.size(), 1);
        const auto& asked = _dialogs.asked[0];
        QCOMPARE(asked.kind, QStringLiteral("confirm"));
        QCOMPARE(asked.title, QStringLiteral("تسجيل الخروج"));
        QCOMPARE(asked.text, QStringLiteral("هل تريد تسجيل الخروج من حسابك؟"));
        QCOMPARE(asked.cancelLabel, QStringLiteral("إلغاء"));
        QCOMPARE(asked.confirmLabel, QStringLiteral("تسجيل الخروج"));
        QCOMPARE(asked.parent, _button.data());
        // Lets queued work run once, so that a sign-out started in spite of the refusal would show
        // in the checks below.
        QTest::qWait(0);
        QCOMPARE(auth().status(), AuthStatus::authenticated);
        QCOMPARE(_router->location(), QStringLiteral("/parent"));
        QVERIFY(_events.isEmpty());
        QCOMPARE(_fixture->server.count("POST", QStringLiteral("/auth/logout")), 0);
    }

    void confirmedSignOutResetsAndGoesToStart_data() {
        QTest::addColumn<bool>("closePageMeanwhile");
        QTest::newRow("page stays") << false;
        // The start page replaces the home page while the server is still answering.
        QTest::newRow("page closed") << true;
    }
    // The reply takes 30 ms, and in the second row the page and its button are deleted during that
    // wait. The sign-out has to run to its end all the same: both rows expect the same four
    // events, the same status and one request.
    void confirmedSignOutResetsAndGoesToStart() {
        QFETCH(bool, closePageMeanwhile);
        _fixture->server.on("POST", QStringLiteral("/auth/logout"), [](const HttpFake::Request&) {
            auto reply = HttpFake::data(QJsonObject{});
            reply.delay = 30ms;
            return reply;
        });
        _dialogs.setNextConfirm(true);
        choose(QStringLiteral("accountMenuLogout"));
        if (closePageMeanwhile)
            delete _page;

        QTRY_COMPARE(_events.size(), 4);
        // Signing out triggers the redirect rule first; the holders are reset before the final go.
        QCOMPARE(_events, (QStringList{QStringLiteral("router:/"), QStringLiteral("reset sessions"),
                                       QStringLiteral("reset programs"), QStringLiteral("router:/")}));
        QCOMPARE(auth().status(), AuthStatus::unauthenticated);
        QCOMPARE(_router->location(), QStringLiteral("/"));
        QCOMPARE(_fixture->server.count("POST", QStringLiteral("/auth/logout")), 1);
        // Confirms that the second row really ran without its button, and that in the first row
        // the button outlived the sign-out.
        QCOMPARE(bool(_button), !closePageMeanwhile);
    }

    // While a sign-out waits for the server, the menu's entries start nothing more.
    void secondActionWhileSigningOutIsRefused_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("sign out again") << QStringLiteral("accountMenuLogout");
        QTest::newRow("language") << QStringLiteral("accountMenuLanguage");
    }
    void secondActionWhileSigningOutIsRefused() {
        QFETCH(QString, entry);
        // Long enough for the second choice to come while the server is still answering.
        _fixture->server.on("POST", QStringLiteral("/auth/logout"), [](const HttpFake::Request&) {
            auto reply = HttpFake::data(QJsonObject{});
            reply.delay = 1500ms;
            return reply;
        });
        // The second answer is meant for a dialog that must not open; `asked` has to stay at one.
        _dialogs.setNextConfirm(true);
        _dialogs.setNextConfirm(true);
        choose(QStringLiteral("accountMenuLogout"));
        // Goes on once the request has arrived, so the second choice falls into the 1500 ms during
        // which the server is silent.
        QTRY_COMPARE(_fixture->server.count("POST", QStringLiteral("/auth/logout")), 1);

        choose(entry);
        QCOMPARE(_dialogs.asked.size(), 1);
        // The plain QTRY_COMPARE gives up after 5 seconds; the longer limit leaves room for the
        // slow reply. The dialogs and requests are then counted once more, in case the second
        // choice was put off and not refused.
        QTRY_COMPARE_WITH_TIMEOUT(_events.size(), 4, 10000);
        QCOMPARE(_dialogs.asked.size(), 1);
        QCOMPARE(_fixture->server.count("POST", QStringLiteral("/auth/logout")), 1);
    }

    void languageDialogListsTheLanguagesWithTheCurrentChecked() {
        // French is index 2 in the list below, so the check on checkedIndex cannot pass just
        // because the first entry is checked by default.
        awaitTask(_locale->setLocale(QLocale(QLocale::French)));
        // No value stands for a dialog closed without a choice, after which the language has to be
        // French still.
        _dialogs.setNextChoice(std::nullopt);
        choose(QStringLiteral("accountMenuLanguage"));

        QCOMPARE(_dialogs.asked.size(), 1);
        const auto& asked = _dialogs.asked[0];
        QCOMPARE(asked.kind, QStringLiteral("choose"));
        QCOMPARE(asked.title, QStringLiteral("اللغة"));
        QCOMPARE(asked.options,
                 (QStringList{QStringLiteral("العربية"), QStringLiteral("English"), QStringLiteral("Français"),
                              QStringLiteral("Español"), QStringLiteral("اردو"), QStringLiteral("فارسی"),
                              QStringLiteral("Soomaali"), QStringLiteral("हिन्दी")}));
        QCOMPARE(asked.checkedIndex, 2);
        QTest::qWait(0);
        QCOMPARE(_locale->languageCode(), QStringLiteral("fr"));
    }

    void choosingALanguage_data() {
        QTest::addColumn<bool>("storageFails");
        QTest::newRow("stored") << false;
        QTest::newRow("storage fails") << true;
    }
    // The new language takes effect whether or not it can be stored. The storage decides only what
    // follows: the value in the keychain and no message, or a toast that goes away by itself.
    void choosingALanguage() {
        QFETCH(bool, storageFails);
        _fixture->keychain.setUnavailable(storageFails);
        // The index counts from 0 in the order that
        // languageDialogListsTheLanguagesWithTheCurrentChecked() checks.
        _dialogs.setNextChoice(4); // Urdu
        choose(QStringLiteral("accountMenuLanguage"));

        QTRY_COMPARE(_locale->languageCode(), QStringLiteral("ur"));
        // In the "stored" row false may hold before the write has ended, so the keychain's value
        // is waited for as well before the absence of a toast is checked.
        QTRY_COMPARE(_locale->saveFailed(), storageFails);
        if (!storageFails) {
            QTRY_COMPARE(_fixture->keychain.values.value(kLocaleKey), QStringLiteral("ur"));
            QTest::qWait(0);
            QVERIFY(!_window->findChild<Toast*>());
            return;
        }
        QPointer<Toast> toast;
        // Each try searches again and keeps what it finds. The toast is held by a guarded pointer,
        // so the last line can wait for its deletion.
        QTRY_VERIFY((toast = _window->findChild<Toast*>()));
        QCOMPARE(toast->text(), kSaveFailed);
        QVERIFY(toast->isVisible());
        keepPicture(_window.get(), QStringLiteral("language_not_saved"));
        QTRY_VERIFY(!toast); // after the (shortened) duration
    }

    // The application rebuilds its pages in the new language; the rebuilt page still gets the message,
    // but not a page the user has left meanwhile.
    void saveFailureAfterTheButtonWasRebuilt_data() {
        QTest::addColumn<bool>("leavePage");
        QTest::addColumn<bool>("toastShown");
        QTest::newRow("same page, rebuilt") << false << true;
        QTest::newRow("page left") << true << false;
    }
    void saveFailureAfterTheButtonWasRebuilt() {
        QFETCH(bool, leavePage);
        QFETCH(bool, toastShown);
        // The delay puts the rebuild between the change of language and the failed write, so the
        // button that started the write is gone when the failure comes.
        _fixture->keychain.setDelay(20ms);
        _fixture->keychain.failNext(QStringLiteral("write"), kLocaleKey);
        // Plays the part of the application: when the language changes, the page is deleted and,
        // in the second row, another route is opened. A signal that comes once the failure is
        // known is passed over, so none of this is done twice.
        connect(_locale.get(), &LocaleProvider::changed, this, [this, leavePage] {
            if (_locale->saveFailed())
                return;
            delete _page;
            if (leavePage)
                _router->push(QStringLiteral("/add-child"));
        });
        _dialogs.setNextChoice(1);
        choose(QStringLiteral("accountMenuLanguage"));

        QTRY_VERIFY(_locale->saveFailed());
        // Whatever shows the message now can no longer rely on the button.
        QVERIFY(!_button);
        QTest::qWait(0);
        // The toast is looked for in the window, which outlives the page. In the first row the
        // location is still /parent, where the language was chosen; in the second the route has
        // moved on and no toast may appear.
        QCOMPARE(bool(_window->findChild<Toast*>()), toastShown);
    }
};

QTEST_MAIN(TestAccountMenuButton)
#include "tst_account_menu_button.moc"
