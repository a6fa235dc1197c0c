#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "core/pages/laid_out_text.h"

// The chapters of the open book: an EPUB book's table of contents, kept beside its converted text in
// the reader's own data directory, or the headings found in a plain-text book; and the page of a
// layout on which each starts.

namespace tomelet {

struct BookChapter {
    QString title;
    int depth = 0;           // 0 for the outermost entries
    qsizetype position = 0;  // offset in the text of its first character
    QString words;           // the first words there (wordsAt), to find the place again
    bool operator==(const BookChapter&) const = default;
};

// The digest a text file's chapters are kept with: of its bytes, so that a text file changed in any
// way has none.
QByteArray chapterTextDigest(const QByteArray& textBytes);

// The folder the chapters of converted books are kept in: "contents" in the reader's own data
// directory (QStandardPaths::AppDataLocation).
QString chapterStoreDir();

// Keeps `chapters` for the text file `textPath` whose bytes have `digest`, in `dir` (one small JSON
// file for each text file, named by a digest of its absolute path). No chapters drop what was kept.
// False when it could not be written.
bool storeChapters(const QString& dir, const QString& textPath, const QByteArray& digest,
                   const QList<BookChapter>& chapters);

// The chapters kept in `dir` for the text file `textPath` whose bytes have `digest`: nothing when
// none were kept for it, or they were kept for other bytes (the file changed since), or the file
// kept is damaged.
std::optional<QList<BookChapter>> storedChapters(const QString& dir, const QString& textPath,
                                                 const QByteArray& digest);

// The chapters of the book whose text file is `textPath`, its text `text` (as the reader holds it),
// for the layout that reads it as `own` (textAsLaidOut): those kept for it when its bytes are those
// it was converted to, else the headings findChapterHeadings finds in `own`. Positions are offsets of
// `own`: a kept place is found again by its words near where it was (an entry whose words are not
// found keeps its offset, within the text).
QList<BookChapter> chaptersOf(const QString& dir, const QString& textPath, const QString& own);

// The page (counted from 1) of the layout made of `laidOut` into `pages` (the first `pageCount` of
// them; `closed` when the layout has ended) on which each of `positions` (offsets of the book's own
// text, ascending or not) lies; 0 for one that lies beyond the pages laid out so far.
std::vector<int> pagesOfPositions(const std::vector<QString>& pages, int pageCount, const LaidOutText& laidOut,
                                  const std::vector<qsizetype>& positions, bool closed);

// The chapter on display on the spread whose left-hand page is `leftPage` (of a spread of
// `pagesShown` pages): the last chapter starting on or before its last page. -1 for none.
int chapterOnDisplay(const std::vector<int>& chapterPages, int leftPage, int pagesShown);

}  // namespace tomelet
