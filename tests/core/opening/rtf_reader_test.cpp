/*
 * Feeds short RTF byte strings, written out in the code, to rtfToPlainText and compares the text
 * that comes back with an expected UTF-16 string. Most tests are tables of cases run by
 * expectCases, which reads each input through readRtf and compares both sides in the escaped form
 * made by visible. The cases go from the header and control words through code pages, fonts,
 * Unicode escapes, skipped groups and tables to damaged input. No state is shared between tests,
 * and a failing case does not stop the ones after it.
 */
#include "core/opening/rtf_reader.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace tomelet {
namespace {

QString readRtf(const QByteArray& rtf) {
    // The text starts with a marker so that a reader which returns true without writing anything
    // is noticed, even where the expected text is empty.
    QString out = QStringLiteral("not written");
    EXPECT_TRUE(rtfToPlainText(rtf, out)) << rtf.left(200).constData();
    return out;
}

// Shows control characters and non-ASCII as escapes, so a failing case reads plainly.
std::string visible(const QString& text) {
    std::string result;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\r') {
            result += "\\r";
        } else if (u == '\n') {
            result += "\\n";
        } else if (u == '\t') {
            result += "\\t";
        } else if (u < 0x20 || u > 0x7E) {
            // A QChar is one 16-bit unit, so the escape is 6 characters and a terminator and fits
            // the buffer. U+00E9 shows as "<00E9>", and a character beyond U+FFFF shows as its two
            // surrogates, such as "<D83D><DE00>".
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "<%04X>", static_cast<unsigned>(u));
            result += buffer;
        } else {
            result += static_cast<char>(u);
        }
    }
    return result;
}

// An rtf given as a plain literal ends at its first NUL, so input containing one must be built as
// a QByteArray with its length. The expected text is NUL-terminated and therefore cannot contain a
// NUL.
struct Case {
    const char* what;
    QByteArray rtf;
    const char16_t* text;
};

void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const QString got = readRtf(c.rtf);
        EXPECT_EQ(visible(got), visible(QString::fromUtf16(c.text))) << c.what;
    }
}

TEST(RtfToPlainText, RefusesDataThatIsNotRtf) {
    // The data must begin with "{\rtf" in lower case. A byte order mark, a NUL, other text in
    // front or a blank after the brace all lead to refusal. The last entry gives its length of 10,
    // because as a plain literal it would be empty and repeat the first.
    const QByteArray notRtf[] = {
        "",
        "hello",
        "{\\rt",
        "{\\RTF1 x}",
        "x{\\rtf1 x}",
        "\xEF\xBB\xBF{\\rtf1 x}",
        "{ \\rtf1 x}",
        QByteArray("\0{\\rtf1 x}", 10),
    };
    for (const QByteArray& bytes : notRtf) {
        // The text is filled beforehand to show that a refusal clears it and leaves no earlier
        // content for the caller to mistake for a result.
        QString out = QStringLiteral("left over");
        EXPECT_FALSE(rtfToPlainText(bytes, out)) << bytes.constData();
        EXPECT_TRUE(out.isEmpty());
    }
}

// Blanks, TABs and line breaks are the only things allowed in front of the header. The empty
// document succeeds with empty text, so callers must go by the return value and not by the text to
// recognise a refusal.
TEST(RtfToPlainText, AcceptsBlanksAndLineBreaksBeforeTheHeader) {
    expectCases({
        {"nothing before", "{\\rtf1 x}", u"x"},
        {"blanks and line breaks", " \r\n\t\n{\\rtf1 x}", u"x"},
        {"no version number", "{\\rtf x}", u"x"},
        {"empty document", "{\\rtf1}", u""},
    });
}

