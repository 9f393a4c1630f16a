// The page tour's driver (scripts/tour.sh runs it): the real application stack against the platform stand-in,
// with an in-memory keychain. For each run of lines naming the same account in the page list (tour_pages.h) it
// starts the application afresh, signs in with that demo account, opens each listed page and saves a picture of
// the window.
//
//   quorvane_tour --pages scripts/tour_pages.txt --out DIR --language ar|en
//
// The base URL and the CA to trust come from QUORVANE_API_BASE_URL and QUORVANE_CA_FILE.

#include "core/app/ui/quorvane_app.h"
#include "core/components/ui/bottom_sheet.h"
#include "core/components/ui/card_list_view.h"
#include "core/i18n/locale_provider.h"
#include "core/main/ui/startup.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "features/auth/state/auth_provider.h"
#include "features/live_classroom/models/live_classroom_args.h"
#include "features/live_classroom/state/classroom_provider.h"
#include "features/live_classroom/ui/board_canvas.h"
#include "features/live_classroom/ui/live_classroom_board_stage.h"
#include "features/notifications/ui/notifications_bell.h"
#include "host/plugins/pdf/pdf_plugin.h"
#include "tests/support/app_settled.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_file_picker.h"
#include "tests/support/fake_secure_storage.h"
#include "tests/support/pdf_samples.h"
#include "tests/tour/tour_pages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <cstdio>

