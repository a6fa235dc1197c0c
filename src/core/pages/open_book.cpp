/*
 * Keeps the open book's state between layouts: a successful reading replaces the text and resets
 * the language, and members are updated before signals go out.
 */
#include "core/pages/open_book.h"

#include "core/opening/book_formats.h"
#include "core/pages/background_release.h"

namespace tomelet {

OpenBook::LoadResult OpenBook::load(const QString& path, FileKindValue kind) {
    return take(readBookText(path, kind));
}

OpenBook::LoadResult OpenBook::take(BookTextRead read) {
    switch (read.outcome) {
        case BookTextRead::Outcome::Loaded:
            // The text of the book before may be big: it is freed in the background.
            releaseInBackground(m_text);
            m_text = std::move(read.text);
            // The language belonged to the replaced text, so languageKnown() must turn false
            // again.
            m_language.clear();
            m_languageKnown = false;
            return LoadResult::Loaded;
        case BookTextRead::Outcome::TooLarge:
            return LoadResult::TooLarge;
        case BookTextRead::Outcome::Failed:
            break;
    }
    return LoadResult::Failed;
}

void OpenBook::setPages(std::vector<QString> pages, int count) {
    m_pages = std::move(pages);
    m_pageCount = count;
}

void OpenBook::forgetPages() {
    m_pageCount = 0;
    m_currentPage = 0;
}

void OpenBook::spreadWasShown(int leftPage) {
    // Stored first, so a directly connected slot that calls CurrentPage() gets the new spread.
    m_currentPage = leftPage;
    emit spreadShown(leftPage);
}

void OpenBook::setLayoutRunning(bool running) {
    m_layoutRunning = running;
    // A false value emits nothing, as the layout may have been stopped midway; layoutMade()
    // announces a finished one.
    if (running) emit layoutStarted();
}

}  // namespace tomelet
