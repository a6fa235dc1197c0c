// The page layout engine over the QTextLayout measuring box against one plain QTextLayout pass over
// the same text (each paragraph laid out once, at the same width, in the same font and text
// option): the least any exact paginator must do. Run without arguments it prints the side-by-side
// comparison, the time until the first two pages exist, and the memory the layout adds, then the
// index searches against plain QString::indexOf passes (index_bench.cpp), then runs
// the Google Benchmark cases (of this and the other files of bench/). See README.md.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.h"
#include "book_loading_bench.h"
#include "core/pages/hyphenation.h"
#include "core/pages/page_layout.h"
#include "core/pages/threaded_page_layout.h"
#include "core/shell/text_decoding.h"
#include "index_bench.h"
#include "joined_lines_bench.h"
#include "ui/pages/page_metrics.h"
#include "ui/pages/text_layout_box.h"
#include "ui/pages/text_layout_line_breaker.h"
#include "window_layout_bench.h"

namespace tomelet::bench {

namespace {

// The page the reader shows in a window of about 1000 x 700 pixels: 472 x 655 pixels, a frame of one
// pixel, the document margin of four.
constexpr int kPageWidth = 472;
constexpr int kPageHeight = 655;
// 472 - 2 - 8 = 462 pixels. It is not constexpr because --line-width replaces it in main() before
// the first Setup is made.
qreal g_lineWidth = kPageWidth - 2 * 1 - 2 * 4;

// The input shared by the engine runs and the plain passes, so that they break the same text in
// the same font at the same width. The runs take it by const reference and hand the engines a
// local copy of the text.
struct Setup {
    QString text;
    QFont font;  // the measuring box's font
    // Read when a Setup is constructed, so a Setup made after the flags are parsed has the width
    // of --line-width.
    qreal lineWidth = g_lineWidth;
    // Needed by the page engines alone; plainPass() counts lines without pages, so the parts made
    // in parallelPass() leave it at 0.
    int linesPerPage = 0;
    QString spaces = QStringLiteral("                         ");
};

// Returns the decoded book, cut to `prefix` UTF-16 units; a prefix of 0, or one past the end,
// keeps the whole text. An unreadable file ends the process with exit code 2, so callers need no
// error path.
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
    // Counted after decoding, so the cut falls on a number of characters and not of bytes. It
    // takes no notice of paragraphs: the last one may be left incomplete.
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
    // Lines are broken with this font, made from both faces, while the lines per page below come
    // from the upright face alone.
    setup.font = measuringFont(italic, upright);
    // A label's height for "ABCDE" is the height of the font's metrics.
    setup.linesPerPage = linesPerPageFor(kPageHeight, QFontMetrics(upright).height());
    return setup;
}

// Fields of /proc/self/status and /proc/self/smaps_rollup, in bytes (-1 when missing).
struct Resident {
    long peak = -1;       // VmHWM: the peak resident set since resetPeakResident()
    long anonymous = -1;  // RssAnon: memory of the process's own (every thread's)
    long file = -1;       // RssFile: mapped files (fonts, libraries)
    // The proportional set size, in which a page mapped N times counts 1/N at each mapping, so a font file
    // that every thread's FreeType maps counts once.
    long pss = -1;      // Pss
    long pssFile = -1;  // Pss_File
};

// Reads "Name: N kB" lines of a /proc file into the fields named, in bytes.
void readKilobyteFields(const char* path, std::initializer_list<std::pair<const char*, long*>> fields) {
    FILE* file = std::fopen(path, "r");
    // The fields keep the -1 they started with, which the callers read as unknown.
    if (!file) return;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        for (const auto& [name, into] : fields) {
            // The colon right after the name is part of the match: for "Pss" the line "Pss_File:
            // 12 kB" agrees in three characters but has '_' next, so it is passed over. For
            // "Pss_File" it matches and stores 12 * 1024 = 12288.
            const size_t length = std::strlen(name);
            long kilobytes = 0;
            if (std::strncmp(line, name, length) == 0 && line[length] == ':' &&
                std::sscanf(line + length + 1, " %ld kB", &kilobytes) == 1)
                *into = kilobytes * 1024;
        }
    }
    std::fclose(file);
}

// One sample from two /proc files. Where smaps_rollup cannot be opened, the two proportional
// fields stay -1 and the other three are still filled.
Resident residentNow() {
    Resident r;
    readKilobyteFields("/proc/self/status",
                       {{"VmHWM", &r.peak}, {"RssAnon", &r.anonymous}, {"RssFile", &r.file}});
    readKilobyteFields("/proc/self/smaps_rollup", {{"Pss", &r.pss}, {"Pss_File", &r.pssFile}});
    return r;
}

