#include "core/notes/bookmark.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/shelf/book_prf_file.h"

namespace tomelet {
namespace {

const QStringList kNewFile =
    newBookPrfLines("A Sample Book", "/reader/books/sample.txt", "BK0.PRF", "Serif", 12);

TEST(BookmarkNumber, ReadsTheNumberAtTheStart) {
    struct Case {
        const char* text;
        qint64 value;
    } cases[] = {
        {" 345 ", 345},
        {"12abc", 12},
        {"", 0},
        {"0", 0},
        {"950", 950},
        {"+7", 7},
        {"-5", 0},  // bookmarks are never negative: no bookmark
        {"-0", 0},
        {"1e3", 1000},
        {"1E+3", 1000},
        {"25e-1", 3},  // 2.5, rounded up: a page total reaches 2.5 when it reaches 3
        {"12.5", 13},
        {"12.000", 12},
        {"0.001", 1},
        {".5", 1},
        {"5.", 5},
        {".", 0},
        {"1e", 1},
        {"1e+", 1},
        {"1e-999999999999999", 1},
        {"0e99999", 0},
        {"000000000000000000000000000042", 42},
        {"abc", 0},
        {"- 5", 0},
        {"\t5", 0},  // only blanks are trimmed
        {"5 6", 5},
        {"1,5", 1},
        {"0x10", 0},
        {"inf", 0},
        {"9007199254740992", kMaxBookmark},
        {"9007199254740993", kMaxBookmark},
        {"99999999999999999999999999999", kMaxBookmark},
        {"1e308", kMaxBookmark},
        {"1e99999999999999999999", kMaxBookmark},
        {"2147483648", 2147483648LL},  // beyond 32 bits
    };
    for (const Case& c : cases) EXPECT_EQ(bookmarkNumber(c.text), c.value) << c.text;
}

TEST(BookmarkLine, FoundByItsKeyInAnyCase) {
    struct Case {
        QStringList lines;
        qsizetype index;
        qint64 value;
    } cases[] = {
        {kNewFile, 6, 0},
        {{"Title = Bookmark = 7", "Author = bookmark", "Path = /bookmark/b.txt", "BookMark = 950"}, 3, 950},
        {{"Title = T", "bookmark=12"}, 1, 12},
        {{"Title = T", "  BOOKMARK  =  345  "}, 1, 345},
        {{"Title = T", "Bookmark"}, -1, 0},                // no "=": no key
        {{"Title = T", "Bookmarks = 5"}, -1, 0},           // another key
        {{"Title = T", "Notes:", "Bookmark = 5"}, -1, 0},  // a note line is never the bookmark line
        {{}, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bookmarkLineIndex(c.lines), c.index) << c.lines.join('|').toStdString();
        EXPECT_EQ(bookmarkValue(c.lines), c.value) << c.lines.join('|').toStdString();
    }
    // Both spellings with the same digits read the same.
    QStringList other = kNewFile;
    other[6] = "BookMark = 88";
    QStringList lower = kNewFile;
    lower[6] = "Bookmark = 88";
    EXPECT_EQ(bookmarkValue(other), 88);
    EXPECT_EQ(bookmarkValue(lower), 88);
}

TEST(BookmarkLine, PlacedTwiceLeavesOneLineInThePlaceOfLineSeven) {
    QStringList lines = kNewFile;
    lines[0] = "Title = The Bookmark";
    lines.insert(8, "Bookmark = 3");  // a note that looks like a bookmark line
    const auto once = withBookmark(lines, 512);
    ASSERT_TRUE(once);
    const auto twice = withBookmark(*once, 950);
    ASSERT_TRUE(twice);
    ASSERT_EQ(twice->size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i != 6) {
            EXPECT_EQ((*twice)[i], lines[i]) << i;
        }
    }
    EXPECT_EQ((*once)[6], "BookMark = 512");
    EXPECT_EQ((*twice)[6], "BookMark = 950");
    EXPECT_EQ(bookmarkValue(*twice), 950);
    EXPECT_EQ(withBookmark(lines, -4)->at(6), "BookMark = 0");
    EXPECT_EQ(withBookmark(lines, kMaxBookmark + 1)->at(6), "BookMark = 9007199254740992");
}

TEST(BookmarkLine, AFileWithoutOneGetsItWhereItIsFoundAgain) {
    struct Case {
        const char* name;
        QStringList lines;
        qsizetype at;
    } cases[] = {
        {"six key lines", {"a", "b", "c", "d", "e", "f", "Notes:", "Notes End:"}, 6},
        {"three key lines", {"a", "b", "c", "Notes:", "Notes End:"}, 3},
        {"no markers", {"a", "b"}, 2},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto once = withBookmark(c.lines, 40);
        ASSERT_TRUE(once);
        ASSERT_EQ(once->size(), c.lines.size() + 1);
        EXPECT_EQ((*once)[c.at], "BookMark = 40");
        QStringList without = *once;
        without.removeAt(c.at);
        EXPECT_EQ(without, c.lines);
        const auto twice = withBookmark(*once, 41);
        ASSERT_TRUE(twice);
        EXPECT_EQ(twice->size(), once->size());
        EXPECT_EQ(bookmarkValue(*twice), 41);
    }
    // The six key lines and "Notes:" now stand where they belong.
    EXPECT_TRUE(notesBlockOf(*withBookmark({"a", "b", "c", "d", "e", "f", "Notes:", "Notes End:"}, 1)));
}

TEST(BookmarkLine, NoRoomForAMissingLineLeavesTheFileAlone) {
    QStringList seven = kNewFile;
    seven[6] = "Book mark = 5";  // line 7 is no bookmark line, and "Notes:" stands on line 8
    EXPECT_FALSE(withBookmark(seven, 9));
    QStringList early = seven;
    early[3] = "Index End:";  // a marker among the key lines: still line 8 would move
    EXPECT_FALSE(withBookmark(early, 9));
    EXPECT_FALSE(withBookmark({"a", "b", "c", "d", "e", "f", "g", "h"}, 9));
}

TEST(BookmarkTotal, SumsPagesOneToTheLeftHandPage) {
    const std::vector<QString> pages = {"abc", "de", "", "fghij"};
    EXPECT_EQ(bookmarkTotal(pages, 1), 3);
    EXPECT_EQ(bookmarkTotal(pages, 2), 5);
    EXPECT_EQ(bookmarkTotal(pages, 4), 10);
    EXPECT_EQ(bookmarkTotal(pages, 9), 10);
    EXPECT_EQ(bookmarkTotal(pages, 0), 0);
    EXPECT_EQ(bookmarkTotal(pages, -3), 0);
    EXPECT_EQ(bookmarkTotal({}, 1), 0);
    // Line breaks of the page strings count: "\r\n" is two characters.
    EXPECT_EQ(bookmarkTotal({QString("\r\nline\r\n\r\n   1")}, 1), 14);
}

TEST(BookmarkFile, PlacedAndReadThroughTheRewriteCycle) {
    QTemporaryDir dir;
    const QString prf = dir.path() + "/BK0.PRF", temp = dir.path() + "/temp.tmp";
    EXPECT_EQ(readBookmarkFile(prf), 0);
    EXPECT_EQ(placeBookmark(prf, temp, 5).outcome, RewriteOutcome::Missing);
    EXPECT_FALSE(QFile::exists(prf));
    EXPECT_FALSE(QFile::exists(temp));
    {
        QFile f(prf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "Title = T\nAuthor = \nPath = /p\nPreference File = BK0.PRF\nFont = F\nFontSize = 12\n"
            "BookMark = 950\nNotes:\nNotes End:\nIndex words:\nIndex End:\n");
    }
    EXPECT_EQ(readBookmarkFile(prf), 950);
    EXPECT_EQ(placeBookmark(prf, temp, 1234).outcome, RewriteOutcome::Written);
    EXPECT_EQ(readBookmarkFile(prf), 1234);
    EXPECT_FALSE(QFile::exists(temp));
    // A file with no room for a bookmark line is left as it was.
    const QString full = dir.path() + "/BK1.PRF";
    {
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nNotes:\r\nNotes End:\r\n");
    }
    EXPECT_EQ(placeBookmark(full, temp, 7).outcome, RewriteOutcome::Refused);
    QFile unchanged(full);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nNotes:\r\nNotes End:\r\n"));
    QFile f(prf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              QByteArray("Title = T\r\nAuthor = \r\nPath = /p\r\nPreference File = BK0.PRF\r\nFont = F\r\n"
                         "FontSize = 12\r\nBookMark = 1234\r\nNotes:\r\nNotes End:\r\nIndex words:\r\n"
                         "Index End:\r\n"));
}

}  // namespace
}  // namespace tomelet
