#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "core/pages/laid_out_text.h"
#include "core/shell/reader_state.h"

namespace tomelet {

struct BookTextRead;

// The open book as the reader holds it between layouts: the text read from its file, the text its
// pages were last made of, the pages themselves with their count, and the spread on display. Views
// follow it through its signals; the pages flow fills it.
class OpenBook : public QObject {
    Q_OBJECT
public:
    explicit OpenBook(QObject* parent = nullptr) : QObject(parent) {}

    enum class LoadResult {
        Loaded,
        Failed,    // missing or unreadable file, not RTF when loaded as rich text
        TooLarge,  // a file of more than kBookFileLimit bytes: refused before it is read
    };
    // Reads `path` as `kind` (readBookText) into the book's text. On failure keeps the text it held.
    LoadResult load(const QString& path, FileKindValue kind);
    // Takes in what a reading of the book's file came to (readBookText, which may have run in another
    // thread): its text when it loaded. On failure keeps the text it held.
    LoadResult take(BookTextRead read);
    // load() answered as "loaded or not".
    bool loadFile(const QString& path, FileKindValue kind) { return load(path, kind) == LoadResult::Loaded; }
    // The book's text: every layout starts from it. A layout keeps in it the text with its line-feed
    // runs collapsed, as the pages were made of it.
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    // The language the book says it is written in (an EPUB's dc:language, kept beside the text it was
    // converted to), "" when it says none. Looked up once for each text taken in (languageKnown).
    const QString& language() const { return m_language; }
    void setLanguage(const QString& language) {
        m_language = language;
        m_languageKnown = true;
    }
    bool languageKnown() const { return m_languageKnown; }

    // The text the pages were made of: the book's own, or its joined text.
    const LaidOutText& laidOutText() const { return m_laidOut; }
    LaidOutText& laidOutText() { return m_laidOut; }

    // Page n is element n - 1. A layout overwrites them from the first; elements beyond PageCount()
    // are left from an earlier layout and mean nothing. Grows with the book.
    const std::vector<QString>& Pages() const { return m_pages; }
    int PageCount() const { return m_pageCount; }
    // What a layout fills as it makes pages.
    std::vector<QString>& pageStore() { return m_pages; }
    int& pageCountStore() { return m_pageCount; }
    // Stands `pages` (the first `count` of them) in for a layout's.
    void setPages(std::vector<QString> pages, int count);
    // No pages are laid out and no spread is shown; the texts of the pages stay (nothing reads them).
    void forgetPages();

    // The left-hand page of the spread on display, 0 for none.
    int CurrentPage() const { return m_currentPage; }
    void setCurrentPage(int page) { m_currentPage = page; }
    // The spread `leftPage` is on display (spreadShown).
    void spreadWasShown(int leftPage);

    // Whether a layout is making the pages: until it ends they are only partly made.
    bool layoutRunning() const { return m_layoutRunning; }
    // A layout begins (layoutStarted), or is over, ended or stopped.
    void setLayoutRunning(bool running);
    // A layout has made every page (layoutEnded).
    void layoutMade() { emit layoutEnded(); }

signals:
    // A layout has begun: until it ends the pages are only partly made.
    void layoutStarted();
    // A layout of the open book has run to its end: page numbers from before it mean nothing now.
    void layoutEnded();
    // The spread whose left-hand page is `leftPage` is on display.
    void spreadShown(int leftPage);

private:
    QString m_text;
    QString m_language;
    bool m_languageKnown = false;
    LaidOutText m_laidOut;
    std::vector<QString> m_pages;
    int m_pageCount = 0;
    int m_currentPage = 0;
    bool m_layoutRunning = false;
};

}  // namespace tomelet
