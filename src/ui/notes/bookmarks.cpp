/*
 * Keeps a book's bookmark in two places: a character count in the book's preference file, and a
 * fuller place, with mode and text position, in the reader options. The file decides: a place from
 * the options counts only while its count equals the one in the file. Adding a bookmark therefore
 * writes the file first and touches the options only once that write succeeded.
 */
#include "ui/notes/bookmarks.h"

#include "core/notes/bookmark.h"
#include "core/shelf/rewrite_cycle.h"
#include "core/shelf/shelf_files.h"
#include "core/shell/reader_options.h"
#include "ui/base/reader_shell.h"
#include "ui/base/reader_texts.h"

namespace tomelet {

void Bookmarks::AddABookMark() {
    const ReaderState& state = m_shell.state();
    const BookEntry* book = state.bookAt(state.CurrentBookNumber);
    if (!book) return;
    // A name that is no preference file name of the shelf, or a file of another book, gives no path:
    // the file counts as missing.
    const QString path = rowPrfPath(state.PrfDir, *book);
    // One total serves both the file and the place kept in the options, because bookmarkPlace
    // later compares the two counts.
    const qint64 total = bookmarkTotal(state.Pages, state.CurrentPage);
    const RewriteResult result = path.isEmpty() ? RewriteResult{RewriteOutcome::Missing, {}}
                                                : placeBookmark(path, state.TempFile, total);
    // Where the bookmark stands in the text, for the pages of the other mode of "Join wrapped lines".
    if (result.outcome == RewriteOutcome::Written && m_options)
        m_options->setBookmarkPlace(
            book->path, m_laidOut ? withTextOf(pagePlaceOf(total, state.Pages, *m_laidOut), m_laidOut->own)
                                  : PagePlace{total, false, -1});
    // A written bookmark matches none of these branches, so success shows no message.
    if (result.outcome == RewriteOutcome::Missing)
        m_shell.prompts().message(QStringLiteral("Please add this book back to your reading list first."),
                                  MessageButtons::Ok, kMessageTitle);
    else if (result.outcome == RewriteOutcome::Refused)
        m_shell.prompts().message(
            QStringLiteral("%1 has no bookmark line; the bookmark was not stored.").arg(path),
            MessageButtons::Ok, kMessageTitle);
    else if (result.outcome == RewriteOutcome::Failed)
        m_shell.tellWriteFailure(result.write);
}

qint64 Bookmarks::GetBookMark(int bookNumber) const {
    const ReaderState& state = m_shell.state();
    const BookEntry* book = state.bookAt(bookNumber);
    const QString path = book ? rowPrfPath(state.PrfDir, *book) : QString();
    // A row without a book and a book without a usable path both read as 0, no bookmark.
    return path.isEmpty() ? 0 : readBookmarkFile(path);
}

PagePlace Bookmarks::bookmarkPlace(int bookNumber) const {
    const qint64 count = GetBookMark(bookNumber);
    if (count <= 0) return PagePlace();
    const BookEntry* book = m_shell.state().bookAt(bookNumber);
    if (m_options && book) {
        const PagePlace kept = m_options->bookmarkPlace(book->path);
        // If the file holds 5000 but the options kept 4200, the kept place belongs to another
        // bookmark and the result is {5000, false, -1}.
        if (kept.count == count) return kept;
    }
    return PagePlace{count, false, -1};
}

void Bookmarks::keepBookmarkPlace(int bookNumber, const PagePlace& place) {
    const BookEntry* book = m_shell.state().bookAt(bookNumber);
    // A place without a positive count is not kept; bookmarkPlace could never return it.
    if (m_options && book && place.count > 0) m_options->setBookmarkPlace(book->path, place);
}

}  // namespace tomelet
