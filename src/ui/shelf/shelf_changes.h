#pragma once

#include "ui/base/shelf_links.h"

class QWidget;

namespace tomelet {

class BookListForm;
class ReaderShell;

// Putting the open book on the bookshelf, and taking books off it from the bookshelf dialog.
class ShelfChanges : public ShelfAdding {
public:
    // `leftPage`: Page(0), whose font a new book preference file records.
    ShelfChanges(ReaderShell& shell, BookListForm& bookList, const QWidget& leftPage)
        : m_shell(shell), m_bookList(bookList), m_leftPage(leftPage) {}

    // Puts the open, unlisted book on the shelf under the title the user gives it, with a preference
    // file of its own; the caption names it and the toolbar follows. True when it was put there.
    bool AddItToTheList() override;
    // Takes the bookshelf's selected book off the shelf once the user agrees: its row, its entry in
    // Book.prf and its preference file go; the book's own file stays. An open book that was taken off
    // stays open, unlisted.
    void UnlistSelection();

private:
    ReaderShell& m_shell;
    BookListForm& m_bookList;
    const QWidget& m_leftPage;
};

}  // namespace tomelet
