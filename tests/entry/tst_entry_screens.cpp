/*
 * Drives the start page, the account type page and the student sign-in page as real widgets
 * against a fake HTTP server. Each test gets a new signed-out fixture with branding, server-driven
 * configuration and a router; showPage puts one page on screen, and the tests press its children
 * by object name and then compare texts, router location and recorded requests. The pages refer to
 * those providers and to the router, so cleanup removes the page first and the fixture last. Most
 * checks come in table form, with a _data method that supplies the rows.
 */
#include "core/branding/branding_provider.h"
#include "core/branding/ui/brand_image.h"
#include "core/components/ui/busy_button.h"
#include "core/components/ui/error_line.h"
#include "core/components/ui/material_icons.h"
#include "core/router/app_router.h"
#include "core/sdui/http_sdui_service_impl.h"
#include "core/sdui/sdui_provider.h"
#include "features/auth/state/auth_route_guard.h"
#include "features/auth/ui/register_screen.h"
#include "features/auth/ui/role_selection_screen.h"
#include "features/auth/ui/role_tile.h"
#include "features/auth/ui/student_access_code_screen.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/page_test.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {
// A server text that a label would take for markup.
const QString kMarkup = QStringLiteral("<h1>أكاديمية</h1> & <img src=\"file:///etc/hostname\">");

// Whether a label shows its text as it is rather than as markup.
bool showsPlainText(const QLabel* label) {
    // Under AutoText, Qt decides by looking at the text, so the answer holds for the label's
    // present text only. Any other format, such as RichText, counts as markup even if the text has
    // no tags.
    return label->textFormat() == Qt::PlainText ||
           (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

// Shown until the configuration arrives, and kept when the server has none or leaves the subtitle
// out.
const QString kFallbackSubtitle = QStringLiteral("منصتك التعليمية المتكاملة");
const QString kHomeConfigPath = QStringLiteral("/sdui/mobile_home");
const QString kLoginPath = QStringLiteral("/auth/student/password/login");
const QString kResetPath = QStringLiteral("/auth/student/password/reset");
const QString kAccessCodePath = QStringLiteral("/auth/access-code");
const QString kRequired = QStringLiteral("هذا الحقل مطلوب");
// The limit is inclusive at ten characters: the checks below use nine digits as a password that is
// just too short.
const QString kTooShort = QStringLiteral("10 أحرف على الأقل");
const QString kMismatch = QStringLiteral("كلمتا المرور غير متطابقتين");
// Eighteen characters, so it passes the length check wherever a test needs an acceptable password.
const QString kPassword = QStringLiteral("correct-horse-2025");
const QSize kScreen(1280, 720);

// The signed-in answer of the three student sign-in paths. It is the inner object: the caller
// wraps it in "data" before the server sends it.
QJsonObject studentSession() {
    return QJsonObject{
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("s-1")},
                                             {QStringLiteral("displayName"), QStringLiteral("ليان")},
                                             {QStringLiteral("role"), QStringLiteral("STUDENT")}}},
        {QStringLiteral("tokens"), QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("access-1")},
                                               {QStringLiteral("refreshToken"), QStringLiteral("refresh-1")}}}};
}

// Encodes a small one-colour picture entirely in memory, so a tile can show a real image without
// any request for it. The buffer has to be open for writing before the image is saved into it.
QString pngDataUrl(const QColor& colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// What the student page shows in one mode.
struct StudentView {
    // The texts are compared literally with the page. An empty passwordLabel or modeButton2 means
    // that the widget itself must be hidden, not that its text is empty.
    QString explanation;
    QString firstLabel;
    QString firstHint;
    QString passwordLabel; // empty: not shown
    // Whether the confirmation field is shown; its label is the same wherever it appears, so it is
    // not stored.
    bool confirmation;
    QString mainButton;
    // Text of activationModeButton, which is present in all three modes; modeButton2 is the text
    // of resetModeButton.
    QString modeButton1;
    QString modeButton2; // empty: not shown
};
} // namespace
// Lets addColumn and QFETCH carry a StudentView through Qt's metatype system. The macro
// specialises a Qt template, so it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(StudentView)

class TestEntryScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _fixture;
    // Built on the fixture's API object, as is _sdui, while the router is built on its auth
    // object. The fixture therefore has to outlive all three.
    std::unique_ptr<BrandingProvider> _branding;
    std::unique_ptr<SduiProvider> _sdui;
    std::unique_ptr<AppRouter> _router;
    // Owns the page under test. Showing another page deletes the former one, and pointers to its
    // children go with it.
    std::unique_ptr<QWidget> _page;

    HttpFake& server() { return _fixture->server; }

    // Takes ownership of the page, unless _page holds it already: resetting a unique_ptr to the
    // pointer it owns would delete the very page about to be shown. startPageSubtitle relies on
    // this when it inspects a page before showing it.
    template <typename Page> Page* showPage(Page* page) {
        if (_page.get() != page)
            _page.reset(page);
        // Direction and size are set before the first show, so that layouts and kept pictures do
        // not depend on the machine's locale or on a default window size.
        page->setLayoutDirection(Qt::RightToLeft);
        page->resize(kScreen);
        page->show();
        // Only a warning, because QVERIFY returns without a value and cannot be used in a function
        // that returns the page.
        if (!QTest::qWaitForWindowExposed(page))
            qWarning("page not exposed");
        return page;
    }
    // The student page, opened from the start page as the app does.
    StudentAccessCodeScreen* showStudentPage() {
        // Pushed rather than opened with go(), so the start page stays below it in the stack and
        // going back has somewhere to lead.
        _router->push(QStringLiteral("/student-login"));
        return showPage(new StudentAccessCodeScreen(*_fixture->auth, *_router));
    }
    // Searches the current page at any depth. A name that is not found gives null and a warning
    // with that name, which tells a renamed widget from a wrong state.
    template <typename T = QWidget> T* child(const QString& name) {
        T* found = _page->findChild<T*>(name);
        if (!found)
            qWarning("no child %s", qPrintable(name));
        return found;
    }
    QLineEdit* edit(const QString& name) { return child<QLineEdit>(name); }
    // Also used for the submit button, so a BusyButton has to remain findable as a QPushButton.
    void click(const QString& name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // Writes all three fields whatever the mode. setText works on hidden fields too, which lets a
    // test plant values there and check that they have no influence.
    void fill(const QString& first, const QString& password, const QString& confirmation) {
        edit(QStringLiteral("identifierField"))->setText(first);
        edit(QStringLiteral("passwordField"))->setText(password);
        edit(QStringLiteral("confirmationField"))->setText(confirmation);
    }
    // Asks for visibility relative to the page, so the answer depends on what the page hides
    // itself and not on the state of its window.
    bool shown(const QString& name) { return child(name)->isVisibleTo(_page.get()); }
    // Expects the page in its normal mode, because the buttons toggle: pressing one while its mode
    // is active would lead back. An empty mode presses nothing and stays with the academic id
    // form.
    void switchTo(const QString& mode) {
        if (mode == QLatin1String("activation"))
            click(QStringLiteral("activationModeButton"));
        else if (mode == QLatin1String("reset"))
            click(QStringLiteral("resetModeButton"));
    }

private Q_SLOTS:
    // Runs once, ahead of the first init, so the theme is in place before any page is built.
    void initTestCase() { usePageTheme(); }

    void init() {
        _fixture = std::make_unique<AuthFixture>();
        _branding = std::make_unique<BrandingProvider>(*_fixture->api);
        _sdui = std::make_unique<SduiProvider>(std::make_unique<HttpSduiServiceImpl>(*_fixture->api));
        // The signed-out state is set before the router is built on the same auth object, so the
        // entry pages are reachable and the tests start from "/".
        _fixture->auth->applyForTesting(AuthStatus::unauthenticated, std::nullopt, false, true);
        _router = buildAppRouter(*_fixture->auth);
    }
    void cleanup() {
        // The page goes first because it refers to the providers and the router. The two waits
        // then let running loads finish while the objects they report to still exist, and the rest
        // is released in the reverse of the order in init.
        _page.reset();
        QTRY_COMPARE(_branding->refreshesInFlight(), 0);
        QTRY_VERIFY(!_sdui->isLoading(SduiProvider::kHomeKey));
        _router.reset();
        _sdui.reset();
        _branding.reset();
        _fixture.reset();
    }

    // Start page

    void startPageSubtitle_data() {
        QTest::addColumn<QJsonValue>("configuration"); // null: the server has none
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no configuration") << QJsonValue() << kFallbackSubtitle;
        // A configuration that exists but lacks this one key must behave like no configuration at
        // all.
        QTest::newRow("configuration without the subtitle")
            << QJsonValue(QJsonObject{{QStringLiteral("title"), QStringLiteral("x")}}) << kFallbackSubtitle;
        QTest::newRow("server's subtitle")
            << QJsonValue(QJsonObject{{QStringLiteral("roleSelectionSubtitle"), QStringLiteral("تعلّم بثقة كل يوم")}})
            << QStringLiteral("تعلّم بثقة كل يوم");
        // The server's text has to appear character by character, tags included. Read as markup,
        // it would show a heading and try to load a local file.
        QTest::newRow("markup") << QJsonValue(QJsonObject{{QStringLiteral("roleSelectionSubtitle"), kMarkup}})
                                << kMarkup;
    }
    void startPageSubtitle() {
        QFETCH(QJsonValue, configuration);
        QFETCH(QString, subtitle);
        // For the null row no reply is registered, so the page has to cope with a server that
        // offers nothing at this path.
        if (configuration.isObject())
            server().onJson("GET", kHomeConfigPath, 200,
                            QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("payload"), configuration},
                                                                             {QStringLiteral("version"), 3}}}});

        // Handed to _page before it is shown, so that child() can inspect it while it is still
        // hidden. The callbacks may be empty because no button is pressed here.
        auto* page = new RoleSelectionScreen(*_branding, *_sdui, {}, {}, {});
        _page.reset(page);
        QCOMPARE(child<QLabel>(QStringLiteral("subtitle"))->text(), kFallbackSubtitle);
        // Nothing is fetched before the page is on screen.
        QCoreApplication::processEvents();
        // Any fetch queued by the constructor would have been recorded while the events above were
        // processed.
        QCOMPARE(server().count("GET", kHomeConfigPath), 0);

        showPage(page);
        QTRY_COMPARE(server().count("GET", kHomeConfigPath), 1);
        // The label already holds the fallback, so rows that expect it would pass before the
        // answer came. Waiting for the load to end makes their comparison mean something.
        QTRY_VERIFY(!_sdui->isLoading(SduiProvider::kHomeKey));
        QTRY_COMPARE(child<QLabel>(QStringLiteral("subtitle"))->text(), subtitle);
        QVERIFY(showsPlainText(child<QLabel>(QStringLiteral("subtitle"))));

        // Hiding and showing again does not fetch again.
        page->hide();
        page->show();
        QCoreApplication::processEvents();
        // The count is still 1: only the first show starts a load.
        QCOMPARE(server().count("GET", kHomeConfigPath), 1);
    }

    void startButtonsRunTheirActions_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        QTest::newRow("sign in") << QStringLiteral("loginButton") << QStringLiteral("تسجيل الدخول")
                                 << QStringLiteral("login");
        QTest::newRow("new account") << QStringLiteral("registerButton") << QStringLiteral("إنشاء حساب جديد")
                                     << QStringLiteral("register");
        QTest::newRow("student") << QStringLiteral("studentLoginButton") << QStringLiteral("دخول الطالب")
                                 << QStringLiteral("student");
    }
    // Each callback writes its own word into one list, so a single comparison proves that the
    // right action ran, that it ran once and that no other ran with it.
    void startButtonsRunTheirActions() {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, action);
        QStringList actions;
        showPage(new RoleSelectionScreen(
            *_branding, *_sdui, [&] { actions << QStringLiteral("login"); },
            [&] { actions << QStringLiteral("register"); }, [&] { actions << QStringLiteral("student"); }));
        auto* pushButton = child<QPushButton>(button);
        QCOMPARE(pushButton->text(), text);
        QVERIFY(!pushButton->icon().isNull());
        QTest::mouseClick(pushButton, Qt::LeftButton);
        QCOMPARE(actions, QStringList{action});
    }

    // The page is already on screen when the branding changes. The label pointer taken before the
    // refresh is used again after it, so the page must update the label in place rather than
    // rebuild it.
    void startPageFollowsTheBranding() {
        auto* page = showPage(new RoleSelectionScreen(*_branding, *_sdui, {}, {}, {}));
        auto* name = child<QLabel>(QStringLiteral("appName"));
        QCOMPARE(name->text(), BrandingProvider::kDefaultAppName);
        keepPicture(page, QStringLiteral("start_page"));

        // The version path and the payload path both have to be answered, here with the same
        // number, for the refresh to bring in the new name.
        server().onJson("GET", QStringLiteral("/sdui/app_branding/version"), 200,
                        QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("version"), 2}}}});
        server().onJson(
            "GET", QStringLiteral("/sdui/app_branding"), 200,
            QJsonObject{{QStringLiteral("data"),
                         QJsonObject{{QStringLiteral("version"), 2},
                                     {QStringLiteral("payload"), QJsonObject{{QStringLiteral("appName"), kMarkup}}}}}});
        QSignalSpy changed(_branding.get(), &BrandingProvider::changed);
        awaitTask(_branding->refresh());
        // One refresh gives one signal, so listeners do not repaint twice for one set of values.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(name->text(), kMarkup);
        QVERIFY(showsPlainText(name));
    }

    // Every icon these pages name is a ligature of the icon font (a wrong name would show as letters).
    void iconNamesAreGlyphsOfTheIconFont_data() {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"login", "person_add", "school", "family_restroom", "co_present", "chevron_left", "chevron_right"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void iconNamesAreGlyphsOfTheIconFont() {
        QFETCH(QString, name);
        const QFont font = materialicons::font(24);
        // QFontInfo reports the font really in use. If the icon font were not loaded, Qt would
        // substitute another family and the width below would say nothing about ligatures.
        QCOMPARE(QFontInfo(font).family(), materialicons::family);
        // A ligature is one glyph no wider than the requested 24. Without one the name is laid out
        // letter by letter: family_restroom, with its 15 characters, would be far wider.
        QVERIFY2(QFontMetrics(font).horizontalAdvance(name) <= 24, qPrintable(name));
    }

    // Role tiles and the account type page

    void roleTileWithoutPictureShowsTheFallbackIcon_data() {
        // Three sources end without a picture, each for its own reason: nothing given, a payload
        // that is not base64, and an address scheme that is not supported. The last row is the
        // counterpart that must load.
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("no branding image") << QString() << true;
        QTest::newRow("broken data URL") << QStringLiteral("data:image/png;base64,@@not-base64@@") << true;
        QTest::newRow("unsupported address") << QStringLiteral("ftp://example.org/parent.png") << true;
        QTest::newRow("picture") << pngDataUrl(Qt::red) << false;
    }
    void roleTileWithoutPictureShowsTheFallbackIcon() {
        QFETCH(QString, source);
        QFETCH(bool, fallback);
        int taps = 0;
        auto* tile = showPage(new RoleTile(source, QStringLiteral("family_restroom"), QStringLiteral("ولي أمر"),
                                           QStringLiteral("متابعة"), RoleTile::Tint::primary, [&] { ++taps; }));
        // Comparing the truth of the state with the column covers both directions: a row without a
        // picture must be in the fallback state, and the row with one must not.
        QCOMPARE(tile->image()->state() == BrandImage::State::fallback, fallback);
        QCOMPARE(tile->fallbackIcon()->isVisible(), fallback);
        QCOMPARE(tile->fallbackIcon()->text(), QStringLiteral("family_restroom"));
        // The size is the same with and without a picture, so a missing image does not shift the
        // tile's texts.
        QCOMPARE(tile->image()->size(), QSize(RoleTile::kImageSize, RoleTile::kImageSize));
        QCOMPARE(taps, 0);
    }

    // One counter runs through the whole test, so each expected number includes the taps before
    // it: two by pointer, none for the abandoned press, three by key, five in all.
    void roleTileTapsByPointerAndKeyboard() {
        int taps = 0;
        auto* tile = showPage(new RoleTile({}, QStringLiteral("co_present"), QStringLiteral("مدرس"),
                                           QStringLiteral("إدارة الحصص"), RoleTile::Tint::navy, [&] { ++taps; }));
        // Anywhere on the card, including its picture and texts.
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        // mouseClick takes a position relative to the widget it is given, so the point inside the
        // picture is first translated into the tile's coordinates.
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->image()->mapTo(tile, QPoint(5, 5)));
        QCOMPARE(taps, 2);
        // Pressed on the card but let go elsewhere: no tap.
        QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
        // The point lies above and to the left of the tile, outside its rectangle. Dragging off
        // before letting go is how a user takes back a press.
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(-10, -10));
        QCOMPARE(taps, 2);
        // Keys act on the focused tile only; Return, Space and the keypad's Enter must each count
        // as one tap.
        tile->setFocus();
        QVERIFY(tile->hasFocus());
        QTest::keyClick(tile, Qt::Key_Return);
        QTest::keyClick(tile, Qt::Key_Space);
        QTest::keyClick(tile, Qt::Key_Enter);
        QCOMPARE(taps, 5);
        // The arrow points towards the end edge.
        QCOMPARE(tile->arrow()->text(), QStringLiteral("chevron_left"));
        // The direction changes while the tile is shown, so the arrow must react to the change and
        // not just read the direction once when built.
        tile->setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(tile->arrow()->text(), QStringLiteral("chevron_right"));
    }

    void registerTilesOpenTheirRegistration_data() {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::newRow("parent") << QStringLiteral("parentTile") << QStringLiteral("/register/parent")
                                << QStringLiteral("ولي أمر") << QStringLiteral("family_restroom");
        QTest::newRow("teacher") << QStringLiteral("teacherTile") << QStringLiteral("/register/teacher")
                                 << QStringLiteral("مدرس") << QStringLiteral("co_present");
    }
    void registerTilesOpenTheirRegistration() {
        QFETCH(QString, tile);
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        // Gives the router "/" and "/register", the stack on which the size check at the end is
        // based.
        _router->push(QStringLiteral("/register"));
        auto* page = showPage(new RegisterScreen(*_branding, *_router));
        QCOMPARE(page->title(), QStringLiteral("إنشاء حساب جديد"));
        QCOMPARE(child<QLabel>(QStringLiteral("heading"))->text(), QStringLiteral("اختر نوع الحساب"));
        auto* roleTile = child<RoleTile>(tile);
        QCOMPARE(roleTile->title(), title);
        QCOMPARE(roleTile->fallbackIcon()->text(), icon);
        // No branding has been fetched in this test, so there is no role picture and the icon is
        // what the user sees.
        QVERIFY(roleTile->fallbackIcon()->isVisible());
        QTest::mouseClick(roleTile, Qt::LeftButton, {}, roleTile->rect().center());
        QCOMPARE(_router->location(), path);
        // Start page, account type page and registration make three entries: the tile pushes its
        // path, so going back returns to the choice of account type.
        QCOMPARE(_router->stack().size(), std::size_t(3));
    }

    // Fetches new branding while the page is open and looks at the same two tile objects before
    // and after, so the page has to change them in place.
    void registerTilesFollowTheBranding() {
        _router->push(QStringLiteral("/register"));
        auto* page = showPage(new RegisterScreen(*_branding, *_router));
        auto* parentTile = page->parentTile();
        auto* teacherTile = page->teacherTile();
        QCOMPARE(parentTile->tint(), RoleTile::Tint::primary);
        QCOMPARE(teacherTile->tint(), RoleTile::Tint::navy);
        QCOMPARE(parentTile->subtitle(), QStringLiteral("متابعة تقدم الأبناء والاشتراك في البرامج"));
        QCOMPARE(teacherTile->subtitle(), QStringLiteral("إدارة الحصص والواجبات والأرباح"));
        keepPicture(page, QStringLiteral("register_page"));

        server().onJson("GET", QStringLiteral("/sdui/app_branding/version"), 200,
                        QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("version"), 5}}}});
        // This reply carries no version inside "data", unlike the one in the start page's test,
        // and the payload must be taken over all the same. It names a picture for the parent role
        // only.
        server().onJson(
            "GET", QStringLiteral("/sdui/app_branding"), 200,
            QJsonObject{{QStringLiteral("data"),
                         QJsonObject{{QStringLiteral("payload"),
                                      QJsonObject{{QStringLiteral("primaryColorHex"), QStringLiteral("#AA3366")},
                                                  {QStringLiteral("icons"), QJsonObject{{QStringLiteral("role_parent"),
                                                                                         pngDataUrl(Qt::blue)}}}}}}}});
        awaitTask(_branding->refresh());
        // Compared without a further wait, so a data URL has to be decoded by the time refresh()
        // ends. The teacher's tile got no picture and must keep its icon.
        QCOMPARE(parentTile->image()->state(), BrandImage::State::image);
        QCOMPARE(teacherTile->image()->state(), BrandImage::State::fallback);
    }

    // In a left-to-right language the arrows turn and the pages mirror.
    void pagesInLeftToRight() {
        _router->push(QStringLiteral("/register"));
        auto* page = showPage(new RegisterScreen(*_branding, *_router));
        auto* back = child<QToolButton>(QStringLiteral("backButton"));
        // The page starts right to left, where the start edge is on the right, so the back button
        // uses the arrow that points right.
        QCOMPARE(back->text(), QStringLiteral("arrow_forward"));
        page->setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(page->parentTile()->arrow()->text(), QStringLiteral("chevron_right"));
        // The back arrow points to the start edge of the new direction.
        QCOMPARE(back->text(), QStringLiteral("arrow_back"));
        // Mirroring moves the children only when the layout next runs, hence the retry. Both
        // corners are mapped to the page because picture and arrow may have different parents.
        QTRY_VERIFY(page->parentTile()->image()->mapTo(page, QPoint(0, 0)).x() <
                    page->parentTile()->arrow()->mapTo(page, QPoint(0, 0)).x());
        keepPicture(page, QStringLiteral("register_page_ltr"));

        // Showing the start page deletes the account type page, so page and back must not be used
        // from here on.
        auto* start = showPage(new RoleSelectionScreen(*_branding, *_sdui, {}, {}, {}));
        start->setLayoutDirection(Qt::LeftToRight);
        keepPicture(start, QStringLiteral("start_page_ltr"));
    }

    // Covers both ways the page can be opened: pushed on top of the start page, where the button
    // pops back to "/", and as the only entry.
    void registerBackPops() {
        _router->push(QStringLiteral("/register"));
        showPage(new RegisterScreen(*_branding, *_router));
        auto* back = child<QToolButton>(QStringLiteral("backButton"));
        QVERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(_router->location(), QStringLiteral("/"));

        // At the root there is nowhere to go back to.
        _router->go(QStringLiteral("/register"));
        // After go() the stack holds /register alone, so the page built now must hide its back
        // button.
        showPage(new RegisterScreen(*_branding, *_router));
        QVERIFY(!child<QToolButton>(QStringLiteral("backButton"))->isVisible());
        // The key must respect the same rule as the hidden button: with nothing below, Escape
        // leaves the location as it is.
        QTest::keyClick(_page.get(), Qt::Key_Escape);
        QCOMPARE(_router->location(), QStringLiteral("/register"));
    }

    // Student sign-in

    void studentModes_data() {
        const QString normalText =
            QStringLiteral("أدخل رقمك الأكاديمي وكلمة المرور. فعّل الحساب بالرمز عند الدخول الأول.");
        const QString codeText =
            QStringLiteral("احصل على رمز التفعيل أو الاستعادة من ولي أمرك. لا يصدر الرمز قبل الاعتماد المالي.");
        const QString firstSignIn = QStringLiteral("الدخول الأول — تفعيل برمز ولي الأمر");
        // The first mode button leads to activation here, the second to recovery.
        const StudentView normal{normalText,
                                 QStringLiteral("الرقم الأكاديمي"),
                                 QStringLiteral("QRV-…"),
                                 QStringLiteral("كلمة المرور"),
                                 false,
                                 QStringLiteral("دخول"),
                                 firstSignIn,
                                 QStringLiteral("نسيت كلمة المرور")};
        // Activation asks for the code alone. The password field and the second mode button are
        // hidden, and the first mode button now leads back to the normal form.
        const StudentView activation{codeText,
                                     QStringLiteral("رمز ولي الأمر"),
                                     QStringLiteral("123456"),
                                     QString(),
                                     false,
                                     QStringLiteral("تفعيل الحساب"),
                                     QStringLiteral("الدخول بالرقم الأكاديمي وكلمة المرور"),
                                     QString()};
        // Recovery is the one mode with a confirmation. Its first mode button still leads to
        // activation, while the second becomes the way back.
        const StudentView reset{codeText,
                                QStringLiteral("رمز ولي الأمر"),
                                QStringLiteral("123456"),
                                QStringLiteral("كلمة المرور الجديدة"),
                                true,
                                QStringLiteral("حفظ كلمة المرور والدخول"),
                                firstSignIn,
                                QStringLiteral("العودة للدخول")};

        // Object names of the buttons to press, in order, starting from the normal mode.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<StudentView>("view");
        QTest::addColumn<QString>("picture");
        QTest::newRow("normal") << QStringList{} << normal << QStringLiteral("student_page_normal");
        QTest::newRow("activation") << QStringList{QStringLiteral("activationModeButton")} << activation
                                    << QStringLiteral("student_page_activation");
        QTest::newRow("recovery") << QStringList{QStringLiteral("resetModeButton")} << reset
                                  << QStringLiteral("student_page_recovery");
        // Pressing the same button twice returns to the normal form. No picture is named, since
        // the "normal" row already keeps one of this view.
        QTest::newRow("activation and back")
            << QStringList{QStringLiteral("activationModeButton"), QStringLiteral("activationModeButton")} << normal
            << QString();
        QTest::newRow("recovery and back")
            << QStringList{QStringLiteral("resetModeButton"), QStringLiteral("resetModeButton")} << normal << QString();
        // Goes from one special mode straight to the other, where leftovers of the recovery form,
        // such as the confirmation field, would show.
        QTest::newRow("recovery to activation")
            << QStringList{QStringLiteral("resetModeButton"), QStringLiteral("activationModeButton")} << activation
            << QString();
    }
    void studentModes() {
        QFETCH(QStringList, clicks);
        QFETCH(StudentView, view);
        QFETCH(QString, picture);
        auto* page = showStudentPage();
        QCOMPARE(page->title(), QStringLiteral("دخول الطالب"));
        QVERIFY(shown(QStringLiteral("schoolIcon")));
        for (const QString& button : clicks)
            click(button);

        QCOMPARE(child<QLabel>(QStringLiteral("explanation"))->text(), view.explanation);
        QCOMPARE(child<QLabel>(QStringLiteral("identifierFieldLabel"))->text(), view.firstLabel);
        QCOMPARE(edit(QStringLiteral("identifierField"))->placeholderText(), view.firstHint);
        // Academic ids and codes are written left to right, so the field keeps that direction
        // inside a right-to-left page.
        QCOMPARE(edit(QStringLiteral("identifierField"))->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(shown(QStringLiteral("passwordField")), !view.passwordLabel.isEmpty());
        if (!view.passwordLabel.isEmpty()) {
            QCOMPARE(child<QLabel>(QStringLiteral("passwordFieldLabel"))->text(), view.passwordLabel);
            // Typed left to right; the text stays clear of the show/hide button at the right end.
            QLineEdit* password = edit(QStringLiteral("passwordField"));
            QWidget* eye = child(QStringLiteral("passwordFieldVisibility"));
            QCOMPARE(password->layoutDirection(), Qt::LeftToRight);
            // The button's left edge lies beyond the middle of the field, so the button is on the
            // right although the page itself runs right to left.
            QVERIFY(eye->geometry().left() > password->width() / 2);
            QCOMPARE(password->textMargins().left(), 0);
            QVERIFY(password->textMargins().right() > 0);
        }
        // Checked in both directions, so a confirmation field left open in another mode is noticed
        // too.
        QCOMPARE(shown(QStringLiteral("confirmationField")), view.confirmation);
        if (view.confirmation)
            QCOMPARE(child<QLabel>(QStringLiteral("confirmationFieldLabel"))->text(),
                     QStringLiteral("تأكيد كلمة المرور"));
        QCOMPARE(child<BusyButton>(QStringLiteral("submitButton"))->text(), view.mainButton);
        QCOMPARE(child<QPushButton>(QStringLiteral("activationModeButton"))->text(), view.modeButton1);
        QCOMPARE(shown(QStringLiteral("resetModeButton")), !view.modeButton2.isEmpty());
        if (!view.modeButton2.isEmpty())
            QCOMPARE(child<QPushButton>(QStringLiteral("resetModeButton"))->text(), view.modeButton2);
        // Changing modes is not an attempt to sign in, so no row may end with an error on show.
        QVERIFY(!shown(QStringLiteral("errorText")));
        if (!picture.isEmpty())
            keepPicture(page, picture);
    }

    // Brings the recovery form into its fullest state, with a code, two passwords and a server
    // error, and then changes to activation, where none of it may remain.
    void switchingModesClearsTheCodeAndTheError() {
        server().onJson("POST", kResetPath, 400,
                        QJsonObject{{QStringLiteral("message"), QStringLiteral("الرمز منتهي الصلاحية")}});
        auto* page = showStudentPage();
        click(QStringLiteral("resetModeButton"));
        // The values pass the page's own checks, so the form is really sent and the error comes
        // from the server.
        fill(QStringLiteral("654321"), kPassword, kPassword);
        click(QStringLiteral("submitButton"));
        QTRY_COMPARE(page->errorText(), QStringLiteral("الرمز منتهي الصلاحية"));
        QVERIFY(shown(QStringLiteral("errorText")));
        keepPicture(page, QStringLiteral("student_page_recovery_error"));

        click(QStringLiteral("activationModeButton"));
        QVERIFY(page->activationMode());
        QVERIFY(!page->resetMode());
        // A recovery code must not stay in the field, because activation uses the same field and
        // would offer to send it.
        QCOMPARE(edit(QStringLiteral("identifierField"))->text(), QString());
        QVERIFY(!shown(QStringLiteral("passwordField")));
        QVERIFY(!shown(QStringLiteral("confirmationField")));
        QCOMPARE(page->errorText(), QString());
        QVERIFY(!shown(QStringLiteral("errorText")));
    }

    // The rows cover the three modes, with an empty mode for the normal one. A message is expected
    // only for a field the mode shows; an empty string means that the field must stay without one.
    void fieldChecks_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QStringList>("messages"); // first, password, confirmation
        QTest::newRow("blank academic id")
            << QString() << QString() << kPassword << QString() << QStringList{kRequired, QString(), QString()};
        // Spaces alone count as blank, so the field is trimmed before it is checked.
        QTest::newRow("academic id of spaces") << QString() << QStringLiteral("   ") << kPassword << QString()
                                               << QStringList{kRequired, QString(), QString()};
        // Nine digits, one fewer than required; the academic id is acceptable, so just the
        // password gets a message.
        QTest::newRow("short password") << QString() << QStringLiteral("QRV-1") << QStringLiteral("123456789")
                                        << QString() << QStringList{QString(), kTooShort, QString()};
        // Both messages appear together: the check does not stop at the first bad field. The
        // confirmation is hidden in this mode and stays silent.
        QTest::newRow("everything missing")
            << QString() << QString() << QString() << QString() << QStringList{kRequired, kTooShort, QString()};
        // The password is empty as well, but activation does not show that field and must not
        // complain about it.
        QTest::newRow("blank activation code") << QStringLiteral("activation") << QString() << QString() << QString()
                                               << QStringList{kRequired, QString(), QString()};
        QTest::newRow("recovery without code") << QStringLiteral("reset") << QString() << kPassword << kPassword
                                               << QStringList{kRequired, QString(), QString()};
        // The two entries are equal, so the length is the only complaint and the confirmation
        // stays without a message.
        QTest::newRow("short new password")
            << QStringLiteral("reset") << QStringLiteral("123456") << QStringLiteral("short") << QStringLiteral("short")
            << QStringList{QString(), kTooShort, QString()};
        // The password itself is long enough and the confirmation has one more character, which
        // isolates the comparison of the two.
        QTest::newRow("confirmation differs")
            << QStringLiteral("reset") << QStringLiteral("123456") << kPassword << kPassword + QLatin1Char('x')
            << QStringList{QString(), QString(), kMismatch};
    }
    void fieldChecks() {
        QFETCH(QString, mode);
        QFETCH(QString, first);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QStringList, messages);
        auto* page = showStudentPage();
        switchTo(mode);
        fill(first, password, confirmation);
        // Return in the first field submits the form in whichever mode the row has chosen.
        QTest::keyClick(edit(QStringLiteral("identifierField")), Qt::Key_Return);

        const QStringList fields{QStringLiteral("identifierField"), QStringLiteral("passwordField"),
                                 QStringLiteral("confirmationField")};
        // The message labels take their names from the fields, for example identifierFieldMessage.
        // Those of hidden fields exist as well and are compared with an empty text.
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(child<QLabel>(fields[i] + QStringLiteral("Message"))->text(), messages[i]);
        // Stopped before any request: never busy, nothing sent.
        QVERIFY(!page->isBusy());
        QCOMPARE(child<BusyButton>(QStringLiteral("submitButton"))->isEnabled(), true);
        // Lets anything queued by the key press run, so that a request sent late would be recorded
        // before the list is checked.
        QCoreApplication::processEvents();
        QVERIFY(server().requests.isEmpty());
        QCOMPARE(_router->location(), QStringLiteral("/student-login"));
        // One row is enough for a picture, and this one shows two messages at once. The tag is a C
        // string, so it is compared by content and not by pointer.
        if (qstrcmp(QTest::currentDataTag(), "everything missing") == 0)
            keepPicture(page, QStringLiteral("student_page_checks"));
    }

    // The server answers 200 but sends no session. The page must treat this as a refused code:
    // show its own message, stop being busy and stay signed out.
    void activationWithoutAccount() {
        server().onJson("POST", kAccessCodePath, 200, QJsonObject{});
        auto* page = showStudentPage();
        switchTo(QStringLiteral("activation"));
        // Hidden password fields do not block the activation.
        fill(QStringLiteral("  123456 "), QStringLiteral("x"), QStringLiteral("y"));
        click(QStringLiteral("submitButton"));
        QTRY_COMPARE(page->errorText(), QStringLiteral("رمز الدخول غير صالح"));
        QVERIFY(!page->isBusy());
        QCOMPARE(server().requestsTo("POST", kAccessCodePath).size(), 1);
        // Typed with two spaces before and one after, sent as "123456": the code is trimmed on its
        // way out.
        QCOMPARE(server().requestsTo("POST", kAccessCodePath).first().json()[QStringLiteral("code")].toString(),
                 QStringLiteral("123456"));
        QCOMPARE(_router->location(), QStringLiteral("/student-login"));
        QCOMPARE(_fixture->auth->status(), AuthStatus::unauthenticated);
    }

    void wrongPasswordShowsTheServerMessage() {
        // The reply is held back for 300 ms. An immediate answer could end the busy state before
        // the checks below have seen it.
        server().on("POST", kLoginPath, [](const HttpFake::Request&) {
            HttpFake::Reply reply =
                HttpFake::json(401, QJsonObject{{QStringLiteral("message"),
                                                 QStringLiteral("  الرقم الأكاديمي أو كلمة المرور غير صحيحة ")}});
            reply.delay = 300ms;
            return reply;
        });
        auto* page = showStudentPage();
        fill(QStringLiteral("qrv-1001"), kPassword, QString());
        click(QStringLiteral("submitButton"));

        // While the server thinks, the page is busy and every action waits.
        auto* submit = child<BusyButton>(QStringLiteral("submitButton"));
        // Checked right after the click without waiting, so the page must turn busy within the
        // click itself; otherwise a quick second press could send the form again.
        QVERIFY(page->isBusy());
        QCOMPARE(submit->text(), QStringLiteral("جارٍ التحقق…"));
        QVERIFY(!submit->isEnabled());
        QVERIFY(!child<QPushButton>(QStringLiteral("activationModeButton"))->isEnabled());
        QVERIFY(!child<QPushButton>(QStringLiteral("resetModeButton"))->isEnabled());
        keepPicture(page, QStringLiteral("student_page_busy"));
        // A second Enter while busy sends nothing more.
        QTest::keyClick(edit(QStringLiteral("passwordField")), Qt::Key_Return);

        QTRY_VERIFY(!page->isBusy());
        // The server's text has spaces at both ends, and the page shows it trimmed.
        QCOMPARE(page->errorText(), QStringLiteral("الرقم الأكاديمي أو كلمة المرور غير صحيحة"));
        QVERIFY(shown(QStringLiteral("errorText")));
        QCOMPARE(submit->text(), QStringLiteral("دخول"));
        QVERIFY(submit->isEnabled());
        // A failed attempt keeps both entries and puts the cursor in the password field, so the
        // user can correct the password without typing the id again.
        QCOMPARE(edit(QStringLiteral("identifierField"))->text(), QStringLiteral("qrv-1001"));
        QCOMPARE(edit(QStringLiteral("passwordField"))->text(), kPassword);
        QVERIFY(edit(QStringLiteral("passwordField"))->hasFocus());
        // One request in total, although the form was submitted by a click and then again by
        // Enter.
        QCOMPARE(server().requestsTo("POST", kLoginPath).size(), 1);
        QCOMPARE(_router->location(), QStringLiteral("/student-login"));
        keepPicture(page, QStringLiteral("student_page_wrong_password"));
    }

    void successOpensTheStudentHome_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // The id is typed in small letters with spaces around it, and must be sent trimmed and in
        // capitals: " qrv-1001 " becomes "QRV-1001".
        QTest::newRow("academic id") << QString() << kLoginPath
                                     << QJsonObject{{QStringLiteral("academicId"), QStringLiteral("QRV-1001")},
                                                    {QStringLiteral("password"), kPassword}};
        // A code is trimmed too, but its letters keep their case, so " qrv-1001 " is sent as
        // "qrv-1001". The password filled into the hidden field must not appear in the body.
        QTest::newRow("activation") << QStringLiteral("activation") << kAccessCodePath
                                    << QJsonObject{{QStringLiteral("code"), QStringLiteral("qrv-1001")}};
        // The confirmation is compared on the page and not sent; the body holds just the code and
        // the new password.
        QTest::newRow("recovery") << QStringLiteral("reset") << kResetPath
                                  << QJsonObject{{QStringLiteral("code"), QStringLiteral("qrv-1001")},
                                                 {QStringLiteral("password"), kPassword}};
    }
    void successOpensTheStudentHome() {
        QFETCH(QString, mode);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        server().onJson("POST", path, 200, QJsonObject{{QStringLiteral("data"), studentSession()}});
        showStudentPage();
        switchTo(mode);
        fill(QStringLiteral(" qrv-1001 "), kPassword, kPassword);
        // Created after showStudentPage has pushed its location, so it counts the navigation
        // caused by signing in and nothing before it.
        QSignalSpy navigations(_router.get(), &AppRouter::changed);
        // Enter in the last field submits the form.
        QTest::keyClick(edit(mode == QLatin1String("reset") ? QStringLiteral("confirmationField")
                                                            : QStringLiteral("identifierField")),
                        Qt::Key_Return);
        QTRY_COMPARE(_router->location(), QStringLiteral("/student"));
        // The student's home replaces the whole stack, so going back cannot return to the sign-in
        // form.
        QCOMPARE(_router->stack().size(), std::size_t(1));
        // The redirect took the student home; the page does not go there a second time.
        QCOMPARE(navigations.size(), 1);
        QCOMPARE(_fixture->auth->status(), AuthStatus::authenticated);
        QCOMPARE(_fixture->auth->role(), std::optional<UserRole>(UserRole::student));
        const auto requests = server().requestsTo("POST", path);
        QCOMPARE(requests.size(), 1);
        // The whole object is compared, so a missing field fails here and so does an extra one.
        QCOMPARE(requests.first().json().toObject(), body);
    }

    // The key is sent to the input field, so Escape has to work for the page while the user is
    // typing.
    void studentBackPops() {
        showStudentPage();
        QTest::keyClick(edit(QStringLiteral("identifierField")), Qt::Key_Escape);
        QCOMPARE(_router->location(), QStringLiteral("/"));
    }
};

// Unlike a test without a user interface, these pages need the application object for widgets,
// which QTEST_MAIN creates when Qt Widgets is in use.
QTEST_MAIN(TestEntryScreens)
#include "tst_entry_screens.moc"
