#include "core/pages/threaded_page_layout.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>

#include "core/pages/grid_line_breaker.h"
#include "support/layout_hooks.h"

namespace tomelet {
namespace {

using testing::GridLineBreaker;
using testing::RecordingHooks;

struct Outcome {
    std::vector<QString> pages;
    int pageCount = 0;
    int target = 0;
    bool finished = false;
    QString text;
    std::vector<std::pair<int, int>> made;
    LineBreakStats stats;
};

// One layout; `threads` 0 is the single-thread engine itself.
Outcome layOut(
    const QString& text, int width, int linesPerPage, int threads, const PageTarget& bookmark = PageTarget(),
    std::shared_ptr<GridLineBreaker::Record> record = std::make_shared<GridLineBreaker::Record>()) {
    LineBox box(std::make_unique<GridLineBreaker>(width, record));
    Outcome out;
    out.text = text;
    RecordingHooks hooks;
    if (threads == 0) {
        PageLayoutEngine engine(box, out.pages, out.pageCount);
        out.finished = engine.run(out.text, linesPerPage, "   ", bookmark, hooks);
        out.target = engine.targetPage();
    } else {
        ThreadedPageLayoutEngine engine(box, out.pages, out.pageCount, threads);
        out.finished = engine.run(out.text, linesPerPage, "   ", bookmark, hooks);
        out.target = engine.targetPage();
        out.stats = engine.lastStats();
    }
    out.made = hooks.made;
    return out;
}

QString words(int count, int seed, bool tall = false) {
    QStringList list;
    for (int i = 0; i < count; ++i) {
        QString word(1 + (i * 7 + seed) % 9, QChar(u'a' + (i + seed) % 26));
        if (tall && (i + seed) % 37 == 0) word[0] = u'#';
        list << word;
    }
    return list.join(u' ');
}

// `count` paragraphs of 1 to `wordsEach` words joined by `lineBreak`; every `emptyEvery`th empty.
QString paragraphs(int count, const QString& lineBreak, int wordsEach, int emptyEvery = 5,
                   bool tall = false) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << (i % emptyEvery == emptyEvery - 1 ? QString() : words(1 + (i * 13) % wordsEach, i, tall));
    return list.join(lineBreak);
}

// Line breaks of every kind, some of them standing across the boundaries of the pieces the text is
// fed in (a CR at the end of one piece and its LF at the start of the next).
QString mixedBreaks() {
    QString text = paragraphs(6000, "\r\n", 16);
    const QString breaks[] = {"\r", "\n", QString(QChar(0x2029)), "\r\n\r\n", "\n\n\n"};
    for (qsizetype at = 500, k = 0; at < text.size(); at += 777, ++k)
        if (text[at] == u' ') text[at] = breaks[k % 5][0];
    for (qsizetype piece = kPieceSize; piece + 1 < text.size(); piece += kPieceSize) {
        text[piece - 1] = u'\r';
        text[piece] = u'\n';
    }
    return text;
}

// Every tenth paragraph longer than a worker takes: the caller breaks those while it is fed them in
// pieces, and the workers go on with what follows.
QString someVeryLongParagraphs() {
    QStringList list;
    for (int i = 0; i < 40; ++i) list << (i % 10 == 3 ? words(9000, i) : paragraphs(60, "\r\n", 30));
    return list.join("\r\n");
}

void expectSameLayout(const Outcome& threaded, const Outcome& single, const std::string& what) {
    EXPECT_EQ(threaded.finished, single.finished) << what;
    EXPECT_EQ(threaded.pageCount, single.pageCount) << what;
    EXPECT_EQ(threaded.target, single.target) << what;
    EXPECT_EQ(threaded.made, single.made) << what;
    EXPECT_EQ(threaded.text, single.text) << what;
    ASSERT_EQ(threaded.pages.size(), single.pages.size()) << what;
    for (size_t i = 0; i < single.pages.size(); ++i)
        ASSERT_EQ(threaded.pages[i], single.pages[i]) << what << ", page " << i + 1;
}

// The pages, the pages reported and the bookmark's page are the single-thread engine's, for texts
// of every shape, on wide and narrow pages, and any number of threads.
TEST(ThreadedLayout, SamePagesAsTheSingleThreadEngine) {
    struct Case {
        const char* name;
        QString text;
        bool shortText;
    } cases[] = {
        {"short lines, CR LF", paragraphs(12000, "\r\n", 12), false},
        {"long paragraphs, lone LF", paragraphs(300, "\n", 700, 7), false},
        {"line breaks of every kind", mixedBreaks(), false},
        {"lines two rows tall", paragraphs(3000, "\r\n", 40, 5, true), false},
        {"runs of blank lines", paragraphs(9000, "\r\n", 6, 2), false},
        {"paragraphs longer than a worker takes", someVeryLongParagraphs(), false},
        {"ends in a line break", paragraphs(4000, "\r\n", 20) + "\r\n", false},
        {"short text, collapsed", paragraphs(900, "\n\n", 8), true},
    };
    struct Page {
        int width;
        int linesPerPage;
    } pageSizes[] = {{40, 33}, {9, 2}, {23, 7}};
    for (const Case& c : cases) {
        for (const Page& page : pageSizes) {
            const Outcome single = layOut(c.text, page.width, page.linesPerPage, 0);
            ASSERT_TRUE(single.finished);
            // A bookmark in the middle of the book, one beyond its end, and a text position in the
            // middle.
            qint64 middle = 0;
            for (int i = 0; i < single.pageCount / 2; ++i)
                middle += single.pages[static_cast<size_t>(i)].size();
            const PageTarget bookmark = page.width == 23  ? PageTarget::ofCount(middle + 5)
                                        : page.width == 9 ? PageTarget::ofCount(middle * 3)
                                                          : PageTarget::ofTextPosition(c.text.size() / 2);
            const Outcome reference = layOut(c.text, page.width, page.linesPerPage, 0, bookmark);
            ASSERT_GT(reference.target, 0);
            for (int threads : {2, 3, 8}) {
                const std::string what = std::string(c.name) + ", width " + std::to_string(page.width) +
                                         ", budget " + std::to_string(page.linesPerPage) + ", " +
                                         std::to_string(threads) + " threads";
                const Outcome threaded = layOut(c.text, page.width, page.linesPerPage, threads, bookmark);
                expectSameLayout(threaded, reference, what);
                if (c.shortText) {
                    EXPECT_EQ(threaded.stats.workers, 0) << what;
                }
            }
        }
    }
}

// With one thread there are no workers: the layout is the single-thread engine's.
TEST(ThreadedLayout, OneThreadMakesNoWorker) {
    auto record = std::make_shared<GridLineBreaker::Record>();
    const QString text = paragraphs(5000, "\r\n", 20);
    const Outcome one = layOut(text, 30, 10, 1, PageTarget(), record);
    expectSameLayout(one, layOut(text, 30, 10, 0), "one thread");
    EXPECT_EQ(record->copiesMade, 0);
    EXPECT_EQ(one.stats.workers, 0);
}

// By default a layout breaks lines on every core, however many the machine has: the caller's
// thread on one, a worker on each of the others.
TEST(ThreadedLayout, AThreadForEveryCore) {
    EXPECT_EQ(layoutThreadCount(), std::max(QThread::idealThreadCount(), 1));
}

// A paragraph of over a million characters (no line break at all) goes to no worker: the caller
// breaks it piece by piece as the single-thread engine does, and never waits for a worker.
TEST(ThreadedLayout, OneHugeParagraphIsTheCallersAndNeverWaitedFor) {
    auto record = std::make_shared<GridLineBreaker::Record>();
    const QString text = words(200000, 1);
    ASSERT_GT(text.size(), 1000000);
    const Outcome threaded = layOut(text, 60, 40, 8, PageTarget(), record);
    expectSameLayout(threaded, layOut(text, 60, 40, 0), "one huge paragraph");
    EXPECT_EQ(threaded.stats.waits, 0);
    EXPECT_EQ(threaded.stats.paragraphsFromWorkers, 0);
    EXPECT_EQ(record->paragraphsByCopies, 0);
}

// When the caller's own breaking is far slower than the workers', the lines of the paragraphs past
// the caller's part come from the workers (or from the caller's helping while it waits): the lines
// broken ahead are used.
TEST(ThreadedLayout, LinesBrokenAheadAreUsed) {
    auto record = std::make_shared<GridLineBreaker::Record>();
    record->ownLineDelay = std::chrono::microseconds(20);
    const QString text = paragraphs(6000, "\r\n", 12, 5);
    const Outcome threaded = layOut(text, 40, 30, 4, PageTarget(), record);
    expectSameLayout(threaded, layOut(text, 40, 30, 0), "slow caller");
    const qint64 beyond = text.mid(ThreadedPageLayoutEngine::kCallerPart).count("\r\n");
    EXPECT_GT(threaded.stats.paragraphsFromWorkers, beyond / 2);
}

// The workers start once the first spread exists and go on from its end, not from where the
// caller's part would end at most: with a slow caller, most paragraphs between the two come from
// them too.
TEST(ThreadedLayout, WorkersGoOnFromTheFirstSpread) {
    auto record = std::make_shared<GridLineBreaker::Record>();
    record->ownLineDelay = std::chrono::microseconds(20);
    const QString text = paragraphs(6000, "\r\n", 12, 5);
    const int width = 40, lines = 30;
    const Outcome threaded = layOut(text, width, lines, 4, PageTarget(), record);
    expectSameLayout(threaded, layOut(text, width, lines, 0), "slow caller");
    // Three pages of full lines lie beyond the end of the first spread.
    const qsizetype spreadEnd = 3 * width * lines;
    ASSERT_LT(spreadEnd, ThreadedPageLayoutEngine::kCallerPart / 2);
    // Empty paragraphs have no lines to take.
    const auto withLines = [&](qsizetype from, qsizetype to) {
        qint64 count = 0;
        for (qsizetype at = 0; at < text.size();) {
            qsizetype end = text.indexOf(u'\r', at);
            if (end < 0) end = text.size();
            if (at >= from && at < to && end > at) ++count;
            at = end + 2;
        }
        return count;
    };
    const qint64 beyond = withLines(ThreadedPageLayoutEngine::kCallerPart, text.size());
    const qint64 between = withLines(spreadEnd, ThreadedPageLayoutEngine::kCallerPart);
    ASSERT_GT(between, 100);
    EXPECT_GT(threaded.stats.paragraphsFromWorkers, beyond + between / 2);
}

// Workers that do not come back hold nothing up: every worker stops at its first line until the
// last page but the closing one is made. The layout can only get there if the caller gives up on
// their chunks and breaks them itself; the pages are the same. (The caller's own breaking is slow,
// so that the workers take chunks ahead of it, not ones it has passed already.)
TEST(ThreadedLayout, WorkersThatDoNotComeBackAreNotWaitedFor) {
    auto record = std::make_shared<GridLineBreaker::Record>();
    record->ownLineDelay = std::chrono::microseconds(20);
    const QString text = paragraphs(2500, "\r\n", 25);
    const Outcome single = layOut(text, 40, 20, 0);

    class ReleasingHooks : public RecordingHooks {
    public:
        ReleasingHooks(GridLineBreaker::Record& record, int lastPage)
            : m_record(record), m_lastPage(lastPage) {}
        void pageMade(int pageCount, int target) override {
            RecordingHooks::pageMade(pageCount, target);
            if (pageCount == m_lastPage) m_record.holdCopies = false;
        }

    private:
        GridLineBreaker::Record& m_record;
        int m_lastPage;
    };
    record->holdCopies = true;
    LineBox box(std::make_unique<GridLineBreaker>(40, record));
    Outcome threaded;
    threaded.text = text;
    ReleasingHooks hooks(*record, single.pageCount - 1);
    ThreadedPageLayoutEngine engine(box, threaded.pages, threaded.pageCount, 4);
    threaded.finished = engine.run(threaded.text, 20, "   ", 0, hooks);
    threaded.made = hooks.made;
    threaded.stats = engine.lastStats();
    expectSameLayout(threaded, single, "held workers");
    EXPECT_EQ(record->copiesAlive, 0);
    // A held worker had taken a chunk that nobody else could finish: the caller broke it.
    if (record->copiesHeld > 0) {
        EXPECT_GT(threaded.stats.chunksByCaller, 0);
    }
}

// Layouts one after another on one engine and box: one stopped by its hooks ends its workers before
// run() returns, having broken only part of the text, and none of its lines reaches the next layout
// (a text with the same paragraph boundaries and other words, so a line of the first would show).
TEST(ThreadedLayout, AStoppedLayoutEndsItsWorkersAndLeavesNothingToTheNext) {
    auto record = std::make_shared<GridLineBreaker::Record>();
    const QString first = paragraphs(40000, "\r\n", 30);
    QString second = first;
    for (QChar& c : second)
        if (c != u'\r' && c != u'\n') c = (c == u' ') ? QChar(u'x') : QChar(u' ');
    ASSERT_EQ(second.size(), first.size());

    LineBox box(std::make_unique<GridLineBreaker>(25, record));
    std::vector<QString> pages;
    int pageCount = 0;
    ThreadedPageLayoutEngine engine(box, pages, pageCount, 8);
    RecordingHooks stopping;
    stopping.stopAfterPages = 30;
    QString text = first;
    EXPECT_FALSE(engine.run(text, 12, "   ", 0, stopping));
    EXPECT_EQ(record->copiesAlive, 0);
    EXPECT_GT(record->copiesMade, 0);
    // Workers run only a window ahead of the caller: most of the text was never broken.
    EXPECT_LT(record->paragraphsByCopies, 40000 / 4);

    // The caller's own breaking slow: the workers' lines are surely used, so a stale one would show.
    record->ownLineDelay = std::chrono::microseconds(20);
    RecordingHooks hooks;
    text = second;
    ASSERT_TRUE(engine.run(text, 12, "   ", 0, hooks));
    Outcome threaded;
    threaded.pages = pages;
    threaded.pageCount = pageCount;
    threaded.finished = true;
    threaded.text = text;
    threaded.made = hooks.made;
    expectSameLayout(threaded, layOut(second, 25, 12, 0), "the layout after a stopped one");
    EXPECT_GT(engine.lastStats().paragraphsFromWorkers, 0);
}

}  // namespace
}  // namespace tomelet
