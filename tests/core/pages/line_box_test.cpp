#include "core/pages/line_box.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "core/pages/char_grid_box.h"
#include "core/pages/grid_line_breaker.h"
#include "core/pages/page_layout.h"
#include "support/layout_hooks.h"

namespace tomelet {
namespace {

using testing::CharGridBox;
using testing::GridLineBreaker;
using testing::NoHooks;

std::vector<QString> pagesOf(MeasuringBox& box, QString text, int linesPerPage) {
    std::vector<QString> pages;
    int count = 0;
    PageLayoutEngine engine(box, pages, count);
    NoHooks hooks;
    engine.run(text, linesPerPage, " ", 0, hooks);
    return pages;
}

QString words(int count, int seed) {
    QStringList list;
    for (int i = 0; i < count; ++i) list << QString(1 + (i * 7 + seed) % 9, QChar(u'a' + (i + seed) % 26));
    return list.join(u' ');
}

// Paragraphs of different lengths joined by `lineBreak`; every fifth one empty.
QString paragraphs(int count, const QString& lineBreak, int wordsEach) {
    QStringList list;
    for (int i = 0; i < count; ++i) list << (i % 5 == 4 ? QString() : words(1 + (i * 13) % wordsEach, i));
    return list.join(lineBreak);
}

// The box that keeps its lines gives the pages of the box that recomputes everything, whole texts
// and texts fed in pieces, whatever the line breaks.
TEST(LineBox, PaginatesAsTheRecomputingBox) {
    struct Case {
        const char* name;
        QString text;
        int width;
        int linesPerPage;
    } cases[] = {
        {"short, CR LF", paragraphs(40, "\r\n", 30), 17, 6},
        {"short, lone LF", paragraphs(40, "\n", 30), 17, 6},
        {"long, CR LF", paragraphs(600, "\r\n", 60), 23, 11},
        {"long, lone CR", paragraphs(600, "\r", 60), 31, 7},
        {"long, long paragraphs", paragraphs(40, "\r\n", 2000), 40, 30},
        {"one paragraph over pieces", words(15000, 3), 29, 9},
        {"words wider than the line", paragraphs(200, "\r\n", 20), 3, 4},
        {"smallest budget", paragraphs(150, "\r\n", 40), 11, 2},
    };
    for (const Case& c : cases) {
        CharGridBox grid(c.width);
        LineBox box(std::make_unique<GridLineBreaker>(c.width));
        EXPECT_EQ(pagesOf(box, c.text, c.linesPerPage), pagesOf(grid, c.text, c.linesPerPage)) << c.name;
    }
}

// Taking the front into a page appends what takeFront gives and leaves the box as takeFront does:
// cut at a paragraph's end, inside a paragraph, at no known line start, and everything.
TEST(LineBox, TakesItsFrontIntoAPageAsItTakesItOut) {
    const QString text = paragraphs(30, "\r\n", 25);
    for (const int lines : {1, 2, 5, 9}) {
        LineBox out(std::make_unique<GridLineBreaker>(13));
        LineBox into(std::make_unique<GridLineBreaker>(13));
        out.append(text);
        into.append(text);
        QString page = QStringLiteral("\r\n");
        while (out.lineCount() > 1) {
            const qsizetype count = out.lineStart(std::min(lines, out.lineCount() - 1));
            ASSERT_EQ(into.lineStart(std::min(lines, into.lineCount() - 1)), count);
            const QString taken = out.takeFront(count);
            into.takeFrontInto(count, page);
            ASSERT_EQ(page, "\r\n" + taken) << lines;
            ASSERT_EQ(into.text(), out.text()) << lines;
            ASSERT_EQ(into.lineCount(), out.lineCount()) << lines;
            ASSERT_EQ(into.frontPosition(), out.frontPosition()) << lines;
            page = QStringLiteral("\r\n");
        }
        // Not a line start, then the whole rest.
        out.append(text);
        into.append(text);
        into.takeFrontInto(5, page);
        ASSERT_EQ(page, "\r\n" + out.takeFront(5));
        ASSERT_EQ(into.lineCount(), out.lineCount());
        into.takeFrontInto(into.text().size(), page);
        EXPECT_EQ(page, "\r\n" + text.left(5) + out.takeFront(out.text().size()));
        EXPECT_EQ(into.text(), QString());
        EXPECT_EQ(into.frontPosition(), out.frontPosition());
    }
}

// Offers the grid's own lines and writes down what it was asked for.
class RecordingSource : public PrecomputedLines {
public:
    RecordingSource(const QString& text, int width) : m_text(text), m_breaker(width) {}
    std::span<const BrokenLine> linesOf(qsizetype start, qsizetype end) override {
        asked << QStringLiteral("%1-%2").arg(start).arg(end);
        m_lines.clear();
        m_breaker.start(m_text.mid(start, end - start));
        for (BrokenLine line; m_breaker.nextLine(line);) m_lines.push_back(line);
        m_breaker.finish();
        return m_lines;
    }
    QStringList asked;

private:
    QString m_text;
    GridLineBreaker m_breaker;
    std::vector<BrokenLine> m_lines;
};

// Ready-made lines are asked for exactly where the box would break a whole paragraph: it begins at
// its first character and its line break is in the box. Positions count the text poured in since
// the box was cleared, the characters cut off the front included.
TEST(LineBox, AsksForTheLinesOfWholeParagraphsOnly) {
    // "aaaa bbbb cccc dddd eeee" wraps at width 10 as "aaaa bbbb " / "cccc dddd " / "eeee".
    const QString first = "aaaa bbbb cccc dddd eeee";
    const QString text = first + " ffff\r\ngg hh\r\n\r\nii";
    LineBox box(std::make_unique<GridLineBreaker>(10));
    RecordingSource source(text, 10);
    box.setPrecomputedLines(&source);

    box.append(first);  // a paragraph without its line break yet: broken by the box
    ASSERT_TRUE(box.hasMoreLinesThan(2));
    EXPECT_TRUE(source.asked.isEmpty());
    ASSERT_EQ(box.lineStart(1), 10);
    box.takeFront(10);  // cut inside it: what is left is a tail, never asked for
    box.append(text.mid(first.size()));
    EXPECT_EQ(box.lineCount(), 5);  // "cccc dddd " "eeee ffff" "gg hh" "" "ii"
    // The paragraph "gg hh" is whole and ended; "ii" has no line break yet.
    EXPECT_EQ(source.asked, QStringList{"31-36"});
    box.append("\r\n");
    EXPECT_EQ(box.lineCount(), 6);
    EXPECT_EQ(source.asked, (QStringList{"31-36", "40-42"}));
    EXPECT_EQ(box.text(), text.mid(10) + "\r\n");

    // Taking everything off keeps counting; clearing starts again from 0.
    box.takeFront(box.text().size());
    box.append("jj\r\n");
    EXPECT_EQ(box.lineCount(), 2);
    EXPECT_EQ(source.asked.last(), "44-46");
    box.clear();
    box.append("kk\r\n");
    EXPECT_EQ(box.lineCount(), 2);
    EXPECT_EQ(source.asked.last(), "0-2");
}

}  // namespace
}  // namespace tomelet
