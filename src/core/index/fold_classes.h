#pragma once

#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tomelet {

// The simple case folding of `text`, code point by code point (QChar::toCaseFolded, as QString's
// case-insensitive comparisons fold); a lone surrogate stays as it is.
std::u16string caseFolded(std::u16string_view text);
inline std::u16string caseFolded(QStringView text) {
    return caseFolded(std::u16string_view(text.utf16(), size_t(text.size())));
}

// The character classes of some folded words: 1, 2, ... for the units the words use, 0 for every
// other. A unit of a text has the class of its folding, read from one table, so that a search never
// folds the characters of a page it reads; surrogate units read kSurrogate and are folded as a pair
// (ofFolded then gives the classes of the pair's folding).
class FoldClasses {
public:
    static constexpr std::uint16_t kSurrogate = 0xFFFF;

    explicit FoldClasses(const std::vector<std::u16string_view>& words);

    // Class 0 and the classes of the words' units.
    qsizetype count() const { return m_count; }
    // The class of a unit of a text: that of its folding, kSurrogate for a surrogate.
    std::uint16_t of(char16_t unit) const { return m_classOf[unit]; }
    const std::uint16_t* table() const { return m_classOf.data(); }
    // The class of a folded unit, surrogates included.
    std::uint16_t ofFolded(char16_t unit) const;

private:
    qsizetype m_count = 1;
    std::vector<std::uint16_t> m_classOf;
    // Surrogate units of folded words (sorted) and their classes.
    std::vector<char16_t> m_surrogates;
    std::vector<std::uint16_t> m_surrogateClasses;
};

}  // namespace tomelet