// Collects timings, and on request memory peaks, from inside a running layout: the engines report
// pages and event chances to it through the PageLayoutHooks calls. One object serves one run,
// because its peaks and its first-pages time are not reset.
class TimingHooks : public PageLayoutHooks {
public:
    explicit TimingHooks(Clock::time_point start) : m_start(start) {}
    void pageMade(int pageCount, int) override {
        // Equality keeps the time of the second page alone; a text of fewer than two pages leaves
        // the -1.
        if (pageCount == 2) firstTwoPages = millisecondsSince(m_start);
        if (trackMemory) {
            const struct mallinfo2 info = mallinfo2();
            // glibc counts blocks it got by mmap in hblkhd and not in uordblks, so large buffers
            // would be missed without the sum.
            peakHeap = std::max(peakHeap, info.uordblks + info.hblkhd);
            // Reading /proc is far slower than mallinfo2(), so it is done at pages 16, 32, 48 and
            // so on. A peak between two samples can be missed, and a layout under 16 pages takes
            // no sample here; measureMemory() adds a last one after the run.
            if (pageCount % 16 == 0) {
                const Resident now = residentNow();
                peakAnonymous = std::max(peakAnonymous, now.anonymous);
                peakFile = std::max(peakFile, now.file);
                peakPss = std::max(peakPss, now.pss);
                peakPssFile = std::max(peakPssFile, now.pssFile);
            }
        }
    }
    bool letEventsRun() override {
        // The longest stretch of layout work between two chances for the window to handle events.
        const Clock::time_point now = Clock::now();
        // The first stretch runs from the start of the layout, as m_last begins at m_start. What
        // follows the last call is not counted.
        longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
        return true;
    }

    double firstTwoPages = -1;
    // Off in the timed runs, where the sampling in pageMade() would be counted as layout time.
    bool trackMemory = false;
    size_t peakHeap = 0;
    long peakAnonymous = -1;
    long peakFile = -1;
    long peakPss = -1;
    long peakPssFile = -1;
    double longestGap = 0;

private:
    Clock::time_point m_start;
    // Relies on m_start being declared above it: members are initialised in the order of
    // declaration.
    Clock::time_point m_last = m_start;
};

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Starts the peak resident set again from the resident set now; false when it cannot.
bool resetPeakResident() {
    // Writing "5" to clear_refs makes the kernel set VmHWM back to the present resident set.
    // Without it the peak would be that of the process so far, earlier layouts included.
    FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs) return false;
    const bool done = std::fputs("5", refs) >= 0;
    // The text may leave the stdio buffer only at fclose(), so a refused write can show there.
    // Closing comes first in the condition so that the file is closed even when fputs() failed.
    return std::fclose(refs) == 0 && done;
}

// statm counts in pages, the resident ones in its second field: 1000 pages give 4,096,000 bytes.
// The result is 0 when the file cannot be read.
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
    // Box and engine are made anew inside the run, so their construction is part of the measured
    // time and no state passes from one run to the next.
    TextLayoutBox box(setup.font, setup.lineWidth);
    int pageCount = 0;
    PageLayoutEngine engine(box, pages, pageCount);
    QString text = setup.text;
    // The engine was given `pages` and `pageCount` when it was constructed, and the count is read
    // from the local after the run.
    engine.run(text, setup.linesPerPage, setup.spaces, 0, hooks);
    return pageCount;
}

// The number of threads including the caller's. --threads replaces it, with 1 as the least; it is
// read at the start of each run, so it has to be set before measuring begins.
int g_threads = layoutThreadCount();

[[gnu::noinline]] int measuredThreadedRun(const Setup& setup, std::vector<QString>& pages, TimingHooks& hooks,
                                          LineBreakStats* stats = nullptr) {
    TextLayoutBox box(setup.font, setup.lineWidth);
    int pageCount = 0;
    ThreadedPageLayoutEngine engine(box, pages, pageCount, g_threads);
    QString text = setup.text;
    engine.run(text, setup.linesPerPage, setup.spaces, 0, hooks);
    // Copied here because the engine, and its statistics with it, is gone when the function
    // returns.
    if (stats) *stats = engine.lastStats();
    return pageCount;
}

namespace {

// Counts the lines of the text by walking from break to break. In "ab\r\n\r\ncd" it finds "ab" at
// 0, steps over both characters of the break to 4, counts the empty paragraph there, steps to 6
// and lays out "cd": three lines if both words fit the width. One QTextLayout is used for the
// whole text, so that its set-up is not paid for again with each paragraph.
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
        // This also covers a text that ends in a break, and an empty text, which counts as one
        // line.
        if (end == start) {
            ++lines;  // an empty paragraph is one line
        } else {
            // The string is a view of the book without a copy, so setup.text must stay alive and
            // unchanged during the pass.
            layout.setText(QString::fromRawData(data + start, end - start));
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width has to be set before the next createLine(), because it decides how
                // much text this line takes and so where the next one starts. An invalid line
                // means the paragraph is used up.
                line.setLineWidth(setup.lineWidth);
                ++lines;
            }
            layout.endLayout();
        }
        // Tested before stepping on, since data[end] may not be read at the end of the text.
        if (end == size) break;
        // "\r\n" is one break; taken as two it would add an empty line after each paragraph of
        // such a file.
        start = end + (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

}  // namespace

