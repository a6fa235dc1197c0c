#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "core/pages/laid_out_text.h"
#include "core/pages/line_box.h"
#include "core/pages/page_layout.h"
#include "core/shell/page_place.h"

// Places in a book's pages: a count of page characters (what a bookmark or the place a book was left
// at holds), the text position it stands for in either mode of "Join wrapped lines", and what tells a
// place's text again when the book changed.

namespace tomelet {

// The bookmark of a spread whose left-hand page is `currentPage` (counted from 1): the sum of the
// lengths of pages 1 to currentPage. Pages beyond the last count as absent; currentPage < 1 gives 0.
qint64 bookmarkTotal(const std::vector<QString>& pages, qint64 currentPage);

// ---- a count of page characters in any mode of "Join wrapped lines" and "Hyphenate words" ----
//
// A count of page characters stands for the page on which the running total of page lengths reaches
// it. In the same mode that is what the count means, and it is used as it is: a bookmark placed and
// read with the option off is exactly what the preference file says. In the other mode the pages
// hold other text (a joined line of a paragraph is shorter than its wrapped lines with their line
// breaks, and pages hold more of it; hyphenated pages hold their soft hyphens and break inside
// words), so the count goes through the text: to the offset in the text the counted pages were made
// of, through the joining's and the hyphenation's offset maps, to the page of the other layout that
// holds that offset.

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

// Whether `place` counts pages of the mode of `laidOut`: joined or not, hyphenated or not.
bool isModeOf(const PagePlace& place, const LaidOutText& laidOut);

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

}  // namespace tomelet
