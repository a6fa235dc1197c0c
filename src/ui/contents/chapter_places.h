#pragma once

#include <QList>
#include <QString>
#include <vector>

#include "core/contents/book_chapters.h"
#include "core/pages/laid_out_text.h"

// The chapters of the open book (kept for a converted book, else its headings) and the page of a
// layout on which each starts.

namespace tomelet {

// The chapters of the book whose text file is `textPath`, its text `text` (as the reader holds it),
// for the layout that reads it as `own` (textAsLaidOut): those kept for it when its bytes are those
// it was converted to, else the headings findChapterHeadings finds in `own`. Positions are offsets of
// `own`: a kept place is found again by its words near where it was (an entry whose words are not
// found keeps its offset, within the text).
QList<BookChapter> chaptersOf(const QString& dir, const QString& textPath, const QString& own);

// The page (counted from 1) of the layout made of `laidOut` into `pages` (the first `pageCount` of
// them; `closed` when the layout has ended) on which each of `positions` (offsets of the book's own
// text, ascending or not) lies; 0 for one that lies beyond the pages laid out so far.
std::vector<int> pagesOfPositions(const std::vector<QString>& pages, int pageCount,
                                  const LaidOutText& laidOut, const std::vector<qsizetype>& positions,
                                  bool closed);

// The chapter on display on the spread whose left-hand page is `leftPage` (of a spread of
// `pagesShown` pages): the last chapter starting on or before its last page. -1 for none.
int chapterOnDisplay(const std::vector<int>& chapterPages, int leftPage, int pagesShown);

}  // namespace tomelet
