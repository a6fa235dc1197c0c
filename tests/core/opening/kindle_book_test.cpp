// Kindle books: what is not one, and the corpus's old MOBI book with its DRM flag set, a text record
// damaged (the rest of the text is read), and its text records made to promise more than the limits
// allow; the corpus's KF8 book with a text record damaged.
#include "core/opening/kindle_book.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>
#include <algorithm>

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

// A tiny old-style book of our own (as fuzz/make_kindle_seed.py writes one): the HTML `text` in
// records of 96 bytes, each compressed with PalmDOC's LZ77 (or left as it is), followed
// by the trailing entries the extra-data `flags` ask for, in a file of the format `version`.
struct TinyMobi {
    int version = 6;
    bool palmDoc = true;
    quint16 flags = 0;
    int damaged = -1;    // the record (from 0) that starts with a copy from before its start (PalmDOC)
    quint32 locale = 9;  // of the MOBI header: English
};

// PalmDOC's LZ77 as a writer of it may use it: copies of 3 to 10 bytes from up to 2047 back, a
// blank and a character in one byte, runs of 1 to 8 bytes as they are for the bytes that need it.
QByteArray palmDoc(const QByteArray& text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype bestLength = 0, bestDistance = 0;
        for (qsizetype distance = 1; distance <= std::min<qsizetype>(i, 2047); ++distance) {
            qsizetype length = 0;
            while (length < 10 && i + length < text.size() && text[i + length] == text[i + length - distance])
                ++length;
            if (length > bestLength) bestLength = length, bestDistance = distance;
        }
        const uchar c = uchar(text[i]);
        if (bestLength >= 3) {
            const unsigned pair = 0x8000 | unsigned(bestDistance << 3) | unsigned(bestLength - 3);
            out += char(pair >> 8);
            out += char(pair & 0xFF);
            i += bestLength;
        } else if (c == ' ' && i + 1 < text.size() && uchar(text[i + 1]) >= 0x40 &&
                   uchar(text[i + 1]) < 0x80) {
            out += char(uchar(text[i + 1]) ^ 0x80);
            i += 2;
        } else if (c == 0 || (c >= 0x09 && c < 0x80)) {
            out += char(c);
            ++i;
        } else {
            out += char(1);
            out += char(c);
            ++i;
        }
    }
    return out;
}

QByteArray tinyMobi(const QByteArray& text, const TinyMobi& book) {
    constexpr qsizetype kRecordSize = 96;
    QList<QByteArray> records;
    for (qsizetype i = 0; i < text.size(); i += kRecordSize) {
        QByteArray record = text.mid(i, kRecordSize);
        if (book.palmDoc) record = palmDoc(record);
        if (records.size() == book.damaged)
            record = QByteArray("\x80\x8D") + record;  // 17 back, from nothing
        if (book.flags & 1) record += '\0';
        for (int bit = 1; bit < 16; ++bit)
            if (book.flags & (1 << bit)) record += char(0x81);
        records.append(record);
    }
    const auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const auto be16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const QByteArray name = "Tiny Book";
    QByteArray header =
        "MOBI" + be32(0xE8) + be32(2) + be32(65001) + be32(0x7E11) + be32(quint32(book.version));
    header += QByteArray(40, char(0xFF));         // the indexes of a dictionary: none
    header += be32(quint32(records.size() + 1));  // the first record that is not text
    header += be32(16 + 0xE8) + be32(quint32(name.size()));
    header += be32(book.locale) + be32(0) + be32(0) + be32(6);
    header += be32(0xFFFFFFFF);  // first image record: none
    header = header.leftJustified(0xE8, '\0');
    header.replace(0xA8, 8, be32(0xFFFFFFFF) + be32(0));           // DRM: none
    header.replace(0xE2, 6, be16(book.flags) + be32(0xFFFFFFFF));  // extra data; no NCX index
    const QByteArray palmDocHeader = be16(book.palmDoc ? 2 : 1) + be16(0) + be32(quint32(text.size())) +
                                     be16(quint16(records.size())) + be16(kRecordSize) + be16(0) + be16(0);
    records.prepend(palmDocHeader + header + name + QByteArray(2, '\0'));
    records.append(QByteArray("\xe9\x8e\r\n"));  // the end-of-file record
    QByteArray pdb =
        QByteArray("tiny_book").leftJustified(32, '\0') + QByteArray(4, '\0') + QByteArray(24, '\0');
    pdb += "BOOKMOBI" + be32(0) + be32(0) + be16(quint16(records.size()));
    quint32 offset = quint32(78 + 8 * records.size() + 2);
    for (qsizetype n = 0; n < records.size(); ++n) {
        pdb += be32(offset) + be32(quint32(2 * n));
        offset += quint32(records[n].size());
    }
    pdb += QByteArray(2, '\0');
    for (const QByteArray& record : records) pdb += record;
    return pdb;
}

