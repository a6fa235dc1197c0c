#include "core/index/page_word_search.h"

#include <gtest/gtest.h>

#include "core/index/search_slices.h"
#include "core/pages/page_layout.h"
#include "qt_printers.h"

namespace tomelet {
namespace {

// Pages as the layout makes them: a leading line break, the text, two line breaks, blanks and the
// page number.
std::vector<QString> makePages(const QStringList& bodies) {
    std::vector<QString> pages;
    for (const QString& body : bodies) pages.push_back(makePage(body, "          ", int(pages.size()) + 1));
    return pages;
}

// Made on first use: the page maker's own constants are set up with the program's static data.
const std::vector<QString>& pages() {
    static const std::vector<QString> made = makePages({
        "Call me Ishmael.",                 // 1
        "The WHALE!",                       // 2
        "a whale, and another whale",       // 3
        "the white whale",                  // 4
        "nothing here",                     // 5
        "Whales",                           // 6
        "concatenate",                      // 7
        "",                                 // 8
        "ship and sea",                     // 9
        "a sperm\r\nwhale; a sperm whale",  // 10
        "whale",                            // 11
        "",                                 // 12
    });
    return made;
}

TEST(PageWordSearch, GivesThePagesEachWordIsOn) {
    PageWordSearch search(pages(),
                          {"whale", "Ishmael", "cat", "squid", "sperm whale", "12", "\r\nWhale", ""});
    search.searchAll();
    ASSERT_TRUE(search.finished());
    EXPECT_EQ(search.pagesSearched(), 12);
    EXPECT_EQ(search.pagesOf(0), (std::vector<int>{2, 3, 4, 6, 10, 11}));
    EXPECT_EQ(search.pagesOf(1), (std::vector<int>{1}));
    EXPECT_EQ(search.pagesOf(2), (std::vector<int>{7}));  // inside another word
    EXPECT_TRUE(search.pagesOf(3).empty());
    EXPECT_EQ(search.pagesOf(4), (std::vector<int>{10}));         // not across the line break
    EXPECT_EQ(search.pagesOf(5), (std::vector<int>{12}));         // the footer is page text too
    EXPECT_EQ(search.pagesOf(6), (std::vector<int>{6, 10, 11}));  // after a line break, the leading one too
    EXPECT_TRUE(search.pagesOf(7).empty());
}

TEST(PageWordSearch, SlicesGiveTheSameAnswerAsOneRun) {
    const QStringList words = {"whale", "the", "a"};
    PageWordSearch whole(pages(), words);
    whole.searchAll();
    for (int slice : {0, 1, 5, 11, 12, 100}) {
        PageWordSearch search(pages(), words);
        int calls = 0;
        while (!search.searchPages(slice)) {
            ++calls;
            // Every call searches at least one page.
            EXPECT_EQ(search.pagesSearched(), calls * std::max(slice, 1)) << slice;
        }
        for (qsizetype w = 0; w < words.size(); ++w) EXPECT_EQ(search.pagesOf(w), whole.pagesOf(w)) << slice;
        EXPECT_TRUE(search.searchPages(1));  // nothing left: stays finished
        EXPECT_EQ(search.pagesSearched(), 12);
    }
}

TEST(PageWordSearch, ADeadlineThatHasPassedStillSearchesOnePage) {
    PageWordSearch search(pages(), {"whale"});
    const QDeadlineTimer expired(0);
    for (int page = 1; page <= 12; ++page) {
        EXPECT_EQ(search.searchUntil(expired), page == 12);
        EXPECT_EQ(search.pagesSearched(), page);
    }
    PageWordSearch patient(pages(), {"whale"});
    EXPECT_TRUE(patient.searchUntil(QDeadlineTimer(QDeadlineTimer::Forever)));
    EXPECT_EQ(patient.pagesOf(0), search.pagesOf(0));
}

TEST(PageWordSearch, KeepsThePagesItStartedOn) {
    std::vector<QString> layout = pages();
    PageWordSearch search(layout, {"whale"});
    search.searchPages(3);
    // A new layout replaces the pages meanwhile.
    layout = makePages({"whale"});
    search.searchAll();
    EXPECT_EQ(search.pageCount(), 12);
    EXPECT_EQ(search.pagesOf(0), (std::vector<int>{2, 3, 4, 6, 10, 11}));
}

TEST(PageWordSearch, NoPagesOrNoWords) {
    PageWordSearch noPages({}, {"whale"});
    EXPECT_TRUE(noPages.finished());
    EXPECT_TRUE(noPages.searchPages(1));
    EXPECT_TRUE(noPages.pagesOf(0).empty());
    PageWordSearch noWords(pages(), {});
    noWords.searchAll();
    EXPECT_TRUE(noWords.finished());
}

TEST(SearchSlices, LetsEventsRunAfterEverySliceAndStopsWhenAsked) {
    // With slices too short for more than one page, events run after each page.
    PageWordSearch search(pages(), {"whale"});
    int turns = 0;
    EXPECT_TRUE(runInSlices(
        search, [&] { return ++turns > 0; }, std::chrono::milliseconds(0)));
    EXPECT_EQ(turns, 12);
    EXPECT_EQ(search.pagesOf(0), (std::vector<int>{2, 3, 4, 6, 10, 11}));

    // The windows get their turn at the end even when one slice did it all.
    PageWordSearch quick(pages(), {"whale"});
    turns = 0;
    EXPECT_TRUE(runInSlices(
        quick, [&] { return ++turns > 0; }, std::chrono::hours(1)));
    EXPECT_EQ(turns, 1);

    // Stopped after the third turn: three pages searched, not finished.
    PageWordSearch stopped(pages(), {"whale"});
    turns = 0;
    EXPECT_FALSE(runInSlices(
        stopped, [&] { return ++turns < 3; }, std::chrono::milliseconds(0)));
    EXPECT_EQ(stopped.pagesSearched(), 3);
    EXPECT_FALSE(stopped.finished());
}

}  // namespace
}  // namespace tomelet
