/*
 * Folds the words, merges those that fold alike and chooses how each distinct word is looked for:
 * by skipping when the only one is long, otherwise in automata of bounded size or, when too big
 * for one, alone. Whichever way is used, it notes distinct words in m_sightings, and findIn turns
 * those back into the caller's indices. m_sightings and m_foldedText are reused from text to text,
 * so one matcher cannot serve two searches at the same time.
 */
#include "core/index/word_matcher.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace tomelet {

WordMatcher::WordMatcher(const QStringList& words) : m_wordCount(words.size()) {
    std::map<std::u16string, qsizetype> byFolding;
    for (qsizetype i = 0; i < words.size(); ++i) {
        std::u16string folded = caseFolded(words[i]);
        if (folded.empty()) continue;
        const auto [it, added] = byFolding.try_emplace(std::move(folded), qsizetype(m_distinct.size()));
        if (added) {
            m_distinct.push_back(it->first);
            m_wordsOf.emplace_back();
        }
        // With "Cat" at 0 and "cat" at 1, both land in one entry whose list is {0, 1}, so a single
        // sighting reports both.
        m_wordsOf[static_cast<size_t>(it->second)].push_back(i);
    }
    m_sightings = Sightings(qsizetype(m_distinct.size()));
    if (m_distinct.size() == 1 && LongWordSearch::suits(m_distinct.front())) {
        m_long.emplace(m_distinct.front());
        return;
    }

    // Words go into one automaton while its table stays within bounds, then into the next.
    std::vector<qsizetype> group;
    std::vector<bool> inAlphabet(0x10000, false);
    qsizetype groupLength = 0;
    qsizetype alphabet = 0;
    // Only units new to the group enlarge the alphabet. For an empty group "abca" adds 3, which
    // makes (4 + 1) * (3 + 1) = 20 cells.
    const auto fits = [&](const std::u16string& word, qsizetype& added) {
        std::u16string units = word;
        std::sort(units.begin(), units.end());
        units.erase(std::unique(units.begin(), units.end()), units.end());
        added = 0;
        for (char16_t u : units) added += inAlphabet[u] ? 0 : 1;
        return WordAutomaton::cellsFor(groupLength + qsizetype(word.size()), alphabet + added) <=
               WordAutomaton::kMaxCells;
    };
    for (qsizetype d = 0; d < qsizetype(m_distinct.size()); ++d) {
        const std::u16string& word = m_distinct[static_cast<size_t>(d)];
        qsizetype added = 0;
        if (!fits(word, added) && !group.empty()) {
            makeAutomaton(group);
            group.clear();
            inAlphabet.assign(0x10000, false);
            groupLength = 0;
            alphabet = 0;
        }
        // Measured again because the group may just have been emptied, which changes `added` as
        // well as the answer. A word that fails here fails with a group to itself.
        if (!fits(word, added)) {
            m_alone.push_back(d);
            continue;
        }
        group.push_back(d);
        groupLength += qsizetype(word.size());
        alphabet += added;
        for (char16_t u : word) inAlphabet[u] = true;
    }
    if (!group.empty()) makeAutomaton(group);
}

void WordMatcher::makeAutomaton(const std::vector<qsizetype>& group) {
    std::vector<std::u16string_view> words;
    for (qsizetype d : group) words.emplace_back(m_distinct[static_cast<size_t>(d)]);
    m_automata.emplace_back(words, group);
}

void WordMatcher::findIn(QStringView text, std::vector<qsizetype>& found) {
    m_sightings.startReading(qsizetype(m_distinct.size()));
    if (m_distinct.empty()) return;
    if (m_long) {
        if (m_long->occursIn(text)) m_sightings.see(0);
    } else {
        findInAutomata(text);
    }
    for (qsizetype d : m_sightings.found) {
        const std::vector<qsizetype>& words = m_wordsOf[static_cast<size_t>(d)];
        found.insert(found.end(), words.begin(), words.end());
    }
}

void WordMatcher::findInAutomata(QStringView text) {
    for (const WordAutomaton& automaton : m_automata) {
        automaton.read(text, m_sightings);
        if (m_sightings.remaining <= 0) break;
    }
    // Folding the whole text makes a copy of it, so that waits until lone words need it.
    if (m_sightings.remaining > 0 && !m_alone.empty()) {
        m_foldedText = caseFolded(text);
        const std::u16string_view folded(m_foldedText);
        for (qsizetype d : m_alone)
            if (folded.find(m_distinct[static_cast<size_t>(d)]) != std::u16string_view::npos)
                m_sightings.see(d);
    }
}

}  // namespace tomelet
