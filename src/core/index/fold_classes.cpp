/*
 * Folds text for case-insensitive comparison and numbers the code units that a set of folded words
 * uses, so that a search can compare class numbers instead of folding the text it reads. The
 * constructor gathers the units into a sorted alphabet, then fills a table with one class per
 * possible unit, using a shared list of reversed foldings to reach the units that fold to each
 * one. The words must be folded already. Surrogates share one mark in that table and keep their
 * own classes aside.
 */
#include "core/index/fold_classes.h"

#include <QChar>
#include <algorithm>
#include <utility>

namespace tomelet {

namespace {

void appendCodePoint(std::u16string& out, char32_t c) {
    if (QChar::requiresSurrogates(c)) {
        out.push_back(QChar::highSurrogate(c));
        out.push_back(QChar::lowSurrogate(c));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// The units of the Basic Multilingual Plane that fold to another unit, as (folding, unit), sorted:
// made once, so that the classes of a letter are given to every unit that folds to it.
const std::vector<std::pair<char16_t, char16_t>>& unfoldings() {
    static const std::vector<std::pair<char16_t, char16_t>> table = [] {
        std::vector<std::pair<char16_t, char16_t>> pairs;
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            if (QChar::isSurrogate(u)) continue;
            const char32_t f = QChar::toCaseFolded(u);
            if (f != u && !QChar::requiresSurrogates(f))
                pairs.emplace_back(static_cast<char16_t>(f), static_cast<char16_t>(u));
        }
        // Sorting by folding first puts the units of one folding side by side, as the binary
        // search in the constructor needs: K and the Kelvin sign U+212A both stand under k.
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }();
    return table;
}

}  // namespace

std::u16string caseFolded(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = text[i];
        // A high surrogate at the very end, or before anything but a low one, falls through to the
        // next branch and is copied unfolded.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1])) {
            appendCodePoint(out, QChar::toCaseFolded(QChar::surrogateToUcs4(u, text[i + 1])));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            out.push_back(u);
        } else {
            appendCodePoint(out, QChar::toCaseFolded(char32_t(u)));
        }
    }
    return out;
}

FoldClasses::FoldClasses(const std::vector<std::u16string_view>& words) {
    std::vector<char16_t> alphabet;
    for (std::u16string_view word : words) alphabet.insert(alphabet.end(), word.begin(), word.end());
    std::sort(alphabet.begin(), alphabet.end());
    alphabet.erase(std::unique(alphabet.begin(), alphabet.end()), alphabet.end());
    // One more than the alphabet, for class 0: the words "aba" and "cab" use a, b and c, so they
    // get classes 1 to 3 and a count of 4.
    m_count = static_cast<qsizetype>(alphabet.size()) + 1;

    m_classOf.assign(0x10000, 0);
    std::fill(m_classOf.begin() + 0xD800, m_classOf.begin() + 0xE000, kSurrogate);
    const auto& unfold = unfoldings();
    for (size_t i = 0; i < alphabet.size(); ++i) {
        const char16_t unit = alphabet[i];
        const auto cls = static_cast<std::uint16_t>(i + 1);
        if (QChar::isSurrogate(unit)) {
            // The alphabet is walked in ascending order, so this vector stays sorted for the
            // binary search in ofFolded, and both vectors share their positions.
            m_surrogates.push_back(unit);
            m_surrogateClasses.push_back(cls);
            continue;
        }
        // The unit itself (a folding folds to itself) and every unit that folds to it.
        m_classOf[unit] = cls;
        // Zero is the smallest second member, so the search lands on the first pair with this
        // folding.
        auto it = std::lower_bound(unfold.begin(), unfold.end(), std::make_pair(unit, char16_t(0)));
        for (; it != unfold.end() && it->first == unit; ++it) m_classOf[it->second] = cls;
    }
}

std::uint16_t FoldClasses::ofFolded(char16_t unit) const {
    if (!QChar::isSurrogate(unit)) return m_classOf[unit];
    const auto it = std::lower_bound(m_surrogates.begin(), m_surrogates.end(), unit);
    if (it == m_surrogates.end() || *it != unit) return 0;
    return m_surrogateClasses[static_cast<size_t>(it - m_surrogates.begin())];
}

}  // namespace tomelet
