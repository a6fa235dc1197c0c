#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/index/word_matcher.h"

namespace tomelet {

// Looks for words on the pages of a layout, a slice at a time, so that the caller can let the
// windows repaint between slices: each page is read once for all the words (WordMatcher: plain
// substrings, compared without regard to case, over the whole page text, footer included).
//
// The search keeps its own copy of the page list (the strings are shared, not copied), so a new
// layout made while it runs cannot pull the pages from under it; its page numbers are then those
// of the layout it started on.
class PageWordSearch {
public:
    PageWordSearch(std::vector<QString> pages, const QStringList& words);

    // Searches the next `count` pages (at least one while any is left). True when every page has
    // been searched.
    bool searchPages(int count);
    // Searches pages until `deadline` has expired (at least one page a call) or none is left. True
    // when every page has been searched.
    bool searchUntil(const QDeadlineTimer& deadline);
    // Searches every page that is left.
    void searchAll() { searchPages(pageCount()); }

    bool finished() const { return m_next >= m_pages.size(); }
    int pagesSearched() const { return static_cast<int>(m_next); }
    int pageCount() const { return static_cast<int>(m_pages.size()); }

    const QStringList& words() const { return m_words; }
    // The pages word `i` has been found on so far, counted from 1, ascending. Complete once the
    // search has finished.
    const std::vector<int>& pagesOf(qsizetype i) const { return m_hits[static_cast<size_t>(i)]; }

private:
    void searchPage();

    std::vector<QString> m_pages;
    QStringList m_words;
    WordMatcher m_matcher;
    std::vector<std::vector<int>> m_hits;
    std::vector<qsizetype> m_found;
    size_t m_next = 0;
};

}  // namespace tomelet
