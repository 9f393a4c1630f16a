// A newcomer's first visit, through the real pages against the platform stand-in: register a parent by phone
// and one-time code, accept the terms, set a password, create the first child, reach the parent's home, then
// sign out and sign in again with the new password.

#include "core/app/ui/quorvane_app.h"
#include "core/branding/branding_provider.h"
#include "core/main/ui/startup.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "features/auth/state/auth_provider.h"
#include "features/students/ui/onboarding_child_setup_screen.h"
#include "tests/support/app_settled.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"
#include "tests/support/page_test.h"
#include "tests/support/standin.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString kPhone = QStringLiteral("770555123");
const QString kCode = QStringLiteral("123456");
const QString kPassword = QStringLiteral("my-own-pass-2026");
} // namespace

class TestRegistrationE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;
    std::unique_ptr<Startup> _startup;
    std::unique_ptr<LogCapture> _log;

    QuorvaneApp* root() { return _startup->rootView(); }
    AppRouter& router() { return _startup->router(); }
    QWidget* page() { return root()->routerView()->currentPage(); }
    template <typename T> T* onPage(const QString& name) {
        T* widget = page()->findChild<T*>(name);
        if (!widget)
            qWarning("no %s on %s", qPrintable(name), qPrintable(page()->objectName()));
        return widget;
    }
    // A widget of the root that is on screen now (the gates' pages sit outside the router's pages).
    template <typename T> T* shown(const QString& name) {
        for (T* widget : root()->findChildren<T*>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    void type(QLineEdit* field, const QString& text) {
        QVERIFY(field);
        field->setFocus();
        // QTest types Latin keys only; other scripts arrive as the input method would hand them over.
        bool latin = true;
        for (const QChar c : text)
            latin = latin && c.unicode() < 0x80;
        if (latin)
            QTest::keyClicks(field, text);
        else
            field->insert(text);
    }

private Q_SLOTS:
    void init() {
        _log = std::make_unique<LogCapture>();
        _fixture = std::make_unique<StandinFixture>();
        _startup = std::make_unique<Startup>(*_fixture->client.engine, _fixture->standin.config());
        awaitTask(_startup->run());
        root()->resize(1280, 720);
        root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(root()));
    }

    void cleanup() {
        if (_startup)
            QTRY_VERIFY(applicationSettled(*_startup));
        _startup.reset();
        // The whole road's log: no password, one-time code or token of it.
        const QStringList secrets = QStringList{kPassword, kCode} + _fixture->client.keychain.writtenTokens();
        QVERIFY(secrets.size() > 2);
        const auto leaked = _log->firstOf(secrets);
        _log.reset();
        _fixture.reset();
        // (The secret itself is not printed: test output is a log too.)
        QVERIFY2(!leaked, "a token, password or code of the run reached the log");
    }

    void registerParentThenSignInAgain() {
        QCOMPARE(page()->objectName(), QStringLiteral("RoleSelectionScreen"));
        keepPicture(root(), QStringLiteral("e2e_01_start"));
        QTest::mouseClick(onPage<QPushButton>(QStringLiteral("registerButton")), Qt::LeftButton);
        QTRY_COMPARE(router().location(), QStringLiteral("/register"));
        QWidget* parentTile = onPage<QWidget>(QStringLiteral("parentTile"));
        QVERIFY(parentTile);
        QTest::mouseClick(parentTile, Qt::LeftButton, {}, parentTile->rect().center());
        QTRY_COMPARE(router().location(), QStringLiteral("/register/parent"));

        type(onPage<QLineEdit>(QStringLiteral("phone")), kPhone);
        keepPicture(root(), QStringLiteral("e2e_02_phone"));
        QTest::mouseClick(onPage<QPushButton>(QStringLiteral("phoneSubmit")), Qt::LeftButton);
        QTRY_COMPARE(router().location(), QStringLiteral("/otp"));

        type(onPage<QLineEdit>(QStringLiteral("otpCode")), kCode);
        keepPicture(root(), QStringLiteral("e2e_03_code"));
        QTest::mouseClick(onPage<QPushButton>(QStringLiteral("otpVerify")), Qt::LeftButton);

        // Signed in without children: child onboarding, behind the consent and password pages.
        QTRY_COMPARE(router().location(), QStringLiteral("/onboarding-child"));
        QCOMPARE(_startup->auth().role(), UserRole::parent);
        QTRY_VERIFY(shown<QCheckBox>(QStringLiteral("consentAgree")));
        QVERIFY(!page()->isVisible());
        keepPicture(root(), QStringLiteral("e2e_04_consent"));
        auto* confirm = shown<QPushButton>(QStringLiteral("consentConfirmButton"));
        QVERIFY(confirm && !confirm->isEnabled());
        auto* agree = shown<QCheckBox>(QStringLiteral("consentAgree"));
        agree->setFocus();
        QTest::keyClick(agree, Qt::Key_Space);
        QVERIFY(confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);

        QTRY_VERIFY(shown<QLineEdit>(QStringLiteral("passwordField")));
        type(shown<QLineEdit>(QStringLiteral("passwordField")), kPassword);
        type(shown<QLineEdit>(QStringLiteral("passwordConfirmationField")), kPassword);
        keepPicture(root(), QStringLiteral("e2e_05_password"));
        QTest::mouseClick(shown<QPushButton>(QStringLiteral("passwordSaveButton")), Qt::LeftButton);

        QTRY_VERIFY(page()->isVisible());
        auto* onboarding = qobject_cast<OnboardingChildSetupScreen*>(page());
        QVERIFY(onboarding);
        // The stand-in offers more than a page of programs for the seventh grade.
        QTRY_COMPARE(onboarding->programs()->rowCount(), 20);
        QTRY_VERIFY(!onboarding->isLoadingPrograms());
        QVERIFY(onPage<QPushButton>(QStringLiteral("moreProgramsButton"))->isVisible());
        type(onPage<QLineEdit>(QStringLiteral("guardianNameField")), QStringLiteral("صالح  أحمد محمد العمودي "));
        type(onPage<QLineEdit>(QStringLiteral("childNameField")), QStringLiteral("ليلى صالح"));
        keepPicture(root(), QStringLiteral("e2e_06_onboarding"));
        QTest::mouseClick(onPage<QPushButton>(QStringLiteral("finishButton")), Qt::LeftButton);

        QTRY_COMPARE(router().location(), QStringLiteral("/parent"));
        QTRY_COMPARE(page()->objectName(), QStringLiteral("placeholder_ParentDashboardScreen"));
        keepPicture(root(), QStringLiteral("e2e_07_parent_home"));
        QCOMPARE(_startup->auth().children().size(), 1);
        QCOMPARE(_startup->auth().activeChild()->name, QStringLiteral("ليلى صالح"));
        const QJsonArray created = awaitTask(_fixture->standin.requests(QStringLiteral("/students")));
        QCOMPARE(created.size(), 1);

        // Out, and back in with the new password: the terms and the password are not asked again.
        awaitTask(_startup->auth().logout());
        QTRY_COMPARE(router().location(), QStringLiteral("/"));
        QTRY_COMPARE(page()->objectName(), QStringLiteral("RoleSelectionScreen"));
        QTest::mouseClick(onPage<QPushButton>(QStringLiteral("loginButton")), Qt::LeftButton);
        QTRY_COMPARE(router().location(), QStringLiteral("/login"));
        type(onPage<QLineEdit>(QStringLiteral("phone")), kPhone);
        type(onPage<QLineEdit>(QStringLiteral("password")), kPassword);
        QTest::keyClick(onPage<QLineEdit>(QStringLiteral("password")), Qt::Key_Return);
        QTRY_COMPARE(router().location(), QStringLiteral("/parent"));
        QTRY_VERIFY(page()->isVisible());
        QCOMPARE(page()->objectName(), QStringLiteral("placeholder_ParentDashboardScreen"));
        QCOMPARE(awaitTask(_fixture->standin.requests(QStringLiteral("/legal/consent"))).size(), 1);
    }
};

QTEST_MAIN(TestRegistrationE2e)
#include "tst_registration_e2e.moc"
