#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/pages/laid_out_text.h"
#include "core/pages/line_box.h"
#include "core/pages/page_layout.h"
#include "core/shelf/rewrite_cycle.h"
#include "core/shell/page_place.h"

// The bookmark of a listed book: a count of characters of page text from page 1 up to and including
// the left-hand page on display, kept in the bookmark line of the book preference file. 0 is no
// bookmark.

namespace tomelet {

// The largest bookmark read or written: 2^53, the last whole number a double holds exactly. Larger
// values are clamped to it (no book has that many characters, so it opens at its end).
inline constexpr qint64 kMaxBookmark = qint64(1) << 53;

// The bookmark a value text stands for: blanks at both ends are trimmed, then the number at its start
// is read (an optional sign, digits, an optional point and fraction, an optional exponent; reading
// stops at the first character that cannot continue it). Text that does not begin with a number is 0.
// Bookmarks are never negative, so a negative number is no bookmark (0). A fraction is rounded up to
// the next whole number: a page total reaches 12.5 exactly when it reaches 13, so the page it opens at
// is the same. "345" -> 345, "12abc" -> 12, "1e3" -> 1000, "-5" -> 0, "" -> 0.
qint64 bookmarkNumber(const QString& valueText);

// The index of the bookmark line: the first line whose key (keyOfLine) is "Bookmark" in any letter
// case, looked for among the lines before the first marker line (the key lines of the file), so that a
// note or index word is never taken for it. -1 when there is none.
qsizetype bookmarkLineIndex(const QStringList& lines);

// The stored bookmark: the number of the bookmark line's value, 0 when there is no bookmark line.
qint64 bookmarkValue(const QStringList& lines);

// The bookmark line written by placing a bookmark: "BookMark = " and the value (clamped to
// 0..kMaxBookmark).
QString bookmarkLine(qint64 value);

// `lines` with the bookmark line replaced by bookmarkLine(value); every other line keeps its text and
// position. A file without a bookmark line gets one inserted just before its first marker line when
// fewer than seven key lines precede that (a file of six key lines thus gets it as line 7; a short file
// without markers gets it appended), so that it is found again and a second bookmark replaces it.
// nullopt, nothing changed, when there is no room for it: seven or more key lines without a bookmark
// line, or line 8 already "Notes:" (an insertion would move the notes block off line 8).
std::optional<QStringList> withBookmark(const QStringList& lines, qint64 value);

// The bookmark of a spread whose left-hand page is `currentPage` (counted from 1): the sum of the
// lengths of pages 1 to currentPage. Pages beyond the last count as absent; currentPage < 1 gives 0.
qint64 bookmarkTotal(const std::vector<QString>& pages, qint64 currentPage);

// ---- a count of page characters in either mode of "Join wrapped lines" ----
//
// A count of page characters stands for the page on which the running total of page lengths reaches
// it. In the same mode that is what the count means, and it is used as it is: a bookmark placed and
// read with the option off is exactly what the preference file says. In the other mode the pages
// hold other text (a joined line of a paragraph is shorter than its wrapped lines with their line
// breaks, and pages hold more of it), so the count goes through the text: to the offset in the text
// the counted pages were made of, through the joining's offset map, to the page of the other layout
// that holds that offset.

// The offset in the text laid out into `pages` of the character on which `count` characters of page
// text are reached: a count that ends in a page's leading line break, gap or footer stands for the
// page's first or last character of text. `textLength` is the length of the text laid out and
// `closed` says whether the last of `pages` is the closing page (the layout has ended) or a page
// like any other (a layout stopped early). -1 for a count of 0 or less, `textLength` for one beyond
// the pages.
qsizetype textPositionOfPageCount(const std::vector<QString>& pages, qint64 count, qsizetype textLength,
                                  bool closed = true);

// The offset in the text laid out into `pages` of the first word of the page on which `count`
// characters of page text are reached (its first character when the page holds blanks only), so that a
// place stands for the words its spread begins with, whatever the layout. Arguments and the results
// for a count of 0 or less or beyond the pages as textPositionOfPageCount.
qsizetype textStartOfPageCount(const std::vector<QString>& pages, qint64 count, qsizetype textLength,
                               bool closed = true);

// The place that `count` characters of the page text of `pages` (a whole layout of `laidOut`) stand
// for: the count, the layout's mode, and the offset in the book's own text of the first word of the
// page that reaches it.
PagePlace pagePlaceOf(qint64 count, const std::vector<QString>& pages, const LaidOutText& laidOut);

// `place` with what tells the book's own text `text` (its length and digest) and the words at the
// place's text position.
PagePlace withTextOf(PagePlace place, const QString& text);
// Whether `text` is the text `place` was kept in: true when the place knows nothing of its text (kept
// by an older reader).
bool isTextOf(const PagePlace& place, const QString& text);
// The digest of a book's text kept beside a place.
QByteArray textDigestOf(const QString& text);
// The first words at `position` of `text` (at most 8 words and 80 characters, blanks and line breaks
// between them written as one blank); empty when there are none.
QString wordsAt(const QString& text, qsizetype position);
// The most characters wordsAt keeps.
inline constexpr qsizetype kPlaceWordsLength = 80;
// Where `words` (as wordsAt gives them) stand in `text`, any run of blanks and line breaks between
// them: the start of the occurrence nearest to `near`; -1 when they are not in it.
// Only whole words match (a blank, a line break or the text's end on either side).
qsizetype findWords(const QString& text, const QString& words, qsizetype near);

// The one mapping of a count of page characters between the two modes, for a bookmark and for the
// place a book was left at: what a layout of `laidOut` turns to for `place`. A place of the layout's
// own mode is its count, as it stands (a bookmark's count is what its file says), unless `byText`
// and its text position is known; a place of the other mode, or one `byText`, is the page that holds
// its text position, mapped into the text laid out. Nothing when the place has no count, and nothing
// (nullopt) when it is of the other mode and its text position is not known: textPositionByLayout
// finds it.
std::optional<PageTarget> pageTargetFor(const PagePlace& place, const LaidOutText& laidOut,
                                        bool byText = false);

// The text position (an offset of `text`, as textStartOfPageCount gives it) that `count` characters
// of page text stand for in the pages of `text`, found by laying `text` out through `box` as the page layout
// does, with `linesPerPage` and `spaces`, up to the page on which the count is reached (text is taken as the
// engine takes it: a short text has its line-feed runs collapsed). -1 when `hooks` stopped the
// layout first.
qsizetype textPositionByLayout(LineBox& box, QString text, int linesPerPage, const QString& spaces,
                               qint64 count, PageLayoutHooks& hooks);

// The bookmark stored in the book preference file at `prfPath`; 0 when the file is not readable.
qint64 readBookmarkFile(const QString& prfPath);

// Stores `value` as the bookmark of the book preference file at `prfPath` through the rewrite cycle.
// Missing when the file is not readable, Refused where withBookmark refuses; nothing is written then.
RewriteResult placeBookmark(const QString& prfPath, const QString& tempPath, qint64 value);

}  // namespace tomelet
