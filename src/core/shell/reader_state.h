#pragma once

#include <QString>
#include <array>
#include <vector>

namespace tomelet {

// One row of the bookshelf: the book's path, its title, and the file name of its own preference file.
struct BookEntry {
    QString path;
    // The title as the shelf and the caption show it. A title read from Book.prf that is longer than
    // a list box or a caption can take is cut (see shelfEntry in core/shelf/book_list_file.h); the
    // title as stored is then kept in `storedTitle`, so that a list rebuilt from the table writes it
    // back whole.
    QString title;
    QString prfName;
    // The whole title when `title` was cut from it; empty otherwise.
    QString storedTitle = {};

    // The title as Book.prf holds it.
    const QString& fullTitle() const { return storedTitle.isEmpty() ? title : storedTitle; }
};

// File kinds as the rich-text control takes them.
enum FileKindValue : int { RichTextKind = 0, PlainTextKind = 1 };

// The reader's shared state. Owned by BookMain for the whole run and handed by reference to the
// parts that read or write it.
struct ReaderState {
    bool IndexButtonFlag = false;
    QString CurrentFile;
    bool BookIsListed = false;
    QString ProgramDir;
    QString PrfDir;
    QString BookDir;
    QString TempFile;
    QString BookListFile;
    QString LayoutFile;
    int CurrentBookNumber = 0;
    int LastBookIndex = -1;
    std::vector<BookEntry> BookTable;
    bool PageBusy = false;
    bool BookIsOpen = false;
    int PageCount = 0;
    int CurrentPage = 0;
    // Page n is element n - 1. Grows with the book: a book of any length is laid out whole.
    std::vector<QString> Pages;
    int FileKind = RichTextKind;
    int LinesPerPage = 0;
    // Book.prf was there but could not be read, at start-up or by a later reader: it is never written
    // during the rest of this run, so that the shelf it holds is not replaced by an empty one, and the
    // bookshelf shows the shelf as it was read last.
    bool BookListUnreadable = false;
    // Book.prf read, but as no shelf (no "Books in list:" line, or no text): it is left alone as one
    // that cannot be read is (BookListUnreadable is set too). `BookListNotAShelfTold`: the user has been
    // told.
    bool BookListNotAShelf = false;
    bool BookListNotAShelfTold = false;

    // The bookshelf row `row`, nullptr when there is none.
    const BookEntry* bookAt(int row) const {
        if (row < 0 || static_cast<size_t>(row) >= BookTable.size()) return nullptr;
        return &BookTable[static_cast<size_t>(row)];
    }
};

}  // namespace tomelet
