#include "core/notes/bookmark.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/corpus.h"
#include "core/pages/grid_line_breaker.h"
#include "core/pages/grid_pages.h"
#include "core/pages/line_joining.h"
#include "core/pages/page_places.h"
#include "core/shelf/book_prf_file.h"
#include "core/shell/text_decoding.h"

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

// ---- a count of page characters in either mode of "Join wrapped lines" ----

const QString kSpaces = QStringLiteral("    ");

using Pages = testing::GridPages;

// `text` laid out on pages of `width` cells and `linesPerPage` lines, turning to `target`.
Pages layOut(QString text, int width, int linesPerPage, const PageTarget& target = PageTarget()) {
    return testing::layOutOnGrid(std::move(text), width, linesPerPage, kSpaces, target);
}

// Where the text of each page begins in the text laid out, and (last) where the text ends: the
// pages as the layout makes them, CR LF, the text, CR LF CR LF, the blanks, the number.
std::vector<qsizetype> textStarts(const Pages& l) {
    std::vector<qsizetype> starts{0};
    for (size_t p = 0; p + 1 < l.pages.size(); ++p)
        starts.push_back(starts.back() + l.pages[p].size() - 2 - 4 - kSpaces.size() -
                         QString::number(p + 1).size());
    starts.push_back(l.length);
    return starts;
}

qint64 totalThrough(const Pages& l, int page) { return bookmarkTotal(l.pages, page); }

// A hard-wrapped book: paragraphs of wrapped lines of up to 64 characters, an empty line between.
QString wrappedBook(int paragraphs) {
    QStringList lines;
    for (int p = 0; p < paragraphs; ++p) {
        QString line;
        for (int w = 0; w < 40 + (p * 7) % 50; ++w) {
            const QString word = QStringLiteral("w%1p%2").arg(w).arg(p).left(3 + (w * 5 + p) % 8);
            if (line.size() + 1 + word.size() > 64) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? "" : " ") + word;
        }
        lines << line << "";
    }
    return lines.join("\r\n");
}

LaidOutText laidOutOwn(qsizetype length) { return LaidOutText{false, length, nullptr}; }
LaidOutText laidOutJoined(const JoinedText& j) {
    return LaidOutText{true, j.text.size(), std::make_shared<const LineJoinMap>(j.map)};
}

TEST(PageCountPosition, ACountStandsForTheCharacterOfTextItReaches) {
    const QString text = wrappedBook(40);
    const Pages l = layOut(text, 30, 12);
    ASSERT_GT(l.pages.size(), 10u);
    const std::vector<qsizetype> starts = textStarts(l);
    const int last = static_cast<int>(l.pages.size());
    for (int page = 1; page <= last; ++page) {
        const qint64 before = totalThrough(l, page - 1);
        const qsizetype start = starts[static_cast<size_t>(page - 1)];
        const qsizetype end = starts[static_cast<size_t>(page)];
        const qsizetype lead = page == last ? 0 : 2;
        // Through the whole page (a bookmark of its spread): its last character of text.
        EXPECT_EQ(textPositionOfPageCount(l.pages, totalThrough(l, page), l.length), end - 1) << page;
        // In its leading line break: its first character; a character into its text: that one.
        EXPECT_EQ(textPositionOfPageCount(l.pages, before + 1, l.length), start) << page;
        EXPECT_EQ(textPositionOfPageCount(l.pages, before + lead + 5, l.length), start + 4) << page;
    }
    EXPECT_EQ(textPositionOfPageCount(l.pages, 0, l.length), -1);
    EXPECT_EQ(textPositionOfPageCount(l.pages, totalThrough(l, last) + 1, l.length), l.length);
    // The pages of a stopped layout end with a page like any other.
    const std::vector<QString> firstFive(l.pages.begin(), l.pages.begin() + 5);
    EXPECT_EQ(textPositionOfPageCount(firstFive, totalThrough(l, 5), l.length, false), starts[5] - 1);
}

