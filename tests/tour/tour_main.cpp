// The page tour's driver (scripts/tour.sh runs it): the real application stack against the platform stand-in,
// with an in-memory keychain. For each role of the page list it starts the application afresh, signs in as that
// role's demo account, opens each listed page and saves a picture of the window.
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

struct Stop {
    QString role; // "public" (signed out), "student", "parent", "teacher", "supervisor"
    QString path; // the route to go to
    // "", "bell" (opens the notifications sheet), "enter" (enters the first class listed); "class" joins the demo
    // live class, "class:MODE" also switches the teacher's stage to MODE (camera, whiteboard with a few strokes,
    // pdf with a sample document)
    QString action;
};

QList<Stop> readPages(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("tour: cannot read %s", qPrintable(file));
    QList<Stop> stops;
    QTextStream lines(&input);
    while (!lines.atEnd()) {
        const QString line = lines.readLine().section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")));
        stops << Stop{parts.value(0), parts.value(1), parts.value(2)};
    }
    return stops;
}

// Lets the pages load: event loop turns until nothing waits on the server, then a moment for the paint.
void settle(Startup& startup) {
    QTest::qWait(400);
    QDeadlineTimer limit(10000);
    while (!applicationSettled(startup) && !limit.hasExpired())
        QTest::qWait(50);
    QTest::qWait(600);
}

QCoro::Task<> signIn(AuthProvider& auth, QString role) {
    const QString password = QStringLiteral("demo-pass-2025");
    if (role == QLatin1String("student"))
        co_await auth.studentPasswordLogin(QStringLiteral("QRV-100001"), password);
    else if (role == QLatin1String("parent"))
        co_await auth.loginWithPassword(QStringLiteral("771000001"), password);
    else if (role == QLatin1String("teacher"))
        co_await auth.loginWithPassword(QStringLiteral("772000001"), password);
    else if (role == QLatin1String("supervisor"))
        co_await auth.loginWithPassword(QStringLiteral("773000001"), password);
}

QString slug(const QString& path) {
    QString name = path;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")));
    return name == QLatin1String("_") ? QStringLiteral("_start") : name;
}

// The demo class that the demo teacher, student and supervisor share (the stand-in's seed).
QVariantMap demoClass() {
    QVariantMap extra;
    extra.insert(QStringLiteral("sessionId"), QStringLiteral("cs-live-1"));
    extra.insert(QStringLiteral("channelName"), QStringLiteral("room-cs-live-1"));
    return extra;
}

// The teacher's stage in `mode`, with something on it.
void showClassMode(Startup& startup, FakeFilePicker& picker, const QString& mode) {
    QWidget* page = startup.rootView()->routerView()->currentPage();
    auto* chip = page->findChild<QAbstractButton*>(QStringLiteral("modeChip_") + mode);
    if (!chip)
        qFatal("tour: no stage %s on the classroom page", qPrintable(mode));
    chip->click();
    settle(startup);
    if (mode == QLatin1String("whiteboard")) {
        auto* board = page->findChild<BoardCanvas*>();
        const QRect surface = board->boardRect();
        const auto at = [&](double x, double y) {
            return QPoint(surface.left() + int(x * surface.width()), surface.top() + int(y * surface.height()));
        };
        // A triangle and a line under it.
        QTest::mousePress(board, Qt::LeftButton, {}, at(0.2, 0.7));
        for (const QPoint point : {at(0.35, 0.25), at(0.5, 0.7), at(0.2, 0.7)})
            QTest::mouseMove(board, point);
        QTest::mouseRelease(board, Qt::LeftButton, {}, at(0.2, 0.7));
        QTest::mousePress(board, Qt::LeftButton, {}, at(0.6, 0.5));
        QTest::mouseMove(board, at(0.85, 0.5));
        QTest::mouseRelease(board, Qt::LeftButton, {}, at(0.85, 0.5));
    } else if (mode == QLatin1String("pdf")) {
        const QByteArray pdf = samplePdf(3);
        picker.setNextFile(PickedFile{QStringLiteral("درس الكسور.pdf"), pdf.size(), pdf});
        if (auto* upload = page->findChild<QAbstractButton*>(QStringLiteral("uploadPdfButton")))
            upload->click();
    }
    settle(startup);
}

