#pragma once

#include <QStringList>
#include <QStringView>
#include <optional>
#include <string>
#include <vector>

#include "core/index/long_word_search.h"
#include "core/index/sightings.h"
#include "core/index/word_automaton.h"

namespace tomelet {

// Tells which of a set of words occur in a text, each as a plain substring compared without regard
// to case: every character stands for its simple case folding (QChar::toCaseFolded, code point by
// code point, as QString's case-insensitive comparisons fold), so "cat" is found in "ConCATenate".
// An empty word occurs nowhere.
//
// All the words are looked for in one pass over the text (WordAutomaton), so a text costs about the
// same for one word as for fifty. Words too many or too long for one automaton of bounded size are
// spread over several; a word too long for any (a pasted page of text) is looked for on its own.
// A single long word is looked for by skipping through the text (LongWordSearch), faster still.
class WordMatcher {
public:
    explicit WordMatcher(const QStringList& words);

    qsizetype wordCount() const { return m_wordCount; }
    // How the words are spread: over this many automata, and this many looked for on their own.
    qsizetype automatonCount() const { return qsizetype(m_automata.size()); }
    qsizetype loneWordCount() const { return qsizetype(m_alone.size()); }
    bool skipsThroughText() const { return m_long.has_value(); }

    // Appends to `found` the index of every word that occurs in `text`, each once, in no particular
    // order. Stops reading as soon as every word has been seen.
    void findIn(QStringView text, std::vector<qsizetype>& found);

private:
    void makeAutomaton(const std::vector<qsizetype>& group);
    void findInAutomata(QStringView text);

    qsizetype m_wordCount = 0;
    // The distinct non-empty folded words, and for each the indices of the words that fold to it.
    std::vector<std::u16string> m_distinct;
    std::vector<std::vector<qsizetype>> m_wordsOf;
    std::vector<WordAutomaton> m_automata;
    std::vector<qsizetype> m_alone;        // distinct words looked for on their own
    std::optional<LongWordSearch> m_long;  // the one word, when it is a long one

    Sightings m_sightings{0};
    std::u16string m_foldedText;
};

}  // namespace tomelet
