#include "core/index/index_update.h"

#include <QHash>
#include <utility>

#include "core/index/index_entry.h"

namespace tomelet {

namespace {
QStringList wordsOf(const QStringList& entries) {
    // Entries without a word part are searched for nothing (an empty word occurs nowhere).
    return storedWords(entries);
}
}  // namespace

IndexUpdate::IndexUpdate(std::vector<QString> pages, const QStringList& entries)
    : m_entries(entries), m_words(wordsOf(entries)), m_search(std::move(pages), m_words) {}

std::vector<IndexUpdate::Outcome> IndexUpdate::outcomes() const {
    std::vector<Outcome> out;
    out.reserve(static_cast<size_t>(m_entries.size()));
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QString& word = m_words[i];
        out.push_back(
            {m_entries[i], word, word.isEmpty() ? QString() : indexEntry(word, m_search.pagesOf(i))});
    }
    return out;
}

QStringList entriesAfterUpdate(const QStringList& current, const std::vector<IndexUpdate::Outcome>& outcomes,
                               QStringList* lostWords) {
    // Each outcome takes the first occurrence of its old entry that no other outcome has taken.
    QHash<QString, std::vector<qsizetype>> positions;
    for (qsizetype i = current.size() - 1; i >= 0; --i) positions[current[i]].push_back(i);
    std::vector<bool> taken(static_cast<size_t>(current.size()), false);
    std::vector<const IndexUpdate::Outcome*> applied;
    for (const IndexUpdate::Outcome& outcome : outcomes) {
        const auto it = positions.find(outcome.oldEntry);
        if (it == positions.end() || it->empty()) continue;
        taken[static_cast<size_t>(it->back())] = true;
        it->pop_back();
        applied.push_back(&outcome);
    }
    QStringList kept;
    kept.reserve(current.size());
    for (qsizetype i = 0; i < current.size(); ++i)
        if (!taken[static_cast<size_t>(i)]) kept.append(current[i]);
    QStringList renewed;
    for (const IndexUpdate::Outcome* outcome : applied) {
        if (!outcome->newEntry.isEmpty())
            renewed.append(outcome->newEntry);
        else if (outcome->lost() && lostWords)
            lostWords->append(outcome->word);
    }
    // All in one merge: one insertion at a time would move the rest of the list each time.
    return withEntries(kept, renewed);
}

}  // namespace tomelet