[[gnu::noinline]] qint64 measuredPassRun(const Setup& setup) { return plainPass(setup); }

// The plain pass split into g_threads equal runs of paragraphs, each in a thread of its own with
// its own copy of the font: what the machine's free cores can do right now, without pages, order or
// hand-over. A yardstick for the threaded engine on a machine that others share.
qint64 parallelPass(const Setup& setup) {
    const qsizetype size = setup.text.size();
    const QChar* data = setup.text.constData();
    std::vector<qsizetype> cuts{0};
    for (int i = 1; i < g_threads; ++i) {
        // The aim is an equal share, moved on to the next paragraph start. With 1000 characters
        // and 4 threads the aims are 250, 500 and 750; if the first paragraph ends at 600 with one
        // break, the first cut is 601, and the second search starts there instead of at 500.
        // Taking the maximum keeps the cuts in ascending order, so no part has a negative length.
        qsizetype at = std::max(cuts.back(), size * i / g_threads);
        while (at < size && !isParagraphBreak(data[at])) ++at;
        while (at < size && isParagraphBreak(data[at])) ++at;
        // The cut lies behind the whole run of breaks, so a "\r\n" is not divided between two
        // threads. In a text with few paragraphs several cuts can equal the size, which leaves
        // empty parts.
        cuts.push_back(at);
    }
    cuts.push_back(size);
    // Sized before the threads start: each writes its own element, so no lock is needed and the
    // vector is not moved under them.
    std::vector<qint64> lines(static_cast<size_t>(g_threads), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < g_threads; ++i) {
        Setup part;
        part.font = setup.font;
        // Copies of a QFont share their data until one is changed. Flipping a flag is sure to be a
        // change and so separates this copy; the next line puts the old strategy back. Without the
        // pair the threads would work on shared font data.
        part.font.setStyleStrategy(QFont::StyleStrategy(setup.font.styleStrategy() ^ QFont::PreferQuality));
        part.font.setStyleStrategy(setup.font.styleStrategy());
        part.lineWidth = setup.lineWidth;
        const size_t k = static_cast<size_t>(i);
        // Again a view of the book's text, valid because the threads are joined before this
        // function returns.
        part.text = QString::fromRawData(data + cuts[k], cuts[k + 1] - cuts[k]);
        // The part is captured by value since the local one ends with this turn of the loop.
        threads.emplace_back([part, &lines, k] { lines[k] = plainPass(part); });
    }
    // The counts may be read only after this; joining is also what makes the threads' writes
    // visible here.
    for (std::thread& thread : threads) thread.join();
    qint64 total = 0;
    for (qint64 n : lines) total += n;
    return total;
}