TEST(RtfToPlainText, ReadsLineBreaksAsCrLf) {
    expectCases({
        {"par", "{\\rtf1 a\\par b}", u"a\r\nb"},
        {"line", "{\\rtf1 a\\line b}", u"a\r\nb"},
        {"sect, page and column", "{\\rtf1 a\\sect b\\page c\\column d}", u"a\r\nb\r\nc\r\nd"},
        {"backslash LF", "{\\rtf1 a\\\nb}", u"a\r\nb"},
        {"backslash CR", "{\\rtf1 a\\\rb}", u"a\r\nb"},
        {"backslash CR LF is one break", "{\\rtf1 a\\\r\nb}", u"a\r\nb"},
        {"raw line breaks are not text", "{\\rtf1 a\r\nb\nc\rd}", u"abcd"},
        {"unicode CR and LF", "{\\rtf1 a\\u13?b\\u10?c\\u13?\\u10?d}", u"a\r\nb\r\nc\r\nd"},
        {"control bytes are not text", "{\\rtf1 a\\'0d\\'00\\'07b}", u"ab"},
    });
}

TEST(RtfToPlainText, ReadsControlWordsAndSymbols) {
    // Exactly one blank after a control word belongs to the word. In "\b0  x" the first blank ends
    // the word and the second is text, which gives "bold x". A minus belongs to the word only if
    // digits follow, so "\b-x" leaves "-x".
    expectCases({
        {"one blank after a word is its delimiter", "{\\rtf1 \\b bold\\b0  x}", u"bold x"},
        {"a digit parameter ends the word", "{\\rtf1 \\fs24x}", u"x"},
        {"negative parameter", "{\\rtf1 \\li-720 x}", u"x"},
        {"a minus without digits is text", "{\\rtf1 \\b-x}", u"-x"},
        {"unknown words and symbols", "{\\rtf1 \\foo123 x\\bar-5 y\\|\\:\\ z}", u"xyz"},
        {"huge parameter", "{\\rtf1 \\fs99999999999999999999 x}", u"x"},
        {"tab word and raw tab", "{\\rtf1 a\\tab b\tc}", u"a\tb\tc"},
        {"escaped characters", "{\\rtf1 \\{\\}\\\\}", u"{}\\"},
        {"text that looks like a word", "{\\rtf1 \\\\tab}", u"\\tab"},
        {"named characters", "{\\rtf1 \\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}",
         u"\u2014\u2013\u2018\u2019\u201C\u201D\u2022"},
        {"spaces", "{\\rtf1 \\emspace\\enspace\\qmspace}", u"\u2003\u2002\u2005"},
        {"marks and joiners", "{\\rtf1 \\zwj\\zwnj\\ltrmark\\rtlmark}", u"\u200D\u200C\u200E\u200F"},
        {"no-break space, optional and no-break hyphen", "{\\rtf1 a\\~b\\-c\\_d}", u"a\u00A0b\u00ADc\u2011d"},
    });
}

