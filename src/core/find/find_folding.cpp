#include "core/find/find_folding.h"

#include <QChar>
#include <QString>
#include <array>
#include <mutex>

namespace tomelet {

namespace {

// A table entry: the one unit a character folds to, or (kMany set) the place and length of its
// units in the table's list of longer foldings (length 0 for a character left out).
constexpr std::uint32_t kMany = 0x80000000u;
constexpr std::uint32_t kSpace = 0x40000000u;  // white space: runs fold to one space

void decompose(char32_t c, bool dropMarks, std::u32string& out) {
    // Hangul syllables keep their one unit: the text and the query come whole from the keyboard.
    if (c >= 0xAC00 && c <= 0xD7A3) {
        out.push_back(c);
        return;
    }
    if (QChar::decompositionTag(c) == QChar::Canonical) {
        const QString parts = QChar::decomposition(c);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            char32_t p = parts.at(i).unicode();
            if (QChar::isHighSurrogate(p) && i + 1 < parts.size()) {
                p = QChar::surrogateToUcs4(parts.at(i).unicode(), parts.at(i + 1).unicode());
                ++i;
            }
            // The marks a decomposition gives are its diacritics: all are left out.
            if (dropMarks && QChar::category(p) == QChar::Mark_NonSpacing) continue;
            decompose(p, dropMarks, out);
        }
        return;
    }
    if (dropMarks && FindFolding::isDroppedMark(c)) return;
    out.push_back(c);
}

}  // namespace

struct FindFolding::Table {
    std::vector<std::uint32_t> entry = std::vector<std::uint32_t>(0x10000);
    std::vector<char16_t> many;
    bool foldCase = true;
    bool dropMarks = true;

    Table(bool foldCase_, bool dropMarks_) : foldCase(foldCase_), dropMarks(dropMarks_) {
        std::u32string parts;
        for (std::uint32_t u = 0; u < 0x10000; ++u) {
            if (QChar::isSurrogate(u)) {
                entry[u] = kMany;  // read as a pair where the text has one
                continue;
            }
            if (QChar::isSpace(u)) {
                entry[u] = kSpace | u' ';
                continue;
            }
            // A soft hyphen (in a book's text or put in by hyphenation) shows nothing inside a
            // word: it is left out, so that a word is found whether hyphenated or not.
            if (u == 0x00AD) {
                entry[u] = kMany | std::uint32_t(many.size());
                continue;
            }
            parts.clear();
            decompose(u, dropMarks, parts);
            std::u16string units;
            for (char32_t p : parts) {
                if (foldCase) p = QChar::toCaseFolded(p);
                if (QChar::requiresSurrogates(p)) {
                    units.push_back(QChar::highSurrogate(p));
                    units.push_back(QChar::lowSurrogate(p));
                } else {
                    units.push_back(char16_t(p));
                }
            }
            if (units.size() == 1 && !QChar::isSurrogate(units[0])) {
                entry[u] = units[0];
            } else {
                entry[u] = kMany | (std::uint32_t(units.size()) << 24) | std::uint32_t(many.size());
                many.insert(many.end(), units.begin(), units.end());
            }
        }
    }
};

FindFolding::FindFolding(const FindOptions& options) {
    static std::array<std::once_flag, 4> made;
    static std::array<const Table*, 4> tables{};
    const int k = (options.matchCase ? 0 : 1) | (options.ignoreDiacritics ? 2 : 0);
    std::call_once(made[size_t(k)],
                   [&] { tables[size_t(k)] = new Table(!options.matchCase, options.ignoreDiacritics); });
    m_table = tables[size_t(k)];
}

bool FindFolding::isDroppedMark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) ||  // combining diacritics
           (c >= 0x0591 && c <= 0x05C7 && QChar::category(c) == QChar::Mark_NonSpacing) ||  // Hebrew points
           (c >= 0x064B && c <= 0x065F) || c == 0x0670;                                     // Arabic harakat
}

void FindFolding::fold(QStringView text, std::u16string& out, std::vector<std::int32_t>& origin) const {
    const Table& t = *m_table;
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    const size_t first = out.size();
    out.resize(first + size_t(n));
    origin.resize(first + size_t(n));
    size_t w = first;
    bool lastWasSpace = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = data[i];
        const std::uint32_t e = t.entry[u];
        if (!(e & (kMany | kSpace))) {
            if (w >= out.size()) {
                out.resize(w + 16);
                origin.resize(w + 16);
            }
            out[w] = char16_t(e);
            origin[w] = std::int32_t(i);
            ++w;
            lastWasSpace = false;
            continue;
        }
        if (e & kSpace) {
            if (lastWasSpace) continue;
            lastWasSpace = true;
            if (w >= out.size()) {
                out.resize(w + 16);
                origin.resize(w + 16);
            }
            out[w] = u' ';
            origin[w] = std::int32_t(i);
            ++w;
            continue;
        }
        lastWasSpace = false;
        const char16_t* units;
        size_t count;
        char16_t pair[2];
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(data[i + 1])) {
            char32_t c = QChar::surrogateToUcs4(u, data[i + 1]);
            if (t.foldCase) c = QChar::toCaseFolded(c);
            if (t.dropMarks && isDroppedMark(c)) {
                ++i;
                continue;
            }
            pair[0] = QChar::highSurrogate(c);
            pair[1] = QChar::lowSurrogate(c);
            units = pair;
            count = 2;
            // Both units of the folding come from the pair's first unit.
        } else if (QChar::isSurrogate(u)) {
            pair[0] = u;  // a lone surrogate stays as it is
            units = pair;
            count = 1;
        } else {
            units = t.many.data() + (e & 0xFFFFFFu);
            count = (e >> 24) & 0x3Fu;
        }
        if (w + count > out.size()) {
            out.resize(w + count + 16);
            origin.resize(w + count + 16);
        }
        for (size_t k = 0; k < count; ++k) {
            out[w] = units[k];
            origin[w] = std::int32_t(i);
            ++w;
        }
        if (count == 2 && units == pair) ++i;
    }
    out.resize(w);
    origin.resize(w);
}

std::u16string FindFolding::fold(QStringView text) const {
    std::u16string out;
    std::vector<std::int32_t> origin;
    fold(text, out, origin);
    return out;
}

}  // namespace tomelet