namespace {

// Ends the process through qFatal on any failure, so main gets a list that was read whole and has
// no error to check.
QList<TourStop> readPages(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("tour: cannot read %s", qPrintable(file));
    QString error;
    const QList<TourStop> stops = parseTourPages(QString::fromUtf8(input.readAll()), &error);
    // The parser also returns the stops it read before a bad line, so the error text decides
    // failure here, not the size of the list.
    if (!error.isEmpty())
        qFatal("tour: %s: %s", qPrintable(file), qPrintable(error));
    return stops;
}

// Lets the pages load: event loop turns until nothing waits on the server, then a moment for the paint.
void settle(Startup& startup) {
    // Gives a click or navigation time to start its requests; without this the check below could
    // find nothing pending before anything was asked for.
    QTest::qWait(400);
    // Ten seconds at most. Reaching the limit is not an error: the function returns as usual, and
    // the page is pictured in whatever state it has reached.
    QDeadlineTimer limit(10000);
    while (!applicationSettled(startup) && !limit.hasExpired())
        QTest::qWait(50);
    QTest::qWait(600);
}

// The account is taken by value because a coroutine keeps its own copy of such a parameter across
// co_await, while `auth` is a reference and must outlive the task. The signed-out kind awaits
// nothing. A failed sign-in comes out as an exception, which main catches around awaitTask.
QCoro::Task<> signIn(AuthProvider& auth, TourAccount account) {
    const QString password = QStringLiteral("demo-pass-2025");
    switch (account.kind) {
    case TourAccount::Kind::signedOut:
        break;
    case TourAccount::Kind::phone:
        co_await auth.loginWithPassword(account.id, password);
        break;
    case TourAccount::Kind::academicId:
        co_await auth.studentPasswordLogin(account.id, password);
        break;
    case TourAccount::Kind::accessCode:
        co_await auth.redeemStudentAccessCode(account.id);
        break;
    }
}

// Makes a file name part from a route, an account or a page name. Slashes become underscores
// before the filter, which would otherwise drop them: "/exam-result" gives "_exam-result",
// "code:615204" gives "code615204", and the bare "/" gives "_start".
QString slug(const QString& path) {
    QString name = path;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")));
    return name == QLatin1String("_") ? QStringLiteral("_start") : name;
}

// The demo class that the demo teacher, student and supervisor share (the stand-in's seed).
QVariantMap demoClass() {
    // Used for a class stop that brings no JSON of its own.
    LiveClassroomArgs args;
    args.sessionId = QStringLiteral("cs-live-1");
    args.channelName = QStringLiteral("room-cs-live-1");
    return args.toExtra();
}

// The teacher's stage in `mode`, with something on it.
void showClassMode(Startup& startup, FakeFilePicker& picker, const QString& mode) {
    // The page is looked up once and used again after the chip's click has settled, so the click
    // has to change the stage within the same page.
    QWidget* page = startup.rootView()->routerView()->currentPage();
    auto* chip = page->findChild<QAbstractButton*>(QStringLiteral("modeChip_") + mode);
    if (!chip)
        qFatal("tour: no stage %s on the classroom page", qPrintable(mode));
    chip->click();
    // The new stage must be in place before the board or the upload button is looked for below.
    settle(startup);
    if (mode == QLatin1String("whiteboard")) {
        auto* board = page->findChild<BoardCanvas*>();
        const QRect surface = board->boardRect();
        // Turns fractions of the board's rectangle into widget pixels, so the drawing fits any
        // board size. With a 1000 by 500 board at (10, 20), at(0.6, 0.5) is (610, 270).
        const auto at = [&](double x, double y) {
            return QPoint(surface.left() + int(x * surface.width()), surface.top() + int(y * surface.height()));
        };
        // A triangle and a line under it.
        QTest::mousePress(board, Qt::LeftButton, {}, at(0.2, 0.7));
        // The last move returns to the point of the press, which closes the triangle within one
        // stroke.
        for (const QPoint point : {at(0.35, 0.25), at(0.5, 0.7), at(0.2, 0.7)})
            QTest::mouseMove(board, point);
        QTest::mouseRelease(board, Qt::LeftButton, {}, at(0.2, 0.7));
        // A new press after the release makes the line a stroke of its own.
        QTest::mousePress(board, Qt::LeftButton, {}, at(0.6, 0.5));
        QTest::mouseMove(board, at(0.85, 0.5));
        QTest::mouseRelease(board, Qt::LeftButton, {}, at(0.85, 0.5));
    } else if (mode == QLatin1String("pdf")) {
        const QByteArray pdf = samplePdf(3);
        // The picker's answer is set before the click that asks for a file.
        picker.setNextFile(PickedFile{QStringLiteral("درس الكسور.pdf"), pdf.size(), pdf});
        // Without an upload button the stage is pictured as it stands.
        if (auto* upload = page->findChild<QAbstractButton*>(QStringLiteral("uploadPdfButton")))
            upload->click();
    }
    settle(startup);
}

// On xcb the picture is taken from the screen, so it holds what the window really shows there.
// Elsewhere, or when that gives a null pixmap, the widget tree is rendered into a pixmap instead,
// which needs no visible window.
void save(QWidget* window, const QString& file) {
    QPixmap picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->windowHandle())
        picture = window->screen()->grabWindow(window->winId());
    if (picture.isNull())
        picture = window->grab();
    // QPixmap picks the format from the file's suffix, so callers must pass the name with ".png".
    if (!picture.save(file))
        qFatal("tour: cannot write %s", qPrintable(file));
    std::printf("tour: %s\n", qPrintable(file));
    // Piped output is buffered, and a later qFatal aborts without flushing it, so each line is
    // pushed out at once.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("pages"), QStringLiteral("The page list."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the pictures."), QStringLiteral("dir")});
    parser.addOption(
        {QStringLiteral("language"), QStringLiteral("ar or en."), QStringLiteral("code"), QStringLiteral("ar")});
    parser.process(app);
    const QList<TourStop> stops = readPages(parser.value(QStringLiteral("pages")));
    const QString language = parser.value(QStringLiteral("language"));
    QDir out(parser.value(QStringLiteral("out")));
    // Creates the output folder along with its missing parents; an existing folder is fine.
    out.mkpath(QStringLiteral("."));
    const ApiConfig config = ApiConfig::fromEnvironment();

