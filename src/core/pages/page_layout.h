#pragma once

#include <QString>
#include <vector>

#include "core/pages/measuring_box.h"
#include "core/shell/rounding.h"

namespace tomelet {

// Texts shorter than this are laid out whole (after their line-feed runs are collapsed); longer ones
// are fed to the measuring box in pieces.
inline constexpr qsizetype kLongestWholeText = 32766;
inline constexpr qsizetype kPieceSize = 30000;
// The start of a long text the first spread can be laid out of before the rest is read: whole
// pieces, as many as a first spread of the largest pages needs.
inline constexpr qsizetype kTextBeginning = 8 * kPieceSize;
// Lines of a page box kept free of text: the leading empty line, the gap and the footer live there.
inline constexpr int kLinesKeptFree = 4;
// The smallest line budget: with fewer lines a page would take no text and the layout never ends.
inline constexpr int kSmallestLineBudget = 2;

struct TextPiece {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextPiece&) const = default;
};

// Wherever two line feeds stand next to each other the first is removed, so a run of line feeds
// becomes one; a carriage return between them keeps them apart.
QString collapseLineFeedRuns(const QString& text);

// The text as a layout reads it: one of at most kLongestWholeText characters collapsed
// (collapseLineFeedRuns), a longer one as it is.
QString textAsLaidOut(const QString& text);

// How a text of `length` characters is fed to the measuring box.
std::vector<TextPiece> piecesFor(qsizetype length);

// A page made while the text lasts: CR LF, the body (the box's first lines), CR LF CR LF, the space
// string and the page number.
QString makePage(const QString& body, const QString& spaces, int number);

// Lines per page for a page box `boxHeight` high when one line is `lineHeight` high (any unit):
// the nearest whole number of lines (a half to the even neighbour) less the lines kept free, and
// never less than the smallest budget.
int linesPerPageFor(double boxHeight, double lineHeight);

// What a layout turns to once its page exists.
struct PageTarget {
    // A count of page characters (a bookmark as its book's preference file keeps it): the spread of the
    // first page on which the running total of page lengths reaches it. 0 for none.
    qint64 count = 0;
    // Used when `count` is 0: the spread of the page whose text holds this offset of the text laid out
    // (a place kept in the other mode of the pages, mapped into this one). -1 for none.
    qsizetype textPosition = -1;

    static PageTarget ofCount(qint64 count) { return {count, -1}; }
    static PageTarget ofTextPosition(qsizetype position) { return {0, position}; }
    bool isSet() const { return count > 0 || textPosition >= 0; }
    bool operator==(const PageTarget&) const = default;
};

// Finds the page that holds the bookmark as pages are made: the running total of page lengths is
// compared with the bookmark after each page (or the running total of the text the pages hold with a
// text position).
class BookmarkSearch {
public:
    explicit BookmarkSearch(qint64 bookmark) : m_target(PageTarget::ofCount(bookmark)) {}
    explicit BookmarkSearch(const PageTarget& target) : m_target(target) {}
    // Counts the page just made (`pageCount` pages exist now, `pageLength` characters in the last, of
    // which `textLength` are the text laid out).
    void pageMade(int pageCount, qsizetype pageLength, qsizetype textLength);
    // The layout has ended with `pageCount` pages. A bookmark beyond them all (the book now makes
    // fewer characters of page text, after a smaller font, say) falls on the last spread, so that
    // the reader stays near where it was instead of going back to the start.
    void layoutEnded(int pageCount);
    // The left-hand page of the spread holding the bookmark, 0 while unknown.
    int targetPage() const { return m_page; }

private:
    PageTarget m_target;
    qint64 m_total = 0;
    int m_page = 0;
};

// What the engine tells its caller while it runs.
class PageLayoutHooks {
public:
    virtual ~PageLayoutHooks() = default;
    // A page made while the text lasts has been stored; `pageCount` pages exist. `target` is the
    // bookmark's page as known before this page was counted (0 when not known yet).
    virtual void pageMade(int pageCount, int target) = 0;
    // Lets pending events run. Returning false stops the layout where it is.
    virtual bool letEventsRun() = 0;
};

// Cuts a text into pages through a measuring box. Each page but the last holds the box's first
// `linesPerPage - 1` lines; the closing page holds what is left, padded with line breaks.
class PageLayoutEngine {
public:
    PageLayoutEngine(MeasuringBox& box, std::vector<QString>& pages, int& pageCount)
        : m_box(box), m_pages(pages), m_pageCount(pageCount) {}

    // Lays out `text`. A text of at most kLongestWholeText characters is first collapsed (see
    // collapseLineFeedRuns); `text` then holds the collapsed text. Returns false when the hooks
    // stopped the layout before its end.
    bool run(QString& text, int linesPerPage, const QString& spaces, qint64 bookmark,
             PageLayoutHooks& hooks) {
        return run(text, linesPerPage, spaces, PageTarget::ofCount(bookmark), hooks);
    }
    // The same, turning to `target`.
    bool run(QString& text, int linesPerPage, const QString& spaces, const PageTarget& target,
             PageLayoutHooks& hooks);

    // The bookmark's left-hand page as found so far, 0 when none. Once a layout has ended a bookmark
    // has a page: one beyond the book has the last spread.
    int targetPage() const { return m_search.targetPage(); }

private:
    bool cutPages(int linesPerPage, const QString& spaces, PageLayoutHooks& hooks);
    // Makes the page after the `pageNumber` pages made so far from the box's first `takeLines - 1`
    // lines, cuts those lines off the box and stores the page.
    void GetAndRemoveLines(int pageNumber, int takeLines, const QString& spaceString);
    // Stores `page`, which holds `textLength` characters of the text laid out.
    void storePage(QString page, qsizetype textLength);
    // Makes room for the page after the last. The store grows to what the pages so far promise for
    // the whole text, not by doubling: a store of millions of pages that doubles near the end of
    // the text moves every page at once, while the window waits.
    void makeRoomForPage();

    // Characters of the text being laid out, and of those the stored pages hold.
    qsizetype m_textLength = 0;
    qsizetype m_storedText = 0;
    // The store has been made as large as the whole text promises.
    bool m_planned = false;

    MeasuringBox& m_box;
    std::vector<QString>& m_pages;
    int& m_pageCount;
    BookmarkSearch m_search{0};
};

}  // namespace tomelet
