// The habits every page keeps, checked on the real application window: English pages show no Arabic of their
// own, the keyboard alone reaches and presses every control in reading order with a visible focus ring, and Esc
// goes back or closes.

#include "core/app/ui/quorvane_app.h"
#include "core/branding/branding_provider.h"
#include "core/components/ui/content_list_view.h"
#include "core/components/ui/gates/consent_gate.h"
#include "core/components/ui/gates/password_gate.h"
#include "core/components/ui/gates/platform_notice.h"
#include "core/components/ui/page_scaffold.h"
#include "core/components/ui/plain_text.h"
#include "core/i18n/locale_provider.h"
#include "core/main/ui/startup.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "core/theme/ui/theme_transition.h"
#include "features/auth/models/otp_screen_args.h"
#include "features/auth/state/auth_provider.h"
#include "features/students/ui/program_card_delegate.h"
#include "tests/support/app_settled.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_secure_storage.h"
#include "tests/support/http_fake.h"
#include "tests/support/page_test.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The pages the habits are checked on; each is reached the way a user reaches it.
enum class Page {
    start,
    login,
    registerAccount,
    teacherRegistration,
    studentSignIn,
    code,
    childOnboarding,
    consent,
    password,
    teacherHome
};

// The name labels the page's test rows, and through the current data tag the pictures kept of
// them, so each page needs a name of its own.
struct PageCase {
    Page page;
    QString name;
};

const QList<PageCase>& pages() {
    static const QList<PageCase> all{
        {Page::start, QStringLiteral("start")},
        {Page::login, QStringLiteral("login")},
        {Page::registerAccount, QStringLiteral("register")},
        {Page::teacherRegistration, QStringLiteral("teacher_registration")},
        {Page::studentSignIn, QStringLiteral("student_sign_in")},
        {Page::code, QStringLiteral("code")},
        {Page::childOnboarding, QStringLiteral("child_onboarding")},
        {Page::consent, QStringLiteral("consent")},
        {Page::password, QStringLiteral("password")},
        {Page::teacherHome, QStringLiteral("teacher_home")},
    };
    return all;
}

// One character of the Arabic script is enough. Latin letters, ASCII digits and spaces belong to
// other scripts, so "Grade 7" passes.
bool hasArabic(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

// Whether `widget` and all its ancestors up to `root` are shown.
bool shownIn(const QWidget* widget, const QWidget* root) {
    // The window comparison leaves out what hangs below the root as an object but opens in a
    // window of its own, such as a menu or a dialog.
    return widget->isVisibleTo(root) && widget->window() == root->window();
}

// A stop of the tab ring that shows what has the focus and does something with it.
bool isControl(const QWidget* widget) {
    // The two properties are read differently: "roleTile" only has to be set, to whatever value,
    // while "clickable" has to be true.
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           widget->property("roleTile").isValid() || widget->property("clickable").toBool();
}

// Reading order: rows from the top, within a row from the start edge; a control inside another after it.
bool readsBefore(const QWidget* a, const QWidget* b, const QWidget* root) {
    // A control inside another (a field's show/hide button) comes after it.
    if (a->isAncestorOf(b) || b->isAncestorOf(a))
        return a->isAncestorOf(b);
    const QRect ra(a->mapTo(root, QPoint(0, 0)), a->size());
    const QRect rb(b->mapTo(root, QPoint(0, 0)), b->size());
    // Two controls share a row when their heights overlap, so a label-high button beside a taller
    // field still counts as beside it. With tops at 100 and 130 and both 40 high, the bottoms are
    // 139 and 169: 100 < 169 and 130 < 139, one row. With the second top at 139 the second test
    // fails, and the upper one reads first.
    const bool sameRow = ra.top() < rb.bottom() && rb.top() < ra.bottom();
    if (!sameRow)
        return ra.top() < rb.top();
    // Centres are compared, not edges, and the direction is the root's: in a right-to-left window
    // the control further right comes first.
    return root->isRightToLeft() ? ra.center().x() > rb.center().x() : ra.center().x() < rb.center().x();
}

} // namespace

// Lets the data tables carry a Page in their columns. It specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Page)