    // Counts across all accounts, so the file names sort in the order of the tour.
    int number = 0;
    for (qsizetype first = 0; first < stops.size();) {
        const QString account = stops.at(first).account;
        // The run is [first, end). Only neighbouring lines are joined: student, student, teacher,
        // student makes three runs, and the student signs in twice.
        qsizetype end = first;
        while (end < stops.size() && stops.at(end).account == account)
            ++end;

        // The order of declaration matters: locals are destroyed in reverse, so the engine
        // outlives the keychain built on it.
        auto engine = makeTestEngine();
        FakeSecureStorage keychain(*engine);
        // The PDF renderer, as the host registers it (the class's PDF stage shows documents with it).
        host::registerPdfPlugin(engine->registrarFor(engine::channels::plugins::pdf));
        {
            // The inner block destroys the application before the keychain and the engine it runs
            // on.
            Startup startup(*engine, config);
            awaitTask(startup.run());
            // The file picker answers with a sample document (set before any page holds the picker).
            auto* picker = new FakeFilePicker;
            // The root view takes ownership; the raw pointer stays behind for showClassMode and is
            // valid only while the root view keeps this picker.
            startup.rootView()->setFilePicker(std::unique_ptr<FilePicker>(picker));
            // For "ar" the locale stays as the application started it.
            if (language != QLatin1String("ar"))
                awaitTask(startup.locale().setLocale(QLocale(language)));
            QWidget* root = startup.rootView();
            root->resize(1280, 720);
            root->show();
            if (!QTest::qWaitForWindowExposed(root))
                qWarning("tour: the window was not shown");
            try {
                // The optional has a value here, since parseTourPages refuses a line whose account
                // tourAccount does not know.
                awaitTask(signIn(startup.auth(), *tourAccount(account)));
            } catch (const std::exception& e) {
                // An account the client refuses (the administration's) is pictured where the refusal leaves it.
                std::printf("tour: signing in as %s failed: %s\n", qPrintable(account), e.what());
            }
            // Lets whatever the sign-in set off finish before the first stop navigates.
            settle(startup);
            for (qsizetype i = first; i < end; ++i) {
                const TourStop& stop = stops.at(i);
                const QString opened = stop.openedPage();
                const bool inClass = stop.action.startsWith(QLatin1String("class"));
                // With "open:NAME" the JSON belongs to the opened page, so the route itself is
                // entered without extras.
                QVariantMap extra = opened.isEmpty() ? stop.extra : QVariantMap();
                // JSON given on the line takes precedence over the demo class.
                if (inClass && extra.isEmpty())
                    extra = demoClass();
                startup.router().go(stop.path, extra);
                settle(startup);
                // Everything after the first colon is the mode: "class:whiteboard" gives
                // "whiteboard".
                if (stop.action.startsWith(QLatin1String("class:")))
                    showClassMode(startup, *picker, stop.action.section(QLatin1Char(':'), 1));
                // The path's slug brings its own leading underscore, so no separator stands before
                // it: picture 3, of "/exam-result" for "student", is "03_student_exam-result".
                QString name = QStringLiteral("%1_%2%3")
                                   .arg(++number, 2, 10, QLatin1Char('0'))
                                   .arg(slug(account), slug(stop.path));
                if (!opened.isEmpty()) {
                    // The route's page has settled by now, so the named page opens over a loaded
                    // one. For "teacher /teacher open:MyExamsScreen" the name ends as
                    // "teacher_teacher_MyExamsScreen".
                    startup.rootView()->routerView()->openPage(opened, stop.extra);
                    settle(startup);
                    name += QLatin1Char('_') + slug(opened);
                } else if (!stop.extra.isEmpty() && !inClass) {
                    // Two pictures of one page with different extras need different names.
                    name += QStringLiteral("_%1").arg(stop.line);
                }
                if (stop.action == QLatin1String("bell")) {
                    auto* bell = startup.rootView()->routerView()->currentPage()->findChild<NotificationsBell*>();
                    if (!bell)
                        qFatal("tour: no notifications bell on %s", qPrintable(stop.path));
                    bell->click();
                    settle(startup);
                    save(startup.rootView(), out.filePath(name + QStringLiteral("_notifications.png")));
                    // The sheet is searched for from the root view, not from the page. It is
                    // closed so that it does not stay over the next stop, and the wait below gives
                    // it time to go.
                    if (auto* sheet = startup.rootView()->findChild<BottomSheet*>())
                        QTest::keyClick(sheet, Qt::Key_Escape);
                    QTest::qWait(400);
                } else if (stop.action == QLatin1String("enter")) {
                    auto* list = startup.rootView()->routerView()->currentPage()->findChild<CardListView*>(
                        QStringLiteral("sessionsList"));
                    // Action 0 stands for the first class listed. A missing list or a refused
                    // action ends the tour, since the picture would not show a classroom.
                    if (!list || !list->triggerAction(0))
                        qFatal("tour: no class to enter on %s", qPrintable(stop.path));
                    settle(startup);
                    save(startup.rootView(), out.filePath(name + QStringLiteral("_classroom.png")));
                } else {
                    save(startup.rootView(), out.filePath(name + QStringLiteral(".png")));
                }
            }
            // A signed-out run, or one whose sign-in was refused, has no session to end. The
            // logout is awaited and settled while the application still exists.
            if (startup.auth().status() == AuthStatus::authenticated)
                awaitTask(startup.auth().logout());
            settle(startup);
        }
        first = end;
    }
    return 0;
}
