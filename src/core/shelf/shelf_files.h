#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/shell/files.h"
#include "core/shell/reader_state.h"

// Putting a book on the shelf and taking it off, in the files: Book.prf and the book's own preference
// file change together, or neither does.

namespace tomelet {

// True when `prfName` names a book preference file the shelf made: "BK", decimal digits, ".PRF" (any
// letter case), no directory. Only such a file is ever opened, written or deleted, so that a damaged or
// hostile entry line cannot point the reader at Book.prf, a book, or a file outside the program
// directory.
bool isBookPrfName(const QString& prfName);

// The path of a book preference file: `prfDir` followed by `prfName`, or an empty string (no path:
// the book's preference file counts as missing) when `prfName` is not a name the shelf gives
// (isBookPrfName). Every reader and writer of a book preference file takes its path from here.
QString bookPrfPath(const QString& prfDir, const QString& prfName);

// The book whose preference file `prfLines` is, when it is another than the book at `bookPath`: the
// value of its path line (line 3) when that names a file that is there and is not the file at
// `bookPath` (compared once links and other spellings such as "./" are resolved). nullopt when the
// path line is empty, names the book, or names no file there now (a book moved away says nothing
// about whose file this is).
std::optional<QString> otherBookOfPrf(const QStringList& prfLines, const QString& bookPath);

// The path of the preference file of shelf row `entry` (bookPrfPath), or an empty string when there is
// none or the file there belongs to another book (otherBookOfPrf): such a file is neither read nor
// written for the row, which counts as having no preference file. Every reader and writer of a row's
// preference file takes its path from here.
QString rowPrfPath(const QString& prfDir, const BookEntry& entry);

// The name for the preference file of a book put on the shelf now (NextFreePrfName): it is used by no
// row of `table`, by no entry of Book.prf as it stands now (which may have changed since the shelf was
// read), and by nothing in `prfDir`.
QString newShelfPrfName(const QString& prfDir, const QString& bookListFile,
                        const std::vector<BookEntry>& table);

// Puts a book on the shelf: writes its new preference file `prfPath` (the eleven lines of a new file,
// with `face` and `size`) and appends the entry's line to Book.prf, after its other entries. A Book.prf
// that cannot be read (missing, empty) counts as the default file the bookshelf writes. When Book.prf
// cannot be written the new preference file is removed again. A Book.prf that is there but cannot be
// read fails as Book.prf itself, and nothing is written.
WriteResult addShelfEntry(const QString& bookListFile, const QString& tempFile, const QString& prfPath,
                          const BookEntry& entry, const QString& face, double size);

// Takes a book off the shelf: takes the entry line of shelf row `row` (`entry`, found as
// withRowEntryRemoved finds it) out of Book.prf as the file is now, keeping every other line up to the
// end of the list, also entries made by hand since the shelf was read; then deletes `prfPath` unless it
// is empty or an entry left in Book.prf names the same preference file (in any letter case). An entry
// that Book.prf no longer holds leaves the file unwritten. A Book.prf that cannot be read counts as the
// default file. Nothing is deleted when Book.prf cannot be written.
WriteResult removeShelfEntry(const QString& bookListFile, const QString& tempFile, int row,
                             const BookEntry& entry, const QString& prfPath);

}  // namespace tomelet
