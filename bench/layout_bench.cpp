// The page layout engine over the QTextLayout measuring box against one plain QTextLayout pass over
// the same text (each paragraph laid out once, at the same width, in the same font and text
// option): the least any exact paginator must do. Run without arguments it prints the side-by-side
// comparison, the time until the first two pages exist, and the memory the layout adds, then the
// index searches against plain QString::indexOf passes (index_bench.cpp), then runs
// the Google Benchmark cases (of this and the other files of bench/). See README.md.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QApplication>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/opening/text_decoding.h"
#include "core/pages/page_layout.h"
#include "index_bench.h"
#include "ui/pages/page_metrics.h"
#include "ui/pages/text_layout_box.h"

namespace tomelet::bench {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The page the reader shows in a window of about 1000 x 700 pixels: 472 x 655 pixels, a frame of one
// pixel, the document margin of four.
constexpr int kPageWidth = 472;
constexpr int kPageHeight = 655;
qreal g_lineWidth = kPageWidth - 2 * 1 - 2 * 4;

struct Setup {
    QString text;
    QFont font;  // the measuring box's font
    qreal lineWidth = g_lineWidth;
    int linesPerPage = 0;
    QString spaces = QStringLiteral("                         ");
};

QString loadBook(const QString& path, qsizetype prefix) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr,
                     "cannot read %s (the benchmarks lay out books of the shared corpus, "
                     "../shared/corpus beside the checkout; --book=PATH names another)\n",
                     qPrintable(path));
        std::exit(2);
    }
    QString text = decodeText(file.readAll());
    if (prefix > 0 && prefix < text.size()) text.truncate(prefix);
    return text;
}

Setup makeSetup(const QString& path, qsizetype prefix) {
    Setup setup;
    setup.text = loadBook(path, prefix);
    // The design font: the system's sans-serif face at 8.25 points, measured as the reader does.
    QFont upright(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    upright.setPointSizeF(8.25);
    QFont italic = upright;
    italic.setItalic(true);
    setup.font = measuringFont(italic, upright);
    // A label's height for "ABCDE" is the height of the font's metrics.
    setup.linesPerPage = linesPerPageFor(kPageHeight, QFontMetrics(upright).height());
    return setup;
}

bool isParagraphBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

class TimingHooks : public PageLayoutHooks {
  public:
    explicit TimingHooks(Clock::time_point start) : m_start(start) {}
    void pageMade(int pageCount, int) override {
        if (pageCount == 2) firstTwoPages = millisecondsSince(m_start);
        if (trackMemory) {
            const struct mallinfo2 info = mallinfo2();
            peakHeap = std::max(peakHeap, info.uordblks + info.hblkhd);
        }
    }
    bool letEventsRun() override { return true; }

    double firstTwoPages = -1;
    bool trackMemory = false;
    size_t peakHeap = 0;

  private:
    Clock::time_point m_start;
};

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

long residentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * 4096;
}

}  // namespace

// The two measured runs. Not inlined, so that callgrind can collect inside them alone
// (bench/callgrind_ratio.sh).
[[gnu::noinline]] int measuredEngineRun(const Setup& setup, std::vector<QString>& pages, TimingHooks& hooks) {
    TextLayoutBox box(setup.font, setup.lineWidth);
    int pageCount = 0;
    PageLayoutEngine engine(box, pages, pageCount);
    QString text = setup.text;
    engine.run(text, setup.linesPerPage, setup.spaces, 0, hooks);
    return pageCount;
}

