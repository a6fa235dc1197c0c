/*
 * Checks how raw bytes become text: the encoding is picked from a mark or from the bytes
 * themselves, each line break comes out as CR LF, and damaged sequences turn into U+FFFD or tip
 * the choice to CP1252. Small tables pin exact results, and whole books from a corpus check the
 * same rules at size when it is present. The later tests treat decodeTextInSteps as the reference
 * and demand the same text from decodeText, from counts taken block by block, and from a source
 * that is read twice. Stop flags and the early telling of a text's beginning are tested on those
 * same paths.
 */
#include "core/shell/text_decoding.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "core/corpus.h"
#include "core/shell/code_pages.h"

namespace tomelet {
namespace {

// Makes two texts comparable and readable in a failure: printable ASCII stays, any other UTF-16
// unit becomes its hex code. An é followed by CR gives "<00E9><000D>", and a surrogate pair shows
// as two groups, so a split or swapped pair is visible.
std::string escaped(const QString& text) {
    std::string result;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) {
            result += static_cast<char>(u);
        } else {
            // A unit has at most four hex digits, so the longest output is six characters and the
            // terminator, seven bytes of the twelve.
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "<%04X>", static_cast<unsigned>(u));
            result += buffer;
        }
    }
    return result;
}

// Both strings stop at the first NUL when built from a bare literal. A row whose data holds a NUL
// must therefore pass its length, as the UTF-16 rows do.
struct Case {
    const char* what;
    QByteArray bytes;
    std::u16string_view text;
};

