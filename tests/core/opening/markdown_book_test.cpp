// Markdown books made in the test: the markup goes, the text stays, a line for each block.
#include "core/opening/markdown_book.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tomelet {
namespace {

// A row's name becomes the last part of its generated test's name, so GoogleTest needs it unique
// among the rows and made of letters, digits and underscores.
struct MarkdownCase {
    const char* name;
    QByteArray markdown;
    QStringList lines;
};

class MarkdownText : public ::testing::TestWithParam<MarkdownCase> {};

TEST_P(MarkdownText, KeepsTheTextWithoutItsMarkup) {
    const BookText text = markdownToTextLines(GetParam().markdown);
    // Stops a failed conversion here with its own message, before its lines are compared.
    ASSERT_EQ(text.outcome, BookOutcome::Converted) << text.error.toStdString();
    EXPECT_EQ(text.lines, GetParam().lines);
}

// A soft line break turns into a space, so "A paragraph" and "over two lines." become one line,
// while a backslash break starts a new line and a table gives one for each cell. In the last row
// the byte e9 is followed by CR, which is not valid UTF-8, so it is read as CP1252 and gives é.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownText,
    ::testing::Values(
        MarkdownCase{"headings_and_paragraphs",
                     "# Title\n\nA paragraph\nover two lines.\n\nSetext\n------\n",
                     {"Title", "A paragraph over two lines.", "Setext"}},
        MarkdownCase{
            "emphasis_code_links_images",
            "Some *soft* and __strong__ `code`, a [link](http://x.org \"t\") and ![a picture](p.png).\n",
            {"Some soft and strong code, a link and a picture."}},
        MarkdownCase{"lists_and_quotes",
                     "- one\n- two\n  continued\n\n1. first\n\n> quoted\n",
                     {"one", "two continued", "first", "quoted"}},
        MarkdownCase{
            "fenced_code_line_by_line", "```cpp\nint a;\n\n  return a;\n```\n", {"int a;", "  return a;"}},
        MarkdownCase{"hard_break_entities_html",
                     "line one\\\nline two &amp; &copy;\n\n<div>\n<p>Block <b>html</b></p>\n</div>\n\nan "
                     "<em>inline</em> tag\n",
                     {"line one", QString::fromUtf8("line two & ©"), "Block html", "an inline tag"}},
        MarkdownCase{"table", "| a | b |\n|---|---|\n| 1 | 2 |\n", {"a", "b", "1", "2"}},
        MarkdownCase{"cp1252_and_crlf", "caf\xe9\r\n\r\nend\r\n", {QString::fromUtf8("café"), "end"}}),
    [](const ::testing::TestParamInfo<MarkdownCase>& info) { return std::string(info.param.name); });

// Markup that leaves no text must end as NoText, not as a conversion with zero lines. The three
// inputs are an empty file, a lone horizontal rule, and a picture without alternative text, whose
// file name does not count as text.
TEST(MarkdownBook, RefusesABookWithoutText) {
    for (const QByteArray& markdown : {QByteArray(), QByteArray("\n\n---\n"), QByteArray("![](only.png)\n")})
        EXPECT_EQ(markdownToTextLines(markdown).outcome, BookOutcome::NoText) << markdown.toStdString();
}

}  // namespace
}  // namespace tomelet
