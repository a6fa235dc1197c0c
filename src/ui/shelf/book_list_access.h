#pragma once

#include <QString>

namespace tomelet {

class ReaderShell;

// Book.prf that is there but cannot be read (no read permission, a directory, a read error) may hold a
// shelf: it is never written over. The first reader to find it so tells the user, once for the run,
// and ReaderState::BookListUnreadable keeps every later reader and writer off it; the bookshelf shows
// the shelf as it was read last. A missing (or empty) Book.prf is no such file: it gets a new one.

// Looks at Book.prf before it is read or written. True when it must be left alone: it cannot be read
// now, or could not earlier in the run. The first time, the user is told; later, `refusal` is told
// (when not empty), so that an action the user asked for is not refused without a word.
bool refuseUnreadableBookList(ReaderShell& shell, const QString& refusal = QString());

// Records that a read of Book.prf failed: from now on it is left alone. Tells the user the first time.
void markBookListUnreadable(ReaderShell& shell);

// Records that Book.prf was read as no shelf (readsAsShelf): from now on it is left alone as one that
// cannot be read is. Tells the user once, now when `tell` is set, else when it is next refused.
void markBookListNotAShelf(ReaderShell& shell, bool tell = true);

}  // namespace tomelet
