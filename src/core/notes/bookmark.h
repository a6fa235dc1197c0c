#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/shelf/rewrite_cycle.h"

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

// The bookmark stored in the book preference file at `prfPath`; 0 when the file is not readable.
qint64 readBookmarkFile(const QString& prfPath);

// Stores `value` as the bookmark of the book preference file at `prfPath` through the rewrite cycle.
// Missing when the file is not readable, Refused where withBookmark refuses; nothing is written then.
RewriteResult placeBookmark(const QString& prfPath, const QString& tempPath, qint64 value);

}  // namespace tomelet
