#include "host/font_setup.h"

#include "host/platform/platform_setup.h"

#include <QDir>
#include <QFontDatabase>
#include <QThread>
#include <cstdio>

namespace host {

FontSetup::FontSetup() {
    auto finished = std::make_shared<std::promise<void>>();
    _done = finished->get_future().share();
    _worker.reset(QThread::create([directory = _directory.get_future(), finished]() mutable {
        platform::prepareFontConfiguration();
        const QString path = directory.get();
        if (!path.isEmpty() && !platform::addFontDirectory(path)) {
            const QDir dir(path);
            const auto files =
                dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
            for (const QString& file : files) {
                if (QFontDatabase::addApplicationFont(dir.filePath(file)) < 0)
                    std::fprintf(stderr, "quorvane: cannot load the font %s\n", qPrintable(file));
            }
        }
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

void FontSetup::wait() {
    if (!_directoryGiven) {
        _directoryGiven = true;
        _directory.set_value({});
    }
    _worker->wait();
}

void FontSetup::registerBundledFonts(const QString& directory) {
    if (_directoryGiven)
        return;
    _directoryGiven = true;
    _directory.set_value(directory);
}

} // namespace host
