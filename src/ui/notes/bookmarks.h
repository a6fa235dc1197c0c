#pragma once

#include <QtGlobal>

#include "core/shell/page_place.h"
#include "ui/base/bookmark_places.h"

namespace tomelet {

class OpenBook;
class ReaderOptions;
class ReaderShell;

// The open book's bookmark: placed from the toolbar, read when the book is laid out.
class Bookmarks : public BookmarkPlaces {
public:
    // A bookmark is placed in the pages of `book` on display. `options` keeps where each bookmark was
    // placed in the pages of either mode of "Join wrapped lines"; without it a bookmark is only the
    // count its preference file holds.
    Bookmarks(ReaderShell& shell, const OpenBook& book, ReaderOptions* options = nullptr)
        : m_shell(shell), m_book(book), m_options(options) {}

    // Stores the spread on display as the open book's bookmark in its preference file; true when it
    // was stored (the user is told otherwise).
    bool AddABookMark();
    // The stored bookmark of the listed book in row `bookNumber` (characters of page text), 0 for none.
    qint64 GetBookMark(int bookNumber) const override;
    // The place the stored bookmark of the book in row `bookNumber` stands for: the count of its
    // preference file with the mode and text position it was placed with. A bookmark placed without
    // them (by an earlier reader, or in another program directory) counts pages of the book's own text.
    PagePlace bookmarkPlace(int bookNumber) const override;
    // Keeps `place`, the bookmark of the book in row `bookNumber` with its text position found.
    void keepBookmarkPlace(int bookNumber, const PagePlace& place) override;

private:
    ReaderShell& m_shell;
    const OpenBook& m_book;
    ReaderOptions* m_options = nullptr;
};

}  // namespace tomelet