TEST(RtfToPlainText, DecodesHexBytesInTheDocumentCodePage) {
    // Bytes have to be gathered across different notations before they are decoded. In "\'83A" the
    // lead byte 83 is an escape and the trail byte 41 is the letter A, and together they make
    // U+30A2. An escaped backslash can likewise be the trail byte 5C, so deciding what each one
    // means on its own would give wrong text.
    expectCases({
        {"CP1252 by default", "{\\rtf1 \\'e9\\'80\\'93}", u"\u00E9\u20AC\u201C"},
        {"upper-case hex", "{\\rtf1 \\'E9}", u"\u00E9"},
        {"raw 8-bit bytes", "{\\rtf1 caf\xe9}", u"caf\u00E9"},
        {"ansicpg1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", u"\u041F\u0440\u0438"},
        {"ansicpg1250", "{\\rtf1\\ansi\\ansicpg1250 \\'b9\\'9c}", u"\u0105\u015B"},
        {"mac", "{\\rtf1\\mac \\'8e\\'d2}", u"\u00E9\u201C"},
        {"pc", "{\\rtf1\\pc \\'82}", u"\u00E9"},
        {"GBK", "{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}", u"\u4E2D\u6587"},
        {"Big5", "{\\rtf1\\ansi\\ansicpg950 \\'a4\\'a4}", u"\u4E2D"},
        {"Korean", "{\\rtf1\\ansi\\ansicpg949 \\'c7\\'d1}", u"\uD55C"},
        {"Shift-JIS", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", u"\u3042"},
        {"Shift-JIS with a literal trail byte", "{\\rtf1\\ansi\\ansicpg932 \\'83A}", u"\u30A2"},
        {"Shift-JIS with an escaped backslash as trail byte", "{\\rtf1\\ansi\\ansicpg932 \\'95\\\\}",
         u"\u8868"},
        {"a code page nobody knows reads as CP1252", "{\\rtf1\\ansi\\ansicpg31337 \\'80}", u"\u20AC"},
    });
}

TEST(RtfToPlainText, TheCurrentFontsCharsetOverridesTheDocumentCodePage) {
    // Font 3 has both a charset and a code page, to show which one wins, and font 4 stands in the
    // table without a group of its own. Font 9, used below, is left undefined.
    const QByteArray fonts =
        "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fcharset204 Arial Cyr;}"
        "{\\f2\\fcharset161 Greek;}{\\f3\\fcharset128\\cpg65001 Utf;}\\f4\\fcharset134 Bare;}";
    // The same byte shows which page was in force: E0 is U+00E0 in CP1252 but U+0430 in CP1251.
    // The font belongs to the group state, so after a closing brace the outer font decodes again,
    // and the document's page serves only where the font names none.
    expectCases({
        {"font switch", "{\\rtf1\\ansi\\ansicpg1251" + fonts + "\\f0\\'e0\\f1\\'e0}", u"\u00E0\u0430"},
        {"font scoped to its group", "{\\rtf1" + fonts + "\\f0{\\f2\\'e1}\\'e1}", u"\u03B1\u00E1"},
        {"default font", "{\\rtf1\\deff1" + fonts + "\\'e0}", u"\u0430"},
        {"plain goes back to the default font", "{\\rtf1\\deff0" + fonts + "\\f1\\'e0\\plain\\'e0}",
         u"\u0430\u00E0"},
        {"cpg beats charset", "{\\rtf1" + fonts + "\\f3\\'e4\\'b8\\'ad}", u"\u4E2D"},
        {"font entry without its own group", "{\\rtf1" + fonts + "\\f4\\'d6\\'d0}", u"\u4E2D"},
        {"unknown font: document code page", "{\\rtf1\\ansi\\ansicpg1251" + fonts + "\\f9\\'e0}", u"\u0430"},
        {"font names are not text", "{\\rtf1{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}x}", u"x"},
        {"upr: the ANSI table is used, the Unicode copy skipped",
         "{\\rtf1{\\upr{\\fonttbl{\\f0\\fcharset204 C;}}{\\*\\ud{\\fonttbl{\\f0\\fcharset0 C;}}}}\\f0\\'e0}",
         u"\u0430"},
    });
}

// The page numbers run from 40000 to 42999 and each is used once, so a reader that keeps something
// for each page meets thousands of them. Every hundredth round checks that a page set directly and
// a page set by a font still decode properly.
TEST(RtfToPlainText, FollowsEveryCodePageSwitchAmongThousandsOfPages) {
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Plain;}{\\f1\\cpg1253 Greek;}}";
    QString expected;
    for (int i = 0; i < 3000; ++i) {
        // A page that does not exist reads as CP1252; real pages in between still read as themselves.
        rtf += "{\\ansicpg" + QByteArray::number(40000 + i) + " \\'e9}";
        expected += QChar(0x00E9);
        if (i % 100 == 0) {
            rtf += "{\\ansicpg1251 \\'e0}{\\f1 \\'e0}";
            expected += QString::fromUtf16(u"\u0430\u03B0");
        }
    }
    // The document's page after its last group, and a font table that gives font 1, in use, another
    // page.
    rtf += "\\ansicpg1251 \\'e0\\f1\\'e0{\\fonttbl{\\f1\\cpg1250 Central;}}\\'b9\\f0\\'e0}";
    expected += QString::fromUtf16(u"\u0430\u03B0\u0105\u0430");
    EXPECT_EQ(visible(readRtf(rtf)), visible(expected));
}

