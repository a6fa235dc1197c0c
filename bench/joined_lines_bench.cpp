// The cost of "Join wrapped lines" to a layout: the joining of a book's lines (core/pages/
// line_joining.h) against the threaded engine's layout of the book, and the layout of the joined text
// against that of the book's own text. The goal: joining War and Peace's lines adds at most 5 % to the
// threaded engine's layout time. See README.md.
#include "joined_lines_bench.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_timing.h"
#include "core/pages/line_joining.h"
#include "core/pages/page_layout.h"
#include "core/pages/threaded_page_layout.h"
#include "core/shell/text_decoding.h"
#include "ui/pages/page_metrics.h"
#include "ui/pages/text_layout_box.h"

namespace tomelet::bench {

namespace {

// The page of the layout benchmark: 472 x 655 pixels in the design font.
constexpr int kPageHeight = 655;

struct Book {
    QString text;
    QFont font;
    qreal lineWidth = 0;
    int linesPerPage = 0;
    QString spaces = QStringLiteral("                         ");
};

Book loadBook(const QString& path, double lineWidth) {
    Book book;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s (the shared corpus, ../shared/corpus beside the checkout)\n",
                     qPrintable(path));
        std::exit(2);
    }
    book.text = decodeText(file.readAll());
    QFont upright(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    upright.setPointSizeF(8.25);
    QFont italic = upright;
    italic.setItalic(true);
    book.font = measuringFont(italic, upright);
    book.lineWidth = lineWidth;
    book.linesPerPage = linesPerPageFor(kPageHeight, QFontMetrics(upright).height());
    return book;
}

class FirstPagesHooks : public PageLayoutHooks {
public:
    explicit FirstPagesHooks(Clock::time_point start) : m_start(start) {}
    void pageMade(int pageCount, int) override {
        if (pageCount == 2) firstTwoPages = millisecondsSince(m_start);
    }
    bool letEventsRun() override { return true; }
    double firstTwoPages = -1;

private:
    Clock::time_point m_start;
};

struct Run {
    double total = 0;          // from the start to the last page, the joining included
    double join = 0;           // of it, the joining
    double firstTwoPages = 0;  // from the start, the joining included
    int pages = 0;
};

// A layout as the reader makes one: with `join`, the book's lines are joined first and the joined
// text is laid out.
[[gnu::noinline]] Run layOut(const Book& book, bool join) {
    Run run;
    std::vector<QString> pages;
    const Clock::time_point start = Clock::now();
    QString text = book.text;
    if (join) {
        JoinedText joined = joinWrappedLines(text);
        text = std::move(joined.text);
        run.join = millisecondsSince(start);
        benchmark::DoNotOptimize(joined.map);
    }
    TextLayoutBox box(book.font, book.lineWidth);
    ThreadedPageLayoutEngine engine(box, pages, run.pages);
    FirstPagesHooks hooks(start);
    engine.run(text, book.linesPerPage, book.spaces, 0, hooks);
    run.total = millisecondsSince(start);
    run.firstTwoPages = hooks.firstTwoPages;
    return run;
}

}  // namespace

void joinedLinesReport(const QString& bookPath, int rounds, double lineWidth) {
    const Book book = loadBook(bookPath, lineWidth);
    {
        const JoinedText j = joinWrappedLines(book.text);
        std::printf(
            "\nJoin wrapped lines: %s, %lld characters, %lld lines -> %lld characters, %lld lines (usual "
            "width "
            "%d, %lld line breaks joined)\n",
            qPrintable(bookPath.section(u'/', -1)), static_cast<long long>(book.text.size()),
            static_cast<long long>(book.text.count(u'\n') + 1), static_cast<long long>(j.text.size()),
            static_cast<long long>(j.text.count(u'\n') + 1), j.wrapping.usualWidth,
            static_cast<long long>(j.breaks[0]));
    }
    // Warm both: fonts, caches, the first allocations of the process.
    layOut(book, false);
    layOut(book, true);
    std::vector<double> own, joinedTotal, joins, ownFirst, joinedFirst;
    int ownPages = 0, joinedPages = 0;
    std::printf("%-6s %16s %15s %16s %18s %18s\n", "round", "own text (ms)", "joining (ms)",
                "joined, all (ms)", "own first 2 (ms)", "joined first 2 (ms)");
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, each first in turn, so that drift in the machine's speed falls on both.
        Run a, b;
        if (round % 2 == 0) {
            a = layOut(book, false);
            b = layOut(book, true);
        } else {
            b = layOut(book, true);
            a = layOut(book, false);
        }
        own.push_back(a.total);
        joinedTotal.push_back(b.total);
        joins.push_back(b.join);
        ownFirst.push_back(a.firstTwoPages);
        joinedFirst.push_back(b.firstTwoPages);
        ownPages = a.pages;
        joinedPages = b.pages;
        std::printf("%-6d %16.1f %15.2f %16.1f %18.3f %18.3f\n", round + 1, a.total, b.join, b.total,
                    a.firstTwoPages, b.firstTwoPages);
    }
    const double ownMedian = median(own), joinMedian = median(joins), joinedMedian = median(joinedTotal);
    std::printf(
        "median: threaded engine over the book's own text %.1f ms (%d pages); joining its lines %.2f ms; "
        "joining and the threaded engine over the joined text %.1f ms (%d pages)\n",
        ownMedian, ownPages, joinMedian, joinedMedian, joinedPages);
    std::printf("joining / threaded layout of the own text: %.1f %% (goal 5 %% or less)\n",
                100.0 * joinMedian / ownMedian);
    std::printf("a layout with the option on / one with it off: %.3f\n", joinedMedian / ownMedian);
    std::printf("first two pages: %.3f ms off, %.3f ms on (the joining of the whole book comes first)\n",
                median(ownFirst), median(joinedFirst));
}

