#include "core/index/long_word_search.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace tomelet {
namespace {

// Skipping through the text, or read in one plain pass from the first window on (no budget), or
// switching between the two somewhere on the way: a long word is found at every place, in another
// case, and not found where one letter of it differs.
TEST(LongWordSearch, FindsTheWordWhereverItLiesWhicheverWayItReads) {
    struct Case {
        const char* word;
        char16_t filler;
    } cases[] = {
        {"Bolkónski", u'x'}, {"abaaaaaa", u'a'},  // every window ends like the word: mostly comparing
        {"aaaaaab", u'a'},   {"abababx", u'b'},  {"abcabcabd", u'c'},  // borders of several lengths
    };
    for (const Case& c : cases) {
        const QString word = QString::fromUtf8(c.word);
        ASSERT_TRUE(LongWordSearch::suits(caseFolded(word)));
        const QString filler(200, QChar(c.filler));
        for (qsizetype budget : {0, 1, 2, 1000}) {
            const LongWordSearch search(caseFolded(word), budget);
            EXPECT_FALSE(search.occursIn(filler)) << c.word;
            EXPECT_FALSE(search.occursIn(word.left(word.size() - 1)));
            EXPECT_TRUE(search.occursIn(word.toUpper()));
            for (qsizetype at = 0; at + word.size() <= filler.size(); ++at) {
                QString text = filler;
                text.replace(at, word.size(), word.toUpper());
                ASSERT_TRUE(search.occursIn(text)) << c.word << " budget " << budget << " at " << at;
                QString wrong = text;
                for (qsizetype k = 0; k < word.size(); ++k) {
                    wrong[at + k] = u'#';
                    ASSERT_EQ(search.occursIn(wrong), wrong.contains(word, Qt::CaseInsensitive))
                        << c.word << " budget " << budget << " at " << at << " letter " << k;
                    wrong[at + k] = text[at + k];
                }
            }
        }
    }
}

TEST(LongWordSearch, SuitsLongWordsWithoutSurrogates) {
    EXPECT_TRUE(LongWordSearch::suits(u"abcdef"));
    EXPECT_FALSE(LongWordSearch::suits(u"abcde"));
    EXPECT_FALSE(LongWordSearch::suits(u"abc\xD801\xDC28xyz"));
}

TEST(LongWordSearch, ASurrogatePairIsNoPartOfAMatch) {
    const LongWordSearch search(caseFolded(QStringLiteral("whalebone")));
    EXPECT_TRUE(search.occursIn(QString::fromUcs4(U"\U0001F600 WHALEBONE \U0001F600")));
    EXPECT_FALSE(search.occursIn(QString::fromUcs4(U"whale\U0001F600bone")));
}

}  // namespace
}  // namespace tomelet
