#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The chapters of a converted book (an EPUB book's table of contents) and the language it declares,
// kept beside its text file in the reader's own data directory.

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

// Keeps `chapters` and `language` (the language tag the book declares, "" for none) for the text
// file `textPath` whose bytes have `digest`, in `dir` (one small JSON file for each text file, named
// by a digest of its absolute path). No chapters and no language drop what was kept. False when it
// could not be written.
bool storeChapters(const QString& dir, const QString& textPath, const QByteArray& digest,
                   const QList<BookChapter>& chapters, const QString& language = QString());

// The language kept in `dir` for the text file `textPath` whose bytes have `digest`: "" when none
// was (a file kept before languages were, or for other bytes, or damaged).
QString storedLanguage(const QString& dir, const QString& textPath, const QByteArray& digest);
// The language kept in `dir` for the text file `textPath` as its bytes are now: the file is read for
// its digest only when something is kept for its path. "" when nothing is.
QString storedLanguageOf(const QString& dir, const QString& textPath);

// The chapters kept in `dir` for the text file `textPath` whose bytes have `digest`: nothing when
// none were kept for it, or they were kept for other bytes (the file changed since), or the file
// kept is damaged.
std::optional<QList<BookChapter>> storedChapters(const QString& dir, const QString& textPath,
                                                 const QByteArray& digest);

}  // namespace tomelet