namespace {

qint64 plainPass(const Setup& setup) {
    QTextLayout layout;
    layout.setFont(setup.font);
    layout.setTextOption(TextLayoutBox::plainTextOption());
    const QChar* data = setup.text.constData();
    const qsizetype size = setup.text.size();
    qint64 lines = 0;
    qsizetype start = 0;
    while (true) {
        qsizetype end = start;
        while (end < size && !isParagraphBreak(data[end])) ++end;
        if (end == start) {
            ++lines;  // an empty paragraph is one line
        } else {
            layout.setText(QString::fromRawData(data + start, end - start));
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(setup.lineWidth);
                ++lines;
            }
            layout.endLayout();
        }
        if (end == size) break;
        start = end + (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

}  // namespace

[[gnu::noinline]] qint64 measuredPassRun(const Setup& setup) { return plainPass(setup); }

namespace {

// The font engines and glyph caches are made before anything is measured.
void warmUp(const Setup& setup) {
    Setup small = setup;
    small.text = setup.text.left(3000);
    plainPass(small);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(const QString& path, int rounds) {
    const Setup setup = makeSetup(path, 0);
    std::printf("Book: %s, %lld characters; font %s %.2f pt%s; lines %.0f px wide, %d lines a page\n",
                qPrintable(path.section(u'/', -1)), static_cast<long long>(setup.text.size()),
                qPrintable(setup.font.family()), setup.font.pointSizeF(),
                setup.font.italic() ? " italic" : "", setup.lineWidth, setup.linesPerPage);

    // The first layout in the process: font engines and caches are made on the way.
    double coldFirstPages = 0;
    {
        std::vector<QString> pages;
        const Clock::time_point start = Clock::now();
        TimingHooks hooks(start);
        measuredEngineRun(setup, pages, hooks);
        coldFirstPages = hooks.firstTwoPages;
    }

    // What a layout adds to the heap and to the resident set, the pages kept.
    size_t heapAdded = 0;
    size_t peakAdded = 0;
    long residentAdded = 0;
    int pageCount = 0;
    {
        malloc_trim(0);
        const size_t heapBefore = heapInUse();
        const long residentBefore = residentBytes();
        std::vector<QString> pages;
        TimingHooks hooks(Clock::now());
        hooks.trackMemory = true;
        pageCount = measuredEngineRun(setup, pages, hooks);
        heapAdded = heapInUse() - heapBefore;
        peakAdded = std::max(hooks.peakHeap, heapInUse()) - heapBefore;
        residentAdded = residentBytes() - residentBefore;
    }

    std::vector<double> engineTimes;
    std::vector<double> passTimes;
    std::vector<double> firstPages;
    qint64 passLines = 0;
    const auto runEngine = [&] {
        std::vector<QString> pages;
        const Clock::time_point start = Clock::now();
        TimingHooks hooks(start);
        measuredEngineRun(setup, pages, hooks);
        engineTimes.push_back(millisecondsSince(start));
        firstPages.push_back(hooks.firstTwoPages);
    };
    const auto runPass = [&] {
        const Clock::time_point start = Clock::now();
        passLines = measuredPassRun(setup);
        passTimes.push_back(millisecondsSince(start));
    };
    std::printf("\n%-6s %14s %14s %18s\n", "round", "engine (ms)", "pass (ms)", "first 2 pages (ms)");
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, and in turns first, so that drift in the machine's speed falls on both.
        if (round % 2 == 0) {
            runEngine();
            runPass();
        } else {
            runPass();
            runEngine();
        }
        std::printf("%-6d %14.1f %14.1f %18.3f\n", round + 1, engineTimes.back(), passTimes.back(),
                    firstPages.back());
    }
    const double engineMedian = median(engineTimes);
    const double passMedian = median(passTimes);
    const double textBytes = 2.0 * static_cast<double>(setup.text.size());
    std::printf("\nmedian: engine %.1f ms (%d pages), plain QTextLayout pass %.1f ms (%lld lines)\n",
                engineMedian, pageCount, passMedian, static_cast<long long>(passLines));
    std::printf("ratio of medians, engine / pass: %.3f (goal 1.25 or less)\n", engineMedian / passMedian);
    std::printf(
        "first two pages: median %.3f ms, in the first layout of the process %.3f ms (goal under 3 ms)\n",
        median(firstPages), coldFirstPages);
    std::printf(
        "memory the layout adds, pages kept: heap %.2f MB = %.3f x the text's UTF-16 size (goal under "
        "1.5);\n",
        heapAdded / 1e6, heapAdded / textBytes);
    std::printf("  heap at its peak during the layout %.2f MB = %.3f x; resident set %.2f MB = %.3f x\n\n",
                peakAdded / 1e6, peakAdded / textBytes, residentAdded / 1e6, residentAdded / textBytes);
    std::fflush(stdout);
}

// One run of one side on a prefix of the book, for instruction counts under callgrind.
int runOnce(const QString& path, qsizetype prefix, bool engineOnly) {
    const Setup setup = makeSetup(path, prefix);
    warmUp(setup);
    if (engineOnly) {
        std::vector<QString> pages;
        TimingHooks hooks(Clock::now());
        const int count = measuredEngineRun(setup, pages, hooks);
        std::printf("engine: %d pages from %lld characters\n", count,
                    static_cast<long long>(setup.text.size()));
    } else {
        const qint64 lines = measuredPassRun(setup);
        std::printf("pass: %lld lines from %lld characters\n", static_cast<long long>(lines),
                    static_cast<long long>(setup.text.size()));
    }
    return 0;
}

QString g_bookPath = QStringLiteral(TOMELET_CORPUS_DIR "/books/pg2600-war-and-peace.txt");

const Setup& prefixSetup() {
    static const Setup setup = [] {
        Setup s = makeSetup(g_bookPath, 300000);
        warmUp(s);
        return s;
    }();
    return setup;
}

void BM_LayoutEngine(benchmark::State& state) {
    const Setup& setup = prefixSetup();
    for (auto _ : state) {
        std::vector<QString> pages;
        TimingHooks hooks(Clock::now());
        benchmark::DoNotOptimize(measuredEngineRun(setup, pages, hooks));
    }
    state.SetItemsProcessed(state.iterations() * setup.text.size());
}
BENCHMARK(BM_LayoutEngine)->Unit(benchmark::kMillisecond);

void BM_TextLayoutPass(benchmark::State& state) {
    const Setup& setup = prefixSetup();
    for (auto _ : state) benchmark::DoNotOptimize(measuredPassRun(setup));
    state.SetItemsProcessed(state.iterations() * setup.text.size());
}
BENCHMARK(BM_TextLayoutPass)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tomelet::bench

int main(int argc, char** argv) {
    using namespace tomelet::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // widgets too: the display benchmark shows real pages

    // Our own flags; the rest go to Google Benchmark.
    qsizetype prefix = 0;
    int rounds = 5;
    bool engineOnly = false;
    bool passOnly = false;
    bool skipReport = false;
    bool indexOnly = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--prefix=", 0) == 0) {
            prefix = std::stoll(arg.substr(9));
        } else if (arg.rfind("--rounds=", 0) == 0) {
            rounds = std::max(1, std::stoi(arg.substr(9)));
        } else if (arg.rfind("--line-width=", 0) == 0) {
            g_lineWidth = std::stod(arg.substr(13));
        } else if (arg.rfind("--book=", 0) == 0) {
            g_bookPath = QString::fromStdString(arg.substr(7));
        } else if (arg == "--engine-only") {
            engineOnly = true;
        } else if (arg == "--pass-only") {
            passOnly = true;
        } else if (arg == "--no-report") {
            skipReport = true;
        } else if (arg == "--index-only") {
            indexOnly = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (engineOnly || passOnly) return runOnce(g_bookPath, prefix > 0 ? prefix : 300000, engineOnly);
    if (indexOnly) {
        indexReport(g_bookPath, rounds);
        return 0;
    }
    if (!skipReport) {
        report(g_bookPath, rounds);
        indexReport(g_bookPath, rounds);
    }

    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