namespace {

// The text of `path`, decoded as the reader decodes a book, with LF line breaks.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return decodeText(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// For each line of `lines`, the number of characters that are no blank up to its end.
std::vector<qsizetype> textCountsAtLineEnds(const QStringList& lines) {
    std::vector<qsizetype> counts;
    qsizetype count = 0;
    for (const QString& line : lines) {
        for (QChar c : line)
            if (!c.isSpace()) ++count;
        counts.push_back(count);
    }
    return counts;
}

QString withoutBlanks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace()) out += c;
    return out;
}

bool endsSentenceAt(const QString& line) {
    qsizetype end = line.size();
    while (end > 0 && QStringView(u"\"')]\u201D\u2019\u00BB").contains(line[end - 1])) --end;
    return end > 0 && QStringView(u".!?\u2026").contains(line[end - 1]);
}

}  // namespace

void joinedLinesAccuracyReport(const QString& sourcePath, const QString& rewrappedPath, const QString& label,
                               const QString& missesPath) {
    // The source holds a paragraph to a line; the rewrapped text the same paragraphs wrapped, without
    // empty lines. Breaks are matched by the number of characters (blanks aside) before them.
    QStringList paragraphs = readText(sourcePath).split(u'\n');
    paragraphs.removeIf([](const QString& p) { return p.trimmed().isEmpty(); });
    const QString rewrapped = readText(rewrappedPath);
    QStringList lines = rewrapped.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (withoutBlanks(paragraphs.join(u' ')) != withoutBlanks(lines.join(u' '))) {
        std::printf("| %s | %lld | rewrapping changed the text: not measured |\n", qPrintable(label),
                    static_cast<long long>(paragraphs.size()));
        return;
    }
    std::vector<qsizetype> paragraphEnds = textCountsAtLineEnds(paragraphs);
    paragraphEnds.pop_back();
    const std::vector<qsizetype> lineEnds = textCountsAtLineEnds(lines);
    const JoinedText joined = joinWrappedLines(lines.join(u'\n'));
    std::vector<qsizetype> keptEnds = textCountsAtLineEnds(joined.text.split(u'\n'));
    keptEnds.pop_back();
    const auto holds = [](const std::vector<qsizetype>& v, qsizetype x) {
        return std::binary_search(v.begin(), v.end(), x);
    };
    const int w = joined.wrapping.usualWidth;
    qsizetype breaks = 0, kept = 0, keptRight = 0, alikeParagraph = 0, alikeInside = 0;
    QFile misses(missesPath);
    const bool dump = !missesPath.isEmpty() && misses.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (qsizetype k = 0; k + 1 < lines.size(); ++k) {
        const qsizetype at = lineEnds[size_t(k)];
        // An empty line (none is left in a rewrapped text) or a break at the text's end is no break.
        if (k > 0 && at == lineEnds[size_t(k - 1)]) continue;
        ++breaks;
        const bool paragraphBreak = holds(paragraphEnds, at);
        const bool keptBreak = holds(keptEnds, at);
        kept += keptBreak;
        keptRight += keptBreak && paragraphBreak;
        // A break the text cannot tell: a full line that ends a sentence, the next line opening with
        // a capital.
        const QString line = lines[k].trimmed();
        const QString next = lines[k + 1].trimmed();
        // Widths as the joining measured them: in characters, or in bytes of UTF-8.
        const auto width = [&](const QString& t) {
            return joined.wrapping.widthsInBytes ? qsizetype(t.toUtf8().size()) : t.size();
        };
        const QString nextWord = next.section(u' ', 0, 0);
        const bool full = width(lines[k]) + 1 + width(nextWord) > w;
        if (full && endsSentenceAt(line) && !next.isEmpty() && next[0].isUpper()) {
            alikeParagraph += paragraphBreak;
            alikeInside += !paragraphBreak;
        }
        if (dump && keptBreak != paragraphBreak) {
            misses.write(keptBreak ? "kept  " : "missed");
            misses.write(QStringLiteral(" | %1 | %2\n").arg(lines[k], lines[k + 1]).toUtf8());
        }
    }
    const qsizetype paragraphBreaks = static_cast<qsizetype>(paragraphEnds.size());
    std::printf(
        "| %s | %lld | %lld | W %d%s | precision %.4f | recall %.4f | alike: %lld paragraph, %lld inside, "
        "precision if kept %.4f |\n",
        qPrintable(label), static_cast<long long>(paragraphBreaks), static_cast<long long>(breaks), w,
        joined.wrapping.widthsInBytes ? " bytes" : "", kept ? double(keptRight) / double(kept) : 1.0,
        paragraphBreaks ? double(keptRight) / double(paragraphBreaks) : 1.0,
        static_cast<long long>(alikeParagraph), static_cast<long long>(alikeInside),
        alikeParagraph + alikeInside ? double(alikeParagraph) / double(alikeParagraph + alikeInside) : 1.0);
}

namespace {

void BM_JoinWrappedLines(benchmark::State& state) {
    static const QString text =
        loadBook(QStringLiteral(TOMELET_CORPUS_DIR "/books/pg2600-war-and-peace.txt"), 462).text;
    for (auto _ : state) {
        JoinedText joined = joinWrappedLines(text);
        benchmark::DoNotOptimize(joined);
    }
}
BENCHMARK(BM_JoinWrappedLines)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tomelet::bench