namespace {

// The font engines and glyph caches are made before anything is measured.
void warmUp(const Setup& setup) {
    // Keeps the font and width of the real run, so that the caches filled are the ones it will
    // use. runOnce() and prefixSetup() call this; report() does not, because it wants the cold
    // first layout.
    Setup small = setup;
    small.text = setup.text.left(3000);
    plainPass(small);
}

// What a layout adds to the heap and to the resident set, the pages kept.
struct MemoryUse {
    size_t heapAdded = 0;
    size_t peakAdded = 0;
    long residentAdded = 0;
    // This and the four fields below are -1 when the kernel did not supply the numbers;
    // printMemory() then leaves their lines out.
    long peakResidentAdded = -1;
    long peakAnonymousAdded = -1;
    long peakFileAdded = -1;
    long peakPssAdded = -1;
    long peakPssFileAdded = -1;
    int pageCount = 0;
};

// `run` takes the page vector and the hooks and returns the number of pages. The state before it
// is subtracted from the state after it and from the peaks the hooks saw.
template <typename Run>
MemoryUse measureMemory(Run run) {
    MemoryUse use;
    // Hands freed memory back to the system. Otherwise a layout could fill pages left resident by
    // an earlier run, and the resident set would seem to grow by less than it uses.
    malloc_trim(0);
    const size_t heapBefore = heapInUse();
    const long residentBefore = residentBytes();
    // Comes before the `before` sample and the run, so that VmHWM afterwards belongs to this
    // layout.
    const bool peakKnown = resetPeakResident();
    const Resident before = residentNow();
    // Declared here and not inside the run, so that the finished pages still exist when the final
    // sizes are taken.
    std::vector<QString> pages;
    TimingHooks hooks(Clock::now());
    hooks.trackMemory = true;
    use.pageCount = run(pages, hooks);
    const Resident after = residentNow();
    if (before.pss >= 0) {
        // The sample after the run takes part in the maximum because the hooks look at page 16 at
        // the earliest and may have missed the end.
        use.peakPssAdded = std::max(hooks.peakPss, after.pss) - before.pss;
        use.peakPssFileAdded = std::max(hooks.peakPssFile, after.pssFile) - before.pssFile;
    }
    if (before.anonymous >= 0) {
        use.peakAnonymousAdded = std::max(hooks.peakAnonymous, after.anonymous) - before.anonymous;
        use.peakFileAdded = std::max(hooks.peakFile, after.file) - before.file;
    }
    use.heapAdded = heapInUse() - heapBefore;
    use.peakAdded = std::max(hooks.peakHeap, heapInUse()) - heapBefore;
    use.residentAdded = residentBytes() - residentBefore;
    // Without a successful reset the peak could come from an earlier run, so the field stays -1.
    if (peakKnown) use.peakResidentAdded = after.peak - residentBefore;
    return use;
}

// `textBytes` is the text at two bytes a character, and megabytes are millions of bytes: for
// 3,000,000 characters, 7.5 MB of added heap is 7.5 / 6 = 1.25 times the text.
void printMemory(const char* what, const MemoryUse& use, double textBytes) {
    std::printf(
        "memory the %s layout adds, pages kept: heap %.2f MB = %.3f x the text's UTF-16 size (goal under "
        "1.5);\n",
        what, use.heapAdded / 1e6, use.heapAdded / textBytes);
    std::printf("  heap at its peak during the layout %.2f MB = %.3f x; resident set %.2f MB = %.3f x\n",
                use.peakAdded / 1e6, use.peakAdded / textBytes, use.residentAdded / 1e6,
                use.residentAdded / textBytes);
    if (use.peakResidentAdded >= 0)
        std::printf("  resident set at its peak during the layout %.2f MB = %.3f x\n",
                    use.peakResidentAdded / 1e6, use.peakResidentAdded / textBytes);
    if (use.peakAnonymousAdded >= 0)
        std::printf(
            "  of it, at the peaks sampled: the process's own memory (every thread's) %.2f MB = %.3f x; "
            "mapped files "
            "(the fonts each thread's FreeType maps) %.2f MB\n",
            use.peakAnonymousAdded / 1e6, use.peakAnonymousAdded / textBytes, use.peakFileAdded / 1e6);
    if (use.peakPssAdded >= 0)
        std::printf(
            "  proportional set at its peak (a page mapped by several threads counted once) %.2f MB = %.3f x "
            "(goal under 1.5); of it mapped files %.2f MB\n",
            use.peakPssAdded / 1e6, use.peakPssAdded / textBytes, use.peakPssFileAdded / 1e6);
}

// The first number of /proc/loadavg, the average over the last minute; -1 when it cannot be read.
// It lets a reader judge how busy the machine was.
double loadAverage() {
    double load = -1;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = -1;
        std::fclose(file);
    }
    return load;
}