TEST(RtfToPlainText, MapsSymbolFonts) {
    const QByteArray fonts =
        "{\\fonttbl{\\f0 Times;}{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fcharset2 Wingdings;}}";
    // In the Symbol font even plain letters are glyph codes, so "a" gives alpha and "W" gives
    // Omega. The value -3913 is 65536 - 3913 = 61623, or U+F0B7, which is read as glyph B7, a
    // bullet; the \'b7 after it is only the fallback and is skipped. Glyphs of Wingdings are not
    // translated: A7 stays U+F0A7.
    expectCases({
        {"Symbol glyphs", "{\\rtf1" + fonts + "\\f1 a\\'b7W\\f0 a}", u"\u03B1\u2022\u03A9a"},
        {"Symbol private-use \\u", "{\\rtf1" + fonts + "\\f1\\u-3913\\'b7}", u"\u2022"},
        {"other symbol fonts stay private-use", "{\\rtf1" + fonts + "\\f2\\'a7}", u"\uF0A7"},
    });
}

TEST(RtfToPlainText, ReadsUnicodeWithFallbackSkipping) {
    expectCases({
        {"one fallback by default", "{\\rtf1 \\u8364?x}", u"\u20ACx"},
        {"hex fallback", "{\\rtf1 \\u8216\\'91x}", u"\u2018x"},
        {"negative value", "{\\rtf1 \\u-24879?}", u"\u9ED1"},
        {"value above 32767 written unsigned", "{\\rtf1 \\u40657?}", u"\u9ED1"},
        {"uc0", "{\\rtf1\\uc0\\u8364 x}", u"\u20ACx"},
        {"uc2 with a double-byte fallback", "{\\rtf1\\uc2\\u12354\\'82\\'a0x}", u"\u3042x"},
        {"uc is scoped to its group", "{\\rtf1{\\uc2\\u8364 ab}\\u8364 ab}", u"\u20AC\u20ACb"},
        {"a brace ends the fallback", "{\\rtf1\\uc3{\\u8364 a}bc}", u"\u20ACbc"},
        {"a control word ends the fallback", "{\\rtf1\\uc3\\u8364 a\\par bc}", u"\u20AC\r\nbc"},
        {"hex and escaped fallbacks count one each", "{\\rtf1\\uc2\\u8364\\'80\\{x}", u"\u20ACx"},
        {"a raw tab is a fallback character", "{\\rtf1 \\u8804\t\tx}", u"\u2264\tx"},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", u"\U0001F600"},
        {"lone surrogate", "{\\rtf1 \\u55357?x}", u"\uFFFDx"},
        {"out of range", "{\\rtf1 \\u99999?x}", u"\uFFFDx"},
        {"u0 is nothing", "{\\rtf1 \\u0?x}", u"x"},
        {"negative uc is ignored", "{\\rtf1\\uc-3\\u8364 ab}", u"\u20ACb"},
    });
}

