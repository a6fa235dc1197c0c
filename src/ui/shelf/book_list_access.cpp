/*
 * Keeps Book.prf from being read or written once it has proved unusable, and tells the user why.
 * BookListUnreadable closes the file for either cause; BookListNotAShelf only picks the message,
 * and BookListNotAShelfTold shows whether that message is still owed. Nothing here clears these
 * flags again.
 */
#include "ui/shelf/book_list_access.h"

#include "core/shell/files.h"
#include "ui/base/reader_shell.h"
#include "ui/base/reader_texts.h"

namespace tomelet {

namespace {

void tellNotAShelf(ReaderShell& shell) {
    ReaderState& state = shell.state();
    state.BookListNotAShelfTold = true;
    shell.prompts().message(
        QStringLiteral("%1 is not a reading list: it holds no \"Books in list:\" line, or it is no text. "
                       "The reader leaves it as it is and does not write it:\rno book can be added to the "
                       "reading list, taken off it or renamed, and the display font is not kept.")
            .arg(state.BookListFile),
        MessageButtons::Ok, kMessageTitle);
}

}  // namespace

bool refuseUnreadableBookList(ReaderShell& shell, const QString& refusal) {
    ReaderState& state = shell.state();
    // Tested before BookListUnreadable, which is set for such a file too: in the other order the
    // message still owed would not be shown.
    if (state.BookListNotAShelf && !state.BookListNotAShelfTold) {
        tellNotAShelf(shell);
        return true;
    }
    if (state.BookListUnreadable) {
        if (!refusal.isEmpty()) shell.prompts().message(refusal, MessageButtons::Ok, kMessageTitle);
        return true;
    }
    if (fileState(state.BookListFile) != FileState::Unreadable) return false;
    // `refusal` is not used on this first discovery, since the message shown here already gives
    // the reason.
    markBookListUnreadable(shell);
    return true;
}

void markBookListUnreadable(ReaderShell& shell) {
    ReaderState& state = shell.state();
    if (state.BookListUnreadable) return;
    state.BookListUnreadable = true;
    shell.prompts().message(
        QStringLiteral("%1 cannot be read. The reader leaves it as it is and will not write it until it "
                       "is started again:\rthe bookshelf is shown as it was read last, and no book can "
                       "be added to it, taken off it or renamed.")
            .arg(state.BookListFile),
        MessageButtons::Ok, kMessageTitle);
}

void markBookListNotAShelf(ReaderShell& shell, bool tell) {
    ReaderState& state = shell.state();
    // The first cause found stands. A message put off by `tell` = false stays owed until
    // refuseUnreadableBookList shows it.
    if (state.BookListUnreadable) return;
    state.BookListUnreadable = true;
    state.BookListNotAShelf = true;
    if (tell) tellNotAShelf(shell);
}

}  // namespace tomelet