// The order matters: the cold layouts come first, as they can happen once in a process, then the
// memory runs, whose sampling would spoil timings, and then the timed rounds.
void report(const QString& path, int rounds) {
    const Setup setup = makeSetup(path, 0);
    std::printf("Book: %s, %lld characters; font %s %.2f pt%s; lines %.0f px wide, %d lines a page\n",
                qPrintable(path.section(u'/', -1)), static_cast<long long>(setup.text.size()),
                qPrintable(setup.font.family()), setup.font.pointSizeF(),
                setup.font.italic() ? " italic" : "", setup.lineWidth, setup.linesPerPage);
    std::printf("Threaded engine: %d threads (the caller's one of them); load average %.2f at the start\n",
                g_threads, loadAverage());

    // The first layouts in the process: font engines and caches are made on the way (the workers'
    // threads make their own in every layout).
    double coldFirstPages = 0;
    double coldThreadedFirstPages = 0;
    {
        // The scope frees these pages before the next layout starts.
        std::vector<QString> pages;
        TimingHooks hooks(Clock::now());
        measuredEngineRun(setup, pages, hooks);
        coldFirstPages = hooks.firstTwoPages;
    }
    {
        std::vector<QString> pages;
        TimingHooks hooks(Clock::now());
        measuredThreadedRun(setup, pages, hooks);
        // The single-thread run above has already warmed the caller's thread, so this is cold for
        // the threaded engine and not for the process.
        coldThreadedFirstPages = hooks.firstTwoPages;
    }

    const MemoryUse engineMemory = measureMemory([&](std::vector<QString>& pages, TimingHooks& hooks) {
        return measuredEngineRun(setup, pages, hooks);
    });
    const MemoryUse threadedMemory = measureMemory([&](std::vector<QString>& pages, TimingHooks& hooks) {
        return measuredThreadedRun(setup, pages, hooks);
    });

    std::vector<double> engineTimes;
    std::vector<double> threadedTimes;
    std::vector<double> passTimes;
    std::vector<double> parallelTimes;
    std::vector<double> firstPages;
    std::vector<double> engineGaps;
    std::vector<double> threadedFirstPages;
    std::vector<double> threadedGaps;
    std::vector<double> threadedWaits;
    LineBreakStats stats;
    qint64 passLines = 0;
    const auto runEngine = [&] {
        std::vector<QString> pages;
        // The hooks get the same start as the total, so the time to two pages and the whole time
        // count from one moment. The total is taken before `pages` is destroyed, which keeps
        // freeing them out of it.
        const Clock::time_point start = Clock::now();
        TimingHooks hooks(start);
        measuredEngineRun(setup, pages, hooks);
        engineTimes.push_back(millisecondsSince(start));
        firstPages.push_back(hooks.firstTwoPages);
        engineGaps.push_back(hooks.longestGap);
    };
    const auto runThreaded = [&] {
        std::vector<QString> pages;
        const Clock::time_point start = Clock::now();
        TimingHooks hooks(start);
        // `stats` is overwritten each round: the table row shows this round's values, and the
        // longest wait is kept apart for the median.
        measuredThreadedRun(setup, pages, hooks, &stats);
        threadedTimes.push_back(millisecondsSince(start));
        threadedFirstPages.push_back(hooks.firstTwoPages);
        threadedGaps.push_back(hooks.longestGap);
        threadedWaits.push_back(std::chrono::duration<double, std::milli>(stats.longestWait).count());
    };
    const auto runPass = [&] {
        // Times the single pass and then the split pass, one after the other, so that they do not
        // compete for cores. The line count of the split pass is dropped; its time is what is
        // wanted.
        Clock::time_point start = Clock::now();
        passLines = measuredPassRun(setup);
        passTimes.push_back(millisecondsSince(start));
        start = Clock::now();
        parallelPass(setup);
        parallelTimes.push_back(millisecondsSince(start));
    };
    std::printf("\n%-6s %12s %14s %12s %13s %15s %13s\n", "round", "engine (ms)", "threaded (ms)",
                "pass (ms)", "first 2 (ms)", "threaded 2 (ms)", "chunks w/c/h");
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, and in turns first, so that drift in the machine's speed falls on all.
        switch (round % 3) {
            // Over three rounds each side runs once first, once second and once last. With the
            // default of five rounds, the last two repeat the first two orders.
            case 0:
                runEngine();
                runThreaded();
                runPass();
                break;
            case 1:
                runPass();
                runEngine();
                runThreaded();
                break;
            default:
                runThreaded();
                runPass();
                runEngine();
                break;
        }
        std::printf("%-6d %12.1f %14.1f %12.1f %13.3f %15.3f %7d/%d/%d  waited %d times, %.1f ms\n",
                    round + 1, engineTimes.back(), threadedTimes.back(), passTimes.back(), firstPages.back(),
                    threadedFirstPages.back(), stats.chunksFromWorkers, stats.chunksByCaller,
                    stats.chunksHelped, stats.waits,
                    std::chrono::duration<double, std::milli>(stats.totalWait).count());
    }
    // Medians, so that one round disturbed by other work on the machine does not shift the
    // figures.
    const double engineMedian = median(engineTimes);
    const double threadedMedian = median(threadedTimes);
    const double passMedian = median(passTimes);
    const double parallelMedian = median(parallelTimes);
    const double textBytes = 2.0 * static_cast<double>(setup.text.size());
    std::printf(
        "\nmedian: engine %.1f ms (%d pages), threaded engine %.1f ms, plain QTextLayout pass %.1f ms (%lld "
        "lines)\n",
        engineMedian, engineMemory.pageCount, threadedMedian, passMedian, static_cast<long long>(passLines));
    // An engine median of 250 ms against a pass of 200 ms gives 1.250, just within the goal; for
    // the threaded engine 70 ms would give 0.350.
    std::printf("ratio of medians, engine / pass: %.3f (goal 1.25 or less)\n", engineMedian / passMedian);
    std::printf(
        "ratio of medians, threaded / pass: %.3f (goal 0.35 or less on 8 threads); threaded / engine %.3f\n",
        threadedMedian / passMedian, threadedMedian / engineMedian);
    std::printf(
        "the plain pass split over %d threads: median %.1f ms; threaded engine / that %.3f (the cost of "
        "pages, order and hand-over on the cores free now)\n",
        g_threads, parallelMedian, threadedMedian / parallelMedian);
    std::printf(
        "first two pages: median %.3f ms, in the first layout of the process %.3f ms (goal under 3 ms)\n",
        median(firstPages), coldFirstPages);
    std::printf("first two pages, threaded: median %.3f ms, in its first layout %.3f ms (goal under 3 ms)\n",
                median(threadedFirstPages), coldThreadedFirstPages);
    std::printf(
        "the caller's longest wait for a worker %.3f ms; longest stretch between two event runs: engine %.3f "
        "ms, threaded %.3f ms (medians of the rounds)\n",
        median(threadedWaits), median(engineGaps), median(threadedGaps));
    // A check on the comparison itself: timings of two engines that paginate differently would not
    // be comparable. The counts come from the memory runs, and the text of the pages is not
    // compared.
    if (threadedMemory.pageCount != engineMemory.pageCount)
        std::printf("PAGE COUNTS DIFFER: engine %d, threaded %d\n", engineMemory.pageCount,
                    threadedMemory.pageCount);
    printMemory("single-thread", engineMemory, textBytes);
    printMemory("threaded", threadedMemory, textBytes);
    std::printf("\n");
    // Piped output is buffered, so the flush makes the report visible before the next long step.
    std::fflush(stdout);
}

double processCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The breaker that measures each word once against the one that lays out every line, each in one
// thread and threaded: the threaded engine as it was (QTextLayout on every line, at most 8 threads)
// against the word widths on every core. Wall and process CPU time of a whole layout, medians of
// the rounds, interleaved.
void wordWidthReport(const QString& path, int rounds) {
    const Setup setup = makeSetup(path, 0);
    const int before = std::min(layoutThreadCount(), 8);
    const int now = g_threads;
    struct Variant {
        const char* name;
        TextLayoutBox::Breaking breaking;
        int threads;
        std::vector<double> wall, cpu;
        // Time to the first two pages, and the caller's longest stretch between two event runs.
        std::vector<double> firstTwo, longestGap;
        int pages = 0;
        std::vector<QString> firstPages;
        LineBreakStats stats{};
    };
    Variant variants[] = {
        {"every line, 1 thread", TextLayoutBox::Breaking::EveryLine, 1, {}, {}, {}, {}, 0, {}, {}},
        {"every line, threaded (before)",
         TextLayoutBox::Breaking::EveryLine,
         before,
         {},
         {},
         {},
         {},
         0,
         {},
         {}},
        {"word widths, 1 thread", TextLayoutBox::Breaking::WordWidths, 1, {}, {}, {}, {}, 0, {}, {}},
        {"word widths, threaded", TextLayoutBox::Breaking::WordWidths, now, {}, {}, {}, {}, 0, {}, {}}};
    std::printf("Word widths: %s, %d threads before, %d now\n", qPrintable(path.section(u'/', -1)), before,
                now);
    for (int round = 0; round <= rounds; ++round) {
        for (size_t k = 0; k < std::size(variants); ++k) {
            Variant& v = variants[(k + static_cast<size_t>(round)) % std::size(variants)];
            TextLayoutBox box(setup.font, setup.lineWidth, TextLayoutBox::plainTextOption(),
                              TextLayoutLineBreaker::kPlainTextMargin, v.breaking);
            std::vector<QString> pages;
            int pageCount = 0;
            QString text = setup.text;
            TimingHooks hooks(Clock::now());
            const double cpuStart = processCpuMilliseconds();
            const Clock::time_point start = Clock::now();
            if (v.threads > 1) {
                ThreadedPageLayoutEngine engine(box, pages, pageCount, v.threads);
                engine.run(text, setup.linesPerPage, setup.spaces, 0, hooks);
                v.stats = engine.lastStats();
            } else {
                PageLayoutEngine(box, pages, pageCount).run(text, setup.linesPerPage, setup.spaces, 0, hooks);
            }
            const double wall = millisecondsSince(start);
            const double cpu = processCpuMilliseconds() - cpuStart;
            // The first round warms the caches of the process up and is not counted.
            if (round > 0) {
                v.wall.push_back(wall);
                v.cpu.push_back(cpu);
                v.firstTwo.push_back(hooks.firstTwoPages);
                v.longestGap.push_back(hooks.longestGap);
            }
            v.pages = pageCount;
            pages.resize(static_cast<size_t>(pageCount));
            if (v.firstPages.empty()) v.firstPages = std::move(pages);
        }
    }
    const Variant& reference = variants[1];
    for (const Variant& v : variants) {
        std::printf("  %-30s wall %8.1f ms (%.3f x)  cpu %8.1f ms (%.3f x)  %d pages%s\n", v.name,
                    median(v.wall), median(v.wall) / median(reference.wall), median(v.cpu),
                    median(v.cpu) / median(reference.cpu), v.pages,
                    v.firstPages == variants[0].firstPages ? "" : "  PAGES DIFFER");
        std::printf("  %-30s first two pages %.3f ms, longest stretch between event runs %.2f ms\n", "",
                    median(v.firstTwo), median(v.longestGap));
        // Where a threaded layout's caller lost time: chunks it broke itself, and its stays with
        // chunks a worker was still breaking (in the last round).
        if (v.threads > 1)
            std::printf("  %-30s chunks by the caller %d of %d, waits %d, longest %.2f ms, in all %.2f ms\n",
                        "", v.stats.chunksByCaller, v.stats.chunksByCaller + v.stats.chunksFromWorkers,
                        v.stats.waits, std::chrono::duration<double, std::milli>(v.stats.longestWait).count(),
                        std::chrono::duration<double, std::milli>(v.stats.totalWait).count());
    }
    std::printf(
        "  goals: word widths threaded at most 0.35 x the wall and 0.4 x the cpu of every line threaded\n\n");
    std::fflush(stdout);
}

