#pragma once

#include <QStringView>
#include <cstdint>
#include <string>
#include <vector>

namespace tomelet {

// How the find bar compares a query with the text.
struct FindOptions {
    bool matchCase = false;        // off: every character by its simple case folding
    bool wholeWords = false;       // on: a match neither starts nor ends inside a word
    bool ignoreDiacritics = true;  // on: "cafe" finds "café", "Cafe" and "cafe" + U+0301
    bool operator==(const FindOptions&) const = default;
};

// Turns a text into the form the find engine compares: each character by its simple case folding
// (QChar::toCaseFolded, code point by code point, as the word index folds) unless case is matched;
// a character by its canonical decomposition (Hangul syllables stay whole), so that "é" and "e" +
// U+0301 compare equal; with diacritics ignored, the diacritical marks left out; every run of white space
// (line breaks included) as one space, so that a phrase is found across the line breaks of a page.
//
// The characters of the Basic Multilingual Plane are looked up in one table made once per set of
// options, so folding a page costs a table read per unit.
class FindFolding {
public:
    explicit FindFolding(const FindOptions& options);

    // Appends the folded form of `text` to `out`, and for each unit appended the offset in `text` of
    // the character it comes from to `origin`.
    void fold(QStringView text, std::u16string& out, std::vector<std::int32_t>& origin) const;
    // The folded form alone.
    std::u16string fold(QStringView text) const;

    // Whether a diacritical mark is left out wherever it stands (not only in a decomposition):
    // the combining diacritical blocks and the Hebrew and Arabic vowel points.
    static bool isDroppedMark(char32_t c);

private:
    struct Table;
    const Table* m_table;
};

}  // namespace tomelet
