// The baseline: Qt PDF rendering the benchmark's pages directly, in a bare program, at the same size as the
// page view asks for (twice the page's own size). Prints one JSON line.

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPdfDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QBuffer buffer;
    buffer.setData(file.readAll());
    buffer.open(QIODevice::ReadOnly);

    QElapsedTimer clock;
    clock.start();
    QPdfDocument document;
    document.load(&buffer);
    const QImage first = document.render(0, (document.pagePointSize(0) * 2).toSize());
    const double openMs = clock.nsecsElapsed() / 1e6;
    if (document.status() != QPdfDocument::Status::Ready || first.isNull())
        return 1;

    std::vector<double> pages;
    for (int page = 2; page < 52; ++page) {
        clock.restart();
        const QImage image = document.render(page - 1, (document.pagePointSize(page - 1) * 2).toSize());
        pages.push_back(clock.nsecsElapsed() / 1e6);
        if (image.isNull())
            return 1;
    }
    std::sort(pages.begin(), pages.end());
    std::printf("{\"pageCount\":%d,\"openMs\":%.2f,\"pageMedianMs\":%.2f,\"pageWorstMs\":%.2f}\n", document.pageCount(),
                openMs, (pages[24] + pages[25]) / 2, pages.back());
    return 0;
}