// Passes the length along so that a NUL inside the text is kept; without it fromUtf16 would stop
// at the first NUL.
QString fromView(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The rows follow the order of the decision: a mark settles the encoding, unmarked bytes that are
// valid UTF-8 are UTF-8, and other short inputs are CP1252. So "a\xff" after a UTF-8 mark ends in
// U+FFFD, while the unmarked "ab\xe2\x82" is read byte by byte as a, b, U+00E2, U+201A.
TEST(DecodeText, PicksTheEncoding) {
    // Some literals are split in two because a hex escape takes every hex digit that follows it:
    // "\xbf" directly before "caf" would swallow those letters into the escape.
    const Case cases[] = {
        {"empty", "", u""},
        {"ASCII", "plain", u"plain"},
        {"UTF-8 without a mark", "caf\xc3\xa9 \xe2\x82\xac", u"caf\u00E9 \u20AC"},
        {"UTF-8 four-byte sequence", "\xf0\x9f\x98\x80", u"\U0001F600"},
        {"UTF-8 mark",
         "\xef\xbb\xbf"
         "caf\xc3\xa9",
         u"caf\u00E9"},
        {"UTF-8 mark only", "\xef\xbb\xbf", u""},
        {"UTF-8 mark, then invalid bytes",
         "\xef\xbb\xbf"
         "a\xff",
         u"a\uFFFD"},
        {"UTF-16 LE",
         QByteArray("\xff\xfe"
                    "A\0\xe9\0\xac\x20",
                    8),
         u"A\u00E9\u20AC"},
        {"UTF-16 BE", QByteArray("\xfe\xff\0A\0\xe9\x20\xac", 8), u"A\u00E9\u20AC"},
        {"UTF-16 LE surrogate pair", QByteArray("\xff\xfe\x3d\xd8\x00\xde", 6), u"\U0001F600"},
        {"UTF-16 lone surrogate",
         QByteArray("\xff\xfe\x3d\xd8"
                    "A\0",
                    6),
         u"\uFFFDA"},
        {"UTF-16 odd last byte",
         QByteArray("\xff\xfe"
                    "A\0B",
                    5),
         u"A\uFFFD"},
        {"UTF-16 mark only", "\xff\xfe", u""},
        {"Latin-1 bytes", "caf\xe9 se\xf1or", u"caf\u00E9 se\u00F1or"},
        {"CP1252 bytes", "\x80 \x93q\x94 \x85", u"\u20AC \u201Cq\u201D \u2026"},
        {"CP1252 holes stay C1 controls", "\x81\x8d\x8f\x90\x9d", u"\u0081\u008D\u008F\u0090\u009D"},
        {"one bad byte makes the whole file CP1252", "\xc3\xa9 \xe9", u"\u00C3\u00A9 \u00E9"},
        {"overlong UTF-8 is not UTF-8", "\xc0\xaf", u"\u00C0\u00AF"},
        {"UTF-8 surrogate is not UTF-8", "\xed\xa0\x80", u"\u00ED\u00A0\u20AC"},
        {"past U+10FFFF is not UTF-8", "\xf4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC"},
        {"cut-short UTF-8 is not UTF-8", "ab\xe2\x82", u"ab\u00E2\u201A"},
        {"a lone continuation byte", "a\xa9", u"a\u00A9"},
        {"NUL bytes are kept", QByteArray("a\0b", 3), std::u16string_view(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escaped(decodeText(c.bytes)), escaped(fromView(c.text))) << c.what;
    }
}

// CR, LF and CR LF each count as one break, and a pair is recognised only in the order CR then LF.
// "a\r\r\nb" therefore holds two breaks, a lone CR and a pair, and "a\n\rb" holds two lone ones.
TEST(DecodeText, WritesEveryLineBreakAsCrLf) {
    const Case cases[] = {
        {"LF", "a\nb\n", u"a\r\nb\r\n"},
        {"CR", "a\rb\r", u"a\r\nb\r\n"},
        {"CR LF stays", "a\r\nb", u"a\r\nb"},
        {"mixed", "a\rb\nc\r\nd\n\re", u"a\r\nb\r\nc\r\nd\r\n\r\ne"},
        {"LF CR is two breaks", "a\n\rb", u"a\r\n\r\nb"},
        {"CR CR LF", "a\r\r\nb", u"a\r\n\r\nb"},
        {"only breaks", "\n\r\r\n", u"\r\n\r\n\r\n"},
        {"UTF-16 LF",
         QByteArray("\xff\xfe"
                    "a\0\n\0b\0",
                    8),
         u"a\r\nb"},
        {"CP1252 CR", "\xe9\r\xe9", u"\u00E9\r\n\u00E9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escaped(decodeText(c.bytes)), escaped(fromView(c.text))) << c.what;
    }
}

// The valid rows sit on the edges of the ranges, such as U+0080, U+07FF, U+D7FF, U+E000 and
// U+10FFFF. The invalid ones lie just outside: E0 9F BF would be U+07FF in three bytes where two
// suffice, and ED BF BF would be the surrogate U+DFFF.
TEST(IsValidUtf8, AcceptsTheWholeRangeAndNothingElse) {
    const std::pair<QByteArray, bool> cases[] = {
        {"", true},
        {"\x7f", true},
        {"\xc2\x80", true},
        {"\xdf\xbf", true},
        {"\xe0\xa0\x80", true},
        {"\xed\x9f\xbf", true},
        {"\xee\x80\x80", true},
        {"\xf0\x90\x80\x80", true},
        {"\xf4\x8f\xbf\xbf", true},
        {"\xc1\xbf", false},
        {"\xe0\x9f\xbf", false},
        {"\xf0\x8f\xbf\xbf", false},
        {"\xed\xbf\xbf", false},
        {"\xf8\x88\x80\x80\x80", false},
        {"\xc2", false},
        {"\xc2\x41", false},
        {"\x80", false},
        {"\xfe", false},
    };
    for (const auto& [bytes, valid] : cases) {
        // The hex of the bytes names the failing row, since most rows are not printable.
        EXPECT_EQ(isValidUtf8(bytes.constData(), bytes.size()), valid) << bytes.toHex().constData();
    }
}

TEST(CodePageDecoder, DecodesRunsAndRecoversFromBadBytes) {
    CodePageDecoder decoder;
    // The output starts as ">" rather than empty, so each expectation also proves that decode
    // appends to what is there and does not replace it.
    const auto decode = [&](const QByteArray& bytes, int codePage) {
        QString out = QStringLiteral(">");
        decoder.decode(bytes.constData(), bytes.size(), codePage, out);
        return escaped(out);
    };
    EXPECT_EQ(decode("\xcf\xf0", 1251), escaped(QString::fromUtf16(u">\u041F\u0440")));
    // Double-byte characters around a single-byte x: the decoder has to find the character borders
    // itself, D6 D0, then x, then CE C4.
    EXPECT_EQ(decode("\xd6\xd0x\xce\xc4", 936), escaped(QString::fromUtf16(u">\u4E2Dx\u6587")));
    // A lead byte with nothing after it must still produce output, one U+FFFD, and must not be
    // held back for the next call.
    EXPECT_EQ(decode("\xd6", 936), escaped(QString::fromUtf16(u">\uFFFD")));
    // The bad byte FF costs one U+FFFD and decoding resumes at the very next byte, so the good
    // pair 82 A2 after it is still read.
    EXPECT_EQ(decode("\x82\xa0\xff\x82\xa2", 932), escaped(QString::fromUtf16(u">\u3042\uFFFD\u3044")));
    EXPECT_EQ(decode("\xe2\x82\xac", kUtf8CodePage), escaped(QString::fromUtf16(u">\u20AC")));
    // This page number and the 0 below both read the byte 80 as U+20AC, which is its meaning in
    // CP1252, so a page that cannot be used still gives text.
    EXPECT_EQ(decode("\x80", 77777), escaped(QString::fromUtf16(u">\u20AC")));
    EXPECT_EQ(decode("\x80", 0), escaped(QString::fromUtf16(u">\u20AC")));
    // The same decoder, asked again for a page it has open, gives the same answer.
    EXPECT_EQ(decode("\xd6\xd0", 936), escaped(QString::fromUtf16(u">\u4E2D")));
}

TEST(CodePageDecoder, KeepsABoundedNumberOfConvertersForAnyNumberOfPages) {
    CodePageDecoder decoder;
    QString out;
    // A document naming thousands of code pages, nearly all of which do not exist.
    for (int page = 1; page <= 20000; ++page) {
        out.clear();
        decoder.decode("\xe9", 1, page, out);
        // One byte has to give exactly one unit whatever the page: a character, or a replacement
        // where the byte alone is incomplete.
        ASSERT_EQ(out.size(), 1) << page;
        // Checked after each page and not just at the end, so that a count which grows past the
        // limit and is trimmed later still fails.
        ASSERT_LE(decoder.converterCount(), CodePageDecoder::maxConverters()) << page;
    }
    // Pages that exist still decode as themselves, however many others came before.
    for (int round = 0; round < 3; ++round) {
        // The byte E4 means a different letter in 1251, in 1253 and in the other two pages, so a
        // converter handed out for the wrong page shows up as a wrong letter.
        for (int page : {1251, 1253, 866, 28595}) {
            out.clear();
            decoder.decode("\xe4", 1, page, out);
            const char16_t expected = page == 1253    ? u'\u03B4'
                                      : page == 28595 ? u'\u0444'
                                      : page == 866   ? u'\u0444'
                                                      : u'\u0434';
            EXPECT_EQ(out, QString(QChar(expected))) << page;
        }
        out.clear();
        decoder.decode("\xd6\xd0", 2, 936, out);
        EXPECT_EQ(out, QString::fromUtf16(u"\u4E2D"));
        // Each round asks for 1,000 page numbers that no earlier round used (50000 to 50999, then
        // 51000 to 51999), putting pressure on the kept converters before the real pages are asked
        // for again.
        for (int page = 50000 + round * 1000; page < 51000 + round * 1000; ++page)
            decoder.decode("\x80", 1, page, out);
    }
    EXPECT_LE(decoder.converterCount(), CodePageDecoder::maxConverters());
}

// --- The books of the corpus ----------------------------------------------------------------------

struct Book {
    const char* file;
    // Must lie within one line of the book, because a line break inside the passage would keep it
    // from being found in the decoded text.
    const char16_t* phrase;
};

// GoogleTest finds this overload by the argument's type and prints the file name for a parameter
// instead of the raw bytes of the struct.
void PrintTo(const Book& book, std::ostream* os) { *os << book.file; }

class CorpusBook : public testing::TestWithParam<Book> {};

// Counts on the raw bytes, which works where CR and LF are single bytes, as in UTF-8 and CP1252.
// In UTF-16 the pair would have a zero byte in between and count as two, so a UTF-16 book cannot
// go through this check.
qsizetype lineBreaksIn(const QByteArray& bytes) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            ++count;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                // Steps over the LF of a pair so that it is not counted again: "\r\r\n" gives two.
                ++i;
            }
        } else if (bytes[i] == '\n') {
            ++count;
        }
    }
    return count;
}

