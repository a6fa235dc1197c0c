#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/shelf/pref_lines.h"
#include "core/shell/files.h"
#include "core/shell/reader_state.h"

// Book.prf: the display font in lines 1 and 2, then the bookshelf between "Books in list:" and
// "End of book list.", one entry line per book: path, "-792ff-", preference file name, "-792ff-", title.
//
// Files that do not follow this layout are read and rewritten as follows (each writer keeps every line
// of the user's data, apart from what it replaces):
// - The list starts at the first "Books in list:" line and ends at the first "End of book list." after
//   it. Without an end line the list runs to the end of the file; a writer then appends the end line.
//   Without a start line the shelf is empty; a writer that adds to the list keeps every line and
//   appends the list (after default font lines when the file has fewer than two lines). The reader
//   itself never rewrites such a file, nor one that is no text (readsAsShelf).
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

// True when `lines` read as a Book.prf: they hold a "Books in list:" line, and no NUL character (which
// no text file holds). Any other file is not the reader's to rewrite: random bytes, another program's
// file put in its place.
bool readsAsShelf(const QStringList& lines);

// True when lines 1 and 2 already record the font `face` at `size`: both are font lines (no marker, no
// entry) whose values are the face and the size (read as a number), however they are spaced. Writing
// the font again would change nothing but the spelling.
bool holdsFontLines(const QStringList& lines, const QString& face, double size);

// True when the line holds at least one "-792ff-": an entry line.
bool isEntryLine(const QString& line);

// The longest title the shelf and the caption show, in characters. A list box item or a window title
// of many megabytes stalls the toolkit or overruns its buffers.
inline constexpr qsizetype kShownTitleLength = 1000;

// `title` as it is shown: unchanged up to kShownTitleLength characters; a longer one cut there (never
// inside a surrogate pair) and ended with "…".
QString shownTitle(const QString& title);

// The row of a book whose title is `title`: `title` is shownTitle(title), and `storedTitle` holds the
// whole title when that was cut, so that entryLine writes it back as it was.
BookEntry shelfEntry(const QString& path, const QString& title, const QString& prfName);

// Splits an entry line into path (before the first separator), preference file name (up to the next
// separator) and title (all the rest, so it may hold "-792ff-"), each trimmed; a long title is cut as
// shelfEntry cuts it. A line with one separator has an empty title; a line without any is all path.
BookEntry splitEntryLine(const QString& line);

// The entry line of a row: path, separator, preference file name, separator, the whole title
// (fullTitle), each untrimmed. Line breaks inside a column become blanks, so the entry stays one line.
QString entryLine(const BookEntry& entry);

// True when the entry's line reads back with the same path and preference file name: neither holds
// "-792ff-" or a line break, ends in "-792ff" (it would run into the separator) or has blanks at either
// end (reading trims them). The title may hold anything; it reads back trimmed.
bool canStoreEntry(const BookEntry& entry);

// True when a book at `path` can be put on the shelf: its path can be stored in an entry line
// (canStoreEntry with any preference file name the shelf gives).
bool canStoreBookPath(const QString& path);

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

// The entry line of shelf row `row` (counted from 0, as shelfEntries counts them): the entry line at
// that place among the entry lines of the list when it carries the row's path and preference file name
// (`entry.path`, `entry.prfName`), else the first entry line of the list that carries them. The file
// may have been changed by hand since the shelf was read: the row is then found where it stands now,
// and a line that belongs to another book is never taken for it.

// `lines` with the entry line of row `row` replaced by the line of `entry`; every other line kept.
// nullopt, nothing changed, when the list holds no entry line of the row (or `row` is negative).
std::optional<QStringList> withRowEntryReplaced(const QStringList& lines, int row, const BookEntry& entry);

// `lines` without the entry line of row `row`: every other line up to the end of the list kept as it
// is (entries the shelf did not read among them), the end line kept as it was (or added), nothing after
// it. nullopt, nothing changed, when the list holds no entry line of the row (or `row` is negative).
std::optional<QStringList> withRowEntryRemoved(const QStringList& lines, int row, const BookEntry& entry);

// The shelf as LoadBookList read it.
struct BookListRead {
    enum class Outcome {
        Read,        // `entries` is the shelf of Book.prf
        Defaulted,   // Book.prf was missing or empty: a default file was written (or `write` says why
                     // not) and the shelf is empty
        Unreadable,  // Book.prf is there but cannot be read: nothing written, `entries` empty
        NotAShelf,   // Book.prf was read but is no shelf (readsAsShelf): nothing written, `entries` empty
    };
    Outcome outcome = Outcome::Read;
    std::vector<BookEntry> entries;
    WriteResult write;  // with Defaulted: how writing the default file went
};

// Reads the shelf from Book.prf. A missing or empty Book.prf is replaced by the default file and the
// shelf is empty. One that is there but cannot be read (no permission, a directory, a read error) is
// never written over.
BookListRead LoadBookList(const QString& bookListFile, const QString& tempFile);

}  // namespace tomelet
