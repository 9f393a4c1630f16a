// The PDF page view under load: a 300-page document opened in PdfBytesView and 50 pages turned one after the
// other, through the PDF plug-in as the application uses it. Measures the time from asking for a page to that
// page painted, and the longest time the UI thread was busy without coming back to its event loop.
//
//   bench_pdf --write FILE   writes the benchmark document
//   bench_pdf FILE           measures; prints one JSON line (PDF_BENCH_TRACE=1: every stall over 4 ms)

#include "bench/pdf/sample_document.h"
#include "core/components/ui/pdf_bytes_view.h"
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/pdf/pdf_plugin.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFirstPage = 2;
constexpr int kTurns = 50;

// The longest stretch between the event loop waking up and going back to wait.
class StallWatch {
public:
    StallWatch() {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { _awake = _clock.nsecsElapsed(); });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (_awake >= 0 && _on) {
                const qint64 busy = _clock.nsecsElapsed() - _awake;
                _longest = std::max(_longest, busy);
                if (qEnvironmentVariableIsSet("PDF_BENCH_TRACE") && busy > 4'000'000)
                    std::fprintf(stderr, "stall %.1f ms at %.1f ms\n", busy / 1e6, _clock.nsecsElapsed() / 1e6);
            }
            _awake = -1;
        });
        _clock.start();
    }
    // From now on; the work the caller does before its next wait counts.
    void start() {
        _on = true;
        _longest = 0;
        _awake = _clock.nsecsElapsed();
    }
    double longestMs() const { return _longest / 1e6; }

private:
    QElapsedTimer _clock;
    qint64 _awake = -1;
    qint64 _longest = 0;
    bool _on = false;
};

// Runs the event loop until the view has painted `page`.
double waitForPage(PdfBytesView& view, int page, const QElapsedTimer& since) {
    QEventLoop loop;
    double ms = -1;
    const auto connection = QObject::connect(&view, &PdfBytesView::pageShown, [&](int shown) {
        if (shown == page) {
            ms = since.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    if (!view.errorText().isEmpty() || ms < 0) {
        std::fprintf(stderr, "bench_pdf: page %d did not show\n", page);
        std::exit(1);
    }
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--write")) {
        QFile out(args.at(2));
        if (!out.open(QIODevice::WriteOnly) || out.write(benchDocument(300)) < 0)
            return 1;
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench_pdf --write FILE | bench_pdf FILE\n");
        return 2;
    }
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();

    engine::Engine engine({});
    host::registerPdfPlugin(engine.registrarFor(engine::channels::plugins::pdf));
    QWidget window;
    window.resize(1280, 720);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new PdfBytesView(engine.methodChannel(engine::channels::pdf));
    layout->addWidget(view);
    window.show();
    StallWatch stalls;
    QCoreApplication::processEvents();

    stalls.start();
    QElapsedTimer clock;
    clock.start();
    view->setBytes(bytes);
    const double openMs = waitForPage(*view, 1, clock);
    const int pageCount = view->pageCount();

    std::vector<double> pages;
    for (int page = kFirstPage; page < kFirstPage + kTurns; ++page) {
        clock.restart();
        if (qEnvironmentVariableIsSet("PDF_BENCH_TRACE"))
            std::fprintf(stderr, "page %d\n", page);
        view->setPage(page);
        pages.push_back(waitForPage(*view, page, clock));
    }
    const double stall = stalls.longestMs();
    std::printf("{\"pageCount\":%d,\"openMs\":%.2f,\"pageMedianMs\":%.2f,\"pageWorstMs\":%.2f,\"stallMs\":%.2f}\n",
                pageCount, openMs, median(pages), *std::max_element(pages.begin(), pages.end()), stall);
    delete view; // closes the document while the plug-in is still there
    return 0;
}
