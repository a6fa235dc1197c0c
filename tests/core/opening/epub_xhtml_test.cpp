/*
 * Checks how a chapter's bytes become text lines, in two steps that are tested apart: decodeXhtml
 * turns bytes into a string, and xhtmlToTextLines turns such a string into lines. A table of small
 * documents drives the parameterized test; the other tests cover block breaks switched off, a long
 * document full of unended markup, and the encodings. Damage stops neither step: the expected text
 * is what can still be read, and a flag beside it tells of the damage.
 */
#include "core/opening/epub_xhtml.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace tomelet {
namespace {

// Lines as one string, for readable failures.
std::string shown(const QStringList& lines) { return lines.join(QStringLiteral("|")).toStdString(); }

struct XhtmlCase {
    const char* name;
    const char* xhtml;
    // In document order and compared with their blanks, which matter for preformatted text.
    QStringList lines;
    // True for markup that is unended or wrongly nested. A br, hr or img without its slash is no
    // damage.
    bool damaged;
};

// Documents of one body each, as a chapter of an EPUB book is written, and the text lines they give.
const XhtmlCase kXhtmlCases[] = {
    {"paragraphs on one source line",
     "<p>One.</p><p>Two.</p> <p>Three.</p>",
     {"One.", "Two.", "Three."},
     false},
    {"headings and paragraphs",
     "<h1>Chapter 1</h1><p>Call me <i>Ishmael</i>.</p><h2>Part</h2>text after",
     {"Chapter 1", "Call me Ishmael.", "Part", "text after"},
     false},
    {"a line break element ends a line",
     "<p>roses are red,<br/>violets<br />blue<br>too</p>",
     {"roses are red,", "violets", "blue", "too"},
     false},
    {"a paragraph over source lines is one line",
     "<p>first half\nsecond half</p>\r\n<p>next</p>",
     {"first half second half", "next"},
     false},
    {"white space shows as one blank, none at a line's ends",
     "<body>\n\t<p>\n\t\t\tthe three drops  of holy dew\r\n\t\t\twere cast <i>into</i>\n\t\t\tthe "
     "stream\t</p>\n</body>",
     {"the three drops of holy dew were cast into the stream"},
     false},
    {"a no-break space is no white space to fold",
     "<p>\n  a&nbsp;&nbsp;b\n</p>",
     {QString::fromUtf8("a\u00a0\u00a0b")},
     false},
    {"inline markup over source lines",
     "<p>one <a\nhref=\"#x\">two</a><!-- a\ncomment -->\nthree</p>",
     {"one two three"},
     false},
    {"a preformatted block keeps its lines and blanks, the text around it folds",
     "<p>before\n  it</p>\n<pre>  x = 1\n\ty <b>=</b> 2\n</pre>\n<p>after\n  it</p>",
     {"before it", "  x = 1", "\ty = 2", "after it"},
     false},
    {"a comment never ended inside a paragraph takes its source line only",
     "<p>a <!-- unended\nmore text</p>",
     {"a", "more text"},
     true},
    {"inline elements do not break",
     "<p>a <span class=\"x\">b</span> <em>c</em> <a href=\"#n\">d</a></p>",
     {"a b c d"},
     false},
    {"lists, tables, divisions",
     "<ul><li>one</li><li>two</li></ul><table><tr><td>c1</td><td>c2</td></tr></table>"
     "<div><div>deep</div></div>",
     {"one", "two", "c1", "c2", "deep"},
     false},
    {"no break inside a comment", "<p>a<!-- <p>x</p><br/> --> b</p>", {"a b"}, false},
    {"no break inside CDATA", "<p>a<![CDATA[ </p><p> ]]>b</p>", {"ab"}, false},
    {"no break inside a quoted value, and its brackets do not show",
     "<p title=\"x</p><p>y\">a</p><p data-a='1>0'>b</p>",
     {"a", "b"},
     false},
    {"the head is no text",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<html><head>\n<title>\nchapter_001.xhtml</title>"
     "<meta charset=\"utf-8\"/><style>p { margin: 0 }</style></head>\n<body><p>Text</p></body></html>",
     {"Text"},
     false},
    {"a head never closed ends at the body",
     "<html><head><title>T</title><body><p>Text</p></body></html>",
     {"Text"},
     true},
    {"style and script in the body",
     "<p>a</p><style>p { x: 1 }</style><script>if (a<b && c>d) {}</script><p>b</p>",
     {"a", "b"},
     false},
    {"character references",
     "<p>caf&eacute; &amp; tea&#x2014;&#8217;s &nbsp;</p>",
     {QString::fromUtf8("café & tea—’s \u00a0")},
     false},
    {"a lone < is text", "<p>a < b and c<3</p>", {"a < b and c<3"}, false},
    {"a tag over two lines", "<p\nclass=\"x\">a</p>", {"a"}, false},
    {"preformatted lines keep their blanks",
     "<pre>  line 1\n    line 2</pre>",
     {"  line 1", "    line 2"},
     false},
    {"empty elements without their slash",
     "<p>a<br>b<img src=\"i.png\" alt=\"\"><hr>c</p>",
     {"a", "b", "c"},
     false},
    {"prefixed names", "<x:p>one</x:p><x:p>two</x:p>", {"one", "two"}, false},
    {"a document cut short",
     "<html><body><p>Whole.</p><p>Cut in the mid",
     {"Whole.", "Cut in the mid"},
     true},
    {"end tags out of order", "<p><b>bold</p></b><p>next</p>", {"bold", "next"}, true},
    {"an end tag with no start", "</div><p>text</p>", {"text"}, true},
    {"a comment never ended takes its own line", "<p>a</p><!-- unended\n<p>b</p>", {"a", "b"}, true},
    {"a tag never ended", "<p>a</p><p class=\"x", {"a", "<p class=\"x"}, true},
    {"a style element never ended", "<p>a</p><style>\n<p>b</p>", {"a", "b"}, true},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// XhtmlCase; without it a failure would print the struct as raw bytes.
void PrintTo(const XhtmlCase& c, std::ostream* os) { *os << c.name; }

// Shares its name with the result type in tomelet and hides it in this inner namespace, which is
// why the tests below write tomelet::XhtmlText in full.
class XhtmlText : public ::testing::TestWithParam<XhtmlCase> {};

TEST_P(XhtmlText, GivesItsLines) {
    const XhtmlCase& c = GetParam();
    const tomelet::XhtmlText text = xhtmlToTextLines(QString::fromUtf8(c.xhtml));
    EXPECT_EQ(shown(text.lines), shown(c.lines));
    // The joined strings cannot tell one line "a|b" from the two lines "a" and "b", nor an empty
    // list from one empty line; the count can.
    EXPECT_EQ(text.lines.size(), c.lines.size());
    EXPECT_EQ(text.damaged, c.damaged);
}

// GoogleTest takes only letters, digits and underscores in these names and wants no two alike. So
// "a lone < is text" runs as a_lone___is_text, and two rows whose names differ only in punctuation
// would clash.
INSTANTIATE_TEST_SUITE_P(Documents, XhtmlText, ::testing::ValuesIn(kXhtmlCases),
                         [](const ::testing::TestParamInfo<XhtmlCase>& info) {
                             std::string name;
                             // The cast is needed because isalnum is undefined for negative
                             // values, which a char outside ASCII has where char is signed.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// With false only the line ends of the source break the text, so the first two paragraphs run
// together. The table above calls with one argument and expects the breaks that true gives here.
TEST(XhtmlTextLines, BreaksAtBlocksOnlyWhenAsked) {
    const QString xhtml = QStringLiteral("<p>One.</p><p>Two.</p>\n<p>Three.</p>");
    EXPECT_EQ(shown(xhtmlToTextLines(xhtml, false).lines), "One.Two.|Three.");
    EXPECT_EQ(shown(xhtmlToTextLines(xhtml, true).lines), "One.|Two.|Three.");
}

TEST(XhtmlTextLines, MarkupThatNeverEndsIsSearchedForOnce) {
    // On each of 100,000 lines a style element and a comment that never end: searched for again on
    // each line, their ends would cost hours.
    QString xhtml;
    // The unended style element hides nothing and the unended comment takes the rest of its own
    // line, so "w" is what remains of every line.
    for (int i = 0; i < 100000; ++i) xhtml += QStringLiteral("<p>w</p><style><!-- x\n");
    const tomelet::XhtmlText text = xhtmlToTextLines(xhtml);
    // Compared inside EXPECT_TRUE to keep two lists of 100,000 strings out of a failure message.
    EXPECT_TRUE(text.lines == QStringList(100000, QStringLiteral("w")));
    EXPECT_TRUE(text.damaged);
}

struct DecodingCase {
    const char* name;
    QByteArray bytes;
    QString text;
    // True where U+FFFD had to stand in for bytes that give no character.
    bool damaged;
};

// Splits the code units by hand instead of using a Qt converter, so the tests do not rest on one
// for their input. U+2603 becomes 03 26 in little endian and 26 03 in big endian.
QByteArray utf16(const QString& text, bool littleEndian, bool mark) {
    QByteArray out;
    // The mark is U+FEFF written in the byte order of the text that follows.
    if (mark) out += littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi);
        out.append(littleEndian ? hi : lo);
    }
    return out;
}

// Every character here is a single UTF-16 unit, so chopping one unit off the string drops exactly
// one character.
const QString kAccented = QString::fromUtf8("<p>été — ☃</p>");

// A byte-order mark does not show in the decoded text, while an XML declaration stays part of it.
TEST(XhtmlDecoding, TakesTheEncodingFromTheMarkOrTheDeclaration) {
    // Without a mark the byte order shows only in how the bytes lie: the opening "<" is 3C 00 in
    // little endian and 00 3C in big endian.
    const QString declared16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + kAccented;
    // The cut case loses the second byte of 3E 00, the final ">", so the expected text has one
    // U+FFFD in that place.
    const DecodingCase cases[] = {
        {"UTF-8, no declaration", kAccented.toUtf8(), kAccented, false},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + kAccented.toUtf8(), kAccented, false},
        {"UTF-16 LE with its mark", utf16(kAccented, true, true), kAccented, false},
        {"UTF-16 BE with its mark", utf16(kAccented, false, true), kAccented, false},
        {"UTF-16 LE declared, no mark", utf16(declared16, true, false), declared16, false},
        {"UTF-16 BE declared, no mark", utf16(declared16, false, false), declared16, false},
        {"ISO-8859-1 declared", QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><p>caf\xe9</p>"),
         QString::fromUtf8("<?xml version='1.0' encoding='ISO-8859-1'?><p>café</p>"), false},
        {"bad UTF-8",
         QByteArray("<p>a\xff"
                    "b</p>"),
         QString::fromUtf8("<p>a\uFFFDb</p>"), true},
        {"UTF-16 cut in a character", utf16(kAccented, true, true).chopped(1),
         kAccented.chopped(1) + QChar(0xFFFD), true},
    };
    for (const DecodingCase& c : cases) {
        // Starts afresh for every case, so that the flag of a damaged one cannot reach the next.
        bool damaged = false;
        EXPECT_EQ(decodeXhtml(c.bytes, &damaged).toStdString(), c.text.toStdString()) << c.name;
        EXPECT_EQ(damaged, c.damaged) << c.name;
    }
}

}  // namespace
}  // namespace tomelet
