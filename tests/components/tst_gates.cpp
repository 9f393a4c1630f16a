// The access gates: the platform notice above every page, and, for a signed-in user, the consent gate around
// the password gate around the page area. Each gate is driven against the scripted server.

#include "core/app/ui/quorvane_app.h"
#include "core/branding/branding_provider.h"
#include "core/components/ui/busy_button.h"
#include "core/components/ui/gates/consent_gate.h"
#include "core/components/ui/gates/password_gate.h"
#include "core/components/ui/gates/platform_notice.h"
#include "core/main/ui/startup.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "core/utils/error_text.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/page_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Written out here instead of taken from the gate, so a change of wording shows up in the tests.
// The numbers in it match the rows below: nine characters fail, ten pass.
const QString kBadPassword = u"أدخل كلمة مرور من 10 أحرف على الأقل وأكدها بشكل متطابق"_s;
// The load button's two labels, at rest and while a request runs. The tests read the state of the
// button from them.
const QString kLoad = u"تحميل السياسة"_s;
const QString kLoading = u"جارٍ تحميل السياسة..."_s;

// Several paragraphs with blank lines between them. The consent test compares the browser's plain
// text with this string, so line breaks lost on the way to the page would be noticed.
const QString kPolicyText = u"حقوق المستخدم وواجباته على منصة كورفان التعليمية\n\n"
                            u"أولاً: حقوقك. تُستخدم بيانات حسابك لتقديم الخدمة التعليمية فقط، ولا تُشارك مع أي طرف "
                            u"آخر دون موافقتك، ويحق لك الاطلاع عليها وطلب تصحيحها في أي وقت.\n\n"
                            u"ثانياً: واجباتك. تلتزم بصحة البيانات التي تُدخلها، وبعدم مشاركة حسابك أو رموز الدخول "
                            u"مع غيرك، وبآداب الحصص المباشرة والاختبارات.\n\n"
                            u"ثالثاً: المراقبة. تُراقب الحصص والاختبارات لضمان النزاهة، ويُسجَّل الخروج من نافذة "
                            u"التطبيق أثناءها مخالفةً تصل إلى ولي الأمر.\n\n"
                            u"رابعاً: الموافقة. بتأكيدك توافق صراحةً على هذه الشروط، ويُطلب منك تأكيدها من جديد "
                            u"كلما صدرت نسخة جديدة منها."_s;

// The shape of a successful answer: the payload sits in a "data" member. Failures carry a
// "message" member at the top level instead.
QJsonObject envelope(const QJsonValue& data) {
    return QJsonObject{{u"data"_s, data}};
}

// Builds an answer for the policy request. An Undefined argument leaves its member out, while Null
// puts a JSON null in; the rows use both, since an absent member and a null one reach the gate
// differently.
QJsonObject policy(const QJsonValue& version, const QJsonValue& accepted, const QJsonValue& text = kPolicyText) {
    QJsonObject data{{u"version"_s, version}};
    if (!text.isUndefined())
        data.insert(u"text"_s, text);
    if (!accepted.isUndefined())
        data.insert(u"accepted"_s, accepted);
    return envelope(data);
}

QJsonObject failure(const QString& message) {
    return QJsonObject{{u"message"_s, message}};
}

// Derives everything from the id, so a token shows whose it is: "u-7" gives the access token
// "a-u-7" and the refresh token "r-u-7". The application tests take the id back out of the request
// header. QString(...) makes a finished string of each concatenation before it goes into the JSON
// value.
QJsonObject signInAnswer(const QString& id) {
    return envelope(QJsonObject{
        {u"user"_s, QJsonObject{{u"id"_s, id}, {u"displayName"_s, QString(u"اسم "_s + id)}, {u"role"_s, u"TEACHER"_s}}},
        {u"tokens"_s,
         QJsonObject{{u"accessToken"_s, QString(u"a-"_s + id)}, {u"refreshToken"_s, QString(u"r-"_s + id)}}}});
}

// Finds a widget by its object name, which makes those names a contract between the gates and
// these tests. A missing one is named in the log before null is returned, as many callers use the
// result straight away.
template <typename T> T* child(QWidget* parent, const QString& name) {
    auto* found = parent->findChild<T*>(name);
    if (!found)
        qWarning("no %s", qPrintable(name));
    return found;
}