void save(QWidget* window, const QString& file) {
    QPixmap picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->windowHandle())
        picture = window->screen()->grabWindow(window->winId());
    if (picture.isNull())
        picture = window->grab();
    if (!picture.save(file))
        qFatal("tour: cannot write %s", qPrintable(file));
    std::printf("tour: %s\n", qPrintable(file));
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
    const QList<Stop> stops = readPages(parser.value(QStringLiteral("pages")));
    const QString language = parser.value(QStringLiteral("language"));
    QDir out(parser.value(QStringLiteral("out")));
    out.mkpath(QStringLiteral("."));
    const ApiConfig config = ApiConfig::fromEnvironment();

    int number = 0;
    for (qsizetype first = 0; first < stops.size();) {
        const QString role = stops.at(first).role;
        qsizetype end = first;
        while (end < stops.size() && stops.at(end).role == role)
            ++end;

        auto engine = makeTestEngine();
        FakeSecureStorage keychain(*engine);
        // The PDF renderer, as the host registers it (the class's PDF stage shows documents with it).
        host::registerPdfPlugin(engine->registrarFor(engine::channels::plugins::pdf));
        {
            Startup startup(*engine, config);
            awaitTask(startup.run());
            // The file picker answers with a sample document (set before any page holds the picker).
            auto* picker = new FakeFilePicker;
            startup.rootView()->setFilePicker(std::unique_ptr<FilePicker>(picker));
            if (language != QLatin1String("ar"))
                awaitTask(startup.locale().setLocale(QLocale(language)));
            QWidget* root = startup.rootView();
            root->resize(1280, 720);
            root->show();
            if (!QTest::qWaitForWindowExposed(root))
                qWarning("tour: the window was not shown");
            if (role != QLatin1String("public"))
                awaitTask(signIn(startup.auth(), role));
            for (qsizetype i = first; i < end; ++i) {
                const Stop& stop = stops.at(i);
                const bool inClass = stop.action.startsWith(QLatin1String("class"));
                startup.router().go(stop.path, inClass ? demoClass() : QVariantMap());
                settle(startup);
                if (stop.action.startsWith(QLatin1String("class:")))
                    showClassMode(startup, *picker, stop.action.section(QLatin1Char(':'), 1));
                const QString name =
                    QStringLiteral("%1_%2%3").arg(++number, 2, 10, QLatin1Char('0')).arg(role, slug(stop.path));
                if (stop.action == QLatin1String("bell")) {
                    auto* bell = startup.rootView()->routerView()->currentPage()->findChild<NotificationsBell*>();
                    if (!bell)
                        qFatal("tour: no notifications bell on %s", qPrintable(stop.path));
                    bell->click();
                    settle(startup);
                    save(startup.rootView(), out.filePath(name + QStringLiteral("_notifications.png")));
                    if (auto* sheet = startup.rootView()->findChild<BottomSheet*>())
                        QTest::keyClick(sheet, Qt::Key_Escape);
                    QTest::qWait(400);
                } else if (stop.action == QLatin1String("enter")) {
                    auto* list = startup.rootView()->routerView()->currentPage()->findChild<CardListView*>(
                        QStringLiteral("sessionsList"));
                    if (!list || !list->triggerAction(0))
                        qFatal("tour: no class to enter on %s", qPrintable(stop.path));
                    settle(startup);
                    save(startup.rootView(), out.filePath(name + QStringLiteral("_classroom.png")));
                } else {
                    save(startup.rootView(), out.filePath(name + QStringLiteral(".png")));
                }
            }
            if (startup.auth().status() == AuthStatus::authenticated)
                awaitTask(startup.auth().logout());
            settle(startup);
        }
        first = end;
    }
    return 0;
}
