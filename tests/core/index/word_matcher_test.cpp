#include "core/index/word_matcher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <random>
#include <set>

#include "core/corpus.h"
#include "core/shell/text_decoding.h"
#include "qt_printers.h"

namespace tomelet {
namespace {

// The words of `words` found in `text`, as a sorted list of indices.
std::vector<qsizetype> found(WordMatcher& matcher, const QString& text) {
    std::vector<qsizetype> out;
    matcher.findIn(text, out);
    std::sort(out.begin(), out.end());
    return out;
}
std::vector<qsizetype> found(const QStringList& words, const QString& text) {
    WordMatcher matcher(words);
    return found(matcher, text);
}

// What the matcher must answer, by its definition: the folded word inside the folded text.
std::vector<qsizetype> foldedReference(const QStringList& words, const QString& text) {
    const std::u16string folded = caseFolded(text);
    std::vector<qsizetype> out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const std::u16string word = caseFolded(words[i]);
        if (!word.empty() && folded.find(word) != std::u16string::npos) out.push_back(i);
    }
    return out;
}

QString fromUcs4(char32_t c) { return QString::fromUcs4(&c, 1); }
const QString kLoneHigh(QChar(char16_t(0xD800)));
const QString kLoneLow(QChar(char16_t(0xDC00)));

TEST(WordMatcher, FindsPlainSubstringsIgnoringCase) {
    const QString deseretUpper = fromUcs4(0x10400);  // DESERET CAPITAL LETTER LONG I
    const QString deseretLower = fromUcs4(0x10428);
    struct Case {
        QString text;
        QStringList words;
        std::vector<qsizetype> found;
    } cases[] = {
        {"Call me Ishmael.", {"ishmael", "ISHMAEL", "Ishmael."}, {0, 1, 2}},
        {"to concatenate", {"cat", "CAT", "dog"}, {0, 1}},
        {"ushers", {"he", "she", "hers", "his", "us"}, {0, 1, 2, 4}},  // overlapping and nested
        {"the whale", {"whale", "whales", "the whale", "thewhale"}, {0, 2}},
        {"whale", {"", "whale"}, {1}},  // the empty word occurs nowhere
        {"", {"a"}, {}},
        {"aaaa", {"aaa", "aaaaa"}, {0}},
        {"HÉLÈNE and Natásha", {"hélène", "NATÁSHA", "Natasha"}, {0, 1}},   // accents count
        {"STRASSE", {"straße"}, {}},                                        // ß folds to itself
        {"ΟΔΟΣ", {"οδοσ", "οδος"}, {0, 1}},                                 // final sigma folds to sigma
        {"Kelvin: 5\u212A", {"5k"}, {0}},                                   // the Kelvin sign folds to k
        {"Mi\u017Fs", {"miss", "MISS"}, {0, 1}},                            // long s folds to s
        {"word\r\n\r\n          12", {"12", "\r\n1", "word\r\n"}, {0, 2}},  // line breaks and blanks count
        {"x" + deseretUpper + "y", {"x" + deseretLower + "Y", deseretLower}, {0, 1}},
        // A lone surrogate stands for itself.
        {"a" + kLoneHigh + "b", {kLoneHigh, "a" + kLoneHigh + "B"}, {0, 1}},
        {kLoneLow, {kLoneLow}, {0}},
        {fromUcs4(0x10000), {kLoneLow, kLoneHigh, fromUcs4(0x10000)}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(found(c.words, c.text), c.found) << c.text.toStdString();
        EXPECT_EQ(foldedReference(c.words, c.text), c.found) << c.text.toStdString();
    }
}

TEST(WordMatcher, EveryWordOfAFoldingIsReported) {
    // Words that fold alike are looked for once and reported under each of their numbers.
    EXPECT_EQ(found({"whale", "Whale", "WHALE", "squid"}, "a Whale"), (std::vector<qsizetype>{0, 1, 2}));
    WordMatcher matcher({"whale", "squid"});
    EXPECT_EQ(matcher.wordCount(), 2);
    // Each reading starts afresh.
    EXPECT_EQ(found(matcher, "squid"), (std::vector<qsizetype>{1}));
    EXPECT_EQ(found(matcher, "nothing"), (std::vector<qsizetype>{}));
    EXPECT_EQ(found(matcher, "whale, squid"), (std::vector<qsizetype>{0, 1}));
}

// Random texts over a small alphabet with upper and lower case and letters that fold to others,
// against the definition. Texts run from a few characters to well past the length at which a text is
// read in several parts side by side; in every other text a few surrogate pairs and lone surrogates
// turn up somewhere, after which the parts are read on one by one. The words include pieces of the
// text, the long ones occurring about once, so that the part that reads them must report them.
TEST(WordMatcher, AgreesWithTheDefinitionOnRandomTexts) {
    const QStringList letters = {"a", "A", "b", "B", "s", "S", "\u017F", "\u00E9", "\u00C9", " "};
    const QStringList surrogates = {fromUcs4(0x10400), fromUcs4(0x10428), fromUcs4(0x1F600), kLoneHigh,
                                    kLoneLow};
    for (unsigned seed = 1; seed <= 80; ++seed) {
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const bool withSurrogates = seed % 2 == 1;
        const auto symbol = [&] {
            if (withSurrogates && pick(300) == 0) return surrogates[pick(int(surrogates.size()))];
            return letters[pick(int(letters.size()))];
        };
        QString text;
        const int length = seed % 5 == 0 ? pick(40) : 200 + pick(2500);
        while (text.size() < length) text += symbol();
        QStringList words;
        for (int w = 0; w < 40; ++w) {
            QString word;
            if (w % 2 == 0 && text.size() > 8) {
                const int start = pick(int(text.size()) - 1);
                word = text.mid(start, w % 3 == 0 ? 8 + pick(9) : 1 + pick(12));
                if (w % 4 == 0) word = word.toUpper();
            } else {
                const int size = 1 + pick(6);
                for (int i = 0; i < size; ++i)
                    word += withSurrogates && i == 0 ? surrogates[pick(5)] : symbol();
            }
            words.append(word);
        }
        EXPECT_EQ(found(words, text), foldedReference(words, text)) << "seed " << seed;
        // Each word alone too (a long one is looked for another way).
        for (const QString& word : words)
            ASSERT_EQ(found({word}, text), foldedReference({word}, text)) << "seed " << seed;
    }
}

// A long text is read as parts side by side: a word is found at every place, across the parts'
// edges too, the longest word as well as a shorter one.
TEST(WordMatcher, FindsAWordWhereverItLies) {
    WordMatcher matcher({"Pequod's", "ye", "zz"});
    const QString filler(1203, u'x');
    for (qsizetype at = 0; at + 8 <= filler.size(); ++at) {
        QString text = filler;
        text.replace(at, 8, "PEQUOD'S");
        ASSERT_EQ(found(matcher, text), (std::vector<qsizetype>{0})) << "at " << at;
        text = filler;
        text.replace(at, 2, "Ye");
        ASSERT_EQ(found(matcher, text), (std::vector<qsizetype>{1})) << "at " << at;
    }
}

// One long word, under however many spellings, is looked for by skipping through the text
// (LongWordSearch); a short one, or several, or one with surrogates, by an automaton.
TEST(WordMatcher, OneLongWordSkipsThroughTheText) {
    WordMatcher matcher({"Bolkónski", "BOLKÓNSKI", "bolkónski"});
    EXPECT_TRUE(matcher.skipsThroughText());
    EXPECT_EQ(found(matcher, "Prince Andrew Bolkónski"), (std::vector<qsizetype>{0, 1, 2}));
    EXPECT_EQ(found(matcher, "Prince Andrew Bolkonski"), (std::vector<qsizetype>{}));
    EXPECT_FALSE(WordMatcher({"whale"}).skipsThroughText());
    EXPECT_FALSE(WordMatcher({"Bolkónski", "Pierre"}).skipsThroughText());
    EXPECT_FALSE(WordMatcher({"x" + fromUcs4(0x10400) + "yyyyyy"}).skipsThroughText());
}

// Thousands of long words over a large alphabet do not fit in one automaton: they are spread over
// several, and a word too big for any is looked for on its own; the answers stay the same.
TEST(WordMatcher, ManyAndLongWordsAreSpreadOverAutomata) {
    std::mt19937 random(7);
    const auto character = [&] { return QChar(char16_t(0x4E00 + random() % 4000)); };
    QStringList words;
    for (int w = 0; w < 600; ++w) {
        QString word;
        for (int i = 0; i < 40; ++i) word += character();
        words.append(word);
    }
    QString huge;
    for (int i = 0; i < 3000; ++i) huge += character();
    words.append(huge);
    words.append("whale");

    QString text =
        "A WHALE: " + words[17] + " and " + words[599].left(39) + " and " + huge.mid(1) + " " + words[333];
    WordMatcher matcher(words);
    EXPECT_GT(matcher.automatonCount(), 1);
    EXPECT_EQ(matcher.loneWordCount(), 1);
    EXPECT_EQ(found(matcher, text), (std::vector<qsizetype>{17, 333, 601}));
    EXPECT_EQ(found(matcher, text + huge), (std::vector<qsizetype>{17, 333, 600, 601}));
    EXPECT_EQ(found(matcher, text), foldedReference(words, text));
}

// On real books the folding is that of QString's case-insensitive search.
TEST(WordMatcher, AgreesWithQStringOnCorpusBooks) {
    SKIP_WITHOUT_CORPUS();
    struct Book {
        const char* file;
        QStringList words;
    } books[] = {
        {"pg2701-moby-dick.txt",
         {"whale", "Ahab", "ISHMAEL", "the", "harpoon", "Queequeg", "Pequod", "éé", "cetology", "’s", "—",
          "λ", "Leviathan", "zzz", "e", ".\r\n\r\n"}},
        {"pg17989-monte-cristo-tome1.fr.txt",
         {"Dantès", "DANTÈS", "château", "MERCÉDÈS", "à", "«", "Édmond", "prison", "œ", "Œ", "ç"}},
        {"pg2000-don-quijote.iso-8859-1.txt",
         {"Quijote", "SANCHO", "Dulcinea", "¿", "ñ", "Ñ", "señor", "ESPAÑA"}},
        {"pg24264-hong-lou-meng.zh.txt", {"寶玉", "黛玉", "賈母", "，", "紅樓夢", "Ａ", "ａ"}},
    };
    for (const Book& book : books) {
        QFile file(QStringLiteral(TOMELET_CORPUS_DIR "/books/") + book.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << book.file;
        const QString text = decodeText(file.readAll());
        WordMatcher matcher(book.words);
        // Cut into page-sized pieces, as pages are.
        for (qsizetype start = 0; start < text.size(); start += 2400) {
            const QString piece = text.mid(start, 2400);
            std::vector<qsizetype> expected;
            for (qsizetype i = 0; i < book.words.size(); ++i)
                if (piece.contains(book.words[i], Qt::CaseInsensitive)) expected.push_back(i);
            ASSERT_EQ(found(matcher, piece), expected) << book.file << " at " << start;
        }
    }
}

}  // namespace
}  // namespace tomelet