// One paragraph of 5 MB (the book's lines joined, nothing else): the caller breaks it itself, in
// pieces; what matters is that the window is never kept waiting long.
void reportHugeParagraph(const QString& path) {
    Setup setup = makeSetup(path, 0);
    QString text = setup.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    while (text.size() < 5 * 1024 * 1024 / 2) text += u' ' + text;
    // 2,621,440 characters of two bytes are 5 MB. The loop above doubles the text with a space
    // between the halves: 1,000,000 becomes 2,000,001, then 4,000,003, which is cut here.
    text.truncate(5 * 1024 * 1024 / 2);
    setup.text = text;
    double times[2];
    double gaps[2];
    int counts[2];
    LineBreakStats stats;
    // Index 0 is the single-thread engine and index 1 the threaded one, in the three arrays alike.
    // `stats` is filled by the second run alone.
    for (int threaded = 0; threaded < 2; ++threaded) {
        std::vector<QString> pages;
        const Clock::time_point start = Clock::now();
        TimingHooks hooks(start);
        counts[threaded] = threaded ? measuredThreadedRun(setup, pages, hooks, &stats)
                                    : measuredEngineRun(setup, pages, hooks);
        times[threaded] = millisecondsSince(start);
        gaps[threaded] = hooks.longestGap;
    }
    std::printf(
        "One paragraph of %lld characters (5 MB): engine %.1f ms, %d pages; threaded %.1f ms, %d pages\n",
        static_cast<long long>(setup.text.size()), times[0], counts[0], times[1], counts[1]);
    std::printf(
        "  longest stretch between two event runs: engine %.3f ms, threaded %.3f ms; the caller waited "
        "for a worker %d times, longest %.3f ms\n\n",
        gaps[0], gaps[1], stats.waits, std::chrono::duration<double, std::milli>(stats.longestWait).count());
    std::fflush(stdout);
}

// Hyphenating the book (its language guessed, as the reader guesses it) against the threaded layout
// of it: what "Hyphenate Words" adds to a layout. Goal: at most a tenth of the layout's time.
void reportHyphenation(const QString& path, int rounds) {
    Setup setup = makeSetup(path, 0);
    const QString language = hyphenationLanguage(setup.text);
    Clock::time_point start = Clock::now();
    const std::shared_ptr<const Hyphenator> hyphenator = Hyphenator::forLanguage(language);
    const double load = millisecondsSince(start);
    if (!hyphenator->isValid()) {
        std::printf("Hyphenation: no patterns for \"%s\"\n\n", qPrintable(language));
        return;
    }
    std::vector<double> hyphenating;
    std::vector<double> plainLayout;
    std::vector<double> hyphenatedLayout;
    HyphenatedText hyphenated;
    int pageCounts[2] = {0, 0};
    for (int round = 0; round < std::max(rounds, 3); ++round) {
        start = Clock::now();
        HyphenatedText made = hyphenateText(setup.text, *hyphenator);
        hyphenating.push_back(millisecondsSince(start));
        // The last round's text is let go of after the timing: freeing it is no part of hyphenating.
        hyphenated = std::move(made);
        for (int side = 0; side < 2; ++side) {
            Setup run = setup;
            if (side == 1) run.text = hyphenated.text;
            std::vector<QString> pages;
            start = Clock::now();
            TimingHooks hooks(start);
            pageCounts[side] = measuredThreadedRun(run, pages, hooks);
            (side == 0 ? plainLayout : hyphenatedLayout).push_back(millisecondsSince(start));
        }
    }
    const double cost = median(hyphenating);
    std::printf(
        "Hyphenation (%s, %s, loaded in %.1f ms): %zu soft hyphens; hyphenating median %.1f ms; threaded "
        "layout median %.1f ms (%d pages), of the hyphenated text %.1f ms (%d pages)\n",
        qPrintable(language), qPrintable(hyphenator->dictionary().section(u'/', -1)), load,
        hyphenated.map.insertions().size(), cost, median(plainLayout), pageCounts[0],
        median(hyphenatedLayout), pageCounts[1]);
    std::printf("ratio of medians, hyphenating / threaded layout: %.3f (goal 0.10 or less)\n\n",
                cost / median(plainLayout));
    std::fflush(stdout);
}