TEST(RtfToPlainText, LeavesOutDestinationsThatAreNotBodyText) {
    // Skipping belongs to the group, so text resumes at the closing brace. A starred group is
    // dropped if its word is unknown, but inside an object or field the result group is kept
    // although its neighbours are dropped. Hidden text is a character property instead: \v0,
    // \plain or the end of the group switches it off. Closing the outermost group ends the
    // document.
    expectCases({
        {"tables and info",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
         "{\\info{\\title T}{\\author A}}Body}",
         u"Body"},
        {"starred destinations", "{\\rtf1 a{\\*\\generator G;}{\\*\\unknownthing text}b}", u"ab"},
        {"headers and footers", "{\\rtf1{\\header H}{\\headerl L}{\\footerr R}{\\footerf F}body}", u"body"},
        {"footnotes", "{\\rtf1 a{\\super\\chftn}{\\footnote\\pard{\\up6\\chftn} note}b}", u"ab"},
        {"pictures", "{\\rtf1 a{\\pict\\wmetafile8 0123456789abcdef}b}", u"ab"},
        {"objects keep their result",
         "{\\rtf1{\\object\\objemb{\\*\\objclass PBrush}{\\*\\objdata 0102}{\\result shown}}}", u"shown"},
        {"field result kept, instruction left out",
         "{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt{\\ul link}}} end}", u"link end"},
        {"hidden text", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d\\v e\\plain f}", u"abdf"},
        {"list labels are text", "{\\rtf1{\\listtext 1.\\tab}Item\\par}", u"1.\tItem\r\n"},
        {"text for readers without nested tables", "{\\rtf1 a{\\nonesttables\\par}b}", u"ab"},
        {"text after the document", "{\\rtf1 a}b{c}", u"a"},
    });
}

TEST(RtfToPlainText, SkipsBinaryDataByItsCount) {
    // The six bytes hold braces, a backslash and a NUL, and parsing them would close the picture
    // group too early. The blank after the number ends the word and is not counted, so "\bin3
    // xyzb" skips "xyz". A missing, zero or negative count skips nothing.
    expectCases({
        {"in a picture", "{\\rtf1 a{\\pict\\bin6 " + QByteArray("}{\\\0\xff}", 6) + "}b}", u"ab"},
        {"in body text", "{\\rtf1 a\\bin3 xyzb}", u"ab"},
        {"no count", "{\\rtf1 a\\bin b}", u"ab"},
        {"negative count", "{\\rtf1 a\\bin-5 b}", u"ab"},
        {"zero count", "{\\rtf1 a\\bin0 b}", u"ab"},
    });
}

TEST(RtfToPlainText, WritesTablesAsTabSeparatedRows) {
    // TABs stand between cells, and those after the last cell with text are not written when the
    // row ends. That is why the row of two empty cells leaves only CR LF, while empty cells before
    // "y" keep their TABs. Nested rows add no line break: their cells continue the outer row.
    expectCases({
        {"two rows", "{\\rtf1\\trowd\\cellx1\\cellx2 a\\cell b\\cell\\row\\trowd c\\cell d\\cell\\row}",
         u"a\tb\r\nc\td\r\n"},
        {"empty cells keep their TAB", "{\\rtf1 \\cell x\\cell\\cell y\\cell\\row}", u"\tx\t\ty\r\n"},
        {"empty row", "{\\rtf1 \\cell\\cell\\row z}", u"\r\nz"},
        {"paragraph inside a cell", "{\\rtf1 a\\par b\\cell c\\cell\\row}", u"a\r\nb\tc\r\n"},
        {"nested table flattened into its cell",
         "{\\rtf1 a\\cell x\\nestcell y\\nestcell{\\*\\nesttableprops\\trowd\\nestrow}{\\nonesttables\\par}"
         "v\\nestcell w\\nestcell{\\*\\nesttableprops\\nestrow}{\\nonesttables\\par}z\\cell\\row}",
         u"a\tx\ty\tv\tw\tz\r\n"},
        {"nestrow outside its properties", "{\\rtf1 x\\nestcell y\\nestcell\\nestrow z}", u"x\ty\tz"},
        {"unicode after a cell", "{\\rtf1 a\\cell\\u8364?\\cell\\row}", u"a\t\u20AC\r\n"},
    });
}