TEST(PageCountPosition, APlaceIsTakenAsItStandsInItsOwnModeAndByItsTextInTheOther) {
    const QString text = wrappedBook(40);
    const JoinedText j = joinWrappedLines(text);
    ASSERT_FALSE(j.map.isIdentity());
    const LaidOutText own = laidOutOwn(text.size()), joined = laidOutJoined(j);
    const PagePlace ownPlace{1234, false, 700};
    const PagePlace joinedPlace{987, true, 700};
    EXPECT_EQ(pageTargetFor(ownPlace, own), PageTarget::ofCount(1234));
    EXPECT_EQ(pageTargetFor(joinedPlace, joined), PageTarget::ofCount(987));
    EXPECT_EQ(pageTargetFor(ownPlace, joined), PageTarget::ofTextPosition(j.map.joinedOffset(700)));
    EXPECT_EQ(pageTargetFor(joinedPlace, own), PageTarget::ofTextPosition(700));
    // Without its text, a place of the other mode cannot be mapped; without a count it is none.
    EXPECT_FALSE(pageTargetFor(PagePlace{1234, false, -1}, joined).has_value());
    EXPECT_EQ(pageTargetFor(PagePlace{1234, false, -1}, own), PageTarget::ofCount(1234));
    EXPECT_FALSE(pageTargetFor(PagePlace{}, joined)->isSet());
    // A text position beyond the text laid out stands for its end.
    EXPECT_EQ(pageTargetFor(PagePlace{5, true, text.size() * 2}, own),
              PageTarget::ofTextPosition(text.size()));
}

// The text of pages `page` and `page` + 1 of `l`, its line breaks and blanks made single blanks.
QString spreadText(const Pages& l, const QString& laidOut, int page) {
    const std::vector<qsizetype> starts = textStarts(l);
    const auto from = static_cast<size_t>(page - 1);
    const size_t to = std::min(from + 2, starts.size() - 1);
    return laidOut.mid(starts[from], starts[to] - starts[from]).simplified();
}

// The first words of page `page` of `l`, as spreadText gives them.
QString firstWords(const Pages& l, const QString& laidOut, int page) {
    const std::vector<qsizetype> starts = textStarts(l);
    const QString text = laidOut
                             .mid(starts[static_cast<size_t>(page - 1)],
                                  starts[static_cast<size_t>(page)] - starts[static_cast<size_t>(page - 1)])
                             .simplified();
    return text.left(24);
}

// Whether `spread` shows `words`, or their first word at least where they run over to the next spread.
bool showsStartOf(const QString& spread, const QString& words) {
    if (spread.contains(words)) return true;
    const qsizetype firstWord = std::max<qsizetype>(1, words.indexOf(u' '));
    for (qsizetype k = words.size() - 1; k >= firstWord; --k)
        if (spread.endsWith(words.left(k))) return true;
    return false;
}

// A bookmark placed on each of several spreads of one mode is read in the other: the layout turns to
// a spread that shows the words that began the bookmark's left-hand page. Read in its own mode it is
// exactly the count it was placed as.
void expectBookmarksLandOnTheSameText(const QString& text, int width, int linesPerPage, int spreads) {
    const JoinedText j = joinWrappedLines(text);
    ASSERT_FALSE(j.map.isIdentity());
    const Pages own = layOut(text, width, linesPerPage);
    const Pages joined = layOut(j.text, width, linesPerPage);
    ASSERT_LT(joined.pages.size(), own.pages.size());
    const LaidOutText ownText = laidOutOwn(own.length), joinedText = laidOutJoined(j);
    struct Mode {
        const char* name;
        const Pages& placed;
        const QString& placedText;
        LaidOutText placedLaidOut;
        const QString& readText;
        LaidOutText readLaidOut;
    } modes[] = {
        {"placed on wrapped lines, read joined", own, text, ownText, j.text, joinedText},
        {"placed joined, read on wrapped lines", joined, j.text, joinedText, text, ownText},
    };
    for (const Mode& m : modes) {
        const int count = static_cast<int>(m.placed.pages.size());
        for (int k = 0; k < spreads; ++k) {
            const int left = 1 + 2 * ((count / 2 - 1) * k / std::max(spreads - 1, 1));
            const std::string what = std::string(m.name) + ", spread " + std::to_string(left);
            const qint64 bookmark = totalThrough(m.placed, left);
            const PagePlace place = pagePlaceOf(bookmark, m.placed.pages, m.placedLaidOut);
            EXPECT_EQ(place.count, bookmark);
            // In its own mode: the count as it stands, and the same spread under the same layout.
            const std::optional<PageTarget> same = pageTargetFor(place, m.placedLaidOut);
            ASSERT_TRUE(same.has_value());
            EXPECT_EQ(*same, PageTarget::ofCount(bookmark)) << what;
            EXPECT_EQ(layOut(m.placedText, width, linesPerPage, *same).target, left) << what;
            // In the other mode: the spread that shows the start of its left-hand page.
            const std::optional<PageTarget> other = pageTargetFor(place, m.readLaidOut);
            ASSERT_TRUE(other.has_value());
            ASSERT_GE(other->textPosition, 0) << what;
            const Pages read = layOut(m.readText, width, linesPerPage, *other);
            ASSERT_GT(read.target, 0) << what;
            const QString words = firstWords(m.placed, m.placedText, left);
            EXPECT_TRUE(showsStartOf(spreadText(read, m.readText, read.target), words))
                << what << ": \"" << words.toStdString() << "\" not on spread " << read.target;
        }
    }
}

