// Kindle books: what is not one, and the corpus's old MOBI book with its DRM flag set, a text record
// damaged, and its text records made to promise more than the limits allow.
#include "core/opening/kindle_book.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include "core/corpus.h"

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
    BookConversion conversion;
    conversion.text = kindleToTextLines(book);
    EXPECT_EQ(conversion.text.outcome, BookOutcome::Encrypted);
    EXPECT_TRUE(conversion.text.lines.isEmpty());
    EXPECT_EQ(bookConversionMessage(conversion, "m.mobi", kKindleFormatName),
              "This book is encrypted and cannot be opened.");
}

TEST(KindleBookCorpus, RefusesABookWhoseTextRecordsCannotBeDecompressed) {
    SKIP_WITHOUT_CORPUS();
    QByteArray book = mobyDick();
    ASSERT_FALSE(book.isEmpty());
    const quint32 from = recordOffset(book, 40), to = recordOffset(book, 41);
    for (quint32 at = from; at + 1 < to; at += 2) {
        book[at] = char(0x87);  // a copy from 2047 characters back, at the start of the record's text
        book[at + 1] = char(0xFF);
    }
    BookConversion conversion;
    conversion.text = kindleToTextLines(book);
    EXPECT_EQ(conversion.text.outcome, BookOutcome::NotThisFormat);
    EXPECT_EQ(bookConversionMessage(conversion, "m.mobi", kKindleFormatName),
              "Could not open m.mobi as a Kindle book: its text records cannot be read.");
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
