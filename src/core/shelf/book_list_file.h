#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/shelf/pref_lines.h"
#include "core/shell/reader_state.h"

// Book.prf: the display font in lines 1 and 2, then the bookshelf between "Books in list:" and
// "End of book list.", one entry line per book: path, "-792ff-", preference file name, "-792ff-", title.
//
// Files that do not follow this layout are read and rewritten as follows (each writer keeps every line
// of the user's data, apart from what it replaces):
// - The list starts at the first "Books in list:" line and ends at the first "End of book list." after
//   it. Without an end line the list runs to the end of the file; a writer then appends the end line.
//   Without a start line the shelf is empty; a writer that adds to the list keeps every line and
//   appends the list (after default font lines when the file has fewer than two lines).
// - A line of the list without any "-792ff-" is no entry: readers skip it (it names no preference file,
//   so no book can be opened or annotated through it) and writers keep it as it is, also when the list
//   is rebuilt from the table. A line with one separator is an entry without a title.
// - Lines after "End of book list." are not part of the file; adding or removing a book drops them.
// - Line 1 or 2 that is a marker or an entry line is never taken for a font line: saving the font
//   then inserts the font lines before it instead of replacing it.

namespace tomelet {

inline const QString kEntrySeparator = QStringLiteral("-792ff-");

// A font size in its shortest decimal form, as a single-precision number: 8.25, 12, 9.75.
QString formatFontSize(double size);

// The display font as Book.prf records it in its first two lines.
struct DisplayFontLines {
    QString face;
    QString size;  // the value of line 2, unparsed; empty when there is no line 2
};

// The font lines of Book.prf, nullopt when the file has no line at all.
std::optional<DisplayFontLines> fontLinesOf(const QStringList& lines);

// A new Book.prf: the given font and an empty bookshelf.
QStringList newBookListLines(const QString& face, double size);

// The Book.prf written when the bookshelf finds none: "Font = Default", "Font size = Default", an empty
// list.
QStringList defaultBookListLines();

// `lines` with their first two lines replaced by the given font; every other line kept as it is. A
// marker or entry line among the first two is kept, with the font lines before it. A file with fewer
// than two lines gets the font lines and, when it had no list, an empty one.
QStringList withFontLines(const QStringList& lines, const QString& face, double size);

// True when the line holds at least one "-792ff-": an entry line.
bool isEntryLine(const QString& line);

// Splits an entry line into path (before the first separator), preference file name (up to the next
// separator) and title (all the rest, so it may hold "-792ff-"), each trimmed. A line with one separator
// has an empty title; a line without any is all path.
BookEntry splitEntryLine(const QString& line);

// The entry line of a row: path, separator, preference file name, separator, title, each untrimmed.
// Line breaks inside a column become blanks, so the entry stays one line.
QString entryLine(const BookEntry& entry);

// True when the entry's line reads back with the same path and preference file name: neither holds
// "-792ff-" or a line break, ends in "-792ff" (it would run into the separator) or has blanks at either
// end (reading trims them). The title may hold anything; it reads back trimmed.
bool canStoreEntry(const BookEntry& entry);

// The shelf: every entry line of the list, in order.
std::vector<BookEntry> shelfEntries(const QStringList& lines);

// `lines` with `entry` written as the last entry of the list: every line up to the end of the list
// kept, the end line kept as it was (or added), nothing after it.
QStringList withNewEntry(const QStringList& lines, const BookEntry& entry);

// `lines` with the list rebuilt from `table`: every line up to and including "Books in list:" kept,
// one entry line per row (the rows take the places of the old entry lines in turn, further rows
// follow them), the old lines of the list that are no entries kept in their places, "End of book list.",
// nothing after it.
QStringList withRebuiltList(const QStringList& lines, const std::vector<BookEntry>& table);

// `lines` with the first entry of the list whose preference file name equals `prfName` (any letter
// case, blanks ignored) replaced by the line of `entry`; every other line kept. nullopt when the list
// holds no such entry (an empty name matches none).
std::optional<QStringList> withEntryReplaced(const QStringList& lines, const QString& prfName,
                                             const BookEntry& entry);

// Reads the shelf from Book.prf. When the file is missing (not readable) a default file is written
// and the shelf is empty; `error` (when given) says why that write failed, and is empty otherwise,
// and `failedPath` (when given) names the file that failed (temp.tmp or Book.prf).
std::vector<BookEntry> LoadBookList(const QString& bookListFile, const QString& tempFile,
                                    QString* error = nullptr, QString* failedPath = nullptr);

}  // namespace tomelet