TEST(PageCountPosition, ABookmarkLandsOnTheSameTextInTheOtherMode) {
    expectBookmarksLandOnTheSameText(wrappedBook(120), 40, 14, 12);
    expectBookmarksLandOnTheSameText(wrappedBook(120), 90, 30, 7);
}

TEST(PageCountPosition, FoundByLayingOutItsOwnModeUpToIt) {
    const QString text = wrappedBook(60);
    const Pages whole = layOut(text, 30, 12);
    class Quiet : public PageLayoutHooks {
    public:
        void pageMade(int, int) override {}
        bool letEventsRun() override { return ++runs < stopAfter; }
        int runs = 0;
        int stopAfter = 1 << 30;
    };
    const int last = static_cast<int>(whole.pages.size());
    for (const qint64 count :
         {qint64(1), totalThrough(whole, 1), totalThrough(whole, 7) + 3, totalThrough(whole, last - 1) + 9,
          totalThrough(whole, last), totalThrough(whole, last) + 100}) {
        LineBox box(std::make_unique<testing::GridLineBreaker>(30));
        Quiet hooks;
        EXPECT_EQ(textPositionByLayout(box, text, 12, kSpaces, count, hooks),
                  textStartOfPageCount(whole.pages, count, whole.length))
            << count;
    }
    // Stopped before it gets there: not found.
    LineBox box(std::make_unique<testing::GridLineBreaker>(30));
    Quiet stopping;
    stopping.stopAfter = 3;
    EXPECT_EQ(textPositionByLayout(box, text, 12, kSpaces, totalThrough(whole, last - 1), stopping), -1);
}

// ---- the words a place began with, and finding them again in a changed text ----

TEST(PlaceWords, TheFirstWordsAtAPositionWithTheirBlanksMadeOne) {
    const QString text = QStringLiteral("  alpha\r\n\r\nbeta\tgamma  delta");
    EXPECT_EQ(wordsAt(text, 0), "alpha beta gamma delta");
    EXPECT_EQ(wordsAt(text, 9), "beta gamma delta");      // from within the line breaks: the next word
    EXPECT_EQ(wordsAt(text, 4), "pha beta gamma delta");  // from within a word: its rest
    EXPECT_EQ(wordsAt(text, text.size()), "");
    EXPECT_EQ(wordsAt(text, -3), "alpha beta gamma delta");
    EXPECT_EQ(wordsAt(QString(), 0), "");
    EXPECT_EQ(wordsAt(QStringLiteral(" \r\n "), 1), "");
    // At most 8 words and 80 characters: a first word longer than that is cut, a later one ends it.
    EXPECT_EQ(wordsAt(QStringLiteral("a b c d e f g h i j"), 0), "a b c d e f g h");
    EXPECT_EQ(wordsAt(QString(100, u'x') + " y", 0), QString(80, u'x'));
    EXPECT_EQ(wordsAt(QStringLiteral("short ") + QString(80, u'x'), 0), "short");
}

