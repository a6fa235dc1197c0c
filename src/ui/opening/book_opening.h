#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "ui/base/reader_shell.h"

namespace tomelet {

struct BookFormat;
class BookChoice;
class MoveCopyForm;
class OpenBook;

// The open command: from the choice of a file on the bookshelf to the first spread on display.
class BookOpening : public QObject {
    Q_OBJECT
public:
    // The book to open is asked of `bookList`; its text is read into `book`.
    BookOpening(ReaderShell& shell, BookChoice& bookList, OpenBook& book);
    ~BookOpening() override;

    void OpenAndLoadABook();
    // Opens `path`, a file handed to the reader from outside it (its command line, a second reader
    // started in the same program directory, a drop), as a file chosen with "Browse Drive": a file
    // that cannot be read is refused with "Can't find the specified file.", any other is opened once
    // the open book has been closed without asking: as the listed book when a shelf row names the
    // same file, else as an unlisted book.
    void OpenFromOutside(const QString& path);
    // The opening once the file to open is known (the bookshelf's choice or a file from outside):
    // its kind, the markup conversion, the copy-or-move offer, the loading and the layout. The book
    // open before has been closed; BookIsListed and CurrentBookNumber tell whether `path` is a
    // bookshelf row. A `path` that is no row as given but names the same file as one (through a link,
    // "./", "..") opens as that row's book.
    void LoadChosenBook(const QString& chosenPath);
    // Turns the book file `bookFileName` into the text file `newFileName` as `format` converts it,
    // telling the user why when it cannot (a failed write as every failed write is told), and once
    // what of the book could not be read when the rest was converted. True when the text file was
    // written. Where another book stands at `newFileName` the text goes to a free numbered name
    // ("page-2.txt"), which `newFileName` then holds.
    bool convertBook(const BookFormat& format, const QString& bookFileName, QString& newFileName);
    // Offers to move or copy `currentPath` into the book directory, unless it lies there already
    // (then 0, and `newPath` is not touched). Answers 0 when the file stays where it is (`newPath` is
    // `currentPath`), 1 when it was copied and 2 when it was moved (`newPath` is the file in the book
    // directory, under a numbered name when another book holds its name). A copy that fails is told,
    // and the file stays where it is. A move whose original cannot be deleted answers 1.
    int OfferCopyMove(const QString& currentPath, QString& newPath);
    // Reads `path` as `fileType` into the open book's text; true when it loaded. A file too large to
    // be a book is refused with a message; any other failure says nothing. The reading runs in a
    // thread of its own while events run; when the program ends meanwhile, nothing is loaded.
    bool SuccessfullyOpenedFile(const QString& path, int fileType);

    MoveCopyForm& moveCopyForm() { return *m_moveCopyForm; }

signals:
    // The text of a new book is in: what was kept for the book before (its index) goes.
    void bookTextLoaded();
    // The start of the text of the book being read (kTextBeginning characters of a longer text, as
    // the whole text will begin), while the rest is still read.
    void textBeginningRead(const QString& beginning);
    // A beginning was told, and the book did not open after all: its spread is to go.
    void textBeginningWithdrawn();
    // The book read from `path` is to be cut into pages, where it was left or at its bookmark.
    void layOutBook(const QString& path);
    // The listed book is laid out: its word index is to be read from its preference file.
    void previousIndexWanted();

private:
    // When the file being opened is unlisted but a shelf row names the same file as `path`, makes it
    // that row's book: BookIsListed, CurrentBookNumber and CurrentFile (the row's path) are set. True
    // when it did.
    bool takeListedBook(const QString& path);
    // Leaves the reader as a close does: no book open, the window and the toolbar reset.
    void endWithoutBook();
    // Refuses a file beyond the largest book file.
    void tellTooLarge(const QString& path);

    ReaderShell& m_shell;
    BookChoice& m_bookList;
    OpenBook& m_book;
    // A window of its own: disabling the main form must not disable it.
    std::unique_ptr<MoveCopyForm> m_moveCopyForm;
    // Why the original of the last move could not be deleted ("" when it was, or nothing was moved).
    QString m_originalKeptBecause;
};

}  // namespace tomelet
