#include "host/font_setup.h"

#include "host/platform/platform_setup.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QObject>
#include <QThread>
#include <QWidget>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>

namespace host {
namespace {

Q_LOGGING_CATEGORY(lcFonts, "quorvane.fonts")

using platform::FontConfiguration;

QStringList fontFiles(const QDir& dir, QDir::SortFlags order) {
    return dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, order);
}

// Text laid out before the system's fonts joined is laid out again.
void tellEveryWidgetItsFontChanged() {
    const auto widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        QEvent changed(QEvent::FontChange);
        QCoreApplication::sendEvent(widget, &changed);
    }
}

} // namespace

// What the first worker set up; read on the UI thread once `done()` is ready.
struct FontSetup::Stage {
    QString directory;
    bool bundledOnly = false; // the system's fonts are still to join
};

// Between the later worker and the UI thread: the worker waits until the UI thread has made the full
// configuration current, or until the set-up is being waited for, which cancels the change.
struct FontSetup::Handoff {
    enum class State { pending, swapped, cancelled };
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::pending;

    void settle(State to) {
        {
            std::lock_guard lock(mutex);
            if (state != State::pending)
                return;
            state = to;
        }
        changed.notify_all();
    }
    State await() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return state != State::pending; });
        return state;
    }
};

FontSetup::FontSetup()
    : _stage(std::make_shared<Stage>())
    , _context(std::make_unique<QObject>()) {
    auto finished = std::make_shared<std::promise<void>>();
    _done = finished->get_future().share();
    _worker.reset(QThread::create([directory = _directory.get_future(), finished, stage = _stage]() mutable {
        // The system's rules for drawing the bundled fonts are read while the application object is made; the fonts
        // join once it exists. The rules that map families join with the system's fonts, after the first frame.
        FontConfiguration first = FontConfiguration::load(FontConfiguration::Rules::rendering);
        const QString path = directory.get();
        if (path.isEmpty()) {
            FontConfiguration::build({}, FontConfiguration::Fonts::bundledAndSystem).makeCurrent();
        } else if (first && first.addFonts(path, FontConfiguration::Fonts::bundledOnly)) {
            first.makeCurrent();
            stage->bundledOnly = true;
        } else {
            // The folder cannot join a configuration: its files join the toolkit's list beside the system's fonts.
            FontConfiguration::build({}, FontConfiguration::Fonts::bundledAndSystem).makeCurrent();
            const QDir dir(path);
            for (const QString& file : fontFiles(dir, QDir::Name)) {
                if (QFontDatabase::addApplicationFont(dir.filePath(file)) < 0)
                    std::fprintf(stderr, "quorvane: cannot load the font %s\n", qPrintable(file));
            }
        }
        stage->directory = path;
        // Reads the fonts into the toolkit's list now rather than at the first text.
        if (!path.isEmpty())
            (void)QFontDatabase::families();
        finished->set_value();
    }));
    _worker->setObjectName(QStringLiteral("font setup"));
    _worker->start();
}

FontSetup::~FontSetup() {
    wait();
}

void FontSetup::registerBundledFonts(const QString& directory) {
    if (_directoryGiven)
        return;
    _directoryGiven = true;
    _directory.set_value(directory);
}

void FontSetup::addSystemFonts(std::function<void()> finished) {
    if (_laterAsked || !_context || !_directoryGiven)
        return;
    _laterAsked = true;
    _done.wait();
    if (!_stage->bundledOnly)
        return;
    const QDir bundled(_stage->directory);
    // The toolkit drops its list of fonts when an application font is removed, and only then: a bundled file,
    // the smallest that loads, is added a second time to be removed.
    QStringList smallestFirst;
    for (const QString& file : fontFiles(bundled, QDir::Size | QDir::Reversed))
        smallestFirst << bundled.filePath(file);
    if (smallestFirst.isEmpty())
        return;
    auto handoff = std::make_shared<Handoff>();
    _handoff = handoff;
    QObject* context = _context.get(); // outlives the worker: wait() ends it first
    _later.reset(QThread::create([directory = _stage->directory, smallestFirst, handoff, context,
                                  finished = std::move(finished)] {
        const FontConfiguration full = FontConfiguration::build(directory, FontConfiguration::Fonts::bundledAndSystem);
        if (!full) {
            qCWarning(lcFonts) << "the system's fonts could not be added; the bundled fonts stay alone";
            return;
        }
        QMetaObject::invokeMethod(
            context,
            [full, smallestFirst, handoff] {
                int id = -1;
                for (auto file = smallestFirst.cbegin(); id < 0 && file != smallestFirst.cend(); ++file)
                    id = QFontDatabase::addApplicationFont(*file);
                if (id < 0 || !QFontDatabase::removeApplicationFont(id)) {
                    qCWarning(lcFonts) << "the toolkit kept its list of fonts; the bundled fonts stay alone";
                    handoff->settle(Handoff::State::cancelled);
                    return;
                }
                // The toolkit's list is gone and nothing has listed the fonts since: the new configuration is the
                // one it lists next.
                full.makeCurrent();
                handoff->settle(Handoff::State::swapped);
            },
            Qt::QueuedConnection);
        if (handoff->await() != Handoff::State::swapped)
            return;
        (void)QFontDatabase::families();
        QMetaObject::invokeMethod(
            context,
            [finished] {
                tellEveryWidgetItsFontChanged();
                if (finished)
                    finished();
            },
            Qt::QueuedConnection);
    }));
    _later->setObjectName(QStringLiteral("system fonts"));
    _later->start();
}

void FontSetup::wait() {
    if (!_directoryGiven) {
        _directoryGiven = true;
        _directory.set_value({});
    }
    _worker->wait();
    if (_later) {
        _handoff->settle(Handoff::State::cancelled);
        _later->wait();
    }
    // Whatever the later worker posted meanwhile is dropped with its context.
    _context.reset();
}

} // namespace host
