/*
 * Searches a text for one folded word by comparing character classes, from the end of each window
 * backwards. The constructor prepares two tables from the word: how far a window may jump, and the
 * borders for the plain pass. The search starts with jumps and counts its steps; once they exceed
 * the budget, it hands the rest of the text to the plain pass.
 */
#include "core/index/long_word_search.h"

#include <QChar>
#include <algorithm>

namespace tomelet {

bool LongWordSearch::suits(std::u16string_view folded) {
    return qsizetype(folded.size()) >= kShortest &&
           std::none_of(folded.begin(), folded.end(), [](char16_t u) { return QChar::isSurrogate(u); });
}

// The word must not be empty, since the search reads its last class.
LongWordSearch::LongWordSearch(std::u16string_view folded, qsizetype budget)
    : m_fold({folded}), m_budget(budget) {
    const qsizetype m = qsizetype(folded.size());
    for (char16_t unit : folded) m_word.push_back(m_fold.ofFolded(unit));
    m_skip.assign(static_cast<size_t>(m_fold.count()), m);
    // The last unit is left out, so every skip is at least 1. For "banana" b gives 5, n gives 1, a
    // gives 2, and classes not in the word give the full 6.
    for (qsizetype k = 0; k + 1 < m; ++k) m_skip[m_word[size_t(k)]] = m - 1 - k;
    m_border.assign(static_cast<size_t>(m), 0);
    for (qsizetype k = 1, b = 0; k < m; ++k) {
        while (b > 0 && m_word[size_t(k)] != m_word[size_t(b)]) b = m_border[size_t(b - 1)];
        if (m_word[size_t(k)] == m_word[size_t(b)]) ++b;
        // For "abcabc" the borders are 0, 0, 0, 1, 2, 3.
        m_border[size_t(k)] = b;
    }
}

bool LongWordSearch::occursIn(QStringView text) const {
    const char16_t* data = text.utf16();
    const qsizetype n = text.size();
    const qsizetype m = qsizetype(m_word.size());
    const std::uint16_t* classOf = m_fold.table();
    const std::uint16_t last = m_word.back();
    // A surrogate is in no window that matches: the word has none, and no surrogate pair folds to
    // units outside the surrogates.
    const auto classAt = [&](qsizetype i) {
        const std::uint16_t cls = classOf[data[i]];
        return cls == FoldClasses::kSurrogate ? std::uint16_t(0) : cls;
    };
    qsizetype budget = m_budget * n;
    for (qsizetype end = m - 1; end < n;) {
        const std::uint16_t cls = classAt(end);
        if (cls == last) {
            qsizetype k = m - 2;
            while (k >= 0 && classOf[data[end - (m - 1) + k]] == m_word[size_t(k)]) --k;
            if (k < 0) return true;
            // Charges the units that matched before the mismatch; the window itself costs one more
            // step below.
            budget -= m - 2 - k;
        }
        // The plain pass starts at the beginning of the current window: the jumps have already
        // ruled out every earlier start.
        if (--budget < 0) return occursFrom(data, n, end - (m - 1));
        end += m_skip[cls];
    }
    return false;
}

bool LongWordSearch::occursFrom(const char16_t* data, qsizetype size, qsizetype from) const {
    const std::uint16_t* classOf = m_fold.table();
    const qsizetype m = qsizetype(m_word.size());
    qsizetype matched = 0;
    for (qsizetype i = from; i < size; ++i) {
        // The text position never moves back; on a mismatch only the matched length shrinks, to
        // the next border that can still be extended.
        const std::uint16_t cls = classOf[data[i]];
        while (matched > 0 && cls != m_word[size_t(matched)]) matched = m_border[size_t(matched - 1)];
        if (cls == m_word[size_t(matched)] && ++matched == m) return true;
    }
    return false;
}

}  // namespace tomelet