// Typed key by key where QTest can (Latin-1), else entered as one piece.
void type(QLineEdit* edit, const QString& text) {
    // One character outside ASCII sends the whole text through insert. "كلمة-سر-طويلة" has ASCII
    // hyphens but is still entered in one piece, because its letters are not.
    bool latin = true;
    for (QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

// Asks whether the widget would be visible if the ancestor were shown. Most gate tests never show
// a window, where isVisible would be false throughout. Null counts as not shown.
bool shows(QWidget* widget, QWidget* ancestor) {
    return widget && widget->isVisibleTo(ancestor);
}

} // namespace

// Each test gets a fresh fixture from init, scripts the server's answers, builds one gate with a
// make helper and waits for the gate's own state to settle. The answers are scripted before the
// gate is made, because a gate begins loading without being asked.
class TestGates : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _f;
    // The gate under test; deleted before the fixture once its requests are over.
    QPointer<QWidget> _gate;
    // Set together with _gate by the make helpers. It holds a plain pointer to that gate, so it
    // may be called only while _gate is not null, as cleanup does.
    std::function<bool()> _settled;

    // Both shortcuts reach into the fixture, so they are valid from init until cleanup resets it.
    HttpFake& server() { return _f->server; }
    AuthProvider& auth() { return *_f->auth; }

    // The default interval of 30 seconds keeps automatic refreshes out of short tests; only the
    // refresh test passes a shorter one. The new widget stands in for the router view, and the
    // notice becomes its parent.
    PlatformNotice* makeNotice(std::chrono::milliseconds refresh = 30s) {
        auto* notice = new PlatformNotice(*_f->api, new QWidget, PlatformNotice::Timing{refresh});
        notice->content()->setObjectName(u"pageArea"_s);
        _gate = notice;
        _settled = [notice] { return !notice->isLoading(); };
        return notice;
    }
    // The page area gets a name like the one in makeNotice. The gate is built on the signed-in
    // user that init sets, and its loading state is what cleanup waits on.
    ConsentGate* makeConsent() {
        auto* gate = new ConsentGate(*_f->api, auth(), new QWidget);
        gate->content()->setObjectName(u"pageArea"_s);
        _gate = gate;
        _settled = [gate] { return !gate->isBusy(); };
        return gate;
    }
    // Same pattern as makeConsent. A test that needs a second gate has to delete the first itself,
    // since _gate and _settled remember just the latest.
    PasswordGate* makePassword() {
        auto* gate = new PasswordGate(*_f->api, auth(), new QWidget);
        gate->content()->setObjectName(u"pageArea"_s);
        _gate = gate;
        _settled = [gate] { return !gate->isBusy(); };
        return gate;
    }
    // A reply held back a little, so the busy state can be looked at.
    void onSlow(const QByteArray& method, const QString& path, int status, const QJsonObject& body) {
        // The handler runs later, when the request comes in, so it takes copies of status and
        // body; references to the parameters would be dangling by then.
        server().on(method, path, [status, body](const HttpFake::Request&) {
            HttpFake::Reply reply = HttpFake::json(status, body);
            reply.delay = 150ms;
            return reply;
        });
    }

private Q_SLOTS:
    void initTestCase() { usePageTheme(); }

    void init() {
        _f = std::make_unique<AuthFixture>();
        // Signing out posts here. Scripted for each test, so those that press a sign-out button
        // need no set-up of their own.
        server().onJson("POST", u"/auth/logout"_s, 200, QJsonObject{});
        // Puts a teacher in the signed-in state directly, with no login request, so the request
        // counts in the tests hold only what the gate sent.
        auth().applyForTesting(AuthStatus::authenticated, UserRole::teacher, false, true, u"خالد"_s);
    }
    void cleanup() {
        // Null when no gate was made or the test deleted its own; then there is nothing to wait
        // for.
        if (_gate) {
            // A request still on its way would outlive the client it was sent with.
            QTRY_VERIFY(_settled());
            // The gate was built on references to the fixture's client and provider, so it has to
            // go before the fixture does.
            delete _gate.data();
        }
        _f.reset();
    }

    // --- PlatformNotice -------------------------------------------------------------------------------------

    void noticeShowsTheAnnouncementAsText_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shown"); // empty: no strip
        QTest::newRow("text") << envelope(QJsonObject{{u"announcement"_s, u"صيانة مجدولة الليلة"_s}})
                              << u"صيانة مجدولة الليلة"_s;
        QTest::newRow("empty") << envelope(QJsonObject{{u"announcement"_s, u""_s}}) << QString();
        // Values that are not text are shown in their JSON spelling: 42 as "42", 2.5 as "2.5",
        // true as "true". Null or an absent member counts as no announcement.
        QTest::newRow("whole number") << envelope(QJsonObject{{u"announcement"_s, 42}}) << u"42"_s;
        QTest::newRow("fraction") << envelope(QJsonObject{{u"announcement"_s, 2.5}}) << u"2.5"_s;
        QTest::newRow("true") << envelope(QJsonObject{{u"announcement"_s, true}}) << u"true"_s;
        QTest::newRow("null") << envelope(QJsonObject{{u"announcement"_s, QJsonValue::Null}}) << QString();
        QTest::newRow("member absent") << envelope(QJsonObject{}) << QString();
        // An answer without a payload still ends the load and simply shows no strip.
        QTest::newRow("data absent") << QJsonObject{} << QString();
    }
    void noticeShowsTheAnnouncementAsText() {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shown);
        server().onJson("GET", u"/platform/settings"_s, 200, answer);
        PlatformNotice* notice = makeNotice();
        QSignalSpy loaded(notice, &PlatformNotice::loadFinished);
        // Runs the event loop until the load has ended, for at most the spy's default of five
        // seconds. Reading the text earlier would find it empty, which the rows without a strip
        // would accept.
        QVERIFY(loaded.wait());
        QCOMPARE(notice->announcement(), shown);
        // The strip and its text are checked separately: an empty announcement must hide the frame
        // itself, not leave an empty bar above the page.
        QCOMPARE(shows(child<QFrame>(notice, u"platformNoticeStrip"_s), notice), !shown.isEmpty());
        QCOMPARE(child<QLabel>(notice, u"platformNoticeText"_s)->text(), shown);
        // The page area is there either way, below the strip.
        QVERIFY(shows(notice->content(), notice));
        QCOMPARE(notice->content()->parentWidget(), notice);
    }

    // An announcement and a policy version are shown as they are, never as markup.
    void serverTextIsNeverMarkup() {
        const QString markup = u"<h1>تنبيه</h1> & <img src=\"file:///etc/hostname\">"_s;
        // Two label settings keep text literal: PlainText, or AutoText when Qt's own test does not
        // take the content for rich text. The second depends on the content, so it is evaluated on
        // the text actually shown.
        const auto plain = [](const QLabel* label) {
            return label->textFormat() == Qt::PlainText ||
                   (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
        };
        server().onJson("GET", u"/platform/settings"_s, 200, envelope(QJsonObject{{u"announcement"_s, markup}}));
        PlatformNotice* notice = makeNotice();
        QSignalSpy loaded(notice, &PlatformNotice::loadFinished);
        QVERIFY(loaded.wait());
        auto* announcement = child<QLabel>(notice, u"platformNoticeText"_s);
        QCOMPARE(announcement->text(), markup);
        QVERIFY(plain(announcement));
        // makeConsent below overwrites _gate, and cleanup would then no longer know this notice.
        // It has finished loading, so it can go now, while the fixture is still there.
        delete notice;

        server().onJson("GET", u"/legal"_s, 200, policy(QJsonValue(markup), false));
        ConsentGate* gate = makeConsent();
        QTRY_VERIFY(gate->policy().has_value());
        auto* version = child<QLabel>(gate, u"consentVersion"_s);
        // U+2068 and U+2069 isolate the version, so that its direction cannot reorder the Arabic
        // label around it. The version must stand between them unchanged, tags included.
        QVERIFY(version->text().endsWith(QChar(0x2068) + markup + QChar(0x2069)));
        QVERIFY(plain(version));
    }

    // Refreshes come on their own; a failed one keeps what was shown, the next good one replaces it.
    void noticeRefreshKeepsTheLastAnnouncementOnFailure() {
        int status = 200;
        QString text = u"أ"_s;
        // Captures the two locals by reference, so assigning them changes the next reply without
        // scripting the route again.
        server().on("GET", u"/platform/settings"_s, [&](const HttpFake::Request&) {
            return status == 200 ? HttpFake::data(QJsonObject{{u"announcement"_s, text}})
                                 : HttpFake::json(status, failure(u"عطل"_s));
        });
        // 20 ms makes refreshes come quickly; the test never asks for one.
        PlatformNotice* notice = makeNotice(20ms);
        QTRY_COMPARE(notice->announcement(), u"أ"_s);

        status = 503;
        const int before = server().count("GET", u"/platform/settings"_s);
        // Two more requests after the switch to 503, and then an idle notice, give a failed reply
        // time to be handled. Comparing at once would pass without any failure having been seen.
        QTRY_VERIFY(server().count("GET", u"/platform/settings"_s) >= before + 2);
        QTRY_VERIFY(!notice->isLoading());
        QCOMPARE(notice->announcement(), u"أ"_s);
        QVERIFY(shows(child<QFrame>(notice, u"platformNoticeStrip"_s), notice));

        status = 200;
        text = u"ب"_s;
        QTRY_COMPARE(notice->announcement(), u"ب"_s);
        // A good answer with empty text does clear the strip. That is the difference from a
        // failure, which leaves the old text standing.
        text = QString();
        QTRY_VERIFY(!shows(child<QFrame>(notice, u"platformNoticeStrip"_s), notice));
    }

    void noticeHandsItsPageAreaBack() {
        server().onJson("GET", u"/platform/settings"_s, 200, envelope(QJsonObject{}));
        PlatformNotice* notice = makeNotice();
        // Watches the widget without owning it, so the checks after the hand-over notice if it was
        // deleted.
        QPointer<QWidget> area = notice->content();
        // While taken out, the page area has no parent and this owner is responsible for it, also
        // if a check fails. release() then passes it back, and the notice becomes its parent
        // again.
        std::unique_ptr<QWidget> taken(notice->takeContent());
        QCOMPARE(taken.get(), area.data());
        QVERIFY(!taken->parentWidget());
        QVERIFY(!notice->content());
        notice->setContent(taken.release());
        QCOMPARE(area->parentWidget(), notice);
        QVERIFY(shows(area, notice));
    }

    // --- ConsentGate ----------------------------------------------------------------------------------------

    void consentNeedsAcceptedExactlyTrue_data() {
        // The column holds a JSON value and not a bool, so that rows can offer the wrong type,
        // null or nothing at all.
        QTest::addColumn<QJsonValue>("accepted");
        QTest::addColumn<bool>("satisfied");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        // Only a JSON true opens the gate. The text "true" and the number 1 look alike but leave
        // the consent page up, so an answer of the wrong shape cannot count as agreement.
        QTest::newRow("text true") << QJsonValue(u"true"_s) << false;
        QTest::newRow("one") << QJsonValue(1) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void consentNeedsAcceptedExactlyTrue() {
        QFETCH(QJsonValue, accepted);
        QFETCH(bool, satisfied);
        server().onJson("GET", u"/legal"_s, 200, policy(u"2025.1"_s, accepted));
        ConsentGate* gate = makeConsent();
        // The gate is unsatisfied before the answer as well, so without this wait the false rows
        // would pass without testing anything.
        QTRY_VERIFY(gate->policy().has_value());
        QCOMPARE(gate->isSatisfied(), satisfied);
        // Page area and consent page exclude each other: exactly one of the two shows, whichever
        // way the answer goes.
        QCOMPARE(shows(gate->content(), gate), satisfied);
        QCOMPARE(shows(child<QWidget>(gate, u"consentPage"_s), gate), !satisfied);
        QCOMPARE(server().count("GET", u"/legal"_s), 1);
        // Even an accepted policy sends nothing; consent is posted only by confirming.
        QCOMPARE(server().count("POST", u"/legal/consent"_s), 0);
    }

    void consentConfirmWaitsForTheTick() {
        server().onJson("GET", u"/legal"_s, 200, policy(u"2025.1"_s, false));
        ConsentGate* gate = makeConsent();
        QTRY_VERIFY(gate->policy().has_value());
        auto* agree = child<QCheckBox>(gate, u"consentAgree"_s);
        auto* confirm = child<QPushButton>(gate, u"consentConfirmButton"_s);
        // The escape takes four hex digits, so this reads as U+2068, then 2025.1, then U+2069.
        QCOMPARE(child<QLabel>(gate, u"consentVersion"_s)->text(), u"النسخة: \u20682025.1\u2069"_s);
        auto* text = child<QTextBrowser>(gate, u"consentText"_s);
        QCOMPARE(text->toPlainText(), kPolicyText);
        QVERIFY(text->isReadOnly());
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        // Loading again and signing out are offered when something went wrong. With a complete
        // policy and no error, neither button shows.
        QVERIFY(!shows(child<QPushButton>(gate, u"consentLoadButton"_s), gate));
        QVERIFY(!shows(child<QPushButton>(gate, u"consentSignOutButton"_s), gate));

        QVERIFY(!confirm->isEnabled());
        // A click on the disabled button must have no effect; the count of zero at the end of the
        // test covers it.
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(agree->isEnabled());
        // Ticking enables the button and unticking disables it again, so it follows the box and
        // does not just unlock once.
        agree->click();
        QVERIFY(confirm->isEnabled());
        agree->click();
        QVERIFY(!confirm->isEnabled());
        QCOMPARE(server().count("POST", u"/legal/consent"_s), 0);
    }

    // The version goes back exactly as it came; on success the page area shows.
    void consentConfirmSendsTheVersionAsReceived_data() {
        QTest::addColumn<QJsonValue>("version");
        QTest::newRow("text") << QJsonValue(u"2025.1"_s);
        QTest::newRow("number") << QJsonValue(7);
        // The version is opaque to the client: text, a number or a whole object must go back with
        // the same JSON type, not as the string shown on the page.
        QTest::newRow("object") << QJsonValue(QJsonObject{{u"major"_s, 2}, {u"minor"_s, 1}});
    }
    void consentConfirmSendsTheVersionAsReceived() {
        QFETCH(QJsonValue, version);
        server().onJson("GET", u"/legal"_s, 200, policy(version, false));
        // The delayed reply leaves time to see the gate while it is sending; the checks after the
        // click run before the event loop turns again.
        onSlow("POST", u"/legal/consent"_s, 200, envelope(QJsonObject{{u"accepted"_s, true}}));
        ConsentGate* gate = makeConsent();
        QTRY_VERIFY(gate->policy().has_value());
        auto* agree = child<QCheckBox>(gate, u"consentAgree"_s);
        auto* confirm = child<BusyButton>(gate, u"consentConfirmButton"_s);
        agree->click();
        QTest::mouseClick(confirm, Qt::LeftButton);
        // While it is sent nothing can be changed or sent again.
        QVERIFY(gate->isBusy());
        QVERIFY(confirm->isBusy());
        QVERIFY(!confirm->isEnabled());
        QVERIFY(!agree->isEnabled());
        QTRY_VERIFY(gate->isSatisfied());
        QVERIFY(shows(gate->content(), gate));
        QVERIFY(!shows(child<QWidget>(gate, u"consentPage"_s), gate));
        const auto posts = server().requestsTo("POST", u"/legal/consent"_s);
        QCOMPARE(posts.size(), 1);
        // Compares the whole body, so an extra member or a converted version fails. For the number
        // row it is {"version": 7, "accepted": true}.
        QCOMPARE(posts.first().json().toObject(), (QJsonObject{{u"version"_s, version}, {u"accepted"_s, true}}));
    }

    void consentConfirmFailureShowsTheError() {
        server().onJson("GET", u"/legal"_s, 200, policy(u"2025.1"_s, false));
        // The blanks around the message are there on purpose: the gate is expected to trim the
        // server's text before showing it.
        server().onJson("POST", u"/legal/consent"_s, 409, failure(u"  تغيّرت نسخة الشروط.  "_s));
        ConsentGate* gate = makeConsent();
        QTRY_VERIFY(gate->policy().has_value());
        child<QCheckBox>(gate, u"consentAgree"_s)->click();
        QTest::mouseClick(child<QPushButton>(gate, u"consentConfirmButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!gate->isBusy());
        QCOMPARE(gate->error(), u"تغيّرت نسخة الشروط."_s);
        QCOMPARE(child<QLabel>(gate, u"consentError"_s)->text(), u"تغيّرت نسخة الشروط."_s);
        QVERIFY(!gate->isSatisfied());
        // A refused consent must leave the page area closed.
        QVERIFY(!shows(gate->content(), gate));
        // Still ticked: the user may try again, or sign in again.
        QVERIFY(child<QPushButton>(gate, u"consentConfirmButton"_s)->isEnabled());
        QVERIFY(shows(child<QPushButton>(gate, u"consentSignOutButton"_s), gate));
    }

    void consentLoadFailureOffersRetryAndSignIn_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server message") << 500 << failure(u"تعذر تحميل الشروط."_s) << u"تعذر تحميل الشروط."_s;
        // A 200 without a payload is treated as a failed load. There is no server message to show,
        // so the general error text appears.
        QTest::newRow("no data") << 200 << QJsonObject{} << kUnexpectedErrorText;
    }
    void consentLoadFailureOffersRetryAndSignIn() {
        QFETCH(int, status);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shown);
        server().onJson("GET", u"/legal"_s, status, answer);
        ConsentGate* gate = makeConsent();
        auto* load = child<QPushButton>(gate, u"consentLoadButton"_s);
        auto* signOut = child<QPushButton>(gate, u"consentSignOutButton"_s);
        // Loading at once, shown on the button.
        QVERIFY(gate->isBusy());
        QCOMPARE(load->text(), kLoading);
        QVERIFY(!load->isEnabled());
        QTRY_VERIFY(!gate->isBusy());
        QCOMPARE(gate->error(), shown);
        QVERIFY(shows(child<QLabel>(gate, u"consentError"_s), gate));
        QVERIFY(shows(load, gate));
        QCOMPARE(load->text(), kLoad);
        QVERIFY(load->isEnabled());
        QVERIFY(shows(signOut, gate));
        QVERIFY(signOut->isEnabled());
        // Without a policy there is nothing to agree to, so that part of the page stays hidden
        // next to the error.
        QVERIFY(!shows(child<QWidget>(gate, u"consentPolicy"_s), gate));
        gate->resize(1280, 720);
        // The row's name becomes part of the picture's name, with blanks turned into hyphens:
        // "server message" gives gate-consent-error-server-message. Each row thus keeps its own
        // picture.
        keepPicture(gate, u"gate-consent-error-"_s + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-'));

        // Retrying loads the policy and clears the error.
        onSlow("GET", u"/legal"_s, 200, policy(u"2025.2"_s, false));
        QTest::mouseClick(load, Qt::LeftButton);
        QVERIFY(gate->isBusy());
        QCOMPARE(load->text(), kLoading);
        // Signing out is locked during the retry as well, so the session cannot end under a
        // running request.
        QVERIFY(!signOut->isEnabled());
        QTRY_VERIFY(gate->policy().has_value());
        QVERIFY(gate->error().isEmpty());
        QVERIFY(!shows(load, gate));
        QVERIFY(!shows(signOut, gate));
        QCOMPARE(child<QLabel>(gate, u"consentVersion"_s)->text(), u"النسخة: \u20682025.2\u2069"_s);
        // The first load and one retry. A higher count would mean the gate also repeats requests
        // without being asked.
        QCOMPARE(server().count("GET", u"/legal"_s), 2);
    }

    void consentSignInAgainSignsOut() {
        server().onJson("GET", u"/legal"_s, 503, failure(u"الخدمة غير متاحة"_s));
        ConsentGate* gate = makeConsent();
        // The sign-out button is offered with the error, so the click waits until the error is
        // there.
        QTRY_VERIFY(!gate->error().isEmpty());
        QTest::mouseClick(child<QPushButton>(gate, u"consentSignOutButton"_s), Qt::LeftButton);
        // Signing out runs through the server, so the status changes some time after the click.
        // The count then shows that a single logout was posted.
        QTRY_COMPARE(auth().status(), AuthStatus::unauthenticated);
        QCOMPARE(server().count("POST", u"/auth/logout"_s), 1);
    }

    // A policy without its text cannot be agreed to: confirming stays off, and the page offers to load it again.
    void consentWithoutTextCannotBeAccepted() {
        // The version is a number and the text member is left out entirely. The policy still
        // counts as loaded, which is why the page shows its version next to the note about the
        // missing text.
        server().onJson("GET", u"/legal"_s, 200, policy(3, false, QJsonValue(QJsonValue::Undefined)));
        server().onJson("POST", u"/legal/consent"_s, 200, envelope(QJsonObject{}));
        ConsentGate* gate = makeConsent();
        QTRY_VERIFY(gate->policy().has_value());
        QCOMPARE(child<QLabel>(gate, u"consentVersion"_s)->text(), u"النسخة: \u20683\u2069"_s);
        QVERIFY(shows(child<QLabel>(gate, u"consentEmptyText"_s), gate));
        QVERIFY(!shows(child<QTextBrowser>(gate, u"consentText"_s), gate));
        // The tick alone is not enough: confirming needs the tick and a text together.
        child<QCheckBox>(gate, u"consentAgree"_s)->click();
        auto* confirm = child<QPushButton>(gate, u"consentConfirmButton"_s);
        QVERIFY(!confirm->isEnabled());
        gate->resize(1280, 720);
        keepPicture(gate, u"gate-consent-without-text"_s);

        // Scripted before the click, so the reload gets the same version, now with its text.
        server().onJson("GET", u"/legal"_s, 200, policy(3, false, u"الشروط"_s));
        auto* reload = child<QPushButton>(gate, u"consentLoadButton"_s);
        QVERIFY(shows(reload, gate));
        QTest::mouseClick(reload, Qt::LeftButton);
        QTRY_VERIFY(shows(child<QTextBrowser>(gate, u"consentText"_s), gate));
        // The box was ticked before the reload and not touched since. The tick survives, and the
        // arrival of the text is what enables the button.
        QVERIFY(confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(gate->isSatisfied());
        QCOMPARE(server().count("POST", u"/legal/consent"_s), 1);
    }

    // --- PasswordGate ---------------------------------------------------------------------------------------

    void passwordStatusDecides_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("satisfied");
        // Builds the status payload and leaves out members given as Undefined, like policy above.
        auto status = [](const QJsonValue& configured, const QJsonValue& supported) {
            QJsonObject data;
            if (!configured.isUndefined())
                data.insert(u"configured"_s, configured);
            if (!supported.isUndefined())
                data.insert(u"supported"_s, supported);
            return envelope(data);
        };
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("configured") << status(true, true) << true;
        QTest::newRow("not configured") << status(false, true) << false;
        // Two answers open the gate: configured is exactly true, or supported is exactly false.
        // Here nothing is configured, but the server offers no passwords, so asking for one would
        // lock the user out.
        QTest::newRow("not supported") << status(false, false) << true;
        QTest::newRow("only not supported") << status(none, false) << true;
        // Wrong types count for neither rule: "true" and 1 are not configured, and the text
        // "false" does not mean unsupported. The gate asks for a password in these cases.
        QTest::newRow("configured as text") << status(u"true"_s, true) << false;
        QTest::newRow("configured as one") << status(1, none) << false;
        QTest::newRow("unsupported as text") << status(false, u"false"_s) << false;
        QTest::newRow("empty data") << status(none, none) << false;
        // Unlike the consent gate, a 200 without a payload is no error here. It loads as "not
        // configured", so the form shows and the retry button stays hidden.
        QTest::newRow("no data") << QJsonObject{} << false;
        QTest::newRow("null data") << envelope(QJsonValue::Null) << false;
    }
    void passwordStatusDecides() {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, satisfied);
        server().onJson("GET", u"/auth/password/status"_s, 200, answer);
        PasswordGate* gate = makePassword();
        // The gate is closed while loading too, so the rows expecting false mean something only
        // once the status has arrived.
        QTRY_VERIFY(gate->isLoaded());
        QCOMPARE(gate->isSatisfied(), satisfied);
        QCOMPARE(shows(gate->content(), gate), satisfied);
        QCOMPARE(shows(child<QWidget>(gate, u"passwordPage"_s), gate), !satisfied);
        QCOMPARE(server().count("GET", u"/auth/password/status"_s), 1);
        if (!satisfied) {
            QVERIFY(shows(child<QLineEdit>(gate, u"passwordField"_s), gate));
            QVERIFY(shows(child<QLineEdit>(gate, u"passwordConfirmationField"_s), gate));
            // Both fields must hide what is typed, the confirmation no less than the first.
            QCOMPARE(child<QLineEdit>(gate, u"passwordField"_s)->echoMode(), QLineEdit::Password);
            QCOMPARE(child<QLineEdit>(gate, u"passwordConfirmationField"_s)->echoMode(), QLineEdit::Password);
            QVERIFY(!shows(child<QPushButton>(gate, u"passwordRetryButton"_s), gate));
            QVERIFY(shows(child<QPushButton>(gate, u"passwordSignOutButton"_s), gate));
        }
    }

    // A password that does not pass the check shows the message and sends nothing.
    void passwordCheckedBeforeSending_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        // Both fields agree, so the length is the one fault: nine characters where ten are needed.
        // The next row is long enough and differs only in the last digit.
        QTest::newRow("nine characters") << u"123456789"_s << u"123456789"_s;
        QTest::newRow("mismatch") << u"1234567890"_s << u"1234567899"_s;
        QTest::newRow("confirmation empty") << u"1234567890"_s << QString();
        // Nine UTF-16 units, counting the shadda as one, but 18 bytes in UTF-8. A length taken in
        // bytes would let this password through.
        QTest::newRow("nine arabic letters") << u"كلمةالسرّ"_s << u"كلمةالسرّ"_s;
    }
    void passwordCheckedBeforeSending() {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        server().onJson("GET", u"/auth/password/status"_s, 200, envelope(QJsonObject{{u"configured"_s, false}}));
        PasswordGate* gate = makePassword();
        QTRY_VERIFY(gate->isLoaded());
        type(child<QLineEdit>(gate, u"passwordField"_s), password);
        type(child<QLineEdit>(gate, u"passwordConfirmationField"_s), confirmation);
        QTest::mouseClick(child<QPushButton>(gate, u"passwordSaveButton"_s), Qt::LeftButton);
        // The check runs inside the click, so the message is there at once, with no waiting.
        QCOMPARE(gate->error(), kBadPassword);
        QCOMPARE(child<QLabel>(gate, u"passwordError"_s)->text(), kBadPassword);
        QVERIFY(!gate->isBusy());
        // Lets pending events run, so that a request queued by the click would have its chance to
        // start before the count is taken.
        QTest::qWait(0);
        QCOMPARE(server().count("POST", u"/auth/password"_s), 0);
        QVERIFY(!gate->isSatisfied());
    }

    void passwordSavedOpensTheApplication() {
        server().onJson("GET", u"/auth/password/status"_s, 200,
                        envelope(QJsonObject{{u"configured"_s, false}, {u"supported"_s, true}}));
        server().on("POST", u"/auth/password"_s, [](const HttpFake::Request&) {
            HttpFake::Reply reply = HttpFake::json(200, signInAnswer(u"u-7"_s));
            reply.delay = 150ms;
            return reply;
        });
        PasswordGate* gate = makePassword();
        QTRY_VERIFY(gate->isLoaded());
        auto* confirmation = child<QLineEdit>(gate, u"passwordConfirmationField"_s);
        // 13 characters, hyphens included, and the same in both fields, so the local check passes
        // and the request goes out.
        type(child<QLineEdit>(gate, u"passwordField"_s), u"كلمة-سر-طويلة"_s);
        type(confirmation, u"كلمة-سر-طويلة"_s);
        // Enter in the confirmation saves.
        QTest::keyClick(confirmation, Qt::Key_Return);
        QVERIFY(gate->isBusy());
        QVERIFY(shows(child<QProgressBar>(gate, u"passwordProgress"_s), gate));
        // Both buttons are locked while saving. A second save or a sign-out now would compete with
        // the session that the reply brings.
        QVERIFY(!child<QPushButton>(gate, u"passwordSaveButton"_s)->isEnabled());
        QVERIFY(!child<QPushButton>(gate, u"passwordSignOutButton"_s)->isEnabled());
        QTRY_VERIFY(gate->isSatisfied());
        QVERIFY(!gate->isBusy());
        QVERIFY(shows(gate->content(), gate));
        const auto posts = server().requestsTo("POST", u"/auth/password"_s);
        QCOMPARE(posts.size(), 1);
        // The password arrives as typed, so the Arabic letters and hyphens have come through the
        // JSON encoding unchanged.
        QCOMPARE(posts.first().json().toObject().value(u"password"_s).toString(), u"كلمة-سر-طويلة"_s);
        // The fresh session replaced the stored one.
        QVERIFY(_f->keychain.values.value(QString::fromLatin1(SecureStorageService::kSessionKey)).contains(u"a-u-7"_s));
        QCOMPARE(auth().status(), AuthStatus::authenticated);
    }

    void passwordSaveFailureShowsTheError() {
        server().onJson("GET", u"/auth/password/status"_s, 200, envelope(QJsonObject{{u"configured"_s, false}}));
        server().onJson("POST", u"/auth/password"_s, 400, failure(u" كلمة المرور ضعيفة. "_s));
        PasswordGate* gate = makePassword();
        QTRY_VERIFY(gate->isLoaded());
        // Ten characters, just enough for the local check, so the refusal has to come from the
        // server. Its message is trimmed like the one of the consent gate.
        type(child<QLineEdit>(gate, u"passwordField"_s), u"0123456789"_s);
        type(child<QLineEdit>(gate, u"passwordConfirmationField"_s), u"0123456789"_s);
        QTest::mouseClick(child<QPushButton>(gate, u"passwordSaveButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!gate->isBusy());
        QCOMPARE(gate->error(), u"كلمة المرور ضعيفة."_s);
        QVERIFY(!gate->isSatisfied());
        // The button is free again after the failure, so the user can correct the password and
        // save once more.
        QVERIFY(child<QPushButton>(gate, u"passwordSaveButton"_s)->isEnabled());
        QCOMPARE(server().count("POST", u"/auth/password"_s), 1);
    }

    void passwordStatusFailureOffersRetryAndSignOut() {
        // Slow, so that the loading state can be seen before the failure arrives.
        onSlow("GET", u"/auth/password/status"_s, 503, failure(u"الخدمة غير متاحة"_s));
        PasswordGate* gate = makePassword();
        auto* retry = child<QPushButton>(gate, u"passwordRetryButton"_s);
        auto* signOut = child<QPushButton>(gate, u"passwordSignOutButton"_s);
        QVERIFY(shows(child<QProgressBar>(gate, u"passwordProgress"_s), gate));
        QVERIFY(!shows(retry, gate));
        // Until the status is known the form stays hidden, both during loading and after the
        // failure below. Otherwise a user who already has a password could be asked for a new one.
        QVERIFY(!shows(child<QWidget>(gate, u"passwordForm"_s), gate));
        QTRY_VERIFY(!gate->isBusy());
        QCOMPARE(gate->error(), u"الخدمة غير متاحة"_s);
        QVERIFY(!shows(child<QProgressBar>(gate, u"passwordProgress"_s), gate));
        QVERIFY(!shows(child<QWidget>(gate, u"passwordForm"_s), gate));
        QVERIFY(shows(retry, gate));
        QVERIFY(shows(signOut, gate));
        QVERIFY(signOut->isEnabled());
        gate->resize(1280, 720);
        keepPicture(gate, u"gate-password-error-status"_s);

        server().onJson("GET", u"/auth/password/status"_s, 200, envelope(QJsonObject{{u"configured"_s, true}}));
        // The retry repeats the status request and not the whole sign-in. This answer says
        // configured, so the gate opens without showing the form.
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(gate->isSatisfied());
        QVERIFY(gate->error().isEmpty());
        QCOMPARE(server().count("GET", u"/auth/password/status"_s), 2);
    }

    void passwordSignOutSignsOut() {
        server().onJson("GET", u"/auth/password/status"_s, 200, envelope(QJsonObject{{u"configured"_s, false}}));
        PasswordGate* gate = makePassword();
        QTRY_VERIFY(gate->isLoaded());
        // Here signing out is offered without any error: the form itself shows the button, so a
        // user who does not want to set a password can still leave.
        QTest::mouseClick(child<QPushButton>(gate, u"passwordSignOutButton"_s), Qt::LeftButton);
        QTRY_COMPARE(auth().status(), AuthStatus::unauthenticated);
        QCOMPARE(server().count("POST", u"/auth/logout"_s), 1);
    }
};

// The gates inside the application: the notice lives for the whole run; the consent and password gates come
// and go with the signed-in user while the router view stays the same.
class TestAppGates : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpFake> _server;
    // The members below are built in this order in init and released in the reverse order in
    // cleanup. The later ones are made from the earlier ones.
    std::unique_ptr<engine::Engine> _engine;
    std::unique_ptr<FakeSecureStorage> _keychain;
    std::unique_ptr<Startup> _startup;
    // Per user id: has accepted the terms, has a password.
    QMap<QString, std::pair<bool, bool>> _accounts;

    // Asks the startup object each time, so nothing here keeps a root view beyond the Startup that
    // owns it.
    QuorvaneApp* root() { return _startup->rootView(); }
    AuthProvider& auth() { return _startup->auth(); }

    // Takes what follows the first "a-" in the header: "Bearer a-u-b" gives "u-b". A request
    // without a token gives an empty id, for which _accounts.value returns false for both flags.
    static QString userOf(const HttpFake::Request& request) {
        return QString::fromUtf8(request.headers.value("authorization")).section(u"a-"_s, 1);
    }
    // The scripted reply decides who signs in; the phone number and password sent are the same for
    // everyone. The function returns once the login is over, and the tests expect the new gates to
    // exist at that point.
    void signInAs(const QString& id) {
        _server->onJson("POST", u"/auth/password/login"_s, 200, signInAnswer(id));
        awaitTask(auth().loginWithPassword(u"772000001"_s, u"demo-pass-2025"_s));
    }
    // True when no branding refresh, notice load or gate request is running. Signed out there are
    // no gates and that part counts as settled; when there is a consent gate, there is a password
    // gate inside it.
    bool settled() {
        if (_startup->registry().get<BrandingProvider>().refreshesInFlight() > 0 ||
            root()->platformNotice()->isLoading())
            return false;
        return !root()->consentGate() || (!root()->consentGate()->isBusy() && !root()->passwordGate()->isBusy());
    }

private Q_SLOTS:
    void initTestCase() {
        loadApplicationFonts();
        qApp->setLayoutDirection(Qt::RightToLeft);
    }

    void init() {
        // "u-a" passes both gates at once, "u-b" is stopped by both. Rebuilt for each test,
        // because confirming the terms changes an entry.
        _accounts = {{u"u-a"_s, {true, true}}, {u"u-b"_s, {false, false}}};
        _server = std::make_unique<HttpFake>();
        _server->start();
        _server->onJson("GET", u"/platform/settings"_s, 200,
                        envelope(QJsonObject{{u"announcement"_s, u"صيانة مجدولة يوم الجمعة من 2 إلى 4 فجراً."_s}}));
        _server->onJson("POST", u"/auth/logout"_s, 200, QJsonObject{});
        // Looks the account up when the request arrives, so the answer depends on the token sent.
        // A gate that kept the previous user's token would get that user's answer.
        _server->on("GET", u"/legal"_s, [this](const HttpFake::Request& request) {
            return HttpFake::json(200, policy(u"2025.1"_s, _accounts.value(userOf(request)).first));
        });
        _server->on("POST", u"/legal/consent"_s, [this](const HttpFake::Request& request) {
            // Records the consent, so a later policy request from the same user reports it as
            // accepted.
            _accounts[userOf(request)].first = true;
            return HttpFake::data(QJsonObject{{u"accepted"_s, true}});
        });
        _server->on("GET", u"/auth/password/status"_s, [this](const HttpFake::Request& request) {
            return HttpFake::data(
                QJsonObject{{u"configured"_s, _accounts.value(userOf(request)).second}, {u"supported"_s, true}});
        });
        _engine = makeTestEngine();
        _keychain = std::make_unique<FakeSecureStorage>(*_engine);
        // The server is already started when its address is read here.
        _startup = std::make_unique<Startup>(*_engine, ApiConfig::fromSettings(_server->baseUrl()));
        // Run to its end before the test begins, so the root view, router and notice are there to
        // be used.
        awaitTask(_startup->run());
    }
    void cleanup() {
        // Requests still running refer to objects that the resets below destroy, so everything has
        // to come to rest first.
        QTRY_VERIFY(settled());
        // Reverse order of creation: the application goes before the keychain and engine it runs
        // on, and the server it talks to goes last.
        _startup.reset();
        _keychain.reset();
        _engine.reset();
        _server.reset();
    }

    void gatesFollowTheSignedInUser() {
        // Guarded pointers turn null if the object is deleted, so the checks below can tell a view
        // that survived from one that was rebuilt.
        QPointer<RouterView> view = root()->routerView();
        QPointer<PlatformNotice> notice = root()->platformNotice();
        QVERIFY(notice);
        QVERIFY(!root()->consentGate());
        // Signed out, the notice holds the router view directly, with no gate in between.
        QCOMPARE(view->parentWidget(), notice.data());
        QTRY_VERIFY(!notice->announcement().isEmpty());

        // A user who accepted and has a password sees the home page once both checks answered.
        signInAs(u"u-a"_s);
        QPointer<ConsentGate> first = root()->consentGate();
        QVERIFY(first);
        // The nesting from the inside out: the password gate holds the router view, the consent
        // gate holds the password gate, and the notice holds the consent gate.
        QCOMPARE(root()->passwordGate()->content(), view.data());
        QCOMPARE(first->content(), root()->passwordGate());
        QCOMPARE(notice->content(), first.data());
        QTRY_VERIFY(first->isSatisfied() && root()->passwordGate()->isSatisfied());
        QVERIFY(shows(view, root()));
        QCOMPARE(view->currentPage()->objectName(), u"TeacherDashboardScreen"_s);
        QCOMPARE(_server->count("GET", u"/legal"_s), 1);

        // Moving between pages keeps the gates.
        QTRY_VERIFY(settled());
        _startup->router().push(u"/teacher"_s);
        QCOMPARE(root()->consentGate(), first.data());

        // Signing out unwraps the router view; the old gates go.
        awaitTask(auth().logout());
        QVERIFY(!root()->consentGate());
        QVERIFY(!root()->passwordGate());
        // The root forgets its gates at once, but the old object may be deleted a little later,
        // hence the wait. The router view was inside it and must have been taken out before that.
        QTRY_VERIFY(!first);
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), notice.data());
        QVERIFY(shows(view, root()));

        // Another user gets fresh checks, around the same router view.
        signInAs(u"u-b"_s);
        ConsentGate* second = root()->consentGate();
        QVERIFY(second);
        QTRY_VERIFY(second->policy().has_value());
        QVERIFY(!second->isSatisfied());
        // The last policy request carries the token of "u-b", so the new gate asked for its own
        // user.
        QCOMPARE(_server->requestsTo("GET", u"/legal"_s).last().headers.value("authorization"), "Bearer a-u-b");
        QCOMPARE(root()->passwordGate()->content(), view.data());
        // The consent gate is closed and the view lies two gates deep, so it is hidden although it
        // still exists.
        QVERIFY(!shows(view, root()));
        QCOMPARE(root()->platformNotice(), notice.data());

        // Signing in as a third user straight away also renews the gates.
        QTRY_VERIFY(settled());
        // No logout in between this time, so the change of user alone has to replace the gates.
        signInAs(u"u-a"_s);
        // Compares addresses only; the old gate may already be gone, so second must not be used
        // beyond this.
        QVERIFY(root()->consentGate() != second);
        QTRY_VERIFY(root()->consentGate()->isSatisfied() && root()->passwordGate()->isSatisfied());
        QVERIFY(shows(view, root()));
    }

    // The two gate pages as a new user meets them, for looking at (QUORVANE_SCREENSHOTS=<dir>).
    void gatePagesForANewUser() {
        // A fixed size, so that the pictures can be compared from run to run.
        root()->resize(1280, 720);
        root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(root()));
        signInAs(u"u-b"_s);
        ConsentGate* consent = root()->consentGate();
        // Both gates load for this user at the same time, although the password page stays covered
        // until the terms are accepted. Waiting for both and for the announcement keeps
        // half-loaded pages out of the pictures.
        QTRY_VERIFY(consent->policy().has_value() && root()->passwordGate()->isLoaded());
        QTRY_VERIFY(!root()->platformNotice()->announcement().isEmpty());
        QVERIFY(shows(child<QWidget>(consent, u"consentPage"_s), root()));
        keepPicture(root(), u"gate-consent"_s);

        auto* agree = child<QCheckBox>(consent, u"consentAgree"_s);
        // With the right-to-left layout the tick box sits at the right end, so the click lands ten
        // pixels in from that edge. The other consent tests use click(), which does not depend on
        // the position.
        QTest::mouseClick(agree, Qt::LeftButton, {}, QPoint(agree->width() - 10, agree->height() / 2));
        QVERIFY(agree->isChecked());
        keepPicture(root(), u"gate-consent-ticked"_s);
        QTest::mouseClick(child<QPushButton>(consent, u"consentConfirmButton"_s), Qt::LeftButton);
        QTRY_VERIFY(consent->isSatisfied());
        PasswordGate* password = root()->passwordGate();
        // As soon as consent is given, the inner gate's page is what shows; its status was already
        // loaded.
        QVERIFY(shows(child<QWidget>(password, u"passwordPage"_s), root()));
        QCOMPARE(_accounts.value(u"u-b"_s).first, true);
        keepPicture(root(), u"gate-password"_s);

        // Three characters with no confirmation, so the local check refuses it and the message is
        // there when the click returns. No answer for saving is scripted, and none is needed.
        type(child<QLineEdit>(password, u"passwordField"_s), u"123"_s);
        QTest::mouseClick(child<QPushButton>(password, u"passwordSaveButton"_s), Qt::LeftButton);
        QCOMPARE(password->error(), kBadPassword);
        keepPicture(root(), u"gate-password-error"_s);
    }
};

// Written by hand because QTEST_MAIN runs a single test class and there are two here, sharing one
// application object.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    {
        // The block destroys the first test object before the second is made, and both before the
        // application they need.
        TestGates gates;
        // qExec returns 0 when all went well. Joining the results with "or" keeps any failure: 0
        // from one class and 2 from the other still give 2, so a clean second run cannot hide a
        // failed first one.
        status |= QTest::qExec(&gates, argc, argv);
    }
    {
        TestAppGates appGates;
        status |= QTest::qExec(&appGates, argc, argv);
    }
    return status;
}

#include "tst_gates.moc"
