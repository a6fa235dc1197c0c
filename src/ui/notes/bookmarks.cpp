#include "ui/notes/bookmarks.h"

#include "core/notes/bookmark.h"
#include "core/shelf/rewrite_cycle.h"
#include "ui/shell/design_sizes.h"
#include "ui/shell/reader_shell.h"

namespace tomelet {

void Bookmarks::AddABookMark() {
    const ReaderState& state = m_shell.state();
    const BookEntry* book = state.bookAt(state.CurrentBookNumber);
    if (!book) return;
    const QString path = state.PrfDir + book->prfName;
    const RewriteResult result =
        placeBookmark(path, state.TempFile, bookmarkTotal(state.Pages, state.CurrentPage));
    if (result.outcome == RewriteOutcome::Missing)
        m_shell.prompts().message(QStringLiteral("Please add this book back to your reading list first."),
                                  MessageButtons::Ok, kMessageTitle);
    else if (result.outcome == RewriteOutcome::Refused)
        m_shell.prompts().message(
            QStringLiteral("%1 has no bookmark line; the bookmark was not stored.").arg(path),
            MessageButtons::Ok, kMessageTitle);
    else if (result.outcome == RewriteOutcome::Failed)
        m_shell.tellWriteFailure(result.path.isEmpty() ? path : result.path, result.error);
}

qint64 Bookmarks::GetBookMark(int bookNumber) const {
    const ReaderState& state = m_shell.state();
    const BookEntry* book = state.bookAt(bookNumber);
    return book ? readBookmarkFile(state.PrfDir + book->prfName) : 0;
}

}  // namespace tomelet
