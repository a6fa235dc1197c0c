#pragma once

#include <QtGlobal>

namespace tomelet {

class ReaderShell;

// The open book's bookmark: placed from the toolbar, read when the book is laid out.
class Bookmarks {
public:
    explicit Bookmarks(ReaderShell& shell) : m_shell(shell) {}

    // Stores the spread on display as the open book's bookmark in its preference file.
    void AddABookMark();
    // The stored bookmark of the listed book in row `bookNumber` (characters of page text), 0 for none.
    qint64 GetBookMark(int bookNumber) const;

private:
    ReaderShell& m_shell;
};

}  // namespace tomelet