class TestPageHabits : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpFake> _server;
    // Declared in the order init() builds them: the storage and the start-up are both given this
    // engine by reference, so it has to outlive them.
    std::unique_ptr<engine::Engine> _engine;
    std::unique_ptr<FakeSecureStorage> _storage;
    std::unique_ptr<Startup> _startup;

    // Usable from the moment init() has built the start-up until cleanup() drops it; the helpers
    // below all go through it or the router.
    QuorvaneApp* root() const { return _startup->rootView(); }
    AppRouter& router() { return _startup->router(); }
    QWidget* page() const { return root()->routerView()->currentPage(); }

    bool _settled() const { return applicationSettled(*_startup); }

    // The widget that holds the page on show: the gate's own page while a gate blocks, else the router's page.
    QWidget* shownPage() const {
        // Consent is asked about before the password, so with both gates unsatisfied the consent
        // page is the one returned. A gate that does not exist counts as not blocking.
        if (auto* consent = root()->consentGate(); consent && !consent->isSatisfied())
            return consent->findChild<QWidget*>(QStringLiteral("consentPage"));
        if (auto* password = root()->passwordGate(); password && !password->isSatisfied())
            return password->findChild<QWidget*>(QStringLiteral("passwordPage"));
        return page();
    }

    // Brings the window to a page and returns once it has come to rest. The account state is set
    // first, then the routes are pushed; the pages for a signed-in user and the gates push no
    // route and follow from the state and the server's answers alone.
    void open(Page which) {
        AuthProvider& auth = _startup->auth();
        // The common start of the signed-out pages: no role, and a router on which the case then
        // pushes its own routes.
        const auto signedOut = [&] { auth.applyForTesting(AuthStatus::unauthenticated, std::nullopt, false, true); };
        switch (which) {
        case Page::start:
            signedOut();
            break;
        case Page::login:
            signedOut();
            router().push(QStringLiteral("/login"));
            break;
        case Page::registerAccount:
            signedOut();
            router().push(QStringLiteral("/register"));
            break;
        case Page::teacherRegistration:
            signedOut();
            // Both steps are pushed, as a user would take them, so that the page has a history:
            // the Esc test goes back from here to "/register" and then to "/".
            router().push(QStringLiteral("/register"));
            router().push(QStringLiteral("/register/teacher"));
            break;
        case Page::studentSignIn:
            signedOut();
            router().push(QStringLiteral("/student-login"));
            break;
        case Page::code: {
            signedOut();
            router().push(QStringLiteral("/register/parent"));
            // The code page takes its details from the route's extra data, so they are built here
            // in place of the registration form that would hand them over.
            const OtpScreenArgs args{QStringLiteral("+967771234567"), OtpPurpose::register_, UserRole::parent, false,
                                     300};
            router().push(QStringLiteral("/otp"), args.toExtra());
            break;
        }
        case Page::childOnboarding:
            // The last flag is false here and true in the other cases; that difference is what
            // leads a signed-in parent to the onboarding page instead of a home page.
            auth.applyForTesting(AuthStatus::authenticated, UserRole::parent, false, false);
            break;
        case Page::consent:
            // Differs from init()'s answer in that the policy is not accepted. It is set before
            // the sign-in, so that a request the sign-in causes already gets it and the consent
            // gate stays closed.
            _server->onJson("GET", QStringLiteral("/legal"), 200, policy(false));
            auth.applyForTesting(AuthStatus::authenticated, UserRole::teacher, false, true);
            break;
        case Page::password:
            // "configured" is false where init() answers true, while "supported" stays true: a
            // password can be set and has not been, which is what the password gate stops at. The
            // policy from init() is accepted, so the consent gate does not come first.
            _server->onJson("GET", QStringLiteral("/auth/password/status"), 200,
                            QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("configured"), false},
                                                                             {QStringLiteral("supported"), true}}}});
            auth.applyForTesting(AuthStatus::authenticated, UserRole::teacher, false, true);
            break;
        case Page::teacherHome:
            auth.applyForTesting(AuthStatus::authenticated, UserRole::teacher, false, true,
                                 QStringLiteral("Sara Ahmed"));
            break;
        }
        QTRY_VERIFY(_settled());
        // The settled window is not enough here: the list must also have its rows before the page
        // is looked at.
        if (which == Page::childOnboarding)
            QTRY_VERIFY(page()->findChild<ContentListView*>()->model()->rowCount() > 0);
        // Delivers the layout requests still queued, for all objects, so that the positions
        // readsBefore() compares and the pictures taken afterwards are those of the finished
        // layout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    static QJsonObject policy(bool accepted) {
        return QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("version"), QStringLiteral("3")},
                                                                {QStringLiteral("text"), QStringLiteral("Terms")},
                                                                {QStringLiteral("accepted"), accepted}}}};
    }

    // Tests that do not call this run in the language the application starts in, which the Esc
    // test expects to be "ar".
    void setLanguage(const QString& code) {
        awaitTask(_startup->locale().setLocale(QLocale(code)));
        // The picture of the old look fades away first.
        QTRY_VERIFY(!ThemeTransition::overlay(root()));
    }

    // The keyboard's way round the page: the widgets Tab gives the focus to, once round.
    QList<QWidget*> tabRing() {
        // Presses Tab until the focus is back on the first widget it reached. With the stops A, B
        // and C, four presses give A, B, C, A, and the ring returned is A, B, C. The walk starts
        // wherever the focus is, so the first entry need not be the page's first control.
        QList<QWidget*> ring;
        QWidget* first = nullptr;
        // The limit ends the walk when the focus never returns to the first stop; the ring then
        // holds 80 entries, some of which may repeat.
        for (int i = 0; i < 80; ++i) {
            // The key goes to the widget that has the focus, as a real one would, and to the root
            // while nothing has it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : root(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            if (!focused)
                break;
            if (focused == first)
                return ring;
            if (!first)
                first = focused;
            ring << focused;
        }
        return ring;
    }

