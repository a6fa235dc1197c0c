#pragma once

#include <QString>

#include "ui/shell/reader_shell.h"

namespace tomelet {

class BookListForm;
class BookPages;
class IndexForm;
class RichTextControl;

// The open command: from the choice of a file on the bookshelf to the first spread on display.
class BookOpening {
public:
    BookOpening(ReaderShell& shell, BookListForm& bookList, BookPages& pages, RichTextControl& rtfPage,
                IndexForm& index)
        : m_shell(shell), m_bookList(bookList), m_pages(pages), m_rtfPage(rtfPage), m_index(index) {}

    void OpenAndLoadABook();
    // Loads `path` into the rich-text control as `fileType`; true when it loaded.
    bool SuccessfullyOpenedFile(const QString& path, int fileType);
    // Names the book in the main window's caption, or resets the window after a book was closed.
    void ModifyUserInterface(ChangeWhat changeWhat, const QString& incomingValue);

private:
    ReaderShell& m_shell;
    BookListForm& m_bookList;
    BookPages& m_pages;
    RichTextControl& m_rtfPage;
    IndexForm& m_index;
};

}  // namespace tomelet
