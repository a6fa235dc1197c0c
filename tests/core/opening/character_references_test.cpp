/*
 * Tests how character references in text become characters, and the entity table behind the named
 * ones. The first test passes whole strings through decodeCharacterReferences; the second checks
 * the table's order, on which the binary search in findHtmlEntity depends, and looks up each name
 * in it. Text that forms no complete, known reference must come out unchanged.
 */
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>

#include "core/opening/html_entities.h"
#include "core/opening/markup_conversion.h"

namespace tomelet {
namespace {

// Decoding is a single pass: "&amp;lt;" gives "&lt;", not "<". Numbers from 0x80 to 0x9F are read
// as CP1252, so 150 (0x96) becomes U+2013, while 0x81 has no character there and stays U+0081. A
// huge number must end as U+FFFD and not wrap round, yet any leading zeros are harmless.
TEST(DecodeCharacterReferences, NamedAndNumeric) {
    struct Case {
        const char* what;
        const char16_t* text;
        const char16_t* decoded;
    } cases[] = {
        {"quotes and dashes of a book", u"&ldquo;Yes,&rdquo; he said &amp; left&mdash;&#8212;&rsquo;",
         u"\u201cYes,\u201d he said & left\u2014\u2014\u2019"},
        {"no reference", u"plain text", u"plain text"},
        {"what a reference gives is not read again", u"&amp;lt; &amp;amp;", u"&lt; &amp;"},
        {"brackets", u"&lt;b&gt;", u"<b>"},
        {"letter case counts", u"&Aacute;&aacute;&AMP;&AmP;", u"\u00c1\u00e1&&AmP;"},
        {"a name for two characters", u"&NotEqualTilde;&acE;", u"\u2242\u0338\u223e\u0333"},
        {"a name beyond the first plane", u"&Afr;&bopf;", u"\U0001D504\U0001D553"},
        {"the longest name", u"&CounterClockwiseContourIntegral;", u"\u2233"},
        {"a longer name is none", u"&CounterClockwiseContourIntegrals;",
         u"&CounterClockwiseContourIntegrals;"},
        {"unknown names stay", u"&foo; &c. AT&T &; & &&amp;", u"&foo; &c. AT&T &; & &&"},
        {"names without their semicolon stay", u"&amp &copy 2024 &nbsp", u"&amp &copy 2024 &nbsp"},
        {"decimal and hexadecimal", u"&#65;&#x42;&#X43;&#x6a;&#000100;", u"ABCjd"},
        {"beyond the first plane, as numbers", u"&#x1F600;&#128512;", u"\U0001F600\U0001F600"},
        {"numbers without digits or semicolon stay", u"&#; &#x; &#65 &#x41 &#xG; &#-1;",
         u"&#; &#x; &#65 &#x41 &#xG; &#-1;"},
        {"nothing and no character become U+FFFD",
         u"&#0;&#xD800;&#xDFFF;&#x110000;&#99999999999999999999;&#x0000000000000000041;",
         u"\ufffd\ufffd\ufffd\ufffd\ufffdA"},
        {"0x80-0x9F as CP1252", u"&#150;&#x80;&#x9F;&#x81;", u"\u2013\u20ac\u0178\u0081"},
        {"line ends become blanks, a tab stays", u"a&#10;b&#13;c&#xA;d&NewLine;e&Tab;f", u"a b c d e\tf"},
        {"non-breaking space", u"&nbsp;&#160;", u"\u00a0\u00a0"},
        {"at the very end", u"a &amp", u"a &amp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeCharacterReferences(QString::fromUtf16(c.text)), QString::fromUtf16(c.decoded))
            << c.what;
    }
}

TEST(HtmlEntities, TheTableIsSortedAndFound) {
    const auto table = htmlEntities();
    ASSERT_GT(table.size(), 2000u);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const HtmlEntity& a, const HtmlEntity& b) { return a.name < b.name; }));
    std::size_t longest = 0;
    // Must bind by reference, since the lookup's pointer is compared with the entry's own address.
    // A name listed twice would fail too, as one lookup cannot return both entries.
    for (const HtmlEntity& entity : table) {
        longest = std::max(longest, entity.name.size());
        // Every name is found, and as itself (the binary search sees the whole table).
        EXPECT_EQ(findHtmlEntity(entity.name), &entity) << entity.name;
    }
    // A longer name added to the table needs this constant raised with it.
    EXPECT_EQ(longest, kLongestHtmlEntityName);
    const HtmlEntity* rsquo = findHtmlEntity("rsquo");
    ASSERT_NE(rsquo, nullptr);
    EXPECT_EQ(rsquo->first, U'\u2019');
    // Zero means the entry gives one character only; "NotEqualTilde" gives two.
    EXPECT_EQ(rsquo->second, U'\0');
    EXPECT_EQ(findHtmlEntity("rsquo;"), nullptr);
    EXPECT_EQ(findHtmlEntity("Rsquo"), nullptr);
    EXPECT_EQ(findHtmlEntity(""), nullptr);
}

}  // namespace
}  // namespace tomelet
