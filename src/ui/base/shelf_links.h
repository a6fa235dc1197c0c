#pragma once

#include <QString>

namespace tomelet {

// The bookshelf as the opening asks it for a book.
class BookChoice {
public:
    virtual ~BookChoice() = default;

    // Fills BookTable from Book.prf (writing a default Book.prf when it is missing); returns the
    // number of books read.
    virtual int LoadBookListForm() = 0;
    // Shows the shelf and waits until it is left; returns the path to open, or "" for none.
    virtual QString OfferBookList() = 0;
};

// Putting the open book on the shelf, for a form that needs it listed.
class ShelfAdding {
public:
    virtual ~ShelfAdding() = default;

    // Puts the open book on the bookshelf; true when it is listed afterwards.
    virtual bool AddItToTheList() = 0;
};

}  // namespace tomelet
