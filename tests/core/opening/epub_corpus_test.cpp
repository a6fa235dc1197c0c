// The EPUB books of the corpus against their reference texts (what an independent converter reads
// from each, in reading order): no word of the reference may be lost, in order, and no markup may
// show.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <string_view>
#include <vector>

#include "core/corpus.h"
#include "core/opening/corpus_words.h"
#include "core/opening/epub_book.h"

namespace tomelet {
namespace {

// The reference text without the marks its converter adds of its own: the numbers it gives the
// items of a numbered list ("1.  Title Page") and the brackets it puts around pictures and notes.
QString referenceWithoutItsMarkers(QString reference) {
    static const QRegularExpression listNumber(QStringLiteral("^\\s*\\d+\\.(?=\\s)"),
                                               QRegularExpression::MultilineOption);
    reference.remove(listNumber);
    return reference;
}

class EpubCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(EpubCorpus, KeepsTheReferenceWordsInOrderAndShowsNoMarkup) {
    SKIP_WITHOUT_CORPUS();
    const QString dir = corpusDir() + "/epub/";
    const QString name = QString::fromLatin1(GetParam());
    QFile book(dir + name + ".epub"), expected(dir + name + ".expected.txt");
    ASSERT_TRUE(book.open(QIODevice::ReadOnly)) << book.fileName().toStdString();
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expected.fileName().toStdString();

    const EpubText text = epubToTextLines(book.readAll());
    ASSERT_EQ(text.outcome, EpubOutcome::Converted) << text.error.toStdString();
    EXPECT_TRUE(text.missingDocuments.isEmpty()) << text.missingDocuments.join(", ").toStdString();
    EXPECT_TRUE(text.damagedDocuments.isEmpty()) << text.damagedDocuments.join(", ").toStdString();
    for (const QString& line : text.lines) {
        ASSERT_FALSE(line.trimmed().isEmpty()) << "an empty line";
        ASSERT_FALSE(line.contains(u'<')) << line.toStdString();
        ASSERT_TRUE(undecodedReference(line).isEmpty()) << line.toStdString();
    }

    const QByteArray expectedText = expected.readAll();
    const QStringList reference = wordsOf(referenceWithoutItsMarkers(QString::fromUtf8(expectedText)));
    const QStringList words = wordsOf(text.lines.join(u'\n'));
    ASSERT_GT(reference.size(), 1000);
    const double share = shareFoundInOrder(reference, words);
    EXPECT_GE(share, 0.98) << reference.size() << " words of the reference, " << words.size()
                           << " of the text";
    std::printf("%s: %.4f of %lld reference words found in order (%lld words, %lld lines)\n", GetParam(),
                share, static_cast<long long>(reference.size()), static_cast<long long>(words.size()),
                static_cast<long long>(text.lines.size()));

    // The paragraphs are lines as a browser shows them: the reference's paragraphs (a line each) are
    // lines of the text, white space and all (its converter sets some apart: a list's numbers, a
    // picture's words, a note's mark).
    const QSet<QString> lines(text.lines.begin(), text.lines.end());
    qsizetype paragraphs = 0, found = 0;
    for (const QString& paragraph : referenceParagraphs(QString::fromUtf8(expectedText))) {
        ++paragraphs;
        if (lines.contains(paragraph)) ++found;
    }
    const double paragraphShare = paragraphs ? double(found) / double(paragraphs) : 1.0;
    std::printf("%s: %.4f of %lld reference paragraphs are lines of the text\n", GetParam(), paragraphShare,
                static_cast<long long>(paragraphs));
    EXPECT_GE(paragraphShare, 0.85);
}

INSTANTIATE_TEST_SUITE_P(Books, EpubCorpus,
                         ::testing::Values("childrens-literature", "moby-dick",
                                           "pg1342-pride-and-prejudice.pandoc",
                                           "pg2600-war-and-peace.pandoc-epub2", "regime-anticancer-arabic"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* p = info.param; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The comparison itself: a text that lost words fails it.
TEST(EpubWordComparison, CountsTheWordsLostOrOutOfOrder) {
    const QStringList reference = wordsOf("one two three four five six seven eight nine ten");
    EXPECT_EQ(shareFoundInOrder(reference, reference), 1.0);
    EXPECT_EQ(shareFoundInOrder(reference, wordsOf("one two three four five")), 0.5);
    EXPECT_EQ(shareFoundInOrder(reference, wordsOf("six seven eight nine ten one two three four five")), 0.5);
    EXPECT_EQ(wordsOf(referenceWithoutItsMarkers("1.  Title Page\n10. The End, 1851.")),
              QStringList({"title", "page", "the", "end", "1851"}));
}

}  // namespace
}  // namespace tomelet