// Each record of the tiny book holds one paragraph, so that a damaged record costs exactly its own.
TEST(KindleBook, ReadsItsTextRecordsEachAlone) {
    const QStringList paragraphs = {
        "The first paragraph, the same words the same words again.",
        "A second one: \u00e9t\u00e9, caf\u00e9, na\u00efve, and a blank before each word.",
        "The third, with the same words the same words again.",
        "The last paragraph ends the book.",
    };
    QByteArray text;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        QByteArray record = "<p>" + paragraphs[i].toUtf8() + "</p>";
        if (i == 0) record.prepend("<html><body>");
        if (i + 1 == paragraphs.size()) record.append("</body></html>");
        ASSERT_LE(record.size(), 96);
        text += record.leftJustified(96, ' ');
    }
    ASSERT_LT(palmDoc(text).size(), text.size() - 30);  // the copies and pairs are used
    const struct {
        const char* name;
        TinyMobi book;
    } cases[] = {
        {"PalmDOC", {}},
        {"uncompressed", {6, false}},
        {"PalmDOC with a multibyte and a further trailing entry", {6, true, 0x3}},
        {"PalmDOC, the second record damaged", {6, true, 0, 1}},
        {"PalmDOC with trailing entries, the first record damaged", {6, true, 0x3, 0}},
        {"PalmDOC of version 3", {3, true}},
        {"PalmDOC of version 3, the second record damaged", {3, true, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BookText read = kindleToTextLines(tinyMobi(text, c.book));
        ASSERT_EQ(read.outcome, BookOutcome::Converted) << read.error.toStdString();
        QStringList expected = paragraphs;
        if (c.book.damaged >= 0) {
            expected.removeAt(c.book.damaged);
            EXPECT_EQ(read.damage, QStringList{"1 of its 4 text records cannot be read"});
        } else {
            EXPECT_TRUE(read.damage.isEmpty()) << read.damage.join("; ").toStdString();
        }
        EXPECT_EQ(read.lines, expected);
    }
}

// The language of a book without metadata of its language is the locale of its header.
TEST(KindleBook, DeclaresTheLanguageOfItsHeadersLocale) {
    const QByteArray text = "<html><body><p>The only paragraph of the book.</p></body></html>";
    const struct {
        quint32 locale;
        const char* language;
    } cases[] = {
        {9, "en"},   {0x40C, "fr-fr"}, {0x407, "de-de"}, {0x0A, "es"}, {0, ""},  // "neutral": no language
        {0x3FF, ""},                                                             // no locale libmobi knows
    };
    for (const auto& c : cases) {
        TinyMobi book;
        book.locale = c.locale;
        const BookText read = kindleToTextLines(tinyMobi(text, book));
        ASSERT_EQ(read.outcome, BookOutcome::Converted) << read.error.toStdString();
        EXPECT_EQ(read.language, QString::fromUtf8(c.language)) << c.locale;
        EXPECT_EQ(read.lines, QStringList{"The only paragraph of the book."});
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
