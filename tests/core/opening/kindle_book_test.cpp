// Kindle books: what is not one, and the corpus's old MOBI book with its DRM flag set, a text record
// damaged (the rest of the text is read), and its text records made to promise more than the limits
// allow; the corpus's KF8 book with a text record damaged.
#include "core/opening/kindle_book.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include "core/corpus.h"
#include "core/opening/corpus_words.h"

namespace tomelet {
namespace {

TEST(KindleBook, RefusesWhatIsNoKindleBook) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("plain words"), QByteArray(100, '\0')}) {
        const BookText text = kindleToTextLines(bytes);
        EXPECT_EQ(text.outcome, BookOutcome::NotThisFormat) << bytes.toStdString();
        EXPECT_TRUE(text.lines.isEmpty());
    }
}

// The offset of record `n` in a Palm database.
quint32 recordOffset(const QByteArray& pdb, int n) {
    return qFromBigEndian<quint32>(pdb.constData() + 78 + 8 * n);
}

QByteArray mobyDick() {
    QFile file(corpusDir() + "/mobi/moby-dick.calibre.mobi");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(KindleBookCorpus, RefusesABookWithDrm) {
    SKIP_WITHOUT_CORPUS();
    QByteArray book = mobyDick();
    ASSERT_FALSE(book.isEmpty());
    qToBigEndian<quint16>(2, book.data() + recordOffset(book, 0) + 12);  // encryption: Mobipocket DRM
    WholeBookConversion conversion;
    conversion.text = kindleToTextLines(book);
    EXPECT_EQ(conversion.text.outcome, BookOutcome::Encrypted);
    EXPECT_TRUE(conversion.text.lines.isEmpty());
    EXPECT_EQ(bookConversionMessage(conversion, "m.mobi", kKindleFormatName),
              "This book is encrypted and cannot be opened.");
}

TEST(KindleBookCorpus, ADamagedTextRecordCostsOnlyItself) {
    SKIP_WITHOUT_CORPUS();
    const QByteArray whole = mobyDick();
    ASSERT_FALSE(whole.isEmpty());
    const BookText undamaged = kindleToTextLines(whole);
    ASSERT_EQ(undamaged.outcome, BookOutcome::Converted);
    QByteArray book = whole;
    const quint32 from = recordOffset(book, 40), to = recordOffset(book, 41);
    for (quint32 at = from; at + 1 < to; at += 2) {
        book[at] = char(0x87);  // a copy from 2047 characters back, at the start of the record's text
        book[at + 1] = char(0xFF);
    }
    const BookText text = kindleToTextLines(book);
    ASSERT_EQ(text.outcome, BookOutcome::Converted) << text.error.toStdString();
    const quint16 records = qFromBigEndian<quint16>(book.constData() + recordOffset(book, 0) + 8);
    EXPECT_EQ(text.damage,
              QStringList{QStringLiteral("1 of its %1 text records cannot be read").arg(records)});
    // The text before and after the damaged record is all there; the record held a few thousand
    // characters, at most a few dozen lines.
    ASSERT_GT(text.lines.size(), 100);
    EXPECT_EQ(text.lines.first(), undamaged.lines.first());
    EXPECT_EQ(text.lines.mid(text.lines.size() - 100), undamaged.lines.mid(undamaged.lines.size() - 100));
    EXPECT_GE(text.lines.size(), undamaged.lines.size() - 40);
    EXPECT_LT(text.lines.join(u' ').size(), undamaged.lines.join(u' ').size() - 2000);
}

QByteArray warAndPeace() {
    QFile file(corpusDir() + "/mobi/pg2600-war-and-peace.calibre.azw3");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Record `n` of the Palm database `pdb` overwritten with copies from 2047 characters back, which
// no record's text can start with.
void damageRecord(QByteArray& pdb, int n) {
    const quint32 from = recordOffset(pdb, n), to = recordOffset(pdb, n + 1);
    for (quint32 at = from; at + 1 < to; at += 2) {
        pdb[at] = char(0x87);
        pdb[at + 1] = char(0xFF);
    }
}

// In a KF8 book the skeletons and fragments place the parts by their offsets into the whole text,
// so a damaged record takes the room of its text in blanks: the rest of the book is read, each part
// where it belongs.
TEST(KindleBookCorpus, ADamagedKf8TextRecordCostsOnlyItself) {
    SKIP_WITHOUT_CORPUS();
    const QByteArray whole = warAndPeace();
    ASSERT_FALSE(whole.isEmpty());
    const BookText undamaged = kindleToTextLines(whole);
    ASSERT_EQ(undamaged.outcome, BookOutcome::Converted);
    const QStringList undamagedWords = wordsOf(undamaged.lines.join(u'\n'));
    QFile expected(corpusDir() + "/mobi/pg2600-war-and-peace.calibre-azw3.expected.txt");
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const QStringList reference = wordsOf(QString::fromUtf8(expected.readAll()));
    const int records = qFromBigEndian<quint16>(whole.constData() + recordOffset(whole, 0) + 8);
    ASSERT_GT(records, 100);
    // Text records are numbered from 1 (record 0 holds the headers). The last one holds the end of
    // the style sheets that follow the text, shorter than a full record.
    const struct {
        int record;
        bool holdsText;
    } cases[] = {{1, true}, {records / 2, true}, {records, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        QByteArray book = whole;
        damageRecord(book, c.record);
        const BookText text = kindleToTextLines(book);
        ASSERT_EQ(text.outcome, BookOutcome::Converted) << text.error.toStdString();
        EXPECT_EQ(text.damage,
                  QStringList{QStringLiteral("1 of its %1 text records cannot be read").arg(records)});
        // A record holds 4096 bytes of markup: at most some hundreds of words are lost.
        const QStringList words = wordsOf(text.lines.join(u'\n'));
        const qsizetype kept = wordsInOrder(undamagedWords, words);
        if (c.holdsText) {
            EXPECT_LT(kept, undamagedWords.size());
            EXPECT_GT(kept, undamagedWords.size() - 1000);
            EXPECT_LE(words.size(), undamagedWords.size());
        } else {
            EXPECT_EQ(text.lines, undamaged.lines);
        }
        EXPECT_GE(shareFoundInOrder(reference, words), 0.98);
        if (c.record != 1) {
            EXPECT_EQ(text.lines.first(), undamaged.lines.first());
        }
        EXPECT_EQ(text.lines.last(), undamaged.lines.last());
    }
}

TEST(KindleBookCorpus, RefusesARecordListThatGoesBackwards) {
    SKIP_WITHOUT_CORPUS();
    QByteArray book = mobyDick();
    ASSERT_FALSE(book.isEmpty());
    // Record 3 starting before record 2 would make record 2 gigabytes long.
    qToBigEndian<quint32>(recordOffset(book, 2) - 6, book.data() + 78 + 8 * 3);
    EXPECT_EQ(kindleToTextLines(book).outcome, BookOutcome::NotThisFormat);
    // Nor may a record start past the end of the file.
    book = mobyDick();
    qToBigEndian<quint32>(quint32(book.size() + 1), book.data() + 78 + 8 * 3);
    EXPECT_EQ(kindleToTextLines(book).outcome, BookOutcome::NotThisFormat);
}

TEST(KindleBookCorpus, RefusesTextRecordsThatWouldInflatePastTheLimits) {
    SKIP_WITHOUT_CORPUS();
    const QByteArray book = mobyDick();
    ASSERT_FALSE(book.isEmpty());
    EXPECT_EQ(kindleToTextLines(book, {qint64(1) << 20, qint64(1) << 20}).outcome, BookOutcome::TooLarge);
    EXPECT_EQ(kindleToTextLines(book, {qint64(8) << 20, qint64(8) << 20}).outcome, BookOutcome::Converted);
}

}  // namespace
}  // namespace tomelet