TEST(PlaceWords, FoundWhereTheyStandNearestTheOldPosition) {
    // "one two three" stands at 4, 30 and 60; between its words other runs of blanks and line breaks.
    QString text = QStringLiteral("xxx one two three");   // 4
    text += QStringLiteral(" filler filler ");            // up to 30
    text += QStringLiteral("one\r\n  two\r\n\r\nthree");  // 32
    text += QStringLiteral(" more filler text here, ");   // up to ...
    const qsizetype second = text.indexOf(QStringLiteral("one\r\n"));
    text += QStringLiteral("one\ttwo three end");
    const qsizetype third = text.lastIndexOf(QStringLiteral("one\t"));
    ASSERT_EQ(text.indexOf(QStringLiteral("one two")), 4);
    struct Case {
        const char* words;
        qsizetype near;
        qsizetype found;
    } cases[] = {
        {"one two three", 0, 4},
        {"one two three", 4, 4},
        {"one two three", second - 3, second},
        {"one two three", second + 5, second},
        {"one two three", third - 2, third},
        {"one two three", text.size() + 100, third},
        {"one two three", -50, 4},
        {"two three", second, second + 7},
        {"three end", 0, third + 8},
        {"one three", 0, -1},  // not in it: the words are not next to each other anywhere
        {"four", 10, -1},      // not in it at all
        {"", 10, -1},          // no words kept: nothing to look for
        {"a.b (c)", 0, -1},    // words are matched as they are, not as patterns
    };
    for (const Case& c : cases)
        EXPECT_EQ(findWords(text, QString::fromUtf8(c.words), c.near), c.found)
            << c.words << " near " << c.near;
    EXPECT_EQ(findWords(QString(), QStringLiteral("one"), 0), -1);
    EXPECT_EQ(findWords(QStringLiteral("x a.b (c) y"), QStringLiteral("a.b (c)"), 0), 2);
    // Whole words only: a longer word nearer the old place is not taken for the kept words.
    const QString near = QStringLiteral("the endless sea, a sword; the end");
    EXPECT_EQ(findWords(near, QStringLiteral("the end"), 0), near.size() - 7);
    EXPECT_EQ(findWords(near, QStringLiteral("word;"), 0), -1);
    EXPECT_EQ(findWords(QStringLiteral("a\u00A0the\u2003end"), QStringLiteral("the end"), 0), 2);
    // A single word cut at the longest run kept may run on in the text.
    const QString longWord(kPlaceWordsLength + 20, u'w');
    EXPECT_EQ(findWords(QStringLiteral("x ") + longWord, wordsAt(longWord, 0), 0), 2);
}

TEST(PlaceWords, AChangedTextIsToldAndThePlaceFoundAgain) {
    QString text;
    for (int i = 0; i < 400; ++i) text += QStringLiteral("line %1 of the book\r\n").arg(i);
    PagePlace place;
    place.count = 1234;
    place.textPosition = text.indexOf(QStringLiteral("line 200 "));
    const PagePlace kept = withTextOf(place, text);
    EXPECT_EQ(kept.textSize, text.size());
    EXPECT_FALSE(kept.textDigest.isEmpty());
    EXPECT_EQ(kept.words, "line 200 of the book line 201 of");
    EXPECT_TRUE(isTextOf(kept, text));
    // An older reader's place knows nothing of its text: taken as the same text.
    EXPECT_TRUE(isTextOf(place, QStringLiteral("anything")));

    // Put before the place: told, and the words found where they went.
    const QString preface = QStringLiteral("A preface put before the text.\r\n").repeated(625);
    EXPECT_FALSE(isTextOf(kept, preface + text));
    EXPECT_EQ(findWords(preface + text, kept.words, kept.textPosition), kept.textPosition + preface.size());
    // Changed only after the place: told, and found at the same position.
    QString after = text;
    after.replace(QStringLiteral("line 390 "), QStringLiteral("line three-ninety "));
    EXPECT_EQ(after.size(), text.size() + 9);
    EXPECT_FALSE(isTextOf(kept, after));
    EXPECT_EQ(findWords(after, kept.words, kept.textPosition), kept.textPosition);
    // The same length, one character other: told by the digest.
    QString same = text;
    same[same.size() - 3] = u'X';
    EXPECT_FALSE(isTextOf(kept, same));
    // The words gone, and an empty text.
    QString gone = text;
    gone.replace(QStringLiteral("line 200 "), QStringLiteral("row 200 "));
    EXPECT_EQ(findWords(gone, kept.words, kept.textPosition), -1);
    EXPECT_FALSE(isTextOf(kept, QString()));
    EXPECT_EQ(findWords(QString(), kept.words, kept.textPosition), -1);
    // No place in the text: no words kept.
    place.textPosition = -1;
    EXPECT_EQ(withTextOf(place, text).words, "");
}

TEST(PageCountPositionCorpus, WarAndPeaceBookmarksLandOnTheSameTextInTheOtherMode) {
    SKIP_WITHOUT_CORPUS();
    QFile f(corpusDir() + "/books/pg2600-war-and-peace.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // About the designed window's pages (a line of 55 characters) and a maximised one's (120).
    const QString text = decodeText(f.readAll());
    expectBookmarksLandOnTheSameText(text, 55, 40, 9);
    expectBookmarksLandOnTheSameText(text, 120, 60, 5);
}

}  // namespace
}  // namespace tomelet
