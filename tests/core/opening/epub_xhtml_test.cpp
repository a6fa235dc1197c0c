/*
 * Checks the two steps from a chapter's bytes to its text lines: decoding the bytes to a string,
 * then turning the markup into lines. One table of short documents feeds both the test of the
 * exact lines and a test that takes Qt's XML reader as the judge of what is well-formed, so a new
 * row is checked by both. Other tests use very large inputs, where repeated searches or entity
 * expansion would grow out of hand. Throughout, broken input still gives its text, and a damaged
 * flag reports that something was wrong.
 */
#include "core/opening/epub_xhtml.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace tomelet {
namespace {

// Lines as one string, for readable failures.
std::string shown(const QStringList& lines) { return lines.join(QStringLiteral("|")).toStdString(); }

// One document and what its conversion must give. A row with damaged set still lists the text that
// has to survive: end tags out of order in <p><b>bold</p></b><p>next</p> give both "bold" and
// "next".
struct XhtmlCase {
    // Also becomes part of the test's name, where each character other than a letter or digit
    // turns into an underscore. Two names must therefore differ in more than punctuation, since
    // GoogleTest wants them unique.
    const char* name;
    const char* xhtml;
    QStringList lines;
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
    {"no break inside CDATA, whose content is text",
     "<p>a<![CDATA[ </p><p> ]]>b</p>",
     {"a </p><p> b"},
     false},
    {"CDATA content is text as written",
     "<p>CDATA: <![CDATA[raw]]> done.</p><p><![CDATA[a < b && c &amp; d]]></p>",
     {"CDATA: raw done.", "a < b && c &amp; d"},
     false},
    {"CDATA over source lines inside pre", "<pre><![CDATA[x <y>\n  z]]></pre>", {"x <y>", "  z"}, false},
    {"void elements written with their end tags",
     "<html><head><meta charset=\"utf-8\"></meta><link rel=\"x\"></link></head><body>"
     "<p>a<br></br>b<img src=\"i.png\" alt=\"\"></img>c<hr></hr>d</p></body></html>",
     {"a", "bc", "d"},
     false},
    {"a DOCTYPE with an internal subset, its entities expanded",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE html [\n<!ENTITY y \"why &amp; how\">\n<!ENTITY % p \"x\">\n"
     "<!ENTITY sys SYSTEM \"e.txt\">\n]>\n<html><body><p>&y; and &y; &sys;</p></body></html>",
     {"why & how and why & how &sys;"},
     false},
    {"a processing instruction holding < and >",
     "<?xml version=\"1.0\"?><?pi a<b > c?><p>text</p>",
     {"text"},
     false},
    {"a picture's title and description are no text, its text lines stand apart",
     "<p>Before</p><svg xmlns=\"http://www.w3.org/2000/svg\"><title>Tooltip</title><desc>About</desc>"
     "<text x=\"1\">First label</text><text x=\"2\">Second</text></svg><p>After</p>",
     {"Before", "First label", "Second", "After"},
     false},
    {"a formula shown as a block stands apart, one inline stays in its line",
     "<p>where <math><mi>x</mi></math> is</p><math display=\"block\"><mi>y</mi><mo>=</mo><mn>2</mn></math>"
     "<p>next</p>",
     {"where x is", "y=2", "next"},
     false},
    {"end tags closing nothing open, deep inside",
     "<p><span><span><i>text</b></b></i></span></span></p><p>next</p>",
     {"text", "next"},
     true},
    {"an end tag closes what was opened inside it", "<div><b><i>x</div><p>y</p>", {"x", "y"}, true},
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

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// XhtmlCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const XhtmlCase& c, std::ostream* os) { *os << c.name; }

// Has the same name as the result type of the conversion and hides it inside this unnamed
// namespace, which is why the tests write tomelet::XhtmlText for the result.
class XhtmlText : public ::testing::TestWithParam<XhtmlCase> {};

TEST_P(XhtmlText, GivesItsLines) {
    const XhtmlCase& c = GetParam();
    // With one argument the conversion breaks at blocks, as the row of three paragraphs on one
    // source line shows.
    const tomelet::XhtmlText text = xhtmlToTextLines(QString::fromUtf8(c.xhtml));
    EXPECT_EQ(shown(text.lines), shown(c.lines));
    // The joined strings alone would not tell one line "a|b" from the two lines "a" and "b", nor
    // an empty list from one empty line.
    EXPECT_EQ(text.lines.size(), c.lines.size());
    EXPECT_EQ(text.damaged, c.damaged);
}

INSTANTIATE_TEST_SUITE_P(Documents, XhtmlText, ::testing::ValuesIn(kXhtmlCases),
                         [](const ::testing::TestParamInfo<XhtmlCase>& info) {
                             // GoogleTest allows only letters, digits and underscores here:
                             // "prefixed names" becomes prefixed_names.
                             std::string name;
                             // The cast matters for characters beyond ASCII: std::isalnum has no
                             // defined result for a negative char.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Without breaks at blocks only the source's own line ends count, so the first two paragraphs run
// together as "One.Two." and the third, on the next source line, stands alone.
TEST(XhtmlTextLines, BreaksAtBlocksOnlyWhenAsked) {
    const QString xhtml = QStringLiteral("<p>One.</p><p>Two.</p>\n<p>Three.</p>");
    EXPECT_EQ(shown(xhtmlToTextLines(xhtml, false).lines), "One.Two.|Three.");
    EXPECT_EQ(shown(xhtmlToTextLines(xhtml, true).lines), "One.|Two.|Three.");
}

// Whenever an XML reader finds a document well-formed, its conversion tells it whole.
bool wellFormed(const QString& xhtml) {
    // The reader has to run to the end, because an error shows only when the reader comes to it.
    // atEnd() is also true after an error, so the loop stops on broken input.
    QXmlStreamReader reader(xhtml);
    while (!reader.atEnd()) reader.readNext();
    return !reader.hasError();
}

// The rule holds one way only: a well-formed document must not be called damaged, but a document
// the XML reader refuses may still convert undamaged, such as two paragraphs without a common root
// element.
TEST(XhtmlTextLines, AWellFormedDocumentIsNeverDamaged) {
    const char* const wellFormedOnly[] = {
        "<html><body><p>a<br></br>b</p></body></html>",
        "<body><p>x<img src='a.png'></img><meta name=\"a\" content=\"b\"></meta></p></body>",
        "<?pi <not a tag> ?><body><p>x</p></body>",
        "<!DOCTYPE body [<!ENTITY e \"<i>in</i>\">]><body><p>&e;</p></body>",
        "<body><p><![CDATA[</p>]]></p><input></input><col></col><wbr></wbr></body>",
    };
    int checked = 0;
    for (const char* xhtml : wellFormedOnly) {
        // Makes sure each of these documents really is well-formed; otherwise the check after it
        // would say nothing about the rule.
        ASSERT_TRUE(wellFormed(QString::fromUtf8(xhtml))) << xhtml;
        EXPECT_FALSE(xhtmlToTextLines(QString::fromUtf8(xhtml)).damaged) << xhtml;
    }
    for (const XhtmlCase& c : kXhtmlCases) {
        const QString xhtml = QString::fromUtf8(c.xhtml);
        // Many rows are fragments with several top elements, or use names like &eacute; without
        // declaring them, and XML allows neither. They fall outside the rule.
        if (!wellFormed(xhtml)) continue;
        ++checked;
        EXPECT_FALSE(xhtmlToTextLines(xhtml).damaged) << c.name;
        // The flag must not depend on whether blocks break lines.
        EXPECT_FALSE(xhtmlToTextLines(xhtml, false).damaged) << c.name;
    }
    // Guards against a loop that skips nearly every row and so passes without checking anything.
    // It has to hold when rows of the table are changed.
    EXPECT_GT(checked, 10);
}

TEST(XhtmlTextLines, EndTagsClosingNothingCostTheSameHoweverDeep) {
    // 100,000 spans left open, then as many end tags that close nothing: each searched the whole open
    // stack once (about 11 s); the benchmark BM_EpubUnmatchedEndTags shows the cost.
    const int n = 100000;
    // No end tag for a span is written, so all 100,000 are still open when each </b> arrives, the
    // worst case for a search through the open elements.
    const QString xhtml =
        "<p>" + QStringLiteral("<span>").repeated(n) + "text" + QStringLiteral("</b>").repeated(n) + "</p>";
    const tomelet::XhtmlText text = xhtmlToTextLines(xhtml);
    EXPECT_EQ(shown(text.lines), "text");
    EXPECT_TRUE(text.damaged);
}

TEST(XhtmlTextLines, DeclaredEntitiesExpandWithinABudget) {
    // A value of 4000 characters referenced 40,000 times would put 160 million characters in; the
    // values may add no more than the document holds (at least 64 K), and the rest stay as written.
    const QString value(4000, u'x');
    // The document is about 124,000 characters long, 4,000 for the value and 120,000 for the
    // references, so it exceeds the 64 K minimum and its own length is the budget. That pays for
    // about 31 of the 40,000 expansions.
    const QString xhtml = "<!DOCTYPE html [<!ENTITY x \"" + value + "\">]><body><p>" +
                          QStringLiteral("&x;").repeated(40000) + "</p></body>";
    const tomelet::XhtmlText text = xhtmlToTextLines(xhtml);
    ASSERT_EQ(text.lines.size(), 1);
    // Twice the length is the bound because the expansions may add one document's length to text
    // that is itself no longer than the document.
    EXPECT_LE(text.lines[0].size(), 2 * xhtml.size());
    // Together with the check of the end, this shows that expansion starts with the first
    // references and stops part way, leaving the later ones as written.
    EXPECT_TRUE(text.lines[0].startsWith(value + value));
    EXPECT_TRUE(text.lines[0].endsWith(QStringLiteral("&x;&x;")));
    EXPECT_TRUE(text.damaged);
    // Tells this cause apart from broken markup, which sets damaged alone.
    EXPECT_TRUE(text.entitiesCut);
}

TEST(XhtmlTextLines, MarkupThatNeverEndsIsSearchedForOnce) {
    // On each of 100,000 lines a style element and a comment that never end: searched for again on
    // each line, their ends would cost hours.
    QString xhtml;
    for (int i = 0; i < 100000; ++i) xhtml += QStringLiteral("<p>w</p><style><!-- x\n");
    const tomelet::XhtmlText text = xhtmlToTextLines(xhtml);
    // Each unended style element costs the rest of its own source line and no more, so every line
    // still gives its paragraph and nothing of the comment shows.
    EXPECT_TRUE(text.lines == QStringList(100000, QStringLiteral("w")));
    EXPECT_TRUE(text.damaged);
}

// Bytes and the string they must decode to. An XML declaration stays in the text, while a byte
// order mark at the start does not.
struct DecodingCase {
    const char* name;
    QByteArray bytes;
    QString text;
    bool damaged;
};

// Writes each 16-bit unit as two bytes in the order asked for: é (U+00E9) becomes E9 00 in
// little-endian and 00 E9 in big-endian. A character beyond 16 bits, such as 😀, is two units in
// the QString and so gives four bytes.
QByteArray utf16(const QString& text, bool littleEndian, bool mark) {
    QByteArray out;
    if (mark) out += littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi);
        out.append(littleEndian ? hi : lo);
    }
    return out;
}

const QString kAccented = QString::fromUtf8("<p>été — ☃</p>");

// UTF-16 without a mark has to be recognised from the pattern of its first bytes, since the
// declaration that names the encoding can be read only once the byte order is known. In the last
// row the final > loses its second byte, so the text ends in U+FFFD in its place and counts as
// damaged.
TEST(XhtmlDecoding, TakesTheEncodingFromTheMarkOrTheDeclaration) {
    const QString declared16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + kAccented;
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
        // Starts as false for each row, so that the flag of an earlier row cannot carry over.
        bool damaged = false;
        EXPECT_EQ(decodeXhtml(c.bytes, &damaged).toStdString(), c.text.toStdString()) << c.name;
        EXPECT_EQ(damaged, c.damaged) << c.name;
    }
}

// The expected result is what decodeXhtml makes of the same bytes, so this test fixes only that
// the two functions agree, in text and in the damaged flag; the test above fixes what is right.
TEST(XhtmlDecoding, InPiecesGivesWhatTheWholeGives) {
    // Cut at every place, a character of two, three or four bytes (or a surrogate pair) in two.
    const QString text = QString::fromUtf8("<p>é ☃ 😀 end</p>");
    // The last two documents hold U+FEFF inside the text as well. A decoder started afresh for
    // each piece could take it for a mark at the start of a piece and drop it.
    const QByteArray documents[] = {
        text.toUtf8(),
        "\xEF\xBB\xBF" + text.toUtf8(),
        utf16(text, true, true),
        utf16(text, false, true),
        utf16(text, true, true).chopped(1),
        QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><p>caf\xe9</p>"),
        QByteArray("<p>a\xff"
                   "b\xe2\x98</p>"),
        QByteArray("\xEF\xBB\xBF<p>a\xEF\xBB\xBF"
                   "b\xEF\xBB\xBF</p>"),
        utf16(QString::fromUtf8("<p>a\uFEFFb</p>"), true, true),
    };
    for (const QByteArray& bytes : documents) {
        bool wholeDamaged = false;
        const QString whole = decodeXhtml(bytes, &wholeDamaged);
        // The first cut falls at each place inside the document, so the first piece is never empty
        // and every character of several bytes is split at each of its bytes.
        for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
            // Starting at the first cut makes the middle piece empty, and reaching the end of the
            // bytes makes the last one empty. The steps of five limit the number of pairs tried.
            for (qsizetype second = cut; second <= bytes.size(); second += 5) {
                // Built anew for each pair of cuts, because decodeXhtmlPieces empties the list it
                // is given.
                QList<QByteArray> pieces{bytes.left(cut), bytes.mid(cut, second - cut), bytes.mid(second)};
                bool damaged = false;
                EXPECT_EQ(decodeXhtmlPieces(pieces, &damaged).toStdString(), whole.toStdString())
                    << bytes.toHex().toStdString() << " cut at " << cut << " and " << second;
                EXPECT_EQ(damaged, wholeDamaged) << bytes.toHex().toStdString() << " cut at " << cut;
                // The pieces are used up by the call, so a caller that still needs the bytes must
                // keep its own copy.
                EXPECT_TRUE(pieces.isEmpty());
            }
        }
    }
}

}  // namespace
}  // namespace tomelet
