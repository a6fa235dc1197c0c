#include "core/pages/page_layout.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "core/pages/char_grid_box.h"
#include "core/pages/grid_line_breaker.h"
#include "core/pages/line_box.h"

namespace tomelet {
namespace {

using testing::CharGridBox;

// Records what the engine reports, and feeds the box's text through a counting proxy.
class RecordingHooks : public PageLayoutHooks {
public:
    void pageMade(int pageCount, int target) override { made.push_back({pageCount, target}); }
    bool letEventsRun() override { return ++eventRuns <= stopAfter || stopAfter < 0; }

    std::vector<std::pair<int, int>> made;
    int eventRuns = 0;
    int stopAfter = -1;
};

// A box that remembers the size of every piece it was given.
class PieceRecordingBox : public CharGridBox {
public:
    using CharGridBox::CharGridBox;
    void append(const QString& text) override {
        appended.push_back(text.size());
        CharGridBox::append(text);
    }
    std::vector<qsizetype> appended;
};

// One engine over a character grid of `width`, with the pages and count it fills and the hooks it
// reports to.
struct GridLayout {
    explicit GridLayout(int width) : box(width), engine(box, pages, count) {}
    CharGridBox box;
    std::vector<QString> pages;
    int count = 0;
    PageLayoutEngine engine;
    RecordingHooks hooks;
};

struct Layout {
    std::vector<QString> pages;
    int pageCount = 0;
    int target = 0;
    bool finished = false;
};

Layout layOut(QString text, int width, int linesPerPage, const QString& spaces = "  ", qint64 bookmark = 0) {
    CharGridBox box(width);
    Layout result;
    PageLayoutEngine engine(box, result.pages, result.pageCount);
    RecordingHooks hooks;
    result.finished = engine.run(text, linesPerPage, spaces, bookmark, hooks);
    result.target = engine.targetPage();
    return result;
}

QString repeatLines(int count, const QString& line = "word") {
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << line + QString::number(i);
    return lines.join("\r\n");
}

TEST(PageText, EmptyTextGivesOneClosingPageOfLineBreaks) {
    const Layout l = layOut("", 20, 5, "   ");
    ASSERT_EQ(l.pageCount, 1);
    // The closing page: the box padded until it shows 6 lines (5 line breaks), the gap, the footer.
    EXPECT_EQ(l.pages[0], QString("\r\n").repeated(5) + "\r\n\r\n" + "   1");
}

TEST(PageText, PagesCarryLeadingBreakLinesGapSpacesAndNumber) {
    // 7 short lines, budget 3: pages take 2 lines each while more than 3 lines remain.
    const Layout l = layOut(repeatLines(7), 40, 3, " ");
    ASSERT_EQ(l.pageCount, 3);
    EXPECT_EQ(l.pages[0], "\r\nword0\r\nword1\r\n\r\n\r\n 1");
    EXPECT_EQ(l.pages[1], "\r\nword2\r\nword3\r\n\r\n\r\n 2");
    // The closing page has no leading break; the rest is padded to 4 lines.
    EXPECT_EQ(l.pages[2], "word4\r\nword5\r\nword6\r\n\r\n\r\n 3");
}

TEST(PageText, EachPageButTheLastHoldsBudgetLessOneLines) {
    const Layout l = layOut(repeatLines(200), 40, 33);
    ASSERT_GT(l.pageCount, 3);
    for (int i = 0; i + 1 < l.pageCount; ++i) {
        const QString& page = l.pages[static_cast<size_t>(i)];
        const QString body = page.mid(2, page.lastIndexOf("\r\n\r\n") - 2);
        EXPECT_EQ(body.count("\r\n"), 32) << "page " << i + 1;  // 32 lines, each with its break
        EXPECT_TRUE(page.startsWith("\r\n"));
        EXPECT_TRUE(page.endsWith(QString::number(i + 1)));
    }
}

TEST(PageText, WrappedLinesAreCutAtTheBoxsOwnLineStarts) {
    // Width 10: "aaaa bbbb cccc dddd" wraps as "aaaa bbbb " / "cccc dddd".
    const Layout l = layOut("aaaa bbbb cccc dddd eeee ffff gggg", 10, 3, "");
    ASSERT_EQ(l.pageCount, 2);
    EXPECT_EQ(l.pages[0], "\r\naaaa bbbb cccc dddd \r\n\r\n1");
    EXPECT_EQ(l.pages[1], "eeee ffff gggg\r\n\r\n\r\n\r\n2");
}

TEST(PageText, OnePageBookAndTwoPageBook) {
    EXPECT_EQ(layOut(repeatLines(3), 40, 10).pageCount, 1);
    const Layout two = layOut(repeatLines(12), 40, 10);
    ASSERT_EQ(two.pageCount, 2);
    EXPECT_FALSE(two.pages[1].startsWith("\r\n"));
}

TEST(PageText, BodiesJoinedGiveBackTheText) {
    const QString text = repeatLines(500, "some words that wrap around the narrow box ");
    const Layout l = layOut(text, 17, 9);
    QString joined;
    for (int i = 0; i < l.pageCount; ++i) {
        const QString& page = l.pages[static_cast<size_t>(i)];
        const qsizetype footer = page.lastIndexOf("\r\n\r\n");
        joined += (i + 1 < l.pageCount) ? page.mid(2, footer - 2) : page.left(footer);
    }
    // The closing page adds line breaks of its own after the text.
    ASSERT_TRUE(joined.startsWith(text));
    EXPECT_TRUE(QString(joined.mid(text.size())).remove("\r\n").isEmpty());
}

TEST(LineBudget, BelowTwoIsRaisedToTwoAndTheLayoutEnds) {
    for (int budget : {-3, 0, 1}) {
        const Layout l = layOut(repeatLines(5), 40, budget, "");
        ASSERT_TRUE(l.finished);
        ASSERT_EQ(l.pageCount, 4) << budget;  // one line a page while more than two lines remain
        EXPECT_EQ(l.pages[0], "\r\nword0\r\n\r\n\r\n1");
    }
}

TEST(LineBudget, LinesPerPageRoundsHalfToEvenLessFour) {
    struct Case {
        double height, line;
        int expected;
    } cases[] = {
        {700, 20, 31},  // 35
        {690, 20, 30},  // 34.5 -> 34
        {710, 20, 32},  // 35.5 -> 36
        {100, 20, 2},   // 5 - 4 = 1, raised to 2
        {0, 20, 2},     // nothing fits
        {100, 0, 2},    // no line height
    };
    for (const Case& c : cases) EXPECT_EQ(linesPerPageFor(c.height, c.line), c.expected) << c.height;
}

TEST(Pieces, LengthRulesAtTheLimits) {
    struct Case {
        qsizetype length;
        std::vector<TextPiece> pieces;
    } cases[] = {
        {0, {{0, 0}}},
        {32766, {{0, 32766}}},
        {32767, {{0, 30000}, {30000, 2767}}},
        {60000, {{0, 30000}, {30000, 30000}}},
        {60001, {{0, 30000}, {30000, 30000}, {60000, 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(piecesFor(c.length), c.pieces) << c.length;
}

TEST(Pieces, ShortTextIsCollapsedLongTextIsFedUnchangedInPieces) {
    QString shortText = QString("x\n\n\ny").leftJustified(32766, u'z');
    PieceRecordingBox box(80);
    std::vector<QString> pages;
    int count = 0;
    PageLayoutEngine engine(box, pages, count);
    RecordingHooks hooks;
    QString text = shortText;
    engine.run(text, 50, "", 0, hooks);
    EXPECT_EQ(text, QString("x\ny").leftJustified(32764, u'z'));
    EXPECT_EQ(box.appended.front(), 32764);

    QString longText = QString("x\n\n\ny").leftJustified(32767, u'z');
    PieceRecordingBox box2(80);
    PageLayoutEngine engine2(box2, pages, count);
    text = longText;
    engine2.run(text, 50, "", 0, hooks);
    EXPECT_EQ(text, longText);
    ASSERT_GE(box2.appended.size(), 2u);
    EXPECT_EQ(box2.appended[0], 30000);
    EXPECT_EQ(box2.appended[1], 2767);
}

TEST(Pieces, ACutAcrossAPieceBoundaryLosesNoCharacter) {
    // A long text fed in pieces: the box keeps what was left of one piece in front of the next.
    const QString text = repeatLines(9000, "piece boundary text ");
    ASSERT_GT(text.size(), kLongestWholeText);
    const Layout l = layOut(text, 23, 11);
    QString joined;
    for (int i = 0; i + 1 < l.pageCount; ++i) {
        const QString& page = l.pages[static_cast<size_t>(i)];
        joined += page.mid(2, page.lastIndexOf("\r\n\r\n") - 2);
    }
    const QString& last = l.pages.back();
    joined += last.left(last.lastIndexOf("\r\n\r\n"));
    EXPECT_TRUE(joined.startsWith(text));
}

TEST(LineFeedCollapse, RunsBecomeOneCarriageReturnsKeepThemApart) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\n\nb", "a\nb"},       {"a\n\n\n\nb", "a\nb"}, {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"a\n\r\nb", "a\n\r\nb"}, {"\n\n", "\n"},         {"", ""},
        {"a\r\n\n\nb", "a\r\nb"},
    };
    for (const Case& c : cases) EXPECT_EQ(collapseLineFeedRuns(c.in), QString(c.out)) << c.in;
}

TEST(Bookmark, TargetIsTheOddPageOfTheSpreadAndIsReportedOnePageLater) {
    const QString text = repeatLines(200);
    const Layout plain = layOut(text, 40, 6);
    ASSERT_GT(plain.pageCount, 10);
    qint64 throughSeven = 0;
    for (int i = 0; i < 7; ++i) throughSeven += plain.pages[static_cast<size_t>(i)].size();

    struct Case {
        qint64 bookmark;
        int target;
    } cases[] = {
        {throughSeven, 7},      // exactly pages 1..7
        {throughSeven + 1, 7},  // reached within page 8: spread 7-8
        {1, 1},
        {0, 0},  // no bookmark
        {-5, 0},
    };
    for (const Case& c : cases) {
        GridLayout layout(40);
        auto& [box, pages, count, engine, hooks] = layout;
        QString t = text;
        engine.run(t, 6, "  ", c.bookmark, hooks);
        EXPECT_EQ(engine.targetPage(), c.target) << c.bookmark;
        if (c.bookmark == throughSeven) {
            // Known when page 7 is made, so handed over with page 8.
            EXPECT_EQ(hooks.made[6], std::make_pair(7, 0));
            EXPECT_EQ(hooks.made[7], std::make_pair(8, 7));
        }
        if (c.bookmark == throughSeven + 1) {
            // Reached within page 8: known then, handed over with page 9.
            EXPECT_EQ(hooks.made[7], std::make_pair(8, 0));
            EXPECT_EQ(hooks.made[8], std::make_pair(9, 7));
        }
    }
}

// A bookmark beyond the whole book (a smaller font makes fewer pages of fewer page numbers) falls on
// the last spread: the reader's place must not jump back to the start.
TEST(Bookmark, BeyondTheBookFallsOnTheLastSpread) {
    struct Case {
        int lines;
        int pages;
        int target;
    } cases[] = {
        {30, 6, 5},  // the last spread is 5-6
        {35, 7, 7},  // an odd last page stands alone on the left
        {8, 2, 1},
        {3, 1, 1},
    };
    for (const Case& c : cases) {
        const Layout plain = layOut(repeatLines(c.lines), 40, 6);
        ASSERT_EQ(plain.pageCount, c.pages) << c.lines;
        qint64 all = 0;
        for (const QString& p : plain.pages) all += p.size();
        for (qint64 bookmark : {all + 1, all * 1000}) {
            const Layout l = layOut(repeatLines(c.lines), 40, 6, "  ", bookmark);
            EXPECT_EQ(l.target, c.target) << c.lines << " lines, bookmark " << bookmark;
        }
    }
}

// A layout that is stopped has not reached the end: a bookmark it has not found yet stays unknown.
TEST(Bookmark, NotFoundInAStoppedLayoutStaysUnknown) {
    GridLayout layout(40);
    auto& [box, pages, count, engine, hooks] = layout;
    hooks.stopAfter = 3;
    QString text = repeatLines(400);
    ASSERT_FALSE(engine.run(text, 6, "", 1 << 30, hooks));
    EXPECT_EQ(engine.targetPage(), 0);
}

TEST(Bookmark, ReachedWithinTheClosingPageFindsItsSpread) {
    const Layout plain = layOut(repeatLines(30), 40, 6);  // 6 pages, the 6th the closing one
    ASSERT_EQ(plain.pageCount, 6);
    qint64 all = 0;
    for (const QString& p : plain.pages) all += p.size();
    EXPECT_EQ(layOut(repeatLines(30), 40, 6, "  ", all).target, 5);
}

// A target given as an offset of the text laid out: the spread of the page whose text holds it,
// reported one page later as a bookmark's is; an offset at or beyond the text's end has the last spread.
TEST(Bookmark, ATextPositionFindsThePageThatHoldsIt) {
    const QString text = repeatLines(30);  // 6 pages of 5 lines, the 6th the closing one
    const Layout plain = layOut(text, 40, 6);
    ASSERT_EQ(plain.pageCount, 6);
    // Where each page's text begins in the text: its length less the leading break and the footer.
    std::vector<qsizetype> starts{0};
    for (int p = 0; p + 1 < plain.pageCount; ++p)
        starts.push_back(starts.back() + plain.pages[static_cast<size_t>(p)].size() - 2 - 4 - 2 -
                         QString::number(p + 1).size());
    struct Case {
        qsizetype position;
        int target;
        int holding;  // the page that holds it (0: none, the end)
    } cases[] = {
        {0, 1, 1},
        {starts[1] - 1, 1, 1},  // the last character of page 1
        {starts[1], 1, 2},      // the first of page 2: spread 1-2
        {starts[2], 3, 3},
        {starts[4] + 3, 5, 5},
        {starts[5], 5, 6},  // in the closing page
        {text.size() - 1, 5, 6},
        {text.size(), 5, 0},  // the end: the last spread
        {text.size() * 10, 5, 0},
    };
    for (const Case& c : cases) {
        GridLayout layout(40);
        auto& [box, pages, count, engine, hooks] = layout;
        QString t = text;
        ASSERT_TRUE(engine.run(t, 6, "  ", PageTarget::ofTextPosition(c.position), hooks));
        EXPECT_EQ(pages, plain.pages);
        EXPECT_EQ(engine.targetPage(), c.target) << c.position;
        // Reported with the page after the one that holds it, when one is made while the text lasts.
        for (const auto& [made, target] : hooks.made)
            EXPECT_EQ(target, c.holding > 0 && made > c.holding ? c.target : 0)
                << c.position << ", page " << made;
    }
}

TEST(Hooks, StoppingEndsTheLayoutAtOnce) {
    GridLayout layout(40);
    auto& [box, pages, count, engine, hooks] = layout;
    hooks.stopAfter = 3;
    QString text = repeatLines(400);
    EXPECT_FALSE(engine.run(text, 6, "", 0, hooks));
    EXPECT_LT(count, 5);
}

TEST(Hooks, ALaterLayoutStartsAfreshAndDropsOldPages) {
    GridLayout layout(40);
    auto& [box, pages, count, engine, hooks] = layout;
    QString text = repeatLines(400);
    engine.run(text, 6, "", 0, hooks);
    const int first = count;
    QString small = "tiny";
    engine.run(small, 6, "", 0, hooks);
    EXPECT_GT(first, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(pages.size(), 1u);
}

// The page counts at which the engine's store of pages moved to a larger one.
class StoreWatchingHooks : public PageLayoutHooks {
public:
    explicit StoreWatchingHooks(const std::vector<QString>& pages) : m_pages(pages) {}
    void pageMade(int pageCount, int) override {
        if (m_pages.data() != m_seen) moves.push_back(pageCount);
        m_seen = m_pages.data();
    }
    bool letEventsRun() override { return true; }
    std::vector<int> moves;

private:
    const std::vector<QString>& m_pages;
    const QString* m_seen = nullptr;
};

TEST(PageStore, IsMadeLargeEnoughEarlyInsteadOfMovingLate) {
    // Moving millions of pages to a larger store near the end of a big book stalls the window: the
    // store grows to what the pages so far promise for the whole text while it holds few of them.
    const QString paragraph = "a paragraph of words set evenly over a few lines of the page, and on\r\n";
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"even text", paragraph.repeated(16000)},
        {"title page first", QString("Title\r\n\r\n\r\n\r\n") + paragraph.repeated(16000)},
        {"short lines", QString("line\r\n").repeated(150000)},
    };
    for (const Case& c : cases) {
        LineBox box(std::make_unique<testing::GridLineBreaker>(60));
        std::vector<QString> pages;
        int count = 0;
        PageLayoutEngine engine(box, pages, count);
        StoreWatchingHooks hooks(pages);
        QString text = c.text;
        ASSERT_TRUE(engine.run(text, 10, " ", 0, hooks)) << c.name;
        ASSERT_GT(count, 1000) << c.name;
        ASSERT_FALSE(hooks.moves.empty()) << c.name;
        EXPECT_LT(hooks.moves.back(), count / 10) << c.name;
        // Not wildly more than the book needs either.
        EXPECT_LE(pages.capacity(), size_t(count) * 3 / 2 + 16) << c.name;
        EXPECT_EQ(pages.size(), size_t(count)) << c.name;
    }
}

}  // namespace
}  // namespace tomelet
