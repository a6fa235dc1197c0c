#pragma once

#include <QStringView>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/index/fold_classes.h"

namespace tomelet {

// Looks for one long folded word in a text as WordMatcher does (plain substring, every character by
// its folding), skipping ahead as far as the character at the end of each window allows
// (Boyer-Moore-Horspool over character classes): a text of n units costs about n / length steps.
// Should a text make it compare much more than it skips (long runs of a repeated character), it
// reads the rest in one plain pass instead (Knuth-Morris-Pratt), so that no text costs more than a
// few passes.
class LongWordSearch {
public:
    // Words from kShortest units up, without surrogates (whose foldings come in pairs).
    static constexpr qsizetype kShortest = 6;
    static bool suits(std::u16string_view folded);

    // `budget`: how many steps a text may take per unit of its length before the search reads the
    // rest in one plain pass.
    explicit LongWordSearch(std::u16string_view folded, qsizetype budget = 2);

    bool occursIn(QStringView text) const;

private:
    bool occursFrom(const char16_t* data, qsizetype size, qsizetype from) const;

    FoldClasses m_fold;
    qsizetype m_budget;
    std::vector<std::uint16_t> m_word;  // the word's classes
    std::vector<qsizetype> m_skip;      // per class, how far the window moves when it ends on it
    std::vector<qsizetype> m_border;    // per prefix, its longest proper border
};

}  // namespace tomelet
