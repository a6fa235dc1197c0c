#pragma once

#include <QString>

#include "core/shell/page_place.h"

namespace tomelet {

class OpenBook;
class ReaderOptions;
class ReaderShell;

// "Open where I left off": while the option is on, a book is reopened at the spread it showed when
// it was closed (by the close command, by opening another book, by quitting), listed or not. The
// place is kept in the reader's own settings file by the book's path, as a count of characters of
// page text up to and including the left-hand page (as a bookmark counts) with its text position, so
// that it holds in any font and window size, and with wrapped lines joined or not. The book's own bookmark is
// neither read nor written for it: with a place kept, the place wins; without one, the bookmark (or page 1)
// is where the book opens. With the option off nothing is kept and nothing changes.
class LastPlace {
public:
    LastPlace(ReaderShell& shell, ReaderOptions& options, const OpenBook& book);

    // The book at `path` is about to be laid out: where to open it; a count of 0 for its bookmark or
    // page 1.
    PagePlace placeToOpen(const QString& path);
    // The open book is being closed: its place is kept. Nothing is kept while its pages are being
    // laid out (the spread on display may be one the layout passes on its way to the place it
    // turns to): the place kept before stays.
    void keep();

private:
    ReaderShell& m_shell;
    ReaderOptions& m_options;
    const OpenBook& m_book;
    // The file the open book was read from ("" when none is open).
    QString m_openPath;
};

}  // namespace tomelet
