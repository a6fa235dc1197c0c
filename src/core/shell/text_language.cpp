/*
 * Guesses a text's language by counting hits on short lists of common words. Slices spread over
 * the text are cut into words, and each short word is looked up in lower case in a table that
 * gives the languages listing it. The same pass counts letters by script, and a large enough share
 * of Chinese, Japanese or Korean characters settles the answer before the word scores are
 * compared.
 */
#include "core/shell/text_language.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace tomelet {

namespace {

struct CommonWords {
    const char* language;
    // Entries must be in lower case and at most six UTF-16 units long, or the lookup below never
    // finds them.
    std::initializer_list<const char*> words;
};

// Words that are frequent in running text of each language and rare in the others'.
const CommonWords kCommonWords[] = {
    {"en", {"the", "and", "of", "to", "that", "was", "he", "his", "with", "is", "it", "for", "had", "you"}},
    {"fr", {"le", "les", "et", "des", "est", "une", "il", "dans", "pas", "qui", "du", "au", "elle", "vous"}},
    {"es", {"el", "los", "las", "y", "del", "que", "se", "por", "con", "su", "lo", "una", "como", "al"}},
    {"de",
     {"der", "die", "und", "das", "ist", "nicht", "ich", "sie", "zu", "den", "mit", "von", "ein", "sich"}},
    {"it",
     {"il", "di", "che", "è", "gli", "non", "per", "della", "una", "sono", "nel", "alla", "ha", "anche"}},
    {"pt", {"o", "os", "do", "da", "em", "não", "um", "uma", "ao", "dos", "mais", "foi", "na", "ele"}},
    {"nl", {"het", "een", "en", "van", "ik", "niet", "dat", "zijn", "op", "te", "er", "maar", "hij", "aan"}},
};

// A letter of a word, or a combining mark of one.
bool isWordChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    return c.isLetter() || c.isMark();
}

bool isCjk(char16_t c) {
    return (c >= 0x3040 && c <= 0x30FF) ||  // kana
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xAC00 && c <= 0xD7A3);  // Hangul syllables
}

}  // namespace

QString guessedLanguage(QStringView text) {
    static const QHash<QString, std::vector<size_t>> table = [] {
        QHash<QString, std::vector<size_t>> words;
        // A word may stand in two lists: "una" maps to the indices of both es and it, and a hit
        // scores for both.
        for (size_t l = 0; l < std::size(kCommonWords); ++l)
            for (const char* word : kCommonWords[l].words) words[QString::fromUtf8(word)].push_back(l);
        return words;
    }();
    // Slices from all over the text: a front matter or licence in another language weighs little.
    constexpr qsizetype kSlices = 64;
    constexpr qsizetype kSlice = 4096;
    std::array<qint64, std::size(kCommonWords)> score{};
    qint64 letters = 0;
    qint64 han = 0;
    qint64 kana = 0;
    qint64 hangul = 0;
    // Up to 262,144 characters the slices adjoin and cover the whole text; at 1,000,000 the step
    // is 15,625, of which 4,096 are read.
    const qsizetype step = std::max<qsizetype>(kSlice, text.size() / kSlices);
    for (qsizetype begin = 0; begin < text.size(); begin += step) {
        qsizetype i = begin;
        // Starts at a word's start.
        while (begin > 0 && i < text.size() && isWordChar(text[i])) ++i;
        const qsizetype end = std::min(text.size(), begin + kSlice);
        while (i < end) {
            if (!isWordChar(text[i])) {
                ++i;
                continue;
            }
            const qsizetype start = i;
            // Runs to the text's end, not the slice's, so a word across the border counts whole
            // here; the next slice skips its tail.
            while (i < text.size() && isWordChar(text[i])) {
                const char16_t c = text[i].unicode();
                ++letters;
                if (isCjk(c)) {
                    if (c >= 0xAC00)
                        ++hangul;
                    else if (c <= 0x30FF)
                        ++kana;
                    else
                        ++han;
                }
                ++i;
            }
            // Too long for any listed word, so the string for the lookup is not built; its letters
            // are already counted.
            if (i - start > 6) continue;
            const auto found = table.constFind(text.mid(start, i - start).toString().toLower());
            if (found == table.constEnd()) continue;
            for (size_t l : *found) ++score[l];
        }
    }
    // More than a third is enough: 40 such characters among 100 letters give 120 > 100. Japanese
    // mixes kana into Han, so 30 kana beside 100 Han mean "ja", 10 mean "zh".
    if (letters > 0 && (han + kana + hangul) * 3 > letters)
        return hangul > han + kana ? QStringLiteral("ko")
               : kana * 5 > han    ? QStringLiteral("ja")
                                   : QStringLiteral("zh");
    size_t best = 0;
    for (size_t l = 1; l < score.size(); ++l)
        if (score[l] > score[best]) best = l;
    // The runner-up sets the bar: 30 hits against 20 pass (60 is not below 60), 29 against 20 do
    // not.
    qint64 second = 0;
    for (size_t l = 0; l < score.size(); ++l)
        if (l != best) second = std::max(second, score[l]);
    // Stands out: a good count of hits, clearly more than any other language's.
    if (score[best] < 20 || score[best] * 2 < second * 3) return {};
    return QString::fromLatin1(kCommonWords[best].language);
}

}  // namespace tomelet