TEST_P(CorpusBook, DecodesWholeWithCrLfLineBreaks) {
    SKIP_WITHOUT_CORPUS();
    QFile file(QStringLiteral(TOMELET_CORPUS_DIR "/books/") + QString::fromLatin1(GetParam().file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray bytes = file.readAll();
    const QString text = decodeText(bytes);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NE(text.at(0), QChar(0xFEFF));
    // Also rules out a mark further inside the text, which the check of the first character would
    // not notice.
    EXPECT_FALSE(text.contains(QChar(0xFEFF)));
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
    EXPECT_TRUE(text.contains(QString::fromUtf16(GetParam().phrase)));
    // Matches a CR with no LF after it or an LF with no CR before it. Being static, it is compiled
    // once for all the books.
    static const QRegularExpression loneBreak(QStringLiteral("\r(?!\n)|(?<!\r)\n"));
    EXPECT_FALSE(text.contains(loneBreak));
    // With lone breaks ruled out above, equal counts show that no break was lost, doubled or
    // merged.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), lineBreaksIn(bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusBook,
    testing::Values(Book{"pg2600-war-and-peace.txt",
                         u"\u201CWell, Prince, so Genoa and Lucca are now just family estates"},
                    Book{"pg2701-moby-dick.txt", u"Call me Ishmael. Some years ago\u2014never mind"},
                    Book{"pg2000-don-quijote.iso-8859-1.txt",
                         u"En un lugar de la Mancha, de cuyo nombre no quiero acordarme"},
                    Book{"pg24264-hong-lou-meng.zh.txt",
                         u"\u7B2C\u4E00\u56DE\u3000\u7504\u58EB\u96B1\u5922\u5E7B\u8B58\u901A\u9748"},
                    Book{"pg17989-monte-cristo-tome1.fr.txt", u"\u00ABAm\u00E8ne et cargue partout!\u00BB"}),
    [](const testing::TestParamInfo<Book>& info) {
        // Test names may hold only letters, digits and underscores, so the name is cut before the
        // first hyphen: "pg2600-war-and-peace.txt" becomes "pg2600". The number also keeps the
        // names distinct, which GoogleTest requires.
        std::string name = info.param.file;
        name = name.substr(0, name.find('-', 2));
        return name;
    });

// A file that cannot be opened gives empty bytes, not a failure, so callers have to assert on the
// size or on emptiness before using the result.
QByteArray corpusBook(const char* name) {
    QFile file(QStringLiteral(TOMELET_CORPUS_DIR "/books/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray withoutUtf8Mark(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
}

TEST(CorpusBooks, AUtf8BookWithAFewBadBytesStaysUtf8) {
    SKIP_WITHOUT_CORPUS();
    // The mark is taken off because it would settle the encoding by itself; here the bytes alone
    // have to outweigh the damage.
    const QByteArray book = withoutUtf8Mark(corpusBook("pg2600-war-and-peace.txt"));
    // The last damaged place is sought from offset 3,000,000, so a shorter book would be read past
    // its end.
    ASSERT_GT(book.size(), 3000000);
    // Three damaged places, far under one in 10,000 bytes: a stray CP1252 byte, a sequence cut short
    // and a lone continuation byte. Each is one U+FFFD; nothing else changes.
    struct Damage {
        // An offset in the undamaged book. The entries must be in ascending order, since each
        // slice of the expected text starts where the one before ended.
        qsizetype near;
        QByteArray bytes;
    } damage[] = {{1000000, "\xe9"}, {2000000, "\xe2\x80"}, {3000000, "\x80"}};
    QByteArray damaged = book;
    QString expected;
    qsizetype from = 0;
    for (const Damage& d : damage) {
        // Before an ASCII byte, so that no sequence of the book is cut.
        qsizetype at = d.near;
        while (static_cast<unsigned char>(book[at]) >= 0x80) ++at;
        // The difference in sizes is what earlier insertions have added: 0 for the first place, 1
        // for the second and 3 for the third. It turns an offset in the book into one in the
        // damaged copy.
        damaged.insert(at + (damaged.size() - book.size()), d.bytes);
        expected += QString::fromUtf8(book.mid(from, at - from)) + QChar(0xFFFD);
        from = at;
    }
    expected += QString::fromUtf8(book.mid(from));
    // Done once the pieces are joined, because a U+FFFD may have landed between a CR and its LF,
    // which then count as two breaks, just as they do for decodeText.
    normaliseLineBreaks(expected);
    const QString text = decodeText(damaged);
    EXPECT_EQ(text.count(QChar(0xFFFD)), 3);
    // Compared as a plain truth value so that a failure does not print millions of characters.
    EXPECT_TRUE(text == expected);
    EXPECT_TRUE(text.contains(QString::fromUtf16(u"\u201CWell, Prince, so Genoa and Lucca")));
}

TEST(CorpusBooks, UnmarkedUtf16ReadsAsUtf16) {
    SKIP_WITHOUT_CORPUS();
    const QString book = decodeText(corpusBook("pg2701-moby-dick.txt"));
    ASSERT_FALSE(book.isEmpty());
    // Copies the units in the byte order of the machine, so the name holds on a little-endian
    // host. The size is in bytes, two for each unit.
    const QByteArray littleEndian(reinterpret_cast<const char*>(book.utf16()), book.size() * 2);
    QByteArray bigEndian = littleEndian;
    for (qsizetype i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
    // The book already has CR LF breaks, so a second decoding must return it unchanged.
    EXPECT_TRUE(decodeText(littleEndian) == book);
    EXPECT_TRUE(decodeText(bigEndian) == book);
}

TEST(DecodeText, ToleratesRareBadSequencesInUtf8) {
    // 40,000 bytes of UTF-8 with accented letters throughout.
    QByteArray utf8;
    while (utf8.size() < 40000) utf8 += "Caf\xc3\xa9 cr\xc3\xa8me, na\xc3\xafve \xe2\x80\x94 ok. ";
    const QString clean = QString::fromUtf8(utf8);
    const auto decodeWith = [&](const QByteArray& insert) {
        QByteArray bytes = utf8;
        // The repeated phrase is 29 bytes long and 20,000 is 19 past a multiple of 29, which falls
        // between the v and the e of "naïve". The inserted bytes thus stand between two ASCII
        // letters and cut no sequence.
        bytes.insert(20000, insert);
        return decodeText(bytes);
    };
    // Decodes the first 20,000 bytes to learn how many UTF-16 units they make, as accented letters
    // and dashes take more bytes than units.
    const QString before = clean.left(QString::fromUtf8(utf8.left(20000)).size());
    const QString after = clean.mid(before.size());
    // A cut-short start of a sequence that could have been valid counts as one error, so E2 82
    // gives one U+FFFD. Bytes that cannot begin or continue a valid sequence count one by one, so
    // the surrogate form ED A0 80 gives three.
    const struct {
        const char* what;
        QByteArray insert;
        QString text;
    } cases[] = {
        {"a stray byte is one U+FFFD", "\xe9", before + QChar(0xFFFD) + after},
        {"a sequence cut short is one U+FFFD", "\xe2\x82", before + QChar(0xFFFD) + after},
        {"a four-byte sequence cut short is one U+FFFD", "\xf0\x9f\x98", before + QChar(0xFFFD) + after},
        {"two stray bytes are two", "\xff\xfe", before + QString(2, QChar(0xFFFD)) + after},
        {"an overlong form: one per byte", "\xc0\xaf", before + QString(2, QChar(0xFFFD)) + after},
        {"a surrogate: one per byte", "\xed\xa0\x80", before + QString(3, QChar(0xFFFD)) + after},
    };
    for (const auto& c : cases) EXPECT_EQ(escaped(decodeWith(c.insert)), escaped(c.text)) << c.what;

    // Too many bad bytes for UTF-8 (one in 8,000): an older file in CP1252 after all.
    QByteArray many = utf8;
    // Inserted from the back to the front, so that one insertion does not shift the offsets still
    // to come.
    for (const qsizetype at : {35000, 25000, 15000, 10000, 5000}) many.insert(at, "\xe9");
    EXPECT_FALSE(decodeText(many).contains(QChar(0xFFFD)));
    EXPECT_TRUE(decodeText(many).contains(QString::fromUtf8("\xc3\x83\xc2\xa9")));  // "Ã©"
    // A CP1252 text with one accented letter in 20,000 bytes shows no sign of UTF-8: CP1252.
    QByteArray latin(20000, 'a');
    latin[7000] = '\xe9';
    EXPECT_EQ(decodeText(latin).count(QChar(0x00E9)), 1);
}

TEST(DecodeText, UnmarkedUtf16OfAsciiText) {
    const QString text = QString::fromUtf16(u"Chapter 1\r\nCall me Ishmael \u2014 caf\u00E9.\r\n");
    // Takes the host's byte order, as in the corpus test, and has no mark, so the zero high bytes
    // of the ASCII letters are the clue left to go by.
    const QByteArray le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray be = le;
    for (qsizetype i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
    EXPECT_EQ(escaped(decodeText(le)), escaped(text));
    EXPECT_EQ(escaped(decodeText(be)), escaped(text));
    // Text with a NUL or two is no UTF-16.
    EXPECT_EQ(escaped(decodeText(QByteArray("ab\0cd\0ef\r\n", 10))),
              escaped(QString::fromUtf16(u"ab\0cd\0ef\r\n", 10)));
}

TEST(CorpusBooks, LatinOneAndChineseTextsKeepTheirCharacters) {
    SKIP_WITHOUT_CORPUS();
    QFile quijote(QStringLiteral(TOMELET_CORPUS_DIR "/books/pg2000-don-quijote.iso-8859-1.txt"));
    ASSERT_TRUE(quijote.open(QIODevice::ReadOnly));
    const QString spanish = decodeText(quijote.readAll());
    // A high count, not a single hit, shows that the byte F1 was read as ñ throughout the book.
    EXPECT_GT(spanish.count(QString::fromUtf16(u"se\u00F1or")), 1000);
    EXPECT_TRUE(spanish.contains(QString::fromUtf16(u"\u00BFQu\u00E9")));
    EXPECT_TRUE(spanish.contains(QStringLiteral("Quijote")));

    QFile chinese(QStringLiteral(TOMELET_CORPUS_DIR "/books/pg24264-hong-lou-meng.zh.txt"));
    ASSERT_TRUE(chinese.open(QIODevice::ReadOnly));
    const QString text = decodeText(chinese.readAll());
    EXPECT_TRUE(text.contains(QString::fromUtf16(u"\u7D05\u6A13\u5922")));
    // The file starts with an empty line, then chapter 1.
    EXPECT_TRUE(text.startsWith(QString::fromUtf16(u"\r\n\u7B2C\u4E00\u56DE")));
}

}  // namespace
}  // namespace tomelet

namespace tomelet {
namespace {

// How a case of the one-pass decoding is framed: its mark, and the unit of the ASCII padding that
// moves it across the decoder's word and block borders.
enum class Frame { Unmarked, Utf8Mark, Utf16LeMark, Utf16BeMark, Utf16LeUnmarked };

// The count is in characters, not bytes: three characters are three bytes in UTF-8 and six in
// UTF-16. Padding in whole units keeps the body's 16-bit units aligned after a mark.
QByteArray padding(Frame frame, qsizetype characters) {
    switch (frame) {
        case Frame::Utf16LeMark:
        case Frame::Utf16LeUnmarked:
            return QByteArray("x\0", 2).repeated(characters);
        case Frame::Utf16BeMark:
            return QByteArray("\0x", 2).repeated(characters);
        case Frame::Unmarked:
        case Frame::Utf8Mark:
            break;
    }
    return QByteArray("x").repeated(characters);
}

QByteArray framed(Frame frame, const QByteArray& body, qsizetype before, qsizetype after) {
    // Indexed by the value of Frame, so the order here must follow the enum; a new frame needs its
    // entry at the same position.
    static const char* const marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", ""};
    return QByteArray(marks[static_cast<int>(frame)]) + padding(frame, before) + body + padding(frame, after);
}

// The one pass gives the very text of the decoding in steps (the whole text, then its line breaks),
// wherever a case falls against the eight-byte words and the blocks between looks at the stop flag:
// line breaks split over those borders, marks, damaged UTF-8 read as CP1252 or with U+FFFD.
struct OnePassCase {
    const char* what;
    Frame frame;
    // Holds neither mark nor padding, as framed adds both; in a UTF-16 frame it must already be in
    // that byte order.
    QByteArray body;
};

// The cases carry no expected text, since the tests take it from decodeTextInSteps. A new case
// needs only a name, a frame and bytes.
std::vector<OnePassCase> onePassCases() {
    // Four hundred bytes of valid two-byte letters, put next to the damage so that it is
    // surrounded by real UTF-8.
    const QByteArray e9 = QByteArray("\xc3\xa9").repeated(200);
    return {
        {"CR LF", Frame::Unmarked, "a\r\nb"},
        {"lone CR", Frame::Unmarked, "a\rb"},
        {"lone LF", Frame::Unmarked, "a\nb"},
        {"CR CR LF and LF CR", Frame::Unmarked, "\r\r\n\n\r"},
        {"a break at either end", Frame::Unmarked, "\n"},
        {"a CR at either end", Frame::Unmarked, "\r"},
        {"controls around CR", Frame::Unmarked, "\t\x0b\x0c\r\x0e\x7f\n\x01"},
        {"NUL", Frame::Unmarked, QByteArray("a\0\r\n", 4)},
        {"UTF-8 of two, three and four bytes", Frame::Unmarked,
         "\xc3\xa9\r\xe2\x82\xac\n\xf0\x9f\x98\x80\r\n"},
        {"a U+FEFF inside", Frame::Unmarked, "a\xef\xbb\xbf\r"},
        {"one bad byte: CP1252", Frame::Unmarked, "\xc3\xa9\r\xe9\n\x80\x93"},
        {"rare damage in UTF-8", Frame::Unmarked, e9 + "\xe2\x82\r\n\xed\xa0\x80\n" + e9},
        {"damage at the very end", Frame::Unmarked, e9 + "\xf0\x9f\x98"},
        {"UTF-8 mark, CR LF split", Frame::Utf8Mark, "\xc3\xa9\r\n\r"},
        {"UTF-8 mark twice", Frame::Utf8Mark, "\xef\xbb\xbf\n"},
        {"UTF-8 mark, then damage", Frame::Utf8Mark, "a\xff\r\xc3\n"},
        {"UTF-16 LE breaks", Frame::Utf16LeMark, QByteArray("\r\0\n\0\r\0a\0\n\0\n\0\r\0", 14)},
        {"UTF-16 LE surrogates", Frame::Utf16LeMark,
         QByteArray("\x3d\xd8\x00\xde\x3d\xd8\r\0\x00\xde\n\0", 12)},
        {"UTF-16 LE odd byte", Frame::Utf16LeMark, QByteArray("\r\0\r", 3)},
        {"UTF-16 BE breaks", Frame::Utf16BeMark, QByteArray("\0\r\0\n\0\n\0\r\0\r", 10)},
        {"unmarked UTF-16", Frame::Utf16LeUnmarked, QByteArray("a\0\r\0\n\0\n\0b\0\r\0", 12)},
    };
}

TEST(DecodeTextInOnePass, GivesTheTextOfTheDecodingInSteps) {
    const std::vector<OnePassCase> cases = onePassCases();
    // Around the first word borders, and around the end of the first block (1 MiB of bytes).
    constexpr qsizetype kBlock = qsizetype(1) << 20;
    for (const auto& c : cases) {
        const bool utf16 = c.frame == Frame::Utf16LeMark || c.frame == Frame::Utf16BeMark ||
                           c.frame == Frame::Utf16LeUnmarked;
        // The length of the mark in bytes, needed below to place the body against the block
        // border, as the mark takes up room in the first block.
        const qsizetype markBytes = c.frame == Frame::Unmarked || c.frame == Frame::Utf16LeUnmarked ? 0
                                    : c.frame == Frame::Utf8Mark                                    ? 3
                                                                                                    : 2;
        std::vector<qsizetype> befores;
        for (qsizetype n = 0; n <= 9; ++n) befores.push_back(n);
        // Starts the body from four units before the block border to one after it. Without a mark
        // that is 1,048,572 to 1,048,577 bytes of padding; with a UTF-16 mark it is 524,283 to
        // 524,288 units, since the mark fills two bytes of the block.
        for (qsizetype n = -3; n <= 2; ++n) befores.push_back((kBlock - markBytes) / (utf16 ? 2 : 1) + n - 1);
        for (const qsizetype before : befores) {
            // Zero puts the case at the very end of the input, where a trailing CR or a cut
            // sequence has nothing after it.
            for (const qsizetype after : {0, 1, 7}) {
                const QByteArray bytes = framed(c.frame, c.body, before, after);
                const QString expected = decodeTextInSteps(bytes);
                const QString text = decodeText(bytes);
                ASSERT_TRUE(text == expected)
                    << c.what << ", " << before << " before, " << after
                    << " after: " << escaped(text.right(40)) << " for " << escaped(expected.right(40));
            }
        }
    }
}

// Counted block by block as a file is read, the bytes give the same text as counted whole: line
// breaks, sequences and NULs split between blocks, and every place against the sixteen-byte runs.
TEST(DecodeTextInOnePass, CountedBlockByBlockAsTheyArrive) {
    std::vector<OnePassCase> cases = onePassCases();
    // Framed as Unmarked, this is padded with single bytes, so an odd number in front shifts the
    // 16-bit units out of step and turns the same body into plain bytes with NULs.
    cases.push_back({"unmarked UTF-16 BE, or bytes with NULs", Frame::Unmarked,
                     QByteArray("\0a\0\r\0\n\0b\0\n\0\r", 12).repeated(8)});
    cases.push_back({"unmarked UTF-16 LE", Frame::Unmarked, QByteArray("a\0\r\0\n\0\r\0", 8).repeated(8)});
    // One copy is 49 bytes, three runs of sixteen and one more, so each repeat moves the breaks
    // one place along. The first run ends in CR and the second begins with its LF.
    cases.push_back({"breaks on every border of a run", Frame::Unmarked,
                     QByteArray("0123456789abcde\r\n123456789abcde\n\r\r23456789abcdef\r").repeated(3)});
    cases.push_back({"UTF-8 between runs of ASCII", Frame::Unmarked,
                     QByteArray("0123456789abcdef\xc3\xa9\r0123456789abcde\xe2\x82\xac\n").repeated(3)});
    for (const auto& c : cases) {
        for (qsizetype before = 0; before <= 17; ++before) {
            const QByteArray bytes = framed(c.frame, c.body, before, 3);
            const QString expected = decodeTextInSteps(bytes);
            for (const qsizetype block : {1, 2, 3, 9, 16, 17, 40}) {
                // The count is told the total that has arrived so far, always from the start of
                // the buffer. The loop ends before the full size is reported: ten bytes in blocks
                // of three are announced as 3, 6 and 9, and decodeText has to count the last byte
                // itself.
                TextBytesCount counted;
                for (qsizetype available = std::min(block, bytes.size()); available < bytes.size();
                     available = std::min(available + block, bytes.size()))
                    counted.bytesArrived(bytes.constData(), available);
                const QString text = decodeText(bytes, counted);
                ASSERT_TRUE(text == expected)
                    << c.what << ", " << before << " before, blocks of " << block << ": "
                    << escaped(text.right(40)) << " for " << escaped(expected.right(40));
            }
        }
    }
}

// Bytes given in reads of at most `most` bytes; `restarted` are given once the source restarts.
struct ReadsOf {
    QByteArray bytes;
    qsizetype most;
    // When empty, a restart gives the same bytes again, which is how a file that has not changed
    // behaves.
    std::optional<QByteArray> restarted = std::nullopt;
    qsizetype at = 0;
    // Both functions hold a pointer to this object, so it must outlive the source and stay where
    // it is while the source is in use.
    TextByteSource source() {
        return {[this](char* into, qsizetype room) {
                    // The least of the room offered, the limit and what is left. Thirty-three
                    // bytes with a limit of 16 come as 16, 16 and 1, and then 0, which marks the
                    // end.
                    const qsizetype n = std::min({room, most, bytes.size() - at});
                    std::memcpy(into, bytes.constData() + at, std::size_t(n));
                    at += n;
                    return n;
                },
                [this] {
                    if (restarted) bytes = *restarted;
                    at = 0;
                    return true;
                }};
    }
};

// Read from a source twice, in reads of any size, the bytes give the text decodeText gives them.
TEST(DecodeTextInOnePass, ReadTwiceInBlocksFromASource) {
    for (const auto& c : onePassCases()) {
        for (qsizetype before = 0; before <= 17; before += 3) {
            const QByteArray bytes = framed(c.frame, c.body, before, 2);
            const QString expected = decodeTextInSteps(bytes);
            for (const qsizetype most : {1, 2, 5, 16, 33, 1 << 20}) {
                // Made anew for each size of read, because reading moves its position.
                ReadsOf reads{bytes, most};
                const std::optional<QString> text = decodeTextFrom(reads.source());
                ASSERT_TRUE(text.has_value()) << c.what;
                ASSERT_TRUE(*text == expected)
                    << c.what << ", " << before << " before, reads of " << most << ": "
                    << escaped(text->right(40)) << " for " << escaped(expected.right(40));
            }
        }
    }
    // Over many blocks, the beginning told on the way.
    const QByteArray line = "A line of a book,\nthen caf\xc3\xa9 cr\xc3\xa8me\r";
    const QByteArray book = line.repeated((3 << 20) / line.size());
    for (const QByteArray& bytes : {book, "\xEF\xBB\xBF" + book, book + "\xe2\x82" + book}) {
        ReadsOf reads{bytes, 100000};
        std::vector<QString> told;
        const TextBeginning beginning{240000, [&](QString start) { told.push_back(std::move(start)); }};
        const std::optional<QString> text = decodeTextFrom(reads.source(), nullptr, &beginning);
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(*text == decodeTextInSteps(bytes));
        // The source is read twice, yet the beginning must be told once.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told.front() == text->left(240000));
    }
}

// Bytes that change between the two readings never write past the text counted in the first, and
// the beginning told is the start of the text given; a failed read or restart gives no text.
TEST(DecodeTextInOnePass, ASourceThatChangesOrFailsBetweenItsReadings) {
    const QByteArray ascii = QByteArray("abc\r\n").repeated(100000);
    // As many bytes as the ASCII text, 500,000, but fewer units: four bytes make a surrogate pair
    // and the LF becomes CR LF, so five bytes give four units and the whole gives 400,000.
    const QByteArray wide = QByteArray("\xf0\x9f\x98\x80\n").repeated(100000);
    const struct {
        const char* what;
        QByteArray first, second;
    } cases[] = {
        {"grown", ascii, ascii + ascii},
        {"wider characters", ascii, wide},
        {"shrunk", wide, wide.left(1000)},
        {"lone line feeds where there were none", ascii, QByteArray("\n").repeated(ascii.size())},
    };
    for (const auto& c : cases) {
        ReadsOf reads{c.first, 4096, c.second};
        std::vector<QString> told;
        const TextBeginning beginning{1000, [&](QString start) { told.push_back(std::move(start)); }};
        const std::optional<QString> text = decodeTextFrom(reads.source(), nullptr, &beginning);
        ASSERT_TRUE(text.has_value()) << c.what;
        EXPECT_LE(text->size(), decodeText(c.first).size()) << c.what;
        // The text may be cut short, but what there is has to come from the second reading, not
        // from a mix of the two.
        EXPECT_TRUE(decodeText(c.second).startsWith(*text)) << c.what;
        // Whether a beginning is told at all is left open here, as the changed bytes may give too
        // little text; if told, it has to match.
        if (!told.empty()) {
            EXPECT_TRUE(text->startsWith(told.front())) << c.what;
        }
    }
    // A negative count reports a failed read, unlike 0, which is the end of the bytes.
    TextByteSource failing{[](char*, qsizetype) { return qsizetype(-1); }, [] { return true; }};
    EXPECT_FALSE(decodeTextFrom(failing).has_value());
    ReadsOf reads{ascii, 4096};
    TextByteSource noRestart = reads.source();
    // The bytes are needed a second time, so a source that cannot go back must give no text rather
    // than a partial one.
    noRestart.restart = [] { return false; };
    EXPECT_FALSE(decodeTextFrom(noRestart).has_value());
    std::atomic<bool> stop{true};
    // The temporary lives until the end of the full expression, so the pointers held by its source
    // stay valid during the call.
    EXPECT_FALSE(decodeTextFrom(ReadsOf{ascii, 4096}.source(), &stop).has_value());
}

TEST(DecodeTextInOnePass, StopsWhenAskedTo) {
    std::atomic<bool> stop{true};
    // One input for each way of decoding: plain UTF-8, marked UTF-16, CP1252 and marked UTF-8.
    // Each has to look at the flag even when the text is only a few bytes long.
    for (const QByteArray& bytes : {QByteArray("a\nb"), QByteArray("\xff\xfe\n\0", 4), QByteArray("\xe9\n"),
                                    QByteArray("\xef\xbb\xbf\n")}) {
        EXPECT_TRUE(decodeText(bytes, &stop).isEmpty()) << escaped(QString::fromLatin1(bytes));
    }
    std::atomic<bool> go{false};
    EXPECT_EQ(escaped(decodeText("a\nb", &go)), "a<000D><000A>b");
}

// The beginning of a long text is told once, while it is decoded, and is the start of the text the
// decoding gives; a text no longer than the beginning, and a UTF-16 one, tell none.
TEST(DecodeTextInOnePass, TellsTheBeginningOfALongTextBeforeTheRest) {
    // 3 MiB of bytes: the beginning is told after the first of three blocks.
    const QByteArray line = "A line of a book,\nthen caf\xc3\xa9 cr\xc3\xa8me\r";
    const QByteArray longUtf8 = line.repeated((3 << 20) / line.size());
    // A line is 14 bytes and there are 209,715 of them, 2,936,010 bytes in all, which is enough
    // for the stop check below that wants more than 2 MiB.
    const QByteArray cp1252 = QByteArray("Caf\xe9 au lait\r\n").repeated((3 << 20) / 15);
    // The limit is in units of the finished text, after breaks are widened: "a\nb\rc" is five
    // bytes but seven units. With a limit of seven nothing would follow the beginning, so none is
    // told.
    const struct {
        const char* what;
        QByteArray bytes;
        qsizetype units;
        bool told;
    } cases[] = {
        {"UTF-8", longUtf8, 240000, true},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + longUtf8, 240000, true},
        {"UTF-8 with rare damage", longUtf8 + "\xe2\x82" + longUtf8, 240000, true},
        {"CP1252", cp1252, 240000, true},
        {"a beginning of one unit", longUtf8, 1, true},
        {"a short text", "a\nb\rc", 100, false},
        {"a text as long as its beginning", "a\nb\rc", 7, false},
        {"UTF-16", "\xFF\xFE" + QByteArray("a\0\n\0", 4).repeated(1 << 20), 240000, false},
    };
    for (const auto& c : cases) {
        std::vector<QString> told;
        std::atomic<bool> stop{false};
        const TextBeginning beginning{c.units, [&](QString start) { told.push_back(std::move(start)); }};
        const QString text = decodeText(c.bytes, &stop, &beginning);
        // Asking for the beginning must not alter the text itself.
        ASSERT_EQ(text, decodeText(c.bytes)) << c.what;
        ASSERT_EQ(told.size(), c.told ? 1u : 0u) << c.what;
        if (c.told) {
            EXPECT_TRUE(told.front() == text.left(c.units)) << c.what;
        }
        // Told before the rest is decoded: a stop asked for then ends the decoding.
        if (c.told && c.bytes.size() > (2 << 20)) {
            // Sets the flag from inside the callback, while decodeText is still running, so the
            // stop arrives exactly between the beginning and the rest.
            const TextBeginning stopping{c.units, [&](QString) { stop = true; }};
            stop = false;
            // An empty result shows that the flag was looked at again after the telling; had the
            // rest been decoded already, the whole text would come back.
            EXPECT_TRUE(decodeText(c.bytes, &stop, &stopping).isEmpty()) << c.what;
        }
    }
}

TEST(CorpusBooks, DecodeInOnePassAsInSteps) {
    SKIP_WITHOUT_CORPUS();
    for (const char* name :
         {"pg2600-war-and-peace.txt", "pg2701-moby-dick.txt", "pg2000-don-quijote.iso-8859-1.txt",
          "pg24264-hong-lou-meng.zh.txt", "pg17989-monte-cristo-tome1.fr.txt"}) {
        const QByteArray bytes = corpusBook(name);
        ASSERT_FALSE(bytes.isEmpty()) << name;
        // As the file is, with its mark taken off, and with every line break a lone LF or a lone CR.
        QByteArray lf = withoutUtf8Mark(bytes);
        // Replacing on the bytes is enough for these books, since CR and LF are single bytes in
        // their encodings and are not part of a longer character.
        lf.replace("\r\n", "\n");
        QByteArray cr = lf;
        cr.replace('\n', '\r');
        // The forms without a mark make the decoder judge by content, and the LF and CR forms make
        // it widen every break instead of copying pairs as they are.
        for (const QByteArray& form : {bytes, withoutUtf8Mark(bytes), lf, cr}) {
            EXPECT_TRUE(decodeText(form) == decodeTextInSteps(form)) << name;
        }
    }
}

}  // namespace
}  // namespace tomelet
