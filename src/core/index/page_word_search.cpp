/*
 * Hands the matcher one page at a time and files each hit under its word, with m_next as both the
 * cursor and the test for the end.
 */
#include "core/index/page_word_search.h"

#include <utility>

namespace tomelet {

PageWordSearch::PageWordSearch(std::vector<QString> pages, const QStringList& words)
    : m_pages(std::move(pages)),
      m_words(words),
      m_matcher(words),
      m_hits(static_cast<size_t>(words.size())) {}

void PageWordSearch::searchPage() {
    m_found.clear();
    m_matcher.findIn(m_pages[m_next], m_found);
    // Moving on before the hits are filed turns the index into a page number counted from 1: index
    // 0 is filed as page 1.
    ++m_next;
    for (qsizetype word : m_found) m_hits[static_cast<size_t>(word)].push_back(static_cast<int>(m_next));
}

bool PageWordSearch::searchPages(int count) {
    for (int i = 0; (i < count || i == 0) && !finished(); ++i) searchPage();
    return finished();
}

bool PageWordSearch::searchUntil(const QDeadlineTimer& deadline) {
    if (!finished()) searchPage();
    while (!finished() && !deadline.hasExpired()) searchPage();
    return finished();
}

}  // namespace tomelet