private Q_SLOTS:
    void initTestCase() { usePageTheme(); }

    // Builds a whole application anew for each data row, so no sign-in, route or language carries
    // over. The server comes first because the start-up needs its address, and its answers are in
    // place before run() sends the first request.
    void init() {
        _server = std::make_unique<HttpFake>();
        _server->start();
        // Accepted terms and a configured password keep both gates out of the way; open() changes
        // one of the two answers for a gate's own page.
        _server->onJson("GET", QStringLiteral("/legal"), 200, policy(true));
        _server->onJson("GET", QStringLiteral("/auth/password/status"), 200,
                        QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("configured"), true},
                                                                         {QStringLiteral("supported"), true}}}});
        _server->onJson(
            "GET", QStringLiteral("/platform/settings"), 200,
            QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("announcement"), QString()}}}});
        // The list behind the onboarding page; open() waits until at least one of these three
        // programs has become a row.
        _server->on("GET", QStringLiteral("/programs/eligible"), [](const HttpFake::Request&) {
            QJsonArray list;
            for (int i = 1; i <= 3; ++i)
                list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("p%1").arg(i)},
                                        {QStringLiteral("title"), QStringLiteral("Mathematics %1").arg(i)},
                                        {QStringLiteral("gradeLevel"), QStringLiteral("Grade 7")},
                                        {QStringLiteral("price"), 15000}});
            return HttpFake::data(list);
        });
        _engine = makeTestEngine();
        _storage = std::make_unique<FakeSecureStorage>(*_engine);
        _startup = std::make_unique<Startup>(*_engine, ApiConfig::fromSettings(_server->baseUrl()));
        awaitTask(_startup->run());
        root()->resize(1280, 720);
        root()->show();
        // Qt gives the keyboard focus only to widgets of the active window, so without the
        // activation and the wait below, hasFocus() and the Tab walk would not work.
        root()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root()));
    }
    void cleanup() {
        // Lets running work end before the objects it uses go. The test for null covers an init()
        // that stopped before the start-up or its window existed.
        if (_startup && root())
            QTRY_VERIFY(_settled());
        // The reverse of the order of building: the start-up goes before the storage and the
        // engine it was given, and the server it talks to goes last.
        _startup.reset();
        _storage.reset();
        _engine.reset();
        _server.reset();
    }

    // --- English --------------------------------------------------------------------------------------------

    void englishPagesShowNoArabic_data() {
        QTest::addColumn<Page>("which");
        for (const auto& [which, name] : pages())
            QTest::newRow(qPrintable(name)) << which;
    }
    // Every text of the application's own on an English page is English; names and server texts (marked as
    // outside text) are left as they came.
    void englishPagesShowNoArabic() {
        QFETCH(Page, which);
        // The language is set before the page is opened, so the page is reached and built with
        // English already in force.
        setLanguage(QStringLiteral("en"));
        open(which);
        QWidget* shown = shownPage();
        QVERIFY(shown);

        // Findings are gathered and judged at the end, so that a single run names all the
        // offending texts and not just the first.
        QStringList arabic;
        const auto check = [&](const QObject* where, const QString& what, const QString& text) {
            if (hasArabic(text))
                arabic << QStringLiteral("%1 %2: %3").arg(where->objectName(), what, text);
        };
        check(root(), QStringLiteral("window title"), root()->windowTitle());
        for (QWidget* widget : shown->findChildren<QWidget*>()) {
            // Hidden widgets are passed over, and so are those marked as showing outside text. The
            // mark is looked for on the widget itself, not on its parents.
            if (!shownIn(widget, root()) || widget->property(kOutsideTextProperty).toBool())
                continue;
            check(widget, QStringLiteral("tooltip"), widget->toolTip());
            check(widget, QStringLiteral("accessible name"), widget->accessibleName());
            if (auto* label = qobject_cast<QLabel*>(widget))
                check(widget, QStringLiteral("text"), label->text());
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                check(widget, QStringLiteral("text"), button->text());
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                check(widget, QStringLiteral("hint"), edit->placeholderText());
            // All entries are read, not just the current one, since the others would show as soon
            // as the list is opened.
            if (auto* choice = qobject_cast<QComboBox*>(widget)) {
                for (int i = 0; i < choice->count(); ++i)
                    check(widget, QStringLiteral("choice"), choice->itemText(i));
            }
        }
        // The cards are rows of a list view and not widgets, so the walk above does not meet their
        // text; the delegate's function is asked for it directly with sample values.
        if (which == Page::childOnboarding)
            check(shown, QStringLiteral("card"),
                  ProgramCardDelegate::detailText(QStringLiteral("Grade 7"), QStringLiteral("10")));
        // The account menu opens in a window of its own and shownIn() leaves it out, so it has to
        // be opened and its entries read separately.
        if (which == Page::teacherHome) {
            auto* button = shown->findChild<QToolButton*>(QStringLiteral("accountMenuButton"));
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            auto* menu = button->findChild<QMenu*>(QStringLiteral("accountMenu"));
            QTRY_VERIFY(menu->isVisible());
            for (const QAction* action : menu->actions()) {
                // The entry with the user's name is exempt, as names are shown the way they came.
                if (action->objectName() != QLatin1String("accountMenuName"))
                    check(action, QStringLiteral("menu entry"), action->text());
            }
            keepPicture(menu, QStringLiteral("en_account_menu"));
            menu->close();
        }
        // Taken before the verdict, so that a failing row gets its picture as well.
        keepPicture(root(), QStringLiteral("en_") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(arabic.isEmpty(), qPrintable(arabic.join(QLatin1Char('\n'))));
    }

    // --- Keyboard -------------------------------------------------------------------------------------------

    void tabRingCoversEveryControlInReadingOrder_data() {
        QTest::addColumn<Page>("which");
        QTest::addColumn<QString>("language");
        // Ten rows in Arabic and two in English. The two English rows check the reading order in
        // the other direction without running the whole set twice.
        for (const auto& [which, name] : pages()) {
            QTest::newRow(qPrintable(name + QStringLiteral(" ar"))) << which << QStringLiteral("ar");
            if (which == Page::login || which == Page::childOnboarding)
                QTest::newRow(qPrintable(name + QStringLiteral(" en"))) << which << QStringLiteral("en");
        }
    }
    // Tab alone goes once round every control of the page, the title bar's back arrow included, in the order the
    // page reads in; no stop is an invisible one.
    void tabRingCoversEveryControlInReadingOrder() {
        QFETCH(Page, which);
        QFETCH(QString, language);
        setLanguage(language);
        open(which);
        QWidget* shown = shownPage();
        const QList<QWidget*> ring = tabRing();
        QVERIFY(!ring.isEmpty());

        QStringList stops;
        // The ring belongs to the window, not to the page, so a stop outside the page is held to
        // the same rule.
        for (QWidget* stop : ring) {
            stops << stop->objectName() + QLatin1Char(':') + QString::fromLatin1(stop->metaObject()->className());
            QVERIFY2(isControl(stop) && shownIn(stop, root()),
                     qPrintable(QStringLiteral("a stop that is no visible control: ") + stops.last()));
        }
        // Every control of the page is on the ring.
        for (QWidget* widget : shown->findChildren<QWidget*>()) {
            // The bit test takes in the strong and wheel policies, which contain Tab focus, and
            // leaves out widgets that take the focus by click alone. Disabled and hidden widgets
            // cannot be reached and are not asked for.
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && shownIn(widget, root()))
                QVERIFY2(ring.contains(widget),
                         qPrintable(QStringLiteral("not reachable with Tab: ") + widget->objectName() +
                                    QStringLiteral(" in ") + stops.join(QStringLiteral(", "))));
        }
        // The loop above skips a widget whose policy lacks Tab focus; the back arrow is named here
        // so that it cannot drop out of the check that way.
        if (auto* back = shown->findChild<QToolButton*>(QStringLiteral("backButton")); back && back->isVisible())
            QVERIFY(ring.contains(back));
        // In reading order, starting from the first control the page reads.
        QList<QWidget*> ordered = ring;
        std::stable_sort(ordered.begin(), ordered.end(),
                         [this](const QWidget* a, const QWidget* b) { return readsBefore(a, b, root()); });
        QList<QWidget*> walked = ring;
        // The walk may have begun in the middle of the page, so it is turned until it starts at
        // the control read first. A ring C, D, A, B with the reading order A, B, C, D becomes A,
        // B, C, D and passes; C, A, B, D becomes A, B, D, C and fails.
        std::rotate(walked.begin(), walked.begin() + walked.indexOf(ordered.first()), walked.end());
        QCOMPARE(walked, ordered);
    }

    void returnAndSpacePressEveryButton_data() {
        QTest::addColumn<Page>("which");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("location"); // where the press leads; empty: see below
        // Return is the key of the main block and Enter that of the number pad; Qt reports them as
        // different keys, so each needs its own rows.
        const QList<std::pair<Qt::Key, QString>> keys{{Qt::Key_Return, QStringLiteral("return")},
                                                      {Qt::Key_Enter, QStringLiteral("enter")},
                                                      {Qt::Key_Space, QStringLiteral("space")}};
        for (const auto& [key, name] : keys) {
            QTest::addRow("raised, %s", qPrintable(name))
                << Page::start << QStringLiteral("loginButton") << int(key) << QStringLiteral("/login");
            QTest::addRow("outlined, %s", qPrintable(name))
                << Page::start << QStringLiteral("registerButton") << int(key) << QStringLiteral("/register");
            QTest::addRow("flat, %s", qPrintable(name))
                << Page::start << QStringLiteral("studentLoginButton") << int(key) << QStringLiteral("/student-login");
            QTest::addRow("back arrow, %s", qPrintable(name))
                << Page::login << QStringLiteral("backButton") << int(key) << QStringLiteral("/");
            // This button opens a menu and leads to no other page, so its location stays empty and
            // the test takes its other branch.
            QTest::addRow("account menu, %s", qPrintable(name))
                << Page::teacherHome << QStringLiteral("accountMenuButton") << int(key) << QString();
        }
    }
    void returnAndSpacePressEveryButton() {
        QFETCH(Page, which);
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QString, location);
        open(which);
        auto* target = shownPage()->findChild<QAbstractButton*>(button);
        QVERIFY(target);
        // The focus is set directly, since reaching the control with Tab is the ring test's
        // matter; the check below makes sure that the window really granted it.
        target->setFocus(Qt::TabFocusReason);
        QVERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key(key));
        if (location.isEmpty()) {
            // Looked up once, right after the key press, so the menu must be a child of the button
            // by then; only its becoming visible is waited for.
            auto* menu = target->findChild<QMenu*>();
            QTRY_VERIFY(menu && menu->isVisible());
            // Esc closes it again.
            QTest::keyClick(menu, Qt::Key_Escape);
            QTRY_VERIFY(!menu->isVisible());
            return;
        }
        QTRY_COMPARE(router().location(), location);
    }

    // The focused control shows it plainly: its edge changes colour, not just its fill.
    void focusRingIsVisible_data() {
        QTest::addColumn<Page>("which");
        QTest::addColumn<QString>("control");
        QTest::newRow("raised button") << Page::start << QStringLiteral("loginButton");
        QTest::newRow("outlined button") << Page::start << QStringLiteral("registerButton");
        QTest::newRow("text button") << Page::start << QStringLiteral("studentLoginButton");
        QTest::newRow("back arrow") << Page::login << QStringLiteral("backButton");
        QTest::newRow("text field") << Page::login << QStringLiteral("phone");
        QTest::newRow("account type tile") << Page::registerAccount << QStringLiteral("parentTile");
        QTest::newRow("choice chip") << Page::childOnboarding << QStringLiteral("genderFemale");
        QTest::newRow("choice") << Page::childOnboarding << QStringLiteral("gradeChoice");
        QTest::newRow("check box") << Page::consent << QStringLiteral("consentAgree");
        QTest::newRow("account menu") << Page::teacherHome << QStringLiteral("accountMenuButton");
    }
    void focusRingIsVisible() {
        QFETCH(Page, which);
        QFETCH(QString, control);
        open(which);
        auto* widget = shownPage()->findChild<QWidget*>(control);
        QVERIFY(widget);
        // The first picture must show the control without focus, so the focus is moved to another
        // field first, or to the root when there is none or the first field found is the control
        // itself.
        if (auto* other = shownPage()->findChild<QLineEdit*>(); other && other != widget)
            other->setFocus();
        else
            root()->setFocus();
        QVERIFY(!widget->hasFocus());
        const QImage before = widget->grab().toImage();
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY(widget->hasFocus());
        const QImage after = widget->grab().toImage();
        // Pixels are compared place by place, which means something only while the focus does not
        // change the control's size.
        QCOMPARE(after.size(), before.size());
        // Along the middle of the start edge, one pixel in: the ring's colour where there was none.
        const int y = before.height() / 2;
        // Looks at columns 1 to 3 from the left at half height and counts those whose red, green
        // and blue differences add up to more than 90. White turning to (200, 220, 240) gives 55 +
        // 35 + 15 = 105 and counts; white turning to (235, 235, 235) gives 60 and does not. One
        // such column is enough.
        int changed = 0;
        for (int x = 0; x < 3; ++x) {
            const QColor a = before.pixelColor(x + 1, y);
            const QColor b = after.pixelColor(x + 1, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 90)
                ++changed;
        }
        QVERIFY2(changed > 0, "no visible ring at the control's edge");
        keepPicture(widget, QStringLiteral("focus_") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // Esc leaves a page that has somewhere to go back to, and closes the dialogs and menus opened over a page.
    void escapeGoesBackOrCloses() {
        open(Page::teacherRegistration);
        QCOMPARE(router().location(), QStringLiteral("/register/teacher"));
        auto* phone = page()->findChild<QLineEdit*>(QStringLiteral("phone"));
        // Esc is pressed inside a text field on purpose: the field must let the key through to the
        // page.
        phone->setFocus();
        QTest::keyClick(phone, Qt::Key_Escape);
        QTRY_COMPARE(router().location(), QStringLiteral("/register"));
        // The page is fetched again, because going back has made another one current.
        QTest::keyClick(page(), Qt::Key_Escape);
        QTRY_COMPARE(router().location(), QStringLiteral("/"));

        open(Page::teacherHome);
        auto* button = page()->findChild<QToolButton*>(QStringLiteral("accountMenuButton"));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        auto* menu = button->findChild<QMenu*>();
        QTRY_VERIFY(menu->isVisible());
        // Down to "language" (past the workspace and the name) and open its dialog.
        QAction* language = menu->findChild<QAction*>(QStringLiteral("accountMenuLanguage"));
        // Chooses the entry directly instead of counting arrow presses, so the test does not
        // depend on how many entries stand above it; Return then triggers the active entry.
        menu->setActiveAction(language);
        QTest::keyClick(menu, Qt::Key_Return);
        QDialog* dialog = nullptr;
        // The search is part of the awaited condition and is repeated until the dialog exists and
        // is visible.
        QTRY_VERIFY((dialog = root()->findChild<QDialog*>()) && dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Waits until the dialog is gone from the object tree; one that was merely hidden would
        // still be found.
        QTRY_VERIFY(!root()->findChild<QDialog*>());
        // Closing the dialog with Esc must not have chosen a language.
        QCOMPARE(_startup->locale().languageCode(), QStringLiteral("ar"));
    }
};

QTEST_MAIN(TestPageHabits)
#include "tst_page_habits.moc"
