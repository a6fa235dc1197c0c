#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/index/page_word_search.h"

namespace tomelet {

// Recomputes index entries for the current layout: every entry's word part is looked for again,
// all of them in one search of the pages, run a slice at a time like PageWordSearch. An entry with
// an empty word part (or none) is dropped without being searched.
class IndexUpdate {
public:
    IndexUpdate(std::vector<QString> pages, const QStringList& entries);

    bool searchPages(int count) { return m_search.searchPages(count); }
    bool searchUntil(const QDeadlineTimer& deadline) { return m_search.searchUntil(deadline); }
    void searchAll() { m_search.searchAll(); }
    bool finished() const { return m_search.finished(); }
    int pagesSearched() const { return m_search.pagesSearched(); }
    int pageCount() const { return m_search.pageCount(); }

    // What became of one entry.
    struct Outcome {
        QString oldEntry;  // the entry as it was when the update started
        QString word;      // its word part
        QString newEntry;  // its entry for the current layout; empty when the word is on no page
        // The word was looked for and is on no page: the entry is dropped with the not-found message.
        bool lost() const { return newEntry.isEmpty() && !word.isEmpty(); }
    };
    // One outcome per entry, in the order given. Complete once the search has finished.
    std::vector<Outcome> outcomes() const;

private:
    QStringList m_entries;
    QStringList m_words;
    PageWordSearch m_search;
};

// The entries after an update: each outcome's old entry, where it is still in `current`, is
// replaced by its new entry at its sorted place, or removed when the new entry is empty. Entries
// that are no longer in `current` (removed meanwhile) are not brought back, and entries added
// meanwhile stay. `lostWords`, when given, receives the words of the lost entries that were still
// in the list, in the order of the outcomes: one not-found message each.
QStringList entriesAfterUpdate(const QStringList& current, const std::vector<IndexUpdate::Outcome>& outcomes,
                               QStringList* lostWords = nullptr);

}  // namespace tomelet
