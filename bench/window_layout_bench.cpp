#include "window_layout_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_window.h"
#include "core/pages/open_book.h"
#include "core/pages/page_layout.h"
#include "core/pages/threaded_page_layout.h"
#include "core/shell/text_decoding.h"
#include "silent_prompts.h"
#include "ui/base/design_sizes.h"
#include "ui/base/twips.h"
#include "ui/pages/book_pages.h"
#include "ui/pages/page_metrics.h"
#include "ui/pages/text_layout_box.h"
#include "ui/shell/book_main_parts.h"

namespace tomelet::bench {
namespace {

// Runs each layout without events: the engine's own cost.
class QuietHooks : public PageLayoutHooks {
public:
    void pageMade(int, int) override {}
    bool letEventsRun() override { return true; }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Lets events run until the window manager has settled the window's size.
void settle(BookMain& main) {
    QSize last;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (main.size() != last) {
            last = main.size();
            quiet.restart();
        }
    }
}

// The ratio of the window to the engine it lays out with, the median of the rounds' own.
double measure(const char* name, BookMain& main, const QString& text, int rounds) {
    settle(main);
    parts(main).SizeAndPosition();
    QCoreApplication::processEvents();
    // The engine alone breaks its lines as the window does (word widths); the engine that lays out
    // every line is timed beside them for comparison.
    std::vector<double> window, engineThreaded, engineSingle, everyLineThreaded;
    int pages = 0;
    // The page size and font of the window, for the engine alone.
    parts(main).RTFPage().setText(text);
    parts(main).state().BookIsOpen = true;
    parts(main).pages().LoadPageArray();
    int lines = 0;
    QString spaces;
    parts(main).pages().GetPageDim(lines, spaces);
    auto* page0 = main.findChild<QPlainTextEdit*>(QStringLiteral("Page0"));
    auto* page2 = main.findChild<QPlainTextEdit*>(QStringLiteral("Page2"));
    const auto inWindow = [&] {
        parts(main).RTFPage().setText(text);
        parts(main).state().BookIsOpen = true;
        parts(main).state().BookIsListed = false;
        QElapsedTimer clock;
        clock.start();
        parts(main).pages().LoadPageArray();
        window.push_back(clock.nsecsElapsed() / 1e6);
    };
    const auto alone = [&](int threads, TextLayoutBox::Breaking breaking) {
        TextLayoutBox box = pageMeasuringBox(*page2, *page0, breaking);
        std::vector<QString> out;
        int count = 0;
        ThreadedPageLayoutEngine engine(box, out, count, threads);
        QuietHooks hooks;
        QString copy = text;
        QElapsedTimer clock;
        clock.start();
        engine.run(copy, lines, spaces, 0, hooks);
        std::vector<double>& times = breaking == TextLayoutBox::Breaking::EveryLine ? everyLineThreaded
                                     : threads == 1                                 ? engineSingle
                                                                                    : engineThreaded;
        times.push_back(clock.nsecsElapsed() / 1e6);
    };
    // Each goes first in every other round, so that neither gains from what the other left warm.
    // The two of a round run within a fraction of a second of each other, so their ratio is little
    // moved by what else the machine does, which changes from round to round.
    std::vector<double> roundRatios;
    for (int r = 0; r < rounds; ++r) {
        constexpr TextLayoutBox::Breaking kWindowsOwn = TextLayoutBox::Breaking::WordWidths;
        if (r % 2 == 0) {
            inWindow();
            alone(layoutThreadCount(), kWindowsOwn);
        } else {
            alone(layoutThreadCount(), kWindowsOwn);
            inWindow();
        }
        if (engineThreaded.back() > 0) roundRatios.push_back(window.back() / engineThreaded.back());
        alone(1, kWindowsOwn);
        alone(layoutThreadCount(), TextLayoutBox::Breaking::EveryLine);
    }
    pages = parts(main).book().PageCount();
    if (roundRatios.empty()) roundRatios.push_back(0);
    const double w = median(window), t = median(engineThreaded), s = median(engineSingle),
                 e = median(everyLineThreaded);
    auto* left = main.findChild<QPlainTextEdit*>(QStringLiteral("Page0"));
    std::printf(
        "%-14s window %4d x %-4d page %3d x %-3d %5d pages  window %8.1f ms  engine (%d threads) %8.1f ms  "
        "ratio %.2f (of the rounds' own: median %.2f, %.2f to %.2f)"
        "  (single-thread engine %8.1f ms, ratio %.2f; every-line engine threaded %8.1f ms, ratio %.2f)\n",
        name, main.width(), main.height(), left->width(), left->height(), pages, w, layoutThreadCount(), t,
        t > 0 ? w / t : 0, median(roundRatios), *std::min_element(roundRatios.begin(), roundRatios.end()),
        *std::max_element(roundRatios.begin(), roundRatios.end()), s, s > 0 ? w / s : 0, e,
        e > 0 ? w / e : 0);
    return median(roundRatios);
}

}  // namespace

void windowLayoutReport(const QString& bookPath, int rounds) {
    QFile file(bookPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("window layout: %s is missing (the shared corpus is not there)\n", qPrintable(bookPath));
        return;
    }
    const QString text = decodeText(file.readAll());
    std::printf("\nLayout in the shown main window (%s), median of %d:\n",
                qPrintable(QGuiApplication::platformName()), rounds);
    SilentPrompts prompts;
    BookMain main(prompts);
    bench::showMaximised(main);
    const double open = measure("maximised", main, text, rounds);
    main.showNormal();
    main.resize(toPixels(kDesignWidth), toPixels(kDesignHeight));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const double unmaximise = measure("designed size", main, text, rounds);
    main.hide();
    std::printf(
        "re-layout in the real window / the engine it lays out with (word widths, %d threads), median of the "
        "rounds: open (maximised) %.2f, unmaximise (designed size) %.2f (goal 1.3 or less)\n",
        layoutThreadCount(), open, unmaximise);
}

}  // namespace tomelet::bench
