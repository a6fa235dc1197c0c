// The measuring box on QTextLayout against a real QPlainTextEdit: small cases step by step, whole
// page layouts of real books compared page by page, and the invariant that every page made fits the
// visible page box it is shown in, inside the box's margin: in a page box alone and in the reader's
// window at the sizes and in the fonts it has been checked in, in every line spacing.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <vector>

#include "core/pages/hyphenation.h"
#include "core/pages/open_book.h"
#include "core/pages/page_layout.h"
#include "core/shell/reader_options.h"
#include "support/corpus.h"
#include "support/layout_hooks.h"
#include "support/plain_text_edit_box.h"
#include "support/program_dir.h"
#include "support/scripted_prompts.h"
#include "ui/base/design_sizes.h"
#include "ui/base/twips.h"
#include "ui/opening/book_opening.h"
#include "ui/pages/book_pages.h"
#include "ui/pages/page_box.h"
#include "ui/pages/page_metrics.h"
#include "ui/pages/text_layout_box.h"
#include "ui/shelf/display_font.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

QString designFamily() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(); }

QFont makeFont(const QString& family, qreal pointSize, bool italic = false) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setItalic(italic);
    return font;
}

// Variants of a slice of text that reach other paths of the box.
QString variant(QString text, const QString& kind) {
    if (kind == "lf") {
        // Lines ending in line feeds alone.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    } else if (kind == "cr") {
        // Lines ending in carriage returns alone; blank lines as CR CR LF, a CR that then pairs up.
        text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\r\r\n"));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        text.replace(QStringLiteral("\r\r"), QStringLiteral("\r\r\n"));
    } else if (kind == "unwrapped") {
        // Paragraphs as single long lines: a line break inside a paragraph becomes a blank.
        text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\x01"));
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(QChar(1), QStringLiteral("\r\n\r\n"));
    } else if (kind == "joined") {
        // The whole slice one paragraph.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    }
    return text;
}

QString lineDump(MeasuringBox& box) {
    QStringList lines;
    const QString text = box.text();
    const int count = box.lineCount();
    for (int i = 0; i < count; ++i) {
        const qsizetype start = box.lineStart(i);
        const qsizetype end = i + 1 < count ? box.lineStart(i + 1) : text.size();
        QString line = text.mid(start, end - start);
        line.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
        lines << QStringLiteral("%1 @%2 [%3]").arg(i).arg(start).arg(line);
    }
    return lines.join(u'\n');
}

// Text, line count and every line start of the two boxes agree.
void compareBoxes(MeasuringBox& fast, MeasuringBox& literal, const QString& where) {
    const QString context =
        where + "\nQTextLayout box:\n" + lineDump(fast) + "\nQPlainTextEdit box:\n" + lineDump(literal);
    QVERIFY2(fast.text() == literal.text(), qPrintable(context));
    QVERIFY2(fast.lineCount() == literal.lineCount(), qPrintable(context));
    for (int i = 0; i < literal.lineCount(); ++i)
        QVERIFY2(fast.lineStart(i) == literal.lineStart(i), qPrintable(context));
}

struct Layout {
    std::vector<QString> pages;
    QString text;
};

Layout layOut(MeasuringBox& box, const QString& text, int linesPerPage) {
    Layout layout;
    layout.text = text;
    int pageCount = 0;
    PageLayoutEngine engine(box, layout.pages, pageCount);
    NoHooks hooks;
    engine.run(layout.text, linesPerPage, QStringLiteral("          "), 0, hooks);
    return layout;
}

QString shown(QString s) {
    if (s.size() > 400) s = s.left(400) + "...";
    return s.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}

// A page box as the reader shows it: a PageBox (its margin as a printed page's) in the upright font,
// no scroll bars, shown.
std::unique_ptr<PageBox> visiblePage(const QFont& font, QSize size) {
    auto page = std::make_unique<PageBox>();
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    page->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    page->setReadOnly(true);
    page->setFont(font);
    page->resize(size);
    return page;
}

// The heights of a shown page's lines against the room its viewport has.
QString describeLines(QPlainTextEdit& page) {
    QStringList heights;
    for (QTextBlock block = page.document()->firstBlock(); block.isValid(); block = block.next()) {
        page.document()->documentLayout()->blockBoundingRect(block);
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            heights << QString::number(block.layout()->lineAt(i).height());
    }
    return QStringLiteral("%1 lines, heights %2, viewport %3 high")
        .arg(heights.size())
        .arg(heights.join(u' '))
        .arg(page.viewport()->height());
}

int labelLineHeight(const QFont& font) {
    QLabel label(QStringLiteral("ABCDE"));
    label.setFont(font);
    return label.sizeHint().height();
}

}  // namespace

class MeasuringBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        for (const char* name :
             {"pg2600-war-and-peace.txt", "pg2701-moby-dick.txt", "pg2000-don-quijote.iso-8859-1.txt",
              "pg24264-hong-lou-meng.zh.txt", "pg17989-monte-cristo-tome1.fr.txt"})
            QVERIFY2(!corpusIsPresent() || corpusBook(name).size() > 500000, name);
        for (const char* family : {"DejaVu Serif", "DejaVu Sans Mono", "Liberation Serif"})
            QVERIFY2(QFontDatabase::families().contains(family), family);
    }

    // Steps on both boxes: "+text" appends, "?n" asks whether there are more than n lines, "<n" takes
    // the text in front of line n off, "*" takes the whole text off, "!" empties the box. After each step and
    // at the end the boxes must agree.
    void smallCases_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("lineWidth");
        QTest::addColumn<QStringList>("steps");

        const QString sans = designFamily();
        const QString astral = QStringLiteral(u"\U0001D402");
        const QString words =
            "The quick brown fox jumps over the lazy dog, and then it runs far away into the woods.";
        QTest::newRow("empty box") << sans << 120 << QStringList{};
        QTest::newRow("one word") << sans << 120 << QStringList{"+word"};
        QTest::newRow("ends in CR LF") << sans << 120 << QStringList{"+one line\r\n"};
        QTest::newRow("ends in lone CR") << sans << 120 << QStringList{"+one line\r"};
        QTest::newRow("ends in lone LF") << sans << 120 << QStringList{"+one line\n"};
        QTest::newRow("only breaks") << sans << 120 << QStringList{"+\r\n\r\n\n\r\r\n"};
        QTest::newRow("CR LF, CR, LF, LF CR") << sans << 120 << QStringList{"+a\r\nb\rc\nd\n\re\r\r\nf"};
        QTest::newRow("paragraph separator and frame marks")
            << sans << 120 << QStringList{"+a\u2029b\uFDD0c\uFDD1d\u2028e"};
        QTest::newRow("wrapping") << sans << 120 << QStringList{"+" + words};
        QTest::newRow("runs of blanks")
            << sans << 120 << QStringList{"+a    b                        c  d     e          "};
        QTest::newRow("tabs") << sans << 120 << QStringList{"+a\tb\tc\td\te\tf\tg\th\t\ti\t j"};
        QTest::newRow("word wider than the box")
            << sans << 120
            << QStringList{"+a Honorificabilitudinitatibus-Supercalifragilisticexpialidocious b"};
        QTest::newRow("narrower than a letter") << sans << 3 << QStringList{"+ab cd\r\nef"};
        QTest::newRow("no room at all") << sans << -20 << QStringList{"+" + words + "\r\n" + words};
        QTest::newRow("soft hyphens, no-break spaces")
            << sans << 120
            << QStringList{
                   "+extra\u00ADordinary un\u00ADbe\u00ADliev\u00ADable "
                   "a\u00A0b\u00A0c\u00A0d\u00A0e\u00A0f\u00A0g\u00A0h"};
        QTest::newRow("Greek, Hebrew, Arabic")
            << "DejaVu Serif" << 150
            << QStringList{
                   "+Greek \u03BA\u03AE\u03C4\u03BF\u03C2, Hebrew \u05DC\u05D5\u05D9\u05EA\u05DF and "
                   "\u0627\u0644\u0639\u0631\u0628\u064A\u0629 words in a line",
                   "?1", "<1", "+ that goes on \u05D5\u05D9\u05EA\u05DF \u05DC\u05D5\u05D9"};
        QTest::newRow("Chinese") << sans << 120
                                 << QStringList{
                                        "+\u3000\u3000\u6B64\u958B\u5377\u7B2C\u4E00\u56DE\u4E5F\uFF0E\u4F5C"
                                        "\u8005\u81EA\u4E91\uFF1A\u66FE\u6B77\u904E\u4E00\u756A\u5922\u5E7B"
                                        "\u4E4B\u5F8C\uFF0C\u6545\u5C07\u771F\u4E8B\u96B1\u53BB"};
        QTest::newRow("lines of a taller fallback font")
            << sans << 120
            << QStringList{
                   "+Latin words on a line\r\n\u7B2C\u4E00\u56DE\u4E5F\u4F5C\u8005\u81EA\u4E91\u66FE"
                   "\u6B77\u904E\u4E00\u756A\u5922\u5E7B\r\nand more Latin words\r\n\u6545\u5C07",
                   "?2",
                   "<1",
                   "?3",
                   "<3",
                   "?1",
                   "+\u771F\u4E8B\u96B1 words"};
        QTest::newRow("take front, then count")
            << sans << 120 << QStringList{"+" + words + "\r\n" + words, "?3", "<2", "?1", "<1"};
        QTest::newRow("take front inside a paragraph, then append")
            << sans << 120 << QStringList{"+" + words, "?2", "<1", "+ And more words come.", "?4", "<2"};
        QTest::newRow("take a whole paragraph, then append")
            << sans << 120 << QStringList{"+short\r\n" + words, "<1", "+ tail"};
        QTest::newRow("take everything, then append")
            << sans << 120 << QStringList{"+ab\r\ncd", "?0", "*", "+ef"};
        QTest::newRow("piece ends mid-word")
            << sans << 120 << QStringList{"+" + words.left(40), "?0", "+" + words.mid(40)};
        QTest::newRow("piece ends mid-word, laid out")
            << sans << 120 << QStringList{"+" + words.left(45), "?9", "+" + words.mid(45)};
        QTest::newRow("piece ends between CR and LF")
            << sans << 120 << QStringList{"+first\r\nsecond\r", "?5", "+\nthird"};
        QTest::newRow("piece ends between CR and LF, not laid out")
            << sans << 120 << QStringList{"+first\r\nsecond\r", "+\nthird"};
        QTest::newRow("piece ends in CR, next starts with text")
            << sans << 120 << QStringList{"+a\r", "?3", "+b"};
        QTest::newRow("CR taken, LF comes alone")
            << sans << 120 << QStringList{"+first\r", "?2", "<1", "+\nsecond"};
        QTest::newRow("piece ends inside a surrogate pair")
            << sans << 120
            << QStringList{"+math \U0001D400\U0001D401 x" + astral.left(1), "?2",
                           "+" + astral.mid(1) + "\U0001D403 end"};
        QTest::newRow("clear") << sans << 120 << QStringList{"+" + words, "?2", "!", "+other\r\ntext"};
        QTest::newRow("many appends")
            << sans << 120
            << QStringList{"+The ", "+quick br", "?1", "+own fox jumps ov", "?2", "+er the\r", "+\nlazy dog ",
                           "<1",    "+and then", "?0", "+ it runs."};
        QTest::newRow("serif, wide") << "DejaVu Serif" << 300
                                     << QStringList{"+" + words + " " + words + "\r\n\r\n" + words};
        QTest::newRow("monospace") << "DejaVu Sans Mono" << 100
                                   << QStringList{"+" + words, "?2", "<2", "+" + words};
    }

    void smallCases() {
        QFETCH(QString, family);
        QFETCH(int, lineWidth);
        QFETCH(QStringList, steps);
        const QFont font = makeFont(family, 10);
        TextLayoutBox fast(font, lineWidth);
        PlainTextEditBox literal(font, lineWidth);
        for (const QString& step : steps) {
            const QChar op = step.at(0);
            const QString arg = step.mid(1);
            if (op == u'+') {
                fast.append(arg);
                literal.append(arg);
            } else if (op == u'?') {
                QCOMPARE(fast.hasMoreLinesThan(arg.toInt()), literal.hasMoreLinesThan(arg.toInt()));
            } else if (op == u'<') {
                const qsizetype start = literal.lineStart(arg.toInt());
                QCOMPARE(fast.lineStart(arg.toInt()), start);
                QCOMPARE(fast.takeFront(start), literal.takeFront(start));
            } else if (op == u'*') {
                QCOMPARE(fast.takeFront(fast.text().size()), literal.takeFront(literal.text().size()));
            } else if (op == u'!') {
                fast.clear();
                literal.clear();
            }
        }
        compareBoxes(fast, literal, "after " + shown(steps.join(u'|')));
        QVERIFY(literal.faithful());
    }

    // The box lays its paragraphs out with the option of a page box's document.
    void textOptionIsThePageBoxOption() {
        auto page = visiblePage(makeFont(designFamily(), 8.25), QSize(300, 300));
        const QTextOption edit = page->document()->defaultTextOption();
        const QTextOption box = TextLayoutBox::plainTextOption();
        QCOMPARE(box.wrapMode(), edit.wrapMode());
        QCOMPARE(box.wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        QCOMPARE(box.flags(), edit.flags());
        QCOMPARE(box.alignment(), edit.alignment());
        QCOMPARE(box.textDirection(), edit.textDirection());
        QCOMPARE(box.tabStopDistance(), edit.tabStopDistance());
        QCOMPARE(box.tabs(), edit.tabs());
        QCOMPARE(box.useDesignMetrics(), edit.useDesignMetrics());
    }

    // The line width read from a page box is the width its document lays lines out to, for a box
    // never shown yet (the measuring box) as for a shown one.
    void pageLineWidthMatchesViewport_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("frame");
        QTest::newRow("small, styled frame") << QSize(180, 200) << int(QFrame::StyledPanel | QFrame::Sunken);
        QTest::newRow("large, box frame") << QSize(517, 700) << int(QFrame::Box | QFrame::Plain);
        QTest::newRow("no frame") << QSize(300, 300) << int(QFrame::NoFrame);
    }

    void pageLineWidthMatchesViewport() {
        QFETCH(QSize, size);
        QFETCH(int, frame);
        auto page = visiblePage(makeFont(designFamily(), 8.25), size);
        page->setFrameStyle(frame);
        const qreal hidden = pageLineWidth(*page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        const qreal margin = page->document()->documentMargin();
        QCOMPARE(hidden, page->viewport()->width() - 2 * margin);
        QCOMPARE(pageLineWidth(*page), hidden);
        // The widest line a shown page lays out is that wide.
        page->setPlainText(QString(500, u'm'));
        const QTextLayout* lines = page->document()->firstBlock().layout();
        QVERIFY(lines->lineCount() > 1);
        QCOMPARE(lines->lineAt(0).width(), hidden);
    }

    // The italic face is kept unless, for some common character, it is narrower than the upright one
    // or its glyph reaches less far past its advance (a line's fit counts the last glyph's overhang).
    void measuringFontFallsBackToUpright_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("pointSize");
        QTest::addColumn<bool>("keepsItalic");
        QTest::newRow("oblique as wide, overhangs as far") << "DejaVu Sans Mono" << 8.25 << true;
        QTest::newRow("italic narrower (A, B, K, m, w ...)") << "Liberation Serif" << 12.0 << false;
        QTest::newRow("as wide, upright A, L, R, m overhang further") << "DejaVu Serif" << 8.25 << false;
        QTest::newRow("design face, upright L overhangs further") << designFamily() << 8.25 << false;
    }

    void measuringFontFallsBackToUpright() {
        QFETCH(QString, family);
        QFETCH(qreal, pointSize);
        QFETCH(bool, keepsItalic);
        const QFont upright = makeFont(family, pointSize);
        const QFont italic = makeFont(family, pointSize, true);
        const QFont chosen = measuringFont(italic, upright);
        QCOMPARE(chosen.italic(), keepsItalic);
        QCOMPARE(chosen.family(), family);
        QCOMPARE(chosen.pointSizeF(), pointSize);
    }

    // Real books laid out by the engine over both boxes give the same pages. The slices are longer
    // than the longest text laid out whole, so they are fed in pieces. The plain text edit lays the
    // rest of the text out afresh after every page, while the fast box goes on with the lines it
    // has: equal pages show that wrapping restarted at a line start goes on as before.
    void booksPaginateAsInPlainTextEdit_data() {
        QTest::addColumn<QString>("bookName");
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("pointSize");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<int>("lineWidth");
        QTest::addColumn<int>("linesPerPage");

        const QString sans = designFamily();
        const QString wp = "pg2600-war-and-peace.txt";
        QTest::newRow("war and peace, design font italic, narrow")
            << wp << qsizetype(0) << "" << sans << 8.25 << true << 200 << 30;
        QTest::newRow("war and peace, serif 12, wide, unwrapped")
            << wp << qsizetype(1000000) << "unwrapped"
            << "DejaVu Serif" << 12.0 << true << 420 << 25;
        QTest::newRow("war and peace, monospace 8.25, narrow, lone CR")
            << wp << qsizetype(2000000) << "cr"
            << "DejaVu Sans Mono" << 8.25 << false << 200 << 33;
        QTest::newRow("war and peace, design font 12, wide, one paragraph")
            << wp << qsizetype(2500000) << "joined" << sans << 12.0 << true << 420 << 30;
        QTest::newRow("moby dick, serif italic 8.25, wide") << "pg2701-moby-dick.txt" << qsizetype(0) << ""
                                                            << "DejaVu Serif" << 8.25 << true << 420 << 40;
        QTest::newRow("don quijote, design font 12, wide, lone LF")
            << "pg2000-don-quijote.iso-8859-1.txt" << qsizetype(300000) << "lf" << sans << 12.0 << true << 420
            << 28;
        QTest::newRow("hong lou meng, design font 8.25, narrow")
            << "pg24264-hong-lou-meng.zh.txt" << qsizetype(0) << "" << sans << 8.25 << true << 200 << 30;
        QTest::newRow("hong lou meng, serif 12, wide, unwrapped")
            << "pg24264-hong-lou-meng.zh.txt" << qsizetype(400000) << "unwrapped"
            << "DejaVu Serif" << 12.0 << false << 420 << 20;
        QTest::newRow("monte cristo, Liberation Serif italic 12, narrow, unwrapped")
            << "pg17989-monte-cristo-tome1.fr.txt" << qsizetype(200000) << "unwrapped"
            << "Liberation Serif" << 12.0 << true << 200 << 26;
    }

    void booksPaginateAsInPlainTextEdit() {
        SKIP_WITHOUT_CORPUS();
        QFETCH(QString, bookName);
        QFETCH(qsizetype, from);
        QFETCH(QString, kind);
        QFETCH(QString, family);
        QFETCH(qreal, pointSize);
        QFETCH(bool, italic);
        QFETCH(int, lineWidth);
        QFETCH(int, linesPerPage);

        const QString text = variant(corpusBook(bookName).mid(from, 70000), kind);
        QVERIFY(text.size() > kLongestWholeText);
        const QFont font = makeFont(family, pointSize, italic);
        TextLayoutBox fastBox(font, lineWidth);
        PlainTextEditBox literalBox(font, lineWidth);
        const Layout fast = layOut(fastBox, text, linesPerPage);
        const Layout literal = layOut(literalBox, text, linesPerPage);
        QVERIFY(literalBox.faithful());
        QVERIFY(literal.pages.size() > 20);
        const size_t common = std::min(fast.pages.size(), literal.pages.size());
        for (size_t i = 0; i < common; ++i) {
            if (fast.pages[i] != literal.pages[i])
                QFAIL(qPrintable(
                    QStringLiteral("page %1 differs\nQTextLayout box:    %2\nQPlainTextEdit box: %3")
                        .arg(i + 1)
                        .arg(shown(fast.pages[i]), shown(literal.pages[i]))));
        }
        QCOMPARE(fast.pages.size(), literal.pages.size());
    }

    // With the smallest budget a page takes one line of the box's room, and a line of CJK text is
    // taller than that: each page still takes a line, and the layout ends.
    void tallLinesOnTheSmallestBudget() {
        SKIP_WITHOUT_CORPUS();
        const QString text = corpusBook("pg24264-hong-lou-meng.zh.txt").left(3000);
        const QFont font = makeFont(designFamily(), 8.25, true);
        TextLayoutBox fastBox(font, 200);
        PlainTextEditBox literalBox(font, 200);
        const Layout fast = layOut(fastBox, text, kSmallestLineBudget);
        const Layout literal = layOut(literalBox, text, kSmallestLineBudget);
        QVERIFY(fast.pages.size() > 100);
        QVERIFY(fast.pages == literal.pages);
        // Each page but the closing one holds something besides its leading line break and footer.
        for (size_t i = 0; i + 1 < fast.pages.size(); ++i)
            QVERIFY(fast.pages[i].size() > 2 + 4 + 10 + QString::number(i + 1).size());
    }

    // Every page laid out by the fast box, measured in the box's font, fits the visible page box in
    // the upright font: it needs no scrolling. And the pages hold the whole text, in order.
    void pagesFitVisibleBoxes_data() {
        QTest::addColumn<QString>("bookName");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QSize>("pageSize");
        QTest::addColumn<bool>("justified");
        QTest::addColumn<bool>("hyphenated");
        QTest::addColumn<int>("spacing");

        const QSize small(236, 330);
        const QSize large(472, 655);
        for (const char* name :
             {"pg2600-war-and-peace.txt", "pg2701-moby-dick.txt", "pg2000-don-quijote.iso-8859-1.txt",
              "pg24264-hong-lou-meng.zh.txt", "pg17989-monte-cristo-tome1.fr.txt"}) {
            for (const QString& family :
                 {designFamily(), QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans Mono")}) {
                for (const QSize& size : {small, large})
                    QTest::addRow("%s, %s, %dx%d", name, qPrintable(family), size.width(), size.height())
                        << QString(name) << family << size << false << false << 100;
            }
        }
        // Justified pages and measuring box: the same lines.
        for (const char* name : {"pg2600-war-and-peace.txt", "pg24264-hong-lou-meng.zh.txt"})
            QTest::addRow("%s, DejaVu Serif, justified, %dx%d", name, small.width(), small.height())
                << QString(name) << QStringLiteral("DejaVu Serif") << small << true << false << 100;
        // Hyphenated text, ragged and justified: a line broken at a soft hyphen shows a hyphen, and
        // the measuring box breaks there as the pages do.
        for (const char* name : {"pg2600-war-and-peace.txt", "pg17989-monte-cristo-tome1.fr.txt",
                                 "pg2000-don-quijote.iso-8859-1.txt"})
            for (const bool justified : {false, true})
                for (const QSize& size : {small, large})
                    QTest::addRow("%s, DejaVu Serif, hyphenated%s, %dx%d", name,
                                  justified ? ", justified" : "", size.width(), size.height())
                        << QString(name) << QStringLiteral("DejaVu Serif") << size << justified << true
                        << 100;
        // A height a little over a half line more than a whole number of lines (7 to 10 pixels of a
        // 13-pixel line): round(height / line height) - 4 lines would leave the shown box too little
        // room for a page whose body ends at a line break.
        QTest::newRow("pg17989-monte-cristo-tome1.fr.txt, design face, 472x657 (rounded budget too large)")
            << "pg17989-monte-cristo-tome1.fr.txt" << designFamily() << QSize(472, 657) << false << false
            << 100;
    }

    void pagesFitVisibleBoxes() {
        SKIP_WITHOUT_CORPUS();
        QFETCH(QString, bookName);
        QFETCH(QString, family);
        QFETCH(QSize, pageSize);
        QFETCH(bool, justified);
        QFETCH(bool, hyphenated);
        QFETCH(int, spacing);

        const QFont upright = makeFont(family, 8.25);
        const QFont italic = makeFont(family, 8.25, true);
        auto page = visiblePage(upright, pageSize);
        page->setJustified(justified);
        page->setLineSpacing(spacing);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        const int linesPerPage = pageLineBudget(*page, labelLineHeight(upright));

        // The check sees a page one line too long: the budget and the four lines kept free hold text,
        // and an empty line follows.
        page->document()->setPlainText(QString(QStringLiteral("x\r\n")).repeated(linesPerPage + 4));
        QVERIFY(page->verticalScrollBar()->maximum() > 0);

        // The hidden measuring box as the reader has it: the same size, in italic.
        auto measuring = visiblePage(italic, pageSize);
        measuring->setJustified(justified);
        measuring->setLineSpacing(spacing);
        TextLayoutBox box = pageMeasuringBox(*measuring, *page);
        QString text = corpusBook(bookName);
        if (hyphenated) {
            const std::shared_ptr<const Hyphenator> hyphenator =
                Hyphenator::forLanguage(guessedLanguage(text));
            QVERIFY(hyphenator->isValid());
            text = hyphenateText(text, *hyphenator).text;
        }
        const Layout layout = layOut(box, text, linesPerPage);
        QVERIFY(layout.pages.size() > 100);
        int brokenAtSoftHyphens = 0;

        // Below a page's last line there is at least its margin: no line is cut, none reaches into it.
        const int margin = qRound(page->document()->documentMargin());
        QCOMPARE(margin, PageBox::pageMargin(page->logicalDpiX()));
        const int textBottom = page->viewport()->height() - margin;
        int intoMargin = 0;
        QString firstIntoMargin;
        int overflowing = 0;
        QString firstOverflow;
        QString joined;
        joined.reserve(layout.text.size() + 1000);
        const QString footerTail = QStringLiteral("\r\n\r\n          ");
        for (size_t i = 0; i < layout.pages.size(); ++i) {
            const QString& pageText = layout.pages[i];
            // As QPlainTextEdit::setPlainText, without applying the (empty) insertion format to the
            // whole document again, which would only double the time.
            page->document()->setPlainText(pageText);
            if (page->verticalScrollBar()->maximum() != 0 && overflowing++ == 0)
                firstOverflow =
                    QStringLiteral("page %1 (%2): %3").arg(i + 1).arg(describeLines(*page), shown(pageText));
            QTextCursor end(page->document());
            end.movePosition(QTextCursor::End);
            const int lastLineBottom = page->cursorRect(end).bottom() + 1;
            if (lastLineBottom > textBottom && intoMargin++ == 0)
                firstIntoMargin = QStringLiteral("page %1 ends at %2 of %3: %4")
                                      .arg(i + 1)
                                      .arg(lastLineBottom)
                                      .arg(textBottom)
                                      .arg(shown(pageText));
            const bool closing = i + 1 == layout.pages.size();
            const QString footer = footerTail + QString::number(i + 1);
            QVERIFY(pageText.endsWith(footer));
            QStringView body = QStringView(pageText).chopped(footer.size());
            if (!closing) {
                QVERIFY(body.startsWith(u"\r\n"));
                body = body.mid(2);
            }
            // A page whose last line broke at a soft hyphen ends inside a word.
            if (body.endsWith(QChar(kSoftHyphen))) ++brokenAtSoftHyphens;
            joined += body;
        }
        // The measuring box breaks at soft hyphens, as the pages do (on the small page, whose box is
        // narrower than the books' wrapped lines).
        if (hyphenated && pageSize.width() < 300) QVERIFY(brokenAtSoftHyphens > 0);
        const QString overflow = QStringLiteral("%1 of %2 pages need scrolling, the first %3")
                                     .arg(overflowing)
                                     .arg(layout.pages.size())
                                     .arg(firstOverflow);
        QVERIFY2(overflowing == 0, qPrintable(overflow));
        QVERIFY2(intoMargin == 0,
                 qPrintable(QStringLiteral("%1 pages reach into the bottom margin, the first %2")
                                .arg(intoMargin)
                                .arg(firstIntoMargin)));

        // The closing page is padded with one or more line breaks.
        QVERIFY(joined.startsWith(layout.text));
        const QStringView padding = QStringView(joined).mid(layout.text.size());
        QVERIFY(!padding.isEmpty() && padding.size() % 2 == 0);
        QCOMPARE(padding.toString(), QStringLiteral("\r\n").repeated(padding.size() / 2));
    }

    // The reader's own window at the window sizes and in the fonts the pages have been checked in, in
    // every line spacing (its designed size, maximised on a 1600 x 1000 screen, its smallest size, odd
    // widths, and the page sizes above), on English and Chinese text: no page the window lays out reaches
    // into the bottom margin of its box, so no last line is cut.
    void pagesFitTheWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("pointSize");
        QTest::addColumn<int>("spacing");
        const QSize sizes[] = {QSize(toPixels(kDesignWidth), toPixels(kDesignHeight)),
                               QSize(1600, 1000),
                               QSize(toPixels(5500), toPixels(3500)),
                               QSize(1000, 700),
                               QSize(1001, 640),
                               QSize(1003, 655),
                               QSize(971, 739)};
        const std::pair<QString, qreal> fonts[] = {{designFamily(), 8.25},   {designFamily(), 12},
                                                   {"DejaVu Serif", 8.25},   {"DejaVu Serif", 12},
                                                   {"DejaVu Sans Mono", 10}, {"Liberation Serif", 12}};
        for (const int spacing : ReaderOptions::kLineSpacings)
            for (const QSize& size : sizes)
                for (const auto& [family, points] : fonts)
                    QTest::addRow("%dx%d, %s %g, spacing %d", size.width(), size.height(), qPrintable(family),
                                  points, spacing)
                        << size << family << points << spacing;
    }

    void pagesFitTheWindow() {
        SKIP_WITHOUT_CORPUS();
        QFETCH(QSize, window);
        QFETCH(QString, family);
        QFETCH(qreal, pointSize);
        QFETCH(int, spacing);
        ProgramDir dir;
        ScriptedPrompts prompts;
        auto main = startReader(prompts, window);
        QVERIFY(main);
        parts(*main).displayFont().apply(family, pointSize);
        parts(*main).options().setLineSpacing(spacing);
        const QString text = corpusBook("pg2600-war-and-peace.txt").mid(100000, 250000) +
                             QStringLiteral("\r\n") +
                             corpusBook("pg24264-hong-lou-meng.zh.txt").mid(20000, 60000);
        dir.write("book.txt", text.toUtf8());
        QVERIFY(parts(*main).opening().SuccessfullyOpenedFile(dir.path() + "book.txt", PlainTextKind));
        parts(*main).pages().LoadPageArray();
        const OpenBook& stateBook = parts(*main).book();
        QVERIFY(stateBook.PageCount() > 20);

        auto* page = main->findChild<PageBox*>(QStringLiteral("Page0"));
        QVERIFY(page->isVisible());
        const int margin = qRound(page->document()->documentMargin());
        QCOMPARE(margin, PageBox::pageMargin(page->logicalDpiX()));
        const int textBottom = page->viewport()->height() - margin;
        for (int i = 0; i < stateBook.PageCount(); ++i) {
            const QString& pageText = stateBook.Pages()[static_cast<size_t>(i)];
            page->document()->setPlainText(pageText);
            QTextCursor end(page->document());
            end.movePosition(QTextCursor::End);
            const int bottom = page->cursorRect(end).bottom() + 1;
            QVERIFY2(page->verticalScrollBar()->maximum() == 0 && bottom <= textBottom,
                     qPrintable(QStringLiteral("page %1 of %2 ends at %3 of %4 (%5): %6")
                                    .arg(i + 1)
                                    .arg(stateBook.PageCount())
                                    .arg(bottom)
                                    .arg(textBottom)
                                    .arg(describeLines(*page), shown(pageText))));
        }
        QVERIFY(prompts.verify().isEmpty());
    }
};

QTEST_MAIN(MeasuringBoxTest)
#include "measuring_box_test.moc"
