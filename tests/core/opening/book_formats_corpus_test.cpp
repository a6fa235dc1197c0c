// The FB2, Kindle and Markdown books of the corpus against their reference texts (what an
// independent converter reads from each): no word of the reference may be lost, in order, the
// paragraphs are lines, and no markup or character reference may show.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <cstdio>
#include <functional>

#include "core/corpus.h"
#include "core/opening/corpus_words.h"
#include "core/opening/fb2_book.h"
#include "core/opening/kindle_book.h"
#include "core/opening/markdown_book.h"

namespace tomelet {
namespace {

struct CorpusBook {
    const char* name;
    const char* book;
    const char* reference;
    BookText (*toText)(const QByteArray&);
    // The least share of the reference's paragraphs that are lines of the text. The Markdown book is
    // pandoc's own dialect: its reference has pandoc's typography (curly quotes, dashes for "---")
    // and none of its spans' and divisions' attributes ("[Walt Whitman]{.smcap}", "::: blk"), which
    // CommonMark reads as text, so that its paragraphs are lines but not the same ones.
    double paragraphs = 0.85;
};

BookText fb2(const QByteArray& bytes) { return fb2ToTextLines(bytes); }
BookText kindle(const QByteArray& bytes) { return kindleToTextLines(bytes); }

class BookFormatsCorpus : public ::testing::TestWithParam<CorpusBook> {};

TEST_P(BookFormatsCorpus, KeepsTheReferenceWordsInOrderAsParagraphLinesWithoutMarkup) {
    SKIP_WITHOUT_CORPUS();
    const CorpusBook& param = GetParam();
    QFile book(corpusDir() + u'/' + param.book), expected(corpusDir() + u'/' + param.reference);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly)) << book.fileName().toStdString();
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expected.fileName().toStdString();

    const BookText text = param.toText(book.readAll());
    ASSERT_EQ(text.outcome, BookOutcome::Converted) << text.error.toStdString();
    EXPECT_TRUE(text.damage.isEmpty()) << text.damage.join("; ").toStdString();
    for (const QString& line : text.lines) {
        ASSERT_FALSE(line.trimmed().isEmpty()) << "an empty line";
        ASSERT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << line.toStdString();
        ASSERT_FALSE(line.contains(u'<') && line.contains(u'>')) << line.toStdString();
        ASSERT_TRUE(undecodedReference(line).isEmpty()) << line.toStdString();
    }

    const QString referenceText = QString::fromUtf8(expected.readAll());
    const QStringList reference = wordsOf(referenceText);
    const QStringList words = wordsOf(text.lines.join(u'\n'));
    ASSERT_GT(reference.size(), 1000);
    const double share = shareFoundInOrder(reference, words);
    EXPECT_GE(share, 0.98) << reference.size() << " words of the reference, " << words.size()
                           << " of the text";
    std::printf("%s: %.4f of %lld reference words found in order (%lld words, %lld lines)\n", param.name,
                share, static_cast<long long>(reference.size()), static_cast<long long>(words.size()),
                static_cast<long long>(text.lines.size()));

    // A paragraph is one line: the reference's paragraphs (a line each) are lines of the text.
    const QSet<QString> lines(text.lines.begin(), text.lines.end());
    qsizetype paragraphs = 0, found = 0;
    for (const QString& paragraph : referenceParagraphs(referenceText)) {
        ++paragraphs;
        if (lines.contains(paragraph)) ++found;
    }
    const double paragraphShare = paragraphs ? double(found) / double(paragraphs) : 1.0;
    std::printf("%s: %.4f of %lld reference paragraphs are lines of the text\n", param.name, paragraphShare,
                static_cast<long long>(paragraphs));
    EXPECT_GE(paragraphShare, param.paragraphs);
}

INSTANTIATE_TEST_SUITE_P(
    Books, BookFormatsCorpus,
    ::testing::Values(CorpusBook{"fb2_pride_and_prejudice_pandoc",
                                 "fb2/pg1342-pride-and-prejudice.pandoc.fb2",
                                 "fb2/pg1342-pride-and-prejudice.pandoc.expected.txt", fb2},
                      CorpusBook{"fb2_monte_cristo_calibre", "fb2/pg17989-monte-cristo-tome1.calibre.fb2",
                                 "fb2/pg17989-monte-cristo-tome1.calibre.expected.txt", fb2},
                      CorpusBook{"mobi_moby_dick_calibre", "mobi/moby-dick.calibre.mobi",
                                 "mobi/moby-dick.calibre-mobi.expected.txt", kindle},
                      CorpusBook{"azw3_war_and_peace_calibre", "mobi/pg2600-war-and-peace.calibre.azw3",
                                 "mobi/pg2600-war-and-peace.calibre-azw3.expected.txt", kindle},
                      CorpusBook{"md_pride_and_prejudice_pandoc", "md/pg1342-pride-and-prejudice.pandoc.md",
                                 "md/pg1342-pride-and-prejudice.pandoc-md.expected.txt", markdownToTextLines,
                                 0.10}),
    [](const ::testing::TestParamInfo<CorpusBook>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tomelet
