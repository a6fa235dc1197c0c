/*
 * Checks the search for words in laid-out pages, from a single page up to stepping through the
 * matches of a whole book. A finder searches one page string and gives matches as a page number
 * counted from 1 with an offset and length in that string, so the tests can cut the matched text
 * out again. A threaded search covers all the pages and hands its matches over in batches, which a
 * result list gathers until one is marked finished. Search and list share a generation number, by
 * which the list turns away batches of an earlier layout.
 */
#include "core/find/book_search.h"

#include <gtest/gtest.h>

#include <atomic>

#include "../index/qt_printers.h"
#include "core/pages/page_layout.h"

namespace tomelet {
namespace {

// Pages are numbered from 1 by how many are there already, so page n lies at index n - 1, which
// covered() counts on.
std::vector<QString> makePages(const QStringList& bodies) {
    std::vector<QString> pages;
    for (const QString& body : bodies) pages.push_back(makePage(body, "          ", int(pages.size()) + 1));
    return pages;
}

// The text of the page string a match covers.
QString covered(const std::vector<QString>& pages, const FindMatch& m) {
    return pages[size_t(m.page - 1)].mid(m.start, m.length);
}

// One page searched with one query. The expected values are the matched texts rather than offsets,
// so a case also shows how far a match reaches, as over a combining mark or a line break.
struct FindCase {
    const char* name;
    QString page;
    QString query;
    FindOptions options;
    QStringList found;  // the text each match covers, in order
};

// The three flags go by position: match case, whole words, ignore diacritics. A plain {} folds
// case, takes parts of words and ignores diacritics, as the cases below expect. Reordering the
// members of FindOptions would change these helpers without a compile error.
FindOptions caseMatched() { return {true, false, true}; }
FindOptions wholeWords() { return {false, true, true}; }
FindOptions diacriticsKept() { return {false, false, false}; }

TEST(PageFinder, FindsWhatTheOptionsSay) {
    // An "e" followed by a combining acute, five units in all. The query "cafe" has to cover all
    // five, or the accent would be left outside the match.
    const QString decomposed = QStringLiteral("cafe\u0301");
    // Folding is one character to one, so "straße" does not find "STRASSE". For whole words an
    // apostrophe ends a word and an underscore does not: "cat's" counts, "cat_x" does not. Chinese
    // has no blanks between words, so a match inside a run of characters still counts as whole.
    // After a match the search goes on behind it: "aaaa" holds "aa" twice, not three times. A
    // query of marks only has nothing left once diacritics are ignored, and finds nothing.
    const FindCase cases[] = {
        {"case folded", "The the THE tHe", "the", {}, {"The", "the", "THE", "tHe"}},
        {"case matched", "The the THE", "The", caseMatched(), {"The"}},
        {"German sharp s by simple folding",
         QStringLiteral("STRASSE Straße"),
         QStringLiteral("straße"),
         {},
         {QStringLiteral("Straße")}},
        {"Greek final sigma folds",
         QStringLiteral("ΟΔΟΣ οδος"),
         QStringLiteral("οδοσ"),
         {},
         {QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδος")}},
        {"diacritics ignored",
         QStringLiteral("café Cafe CAFÉ"),
         "cafe",
         {},
         {QStringLiteral("café"), "Cafe", QStringLiteral("CAFÉ")}},
        {"accented query finds plain text", "cafe", QStringLiteral("café"), {}, {"cafe"}},
        {"decomposed mark is part of the match", decomposed + " bar", "cafe", {}, {decomposed}},
        {"diacritics kept", QStringLiteral("café cafe"), "cafe", diacriticsKept(), {"cafe"}},
        {"diacritics kept, accented query",
         QStringLiteral("café cafe"),
         QStringLiteral("café"),
         diacriticsKept(),
         {QStringLiteral("café")}},
        {"whole words", "cat concatenate cat's scat cat_x cat", "cat", wholeWords(), {"cat", "cat", "cat"}},
        {"substring without whole words", "concatenate", "cat", {}, {"cat"}},
        {"Chinese inside a line",
         QStringLiteral("却说甄士隐梦幻识通灵，贾雨村"),
         QStringLiteral("士隐"),
         {},
         {QStringLiteral("士隐")}},
        {"Chinese with whole words",
         QStringLiteral("甄士隐梦幻"),
         QStringLiteral("士隐"),
         wholeWords(),
         {QStringLiteral("士隐")}},
        {"phrase across a line break",
         "Prince\r\nAndrew and Prince  Andrew",
         "prince andrew",
         {},
         {"Prince\r\nAndrew", "Prince  Andrew"}},
        {"matches do not overlap", "aaaa", "aa", {}, {"aa", "aa"}},
        {"a character beyond the BMP, folded",
         QStringLiteral("\U00010400x"),
         QStringLiteral("\U00010428"),
         {},
         {QStringLiteral("\U00010400")}},
        {"no match", "nothing here", "whale", {}, {}},
        {"empty query", "text", "", {}, {}},
        {"query of marks only", "text", QStringLiteral("\u0301"), {}, {}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QString> pages = makePages({c.page});
        PageFinder finder(c.query, c.options);
        std::vector<FindMatch> found;
        finder.findIn(pages[0], 1, found);
        QStringList texts;
        for (const FindMatch& m : found) texts.append(covered(pages, m));
        EXPECT_EQ(texts, c.found);
    }
}

// The second page has 100 units of text on each side of "target", more than the context takes, so
// it must be cut at both ends.
TEST(PageFinder, LeavesOutTheFooterAndGivesContext) {
    // The page number 7 stands in the footer: it is never found.
    const std::vector<QString> pages = {
        makePage("one 7 two", "          ", 7),
        makePage(QString("word ").repeated(20) + "target" + QString(" word").repeated(20), "  ", 8),
    };
    std::vector<FindMatch> found;
    PageFinder digits("7", {});
    digits.findIn(pages[0], 7, found);
    ASSERT_EQ(found.size(), 1u);
    // The line break takes two units and "one " four, which makes 6.
    EXPECT_EQ(found[0].start, 6);  // after the leading line break and "one "
    // The context leaves out the page's leading line break, so its own offsets differ from those
    // in the page string.
    EXPECT_EQ(found[0].context, "one 7 two");
    EXPECT_EQ(found[0].context.mid(found[0].contextStart, found[0].contextLength), "7");

    // Emptied so that the count below is of this search alone.
    found.clear();
    PageFinder target("TARGET", {});
    target.findIn(pages[1], 8, found);
    ASSERT_EQ(found.size(), 1u);
    const FindMatch& m = found[0];
    EXPECT_EQ(m.page, 8);
    EXPECT_EQ(pages[1].mid(m.start, m.length), "target");
    EXPECT_EQ(m.context.mid(m.contextStart, m.contextLength), "target");
    // Cut at word boundaries on both sides, with an ellipsis where it was cut.
    EXPECT_TRUE(m.context.startsWith(QChar(0x2026) + QString("word ")));
    EXPECT_TRUE(m.context.endsWith(QString(" word") + QChar(0x2026)));
    // At most kContextSide units on each side, the 6 of "target" and one ellipsis at each end.
    EXPECT_LE(m.context.size(), 2 * PageFinder::kContextSide + 6 + 2);
}

TEST(PageFinder, ContextShowsLineBreaksAsSpacesAndKeepsSurrogatePairs) {
    // Each of these characters is a surrogate pair. With no blank to cut at, the context has to be
    // cut inside the run, where a cut at an odd unit would split a pair.
    const QString longHan = QStringLiteral("\U00020000").repeated(30);  // 60 units, no blanks
    const std::vector<QString> pages = makePages({"first line\r\nsecond line", longHan + "X" + longHan});
    std::vector<FindMatch> found;
    PageFinder("second", {}).findIn(pages[0], 1, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].context, "first line second line");
    // "first line" is 10 units and its line break shows as one space, hence 11; in the page string
    // the break takes two.
    EXPECT_EQ(found[0].contextStart, 11);

    found.clear();
    PageFinder("x", {}).findIn(pages[1], 2, found);
    ASSERT_EQ(found.size(), 1u);
    const QString& context = found[0].context;
    EXPECT_EQ(context.mid(found[0].contextStart, found[0].contextLength), "X");
    // A high half must be followed by its low half, and the pair is then stepped over. A low half
    // met by the loop itself has therefore lost its partner.
    for (qsizetype i = 0; i < context.size(); ++i) {
        if (context.at(i).isHighSurrogate()) {
            ASSERT_LT(i + 1, context.size());
            EXPECT_TRUE(context.at(i + 1).isLowSurrogate());
            ++i;
        } else {
            EXPECT_FALSE(context.at(i).isLowSurrogate()) << i;
        }
    }
}

// Each page has 200 lines with "whale" and "Whale", so a search that folds case finds 400 matches
// a page.
std::vector<QString> manyPages(int count) {
    QStringList bodies;
    for (int i = 1; i <= count; ++i)
        bodies.append(QString("page %1 has the word whale and Whale\r\n").arg(i).repeated(200));
    return makePages(bodies);
}

// The result of findAll is the reference: however many threads share the pages, the batches must
// add up to the same matches in the same order.
TEST(BookSearch, ThreadedSearchGivesTheSameMatchesInBookOrder) {
    const std::vector<QString> pages = manyPages(300);
    const std::vector<FindMatch> plain = BookSearch::findAll(pages, "whale", {});
    // 300 pages of 400 matches, 120000 in all, so that the work is worth sharing among threads.
    ASSERT_EQ(plain.size(), 300u * 400u);
    for (int threads : {1, 3, 0}) {
        SCOPED_TRACE(threads);
        BookSearch search(pages, "whale", {}, 42, threads);
        std::atomic<int> calls{0};
        // Set before start(), so that no call can be missed. The counter is atomic because the
        // call may come from a search thread.
        search.setReadyCallback([&] { ++calls; });
        search.start();
        FindResults results;
        results.restart(42);
        int batches = 0;
        // The loop asks again and again instead of waiting for the callback, so a batch may well
        // be empty. It must still be accepted, as it carries the list's generation, 42. The
        // finished batch ends the loop.
        while (!results.complete()) {
            ASSERT_TRUE(results.add(search.takeNew()));
            ++batches;
            if (!results.complete()) std::this_thread::yield();
        }
        search.wait();
        // How often the callback comes depends on timing, so only one call can be counted on.
        EXPECT_GE(calls.load(), 1);
        EXPECT_EQ(results.matches(), FindMatches(plain.begin(), plain.end()));
        EXPECT_TRUE(search.finished());
    }
}

// Some matches may have been found before cancel() took hold, but none may be handed over. The
// batch is not marked finished either, so a list would not take a cancelled search for a complete
// one.
TEST(BookSearch, CancelledSearchEndsAndHandsNothingOver) {
    const std::vector<QString> pages = manyPages(2000);
    BookSearch search(pages, "whale", {}, 1, 2);
    search.start();
    search.cancel();
    search.wait();
    const FindBatch batch = search.takeNew();
    EXPECT_TRUE(batch.matches.empty());
    EXPECT_FALSE(batch.finished);
    EXPECT_TRUE(search.cancelled());
}

// With the default options the lone accent is dropped from the query, which leaves it as empty as
// the first one. The search must still report its end, with one call and one finished batch, or
// whoever waits for the results would wait on.
TEST(BookSearch, QueryWithNothingToFindFinishesAtOnce) {
    for (const QString& query : {QString(), QStringLiteral("\u0301")}) {
        BookSearch search(manyPages(3), query, {}, 5);
        std::atomic<int> calls{0};
        search.setReadyCallback([&] { ++calls; });
        search.start();
        search.wait();
        const FindBatch batch = search.takeNew();
        EXPECT_TRUE(batch.finished);
        EXPECT_TRUE(batch.matches.empty());
        EXPECT_EQ(calls.load(), 1);
    }
}

// Both searches have finished before the list sees either, so the generation alone decides which
// batch is taken.
TEST(FindResults, TurnsAwayBatchesOfAnotherLayout) {
    const std::vector<QString> oldPages = makePages({"whale", "whale"});
    const std::vector<QString> newPages = makePages({"whale whale"});
    BookSearch older(oldPages, "whale", {}, 1);
    BookSearch newer(newPages, "whale", {}, 2);
    older.start();
    newer.start();
    older.wait();
    newer.wait();

    FindResults results;
    results.restart(1);
    results.restart(2);  // the layout changed before the first search handed anything over
    EXPECT_FALSE(results.add(older.takeNew()));
    EXPECT_TRUE(results.add(newer.takeNew()));
    EXPECT_TRUE(results.complete());
    ASSERT_EQ(results.count(), 2);
    // The old layout has a match on page 2 and the new one only on page 1, so a match from the old
    // layout would show here.
    for (const FindMatch& m : results.matches()) EXPECT_EQ(m.page, 1);
    // A finished list takes nothing more, even of its own generation.
    FindBatch late{2, {FindMatch{}}, true};
    EXPECT_FALSE(results.add(late));
    EXPECT_EQ(results.count(), 2);
}

// A step gives the index of a match and whether it went round the end of the list. The matches are
// in book order, by page and then by start, so page 9 at 0 comes after page 5 at 3.
TEST(MatchSteps, GoOnFromAPlaceAndWrapAtTheEnds) {
    FindMatches m(4);
    m[0].page = 2, m[0].start = 5;
    m[1].page = 2, m[1].start = 9;
    m[2].page = 5, m[2].start = 3;
    m[3].page = 9, m[3].start = 0;
    // An offset of -1 lies before every match of its page, so even a match at offset 0 would be
    // the next one.
    struct Step {
        int page;
        qsizetype offset;
        MatchStep next;
        MatchStep previous;
    };
    // A step leaves the match it stands on: from page 2 at 9 the next is index 2 and the previous
    // index 0. Between matches, at page 4, they are the neighbours on either side, 2 and 1. From
    // page 9 at 0 there is nothing further on, so the next is index 0 with the wrap told.
    const Step steps[] = {
        {1, -1, {0, false}, {3, true}},  // before every match
        {2, -1, {0, false}, {3, true}},  // the spread of page 2, no match chosen
        {2, 5, {1, false}, {3, true}},   // on the first match
        {2, 9, {2, false}, {0, false}}, {4, 0, {2, false}, {1, false}},
        {9, 0, {0, true}, {2, false}},   // on the last match
        {12, 0, {0, true}, {3, false}},  // after every match
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.page << ":" << s.offset);
        EXPECT_EQ(nextMatch(m, s.page, s.offset), s.next);
        EXPECT_EQ(previousMatch(m, s.page, s.offset), s.previous);
    }
    // With no matches there is no index to give, so both directions return the default step.
    EXPECT_EQ(nextMatch({}, 1, 0), MatchStep{});
    EXPECT_EQ(previousMatch({}, 1, 0), MatchStep{});
}

}  // namespace
}  // namespace tomelet
