/*
 * Adds the open book to the reading list and takes the selected one off it. Both ways run in the
 * same order: refuse if Book.prf is closed, ask the user, write the files, and only then change
 * the shelf's numbers and the display, so a failed write leaves the listed books as they were.
 * BookTable, LastBookIndex, CurrentBookNumber and BookIsListed describe one shelf and have to be
 * changed together.
 */
#include "ui/shelf/shelf_changes.h"

#include <QFileInfo>
#include <QWidget>
#include <algorithm>

#include "core/opening/path_names.h"
#include "core/shelf/book_list_file.h"
#include "core/shelf/book_prf_file.h"
#include "core/shelf/shelf_files.h"
#include "core/shell/files.h"
#include "ui/base/reader_shell.h"
#include "ui/base/reader_texts.h"
#include "ui/shelf/book_list_access.h"
#include "ui/shelf/book_list_form.h"

namespace tomelet {

namespace {

// True when no other row of `table` names the preference file `prfName` (in any letter case).
bool onlyRowNaming(const std::vector<BookEntry>& table, const QString& prfName) {
    // The row in question must already be out of `table`, or it would find itself and the answer
    // would always be false.
    for (const BookEntry& entry : table)
        if (entry.prfName.compare(prfName, Qt::CaseInsensitive) == 0) return false;
    return true;
}

// Canonical paths see through links and relative parts. A file that does not exist has an empty
// one, so without the first test two missing files would count as the same.
bool sameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

bool ShelfChanges::AddItToTheList() {
    ReaderState& state = m_shell.state();
    // What would refuse the book comes first, before the user is asked for a title.
    if (refuseUnreadableBookList(
            m_shell, QStringLiteral("%1 cannot be read, so no book can be added to the reading list.")
                         .arg(state.BookListFile)))
        return false;
    if (!canStoreBookPath(state.CurrentFile)) {
        m_shell.prompts().message(
            QStringLiteral("The path %1 cannot be kept in the reading list: it holds \"%2\", "
                           "a line break, or blanks at either end.")
                .arg(state.CurrentFile, kEntrySeparator),
            MessageButtons::Ok, kMessageTitle);
        return false;
    }
    // A line break pasted into the box would split the entry line: it becomes a blank.
    const QString title =
        oneLine(m_shell.prompts().input(QStringLiteral("What title would you like to give this book?"),
                                        QString(), GetShortName(state.CurrentFile)));
    // Nothing has been written or changed up to here, so giving no title simply drops the request.
    if (title.isEmpty()) return false;
    // Rows above LastBookIndex are no books.
    const size_t shelved = static_cast<size_t>(std::max(state.LastBookIndex + 1, 0));
    // Cut before newShelfPrfName is given the table, so that leftover rows play no part in
    // choosing the name, and so that the new entry lands right after the last book: with
    // LastBookIndex 3 and six entries, four stay and the new one gets index 4.
    if (state.BookTable.size() > shelved) state.BookTable.resize(shelved);
    const BookEntry entry{state.CurrentFile, title,
                          newShelfPrfName(state.PrfDir, state.BookListFile, state.BookTable)};
    const QFont font = m_leftPage.font();
    const WriteResult write =
        addShelfEntry(state.BookListFile, state.TempFile, bookPrfPath(state.PrfDir, entry.prfName), entry,
                      font.family(), font.pointSizeF());
    if (write.failed) {
        // Book.prf turned unreadable since it was looked at: it is left alone from now on.
        if (fileState(state.BookListFile) == FileState::Unreadable)
            markBookListUnreadable(m_shell);
        else
            m_shell.tellWriteFailure(write);
        return false;
    }
    state.BookTable.push_back(shelfEntry(entry.path, entry.title, entry.prfName));
    state.LastBookIndex = static_cast<int>(state.BookTable.size()) - 1;
    state.CurrentBookNumber = state.LastBookIndex;
    state.BookIsListed = true;
    m_shell.ModifyUserInterface(ChangeWhat::NameInCaption, shownTitle(title));
    m_shell.EnableButtons();
    return true;
}

void ShelfChanges::UnlistSelection() {
    ReaderState& state = m_shell.state();
    const int row = m_bookList.selectedRow();
    // The list may still have a row that lies past the last book; such a row is not unlisted.
    if (row < 0 || row > state.LastBookIndex) return;
    if (refuseUnreadableBookList(
            m_shell, QStringLiteral("%1 cannot be read, so no book can be taken off the reading list.")
                         .arg(state.BookListFile)))
        return;
    // Asked after the refusal above, so that nobody agrees to a loss that then cannot be carried
    // out. The default answer is No.
    if (m_shell.prompts().message(QStringLiteral("All notes amd memos for this file will be lost\r"
                                                 "but not the file itself... continue?"),
                                  MessageButtons::YesNo, kMessageTitle,
                                  MessageAnswer::No) != MessageAnswer::Yes)
        return;

    // The row is taken out of a copy, and BookTable is replaced only after the write has
    // succeeded. The smaller of the two counts keeps the end of the copied range inside the table.
    const size_t shelved = std::min(state.BookTable.size(), static_cast<size_t>(state.LastBookIndex + 1));
    std::vector<BookEntry> table(state.BookTable.begin(),
                                 state.BookTable.begin() + static_cast<ptrdiff_t>(shelved));
    // Copied before the erase, because the entry's names are still needed to find its preference
    // file and its line in Book.prf.
    const BookEntry removed = table[static_cast<size_t>(row)];
    table.erase(table.begin() + row);
    // Only the book's own preference file goes: never one that another row still uses, never a file
    // the shelf did not name itself, never the book.
    const QString prfPath = rowPrfPath(state.PrfDir, removed);
    // If one of these tests fails, an empty path is passed on instead: the entry still leaves the
    // list, but its preference file is not named for deletion.
    const bool deletable = !prfPath.isEmpty() && onlyRowNaming(table, removed.prfName) &&
                           FileIsReadable(prfPath) && !sameFile(prfPath, removed.path);
    const WriteResult write =
        removeShelfEntry(state.BookListFile, state.TempFile, row, removed, deletable ? prfPath : QString());
    if (write.failed) {
        if (fileState(state.BookListFile) == FileState::Unreadable)
            markBookListUnreadable(m_shell);
        else
            m_shell.tellWriteFailure(write);
        return;
    }

    state.BookTable = std::move(table);
    state.LastBookIndex = static_cast<int>(state.BookTable.size()) - 1;
    // Rows below the removed one move up by one. With row 2 gone, an open book at 4 becomes 3 and
    // one at 1 stays. If the open book itself was removed, its number no longer means anything,
    // and BookIsListed = false says so.
    if (state.BookIsListed) {
        if (state.CurrentBookNumber == row)
            state.BookIsListed = false;
        else if (state.CurrentBookNumber > row)
            --state.CurrentBookNumber;
    }
    // Comes after BookTable has been replaced. The list is one row longer until this is done,
    // which selectedRow allows for by checking against the table's size.
    m_bookList.removeRow(row);
}

}  // namespace tomelet
