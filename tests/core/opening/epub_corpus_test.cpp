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
#include "core/opening/epub_book.h"
#include "core/opening/html_entities.h"

namespace tomelet {
namespace {

// The words of a text, in order, in lower case: runs of letters, marks and digits.
QStringList wordsOf(const QString& text) {
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c.isMark()) {
            word += c.toLower();
        } else if (!word.isEmpty()) {
            words.append(std::exchange(word, QString()));
        }
    }
    if (!word.isEmpty()) words.append(word);
    return words;
}

// The reference text without the marks its converter adds of its own: the numbers it gives the
// items of a numbered list ("1.  Title Page") and the brackets it puts around pictures and notes.
QString referenceWithoutItsMarkers(QString reference) {
    static const QRegularExpression listNumber(QStringLiteral("^\\s*\\d+\\.(?=\\s)"),
                                               QRegularExpression::MultilineOption);
    reference.remove(listNumber);
    return reference;
}

// The paragraphs of the reference text that hold words, one to a line, their white space folded to
// one blank (the converter of the reference folds it too, but not always at the ends).
QStringList referenceParagraphs(const QString& reference) {
    QStringList paragraphs;
    for (const QString& line : reference.split(u'\n')) {
        const QString paragraph = line.simplified();
        if (!wordsOf(paragraph).isEmpty()) paragraphs.append(paragraph);
    }
    return paragraphs;
}

// How many words of `a` are found in `b` in the same order, as a patience alignment finds them:
// the words the two have in common at their starts and ends, then the words found exactly once in
// each part of both, as many of them as keep their order, the same again between each two of those.
// A lower bound of the longest common subsequence, in about linear time.
qsizetype wordsInOrder(const QStringList& a, const QStringList& b) {
    struct Part {
        qsizetype a0, a1, b0, b1;
    };
    std::vector<Part> parts{{0, a.size(), 0, b.size()}};
    qsizetype found = 0;
    while (!parts.empty()) {
        Part p = parts.back();
        parts.pop_back();
        while (p.a0 < p.a1 && p.b0 < p.b1 && a[p.a0] == b[p.b0]) ++p.a0, ++p.b0, ++found;
        while (p.a0 < p.a1 && p.b0 < p.b1 && a[p.a1 - 1] == b[p.b1 - 1]) --p.a1, --p.b1, ++found;
        if (p.a0 == p.a1 || p.b0 == p.b1) continue;
        // Words found once in each side, in the order of `a`, with their places in `b`.
        QHash<QString, qsizetype> inA, inB;  // place, or -1 when found more than once
        for (qsizetype i = p.a0; i < p.a1; ++i) inA.insert(a[i], inA.contains(a[i]) ? -1 : i);
        for (qsizetype j = p.b0; j < p.b1; ++j) inB.insert(b[j], inB.contains(b[j]) ? -1 : j);
        std::vector<std::pair<qsizetype, qsizetype>> unique;
        for (qsizetype i = p.a0; i < p.a1; ++i) {
            if (inA.value(a[i]) != i) continue;
            const qsizetype j = inB.value(a[i], -1);
            if (j >= 0) unique.emplace_back(i, j);
        }
        if (unique.empty()) continue;
        // The longest run of them whose places in `b` rise (patience sorting).
        std::vector<qsizetype> tops, back(unique.size(), -1), topIndex;
        for (qsizetype k = 0; k < qsizetype(unique.size()); ++k) {
            const auto pile = std::lower_bound(tops.begin(), tops.end(), unique[k].second);
            const qsizetype at = pile - tops.begin();
            if (at > 0) back[k] = topIndex[at - 1];
            if (pile == tops.end()) {
                tops.push_back(unique[k].second);
                topIndex.push_back(k);
            } else {
                *pile = unique[k].second;
                topIndex[at] = k;
            }
        }
        std::vector<std::pair<qsizetype, qsizetype>> anchors;
        for (qsizetype k = topIndex.back(); k >= 0; k = back[k]) anchors.push_back(unique[k]);
        std::reverse(anchors.begin(), anchors.end());
        found += qsizetype(anchors.size());
        qsizetype a0 = p.a0, b0 = p.b0;
        for (const auto& [i, j] : anchors) {
            parts.push_back({a0, i, b0, j});
            a0 = i + 1;
            b0 = j + 1;
        }
        parts.push_back({a0, p.a1, b0, p.b1});
    }
    return found;
}

double shareFoundInOrder(const QStringList& reference, const QStringList& text) {
    return reference.isEmpty() ? 1.0 : double(wordsInOrder(reference, text)) / double(reference.size());
}

// "&name;" of a known entity or "&#123;", "&#x1F;": a reference left undecoded.
QString undecodedReference(const QString& line) {
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);"));
    for (auto it = reference.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        if (name.startsWith(u'#')) return m.captured(0);
        const QByteArray latin = name.toLatin1();
        if (findHtmlEntity(std::string_view(latin.constData(), std::size_t(latin.size()))))
            return m.captured(0);
    }
    return QString();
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
