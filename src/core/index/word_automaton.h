#pragma once

#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/index/fold_classes.h"
#include "core/index/sightings.h"

namespace tomelet {

// An Aho-Corasick automaton over folded words: reads a text once, folding each character on the
// way, and reports every word that occurs in it as a substring. The characters the words use are
// its alphabet; every other character leads back to the start.
class WordAutomaton {
public:
    // `words` are folded (caseFolded), distinct and not empty; `ids` are the numbers reported for them.
    WordAutomaton(const std::vector<std::u16string_view>& words, const std::vector<qsizetype>& ids);

    // The table cells an automaton for words of `totalLength` units in all, using `alphabet`
    // distinct units, takes: what keeps an automaton within bounds.
    static qsizetype cellsFor(qsizetype totalLength, qsizetype alphabet) {
        return (totalLength + 1) * (alphabet + 1);
    }
    static constexpr qsizetype kMaxCells = qsizetype(1) << 20;

    // Reports the words that occur in `text` to `sightings`; stops when it says all are seen.
    void read(QStringView text, Sightings& sightings) const;

private:
    static constexpr std::uint32_t kEnds = 0x80000000u;

    // Moves on by one character class; true when the sightings are complete.
    bool step(std::uint32_t& state, std::uint16_t cls, Sightings& sightings) const;
    bool report(std::uint32_t node, Sightings& sightings) const;
    // Reads units `from` to `to` of a text of `size` units on from `state`; true when the sightings
    // are complete.
    bool readRange(const char16_t* data, qsizetype size, qsizetype from, qsizetype to, std::uint32_t& state,
                   Sightings& sightings) const;

    static constexpr int kStreams = 4;
    qsizetype m_longest = 0;  // units of the longest word

    FoldClasses m_fold;
    qsizetype m_classes = 1;  // the alphabet's classes and class 0, for every other character
    // m_next[state + class] for a state times m_classes: the next state times m_classes, with kEnds
    // set when some word ends there.
    std::vector<std::uint32_t> m_next;
    // Per node: the caller's numbers of the words ending exactly there, and the next node down its
    // fail chain at which words end (0 for none).
    std::vector<std::vector<qsizetype>> m_ends;
    std::vector<std::uint32_t> m_moreEnds;
};

}  // namespace tomelet