// One run of one side on a prefix of the book, for instruction counts under callgrind.
int runOnce(const QString& path, qsizetype prefix, bool engineOnly) {
    const Setup setup = makeSetup(path, prefix);
    // Done outside the measured functions, so that counts collected inside them leave out the
    // making of the font engines.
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

// Replaced by --book in main(), which has to happen before prefixSetup() is first called.
QString g_bookPath = QStringLiteral(TOMELET_CORPUS_DIR "/books/pg2600-war-and-peace.txt");

const Setup& prefixSetup() {
    // Built on the first call and then shared by the three cases below. That call comes after
    // main() has made the QApplication and read the flags, which the fonts and the book path
    // depend on; later changes to the globals have no effect on it.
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
        // A fresh vector each time, so no iteration profits from memory the last one reserved;
        // freeing the pages is part of the iteration.
        std::vector<QString> pages;
        TimingHooks hooks(Clock::now());
        benchmark::DoNotOptimize(measuredEngineRun(setup, pages, hooks));
    }
    // An item is one character of the text in all three cases, so their rates can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * setup.text.size());
}
BENCHMARK(BM_LayoutEngine)->Unit(benchmark::kMillisecond);

// By default the library's CPU time is that of the calling thread, so the work of the other
// threads shows in the wall time.
void BM_ThreadedLayoutEngine(benchmark::State& state) {
    const Setup& setup = prefixSetup();
    for (auto _ : state) {
        std::vector<QString> pages;
        TimingHooks hooks(Clock::now());
        benchmark::DoNotOptimize(measuredThreadedRun(setup, pages, hooks));
    }
    state.SetItemsProcessed(state.iterations() * setup.text.size());
}
BENCHMARK(BM_ThreadedLayoutEngine)->Unit(benchmark::kMillisecond);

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
    // A real display when there is one (the window benchmark then measures what a user waits for).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // widgets too: the display benchmark shows real pages

    // Our own flags; the rest go to Google Benchmark.
    qsizetype prefix = 0;
    int rounds = 5;
    bool engineOnly = false;
    bool passOnly = false;
    bool skipReport = false;
    bool indexOnly = false;
    bool hugeParagraph = false;
    bool windowOnly = false;
    bool joinedOnly = false;
    bool wordWidthsOnly = false;
    std::vector<int> loadingSizes;
    bool hyphenationOnly = false;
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
        } else if (arg.rfind("--threads=", 0) == 0) {
            g_threads = std::max(1, std::stoi(arg.substr(10)));
        } else if (arg == "--huge-paragraph") {
            hugeParagraph = true;
        } else if (arg == "--engine-only") {
            engineOnly = true;
        } else if (arg == "--pass-only") {
            passOnly = true;
        } else if (arg == "--no-report") {
            skipReport = true;
        } else if (arg == "--index-only") {
            indexOnly = true;
        } else if (arg == "--window-only") {
            windowOnly = true;
        } else if (arg == "--word-widths-only") {
            wordWidthsOnly = true;
        } else if (arg.rfind("--loading-only", 0) == 0) {
            // --loading-only or --loading-only=100,1024: the sizes in MB of the generated books.
            const std::string sizes = arg.size() > 15 ? arg.substr(15) : "100,1024";
            for (size_t at = 0; at < sizes.size();) {
                const size_t comma = std::min(sizes.find(',', at), sizes.size());
                loadingSizes.push_back(std::max(1, std::stoi(sizes.substr(at, comma - at))));
                at = comma + 1;
            }
        } else if (arg.rfind("--joined-accuracy=", 0) == 0) {
            // SOURCE,REWRAPPED,LABEL[,MISSES]: see bench/joined_lines_bench_rewrap.sh.
            const QStringList parts = QString::fromStdString(arg.substr(18)).split(u',');
            if (parts.size() < 3) return 1;
            joinedLinesAccuracyReport(parts[0], parts[1], parts[2], parts.value(3));
            return 0;
        } else if (arg == "--joined-only") {
            joinedOnly = true;
        } else if (arg == "--hyphenation-only") {
            hyphenationOnly = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (engineOnly || passOnly) return runOnce(g_bookPath, prefix > 0 ? prefix : 300000, engineOnly);
    if (indexOnly) {
        indexReport(g_bookPath, rounds);
        return 0;
    }
    if (windowOnly) {
        windowLayoutReport(g_bookPath, rounds);
        return 0;
    }
    if (wordWidthsOnly) {
        wordWidthReport(g_bookPath, rounds);
        return 0;
    }
    if (!loadingSizes.empty()) {
        bookLoadingReport(g_bookPath, loadingSizes);
        return 0;
    }
    if (hyphenationOnly) {
        reportHyphenation(g_bookPath, rounds);
        return 0;
    }
    if (joinedOnly) {
        joinedLinesReport(g_bookPath, rounds, g_lineWidth);
        return 0;
    }
    if (!skipReport) {
        report(g_bookPath, rounds);
        wordWidthReport(g_bookPath, rounds);
        reportHyphenation(g_bookPath, rounds);
        joinedLinesReport(g_bookPath, rounds, g_lineWidth);
        indexReport(g_bookPath, rounds);
        windowLayoutReport(g_bookPath, rounds);
    }
    if (hugeParagraph) reportHugeParagraph(g_bookPath);

    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