// Damaged input: every call returns, with the text read before the damage.
TEST(RtfToPlainText, RecoversTextFromDamagedInput) {
    // A reader that called itself for each group could run out of stack at this depth. The long
    // word and number below do the same for limits on word length and number size.
    const QByteArray deepOpen = QByteArray(200'000, '{');
    const QByteArray deepClose = QByteArray(200'000, '}');
    const QByteArray longWord = "{\\rtf1 a\\" + QByteArray(100'000, 'x') + " b}";
    const QByteArray longNumber = "{\\rtf1 a\\fs" + QByteArray(100'000, '9') + " b}";
    // A word cut off by the end of the data is dropped, as in "\pa", but a complete one still
    // acts, so "\par" gives its break. After a broken double-byte character, one U+FFFD is written
    // and reading goes on with the next byte, which keeps the blank in "\'d6\'20". Text nested too
    // deep is dropped while its braces are still counted, so "b" after the closing braces is read
    // again with the outer code page.
    expectCases({
        {"cut in text", "{\\rtf1 Hello wor", u"Hello wor"},
        {"cut after a backslash", "{\\rtf1 Hello\\", u"Hello"},
        {"cut in a word", "{\\rtf1 Hello\\pa", u"Hello"},
        {"cut after a word", "{\\rtf1 Hello\\par", u"Hello\r\n"},
        {"cut in a hex escape", "{\\rtf1 Hi\\'e", u"Hi"},
        {"cut after a hex escape mark", "{\\rtf1 Hi\\'", u"Hi"},
        {"bad hex escape", "{\\rtf1 Hi\\'zz}", u"Hizz"},
        {"cut in the font table", "{\\rtf1{\\fonttbl{\\f0 Ari", u""},
        {"cut after unicode", "{\\rtf1 ab\\u8364", u"ab\u20AC"},
        {"cut inside a double-byte character", "{\\rtf1\\ansicpg936 ab\\'d6", u"ab\uFFFD"},
        {"invalid double-byte sequence", "{\\rtf1\\ansicpg936 a\\'d6\\'20\\'d6\\'d0}", u"a\uFFFD \u4E2D"},
        {"extra closing braces", "{\\rtf1 a}}}b", u"a"},
        {"extra closing brace inside", "{\\rtf1 {a}}}}b", u"a"},
        {"missing closing braces", "{\\rtf1 {{{a", u"a"},
        {"binary block beyond the data", "{\\rtf1 ab\\bin999999999 xyz", u"ab"},
        {"binary count past the integer range", "{\\rtf1 ab\\bin99999999999999999999 xyz", u"ab"},
        {"huge uc", "{\\rtf1\\uc2147483647\\u8364 abc\\par def}", u"\u20AC\r\ndef"},
        {"uc past the integer range", "{\\rtf1\\uc99999999999\\u8364 abc}de", u"\u20AC"},
        {"deep nesting, never closed", "{\\rtf1 a" + deepOpen + "b", u"a"},
        {"deep nesting, closed again", "{\\rtf1 a" + deepOpen + "x" + deepClose + "b}", u"ab"},
        {"deep nesting keeps the outer state",
         "{\\rtf1\\ansicpg1251 " + deepOpen + "{\\*" + deepClose + "\\'e0}", u"\u0430"},
        {"very long control word", longWord, u"ab"},
        {"very long parameter", longNumber, u"ab"},
        {"NUL and other control bytes", QByteArray("{\\rtf1 a\0\x01\x1f\x7f b}", 15), u"a b"},
        {"stray high bytes", "{\\rtf1 \xff\xfe a}", u"\u00FF\u00FE a"},
    });
}

TEST(RtfToPlainText, KeepsGroupsNestedAsDeepAsRealDocuments) {
    // Mail bodies converted from HTML nest a few thousand groups deep.
    const int depth = 5000;
    // This sets a lower bound for any depth limit in the reader: text 5000 groups down must be
    // kept, whereas the test above expects text under 200,000 groups to be dropped. The text after
    // the closing braces shows that the groups were all counted back.
    const QByteArray rtf = "{\\rtf1 " + QByteArray(depth, '{') + "deep" + QByteArray(depth, '}') + " end}";
    EXPECT_EQ(readRtf(rtf), QStringLiteral("deep end"));
}

}  // namespace
}  // namespace tomelet
