#pragma once

#include "ui/shell/book_main.h"

namespace tomelet {

// Test seam: the parts of a main window, for the widget tests and the benchmarks, which drive the
// forms, flows and layout of a real window directly. The reader itself reaches none of this: main()
// has BookMain's own few operations, and the forms and flows have the shell interface.
class BookMainParts {
public:
    explicit BookMainParts(BookMain& main) : m_main(main) {}

    // What the forms and flows are given of the window.
    ReaderShell& shell() const;
    ReaderState& state() const { return m_main.m_state; }
    ReaderOptions& options() const { return m_main.m_options; }

    // The open book; RTFPage under the name the design gives the holder of the book's text.
    OpenBook& book() const { return m_main.m_book; }
    OpenBook& RTFPage() const { return m_main.m_book; }
    BookPages& pages() const { return *m_main.m_pages; }
    Bookmarks& bookmarks() const { return *m_main.m_bookmarks; }
    BookListForm& bookListForm() const { return *m_main.m_bookListForm; }
    SummaryForm& summaryForm() const { return *m_main.m_summaryForm; }
    IndexForm& indexForm() const { return *m_main.m_indexForm; }
    BookOpening& opening() const { return *m_main.m_opening; }
    DisplayFont& displayFont() const { return *m_main.m_displayFont; }
    PageOptions& pageOptions() const { return *m_main.m_pageOptions; }
    OutsideRequests& outsideRequests() const { return *m_main.m_outsideRequests; }
    FindBar& findBar() const { return *m_main.m_findBar; }
    GoToBox& goToBox() const { return *m_main.m_goToBox; }

    // The toolbar button of `key` ("open", "close", ...), nullptr before the toolbar is set up.
    QAction* toolbarButton(const QString& key) const { return m_main.toolbarButton(key); }
    // Places the controls from the window's size, as a resize does, without a new layout.
    void SizeAndPosition() const { m_main.SizeAndPosition(); }
    // What a resize of the window runs: the controls placed, the open book laid out again.
    void ResizeHandling() const { m_main.ResizeHandling(); }

private:
    BookMain& m_main;
};

inline BookMainParts parts(BookMain& main) { return BookMainParts(main); }

}  // namespace tomelet
