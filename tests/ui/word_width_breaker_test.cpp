// The line breaker that measures each word once against the one that lays out every line with
// QTextLayout (the reference): the same line starts and rooms on small paragraphs that take either
// road, and the same pages, string for string, for every book of the corpus in the reader's own
// window at the sizes and in the fonts its pages are checked in, with the line joining off and on.
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTest>
#include <vector>

#include "core/pages/line_joining.h"
#include "core/pages/page_layout.h"
#include "core/pages/threaded_page_layout.h"
#include "support/corpus.h"
#include "support/layout_hooks.h"
#include "support/program_dir.h"
#include "support/scripted_prompts.h"
#include "ui/base/design_sizes.h"
#include "ui/base/twips.h"
#include "ui/pages/book_pages.h"
#include "ui/pages/page_box.h"
#include "ui/pages/page_metrics.h"
#include "ui/pages/text_layout_box.h"
#include "ui/pages/text_layout_line_breaker.h"
#include "ui/pages/word_width_line_breaker.h"
#include "ui/shelf/display_font.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

QString designFamily() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(); }

QFont italicFont(const QString& family, qreal points) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setItalic(true);
    return font;
}

std::vector<BrokenLine> linesOf(LineBreaker& breaker, const QString& paragraph) {
    std::vector<BrokenLine> lines;
    breaker.start(paragraph);
    BrokenLine line;
    while (breaker.nextLine(line)) lines.push_back(line);
    breaker.finish();
    return lines;
}

QString describe(const std::vector<BrokenLine>& lines) {
    QStringList parts;
    for (const BrokenLine& line : lines) parts << QStringLiteral("%1:%2").arg(line.start).arg(line.room);
    return parts.join(u' ');
}

const char* const kBooks[] = {"pg2600-war-and-peace.txt", "pg2701-moby-dick.txt",
                              "pg2000-don-quijote.iso-8859-1.txt", "pg24264-hong-lou-meng.zh.txt",
                              "pg17989-monte-cristo-tome1.fr.txt"};

// The first page that differs, or an empty string.
QString firstDifference(const std::vector<QString>& pages, int count, const std::vector<QString>& reference,
                        int referenceCount) {
    for (int i = 0; i < std::min(count, referenceCount); ++i) {
        if (pages[size_t(i)] != reference[size_t(i)])
            return QStringLiteral("page %1 differs:\n%2\nreference:\n%3")
                .arg(i + 1)
                .arg(pages[size_t(i)].left(400), reference[size_t(i)].left(400));
    }
    if (count != referenceCount)
        return QStringLiteral("%1 pages, the reference %2").arg(count).arg(referenceCount);
    return {};
}

}  // namespace

class WordWidthBreakerTest : public QObject {
    Q_OBJECT

private slots:
    // Paragraphs of each kind, broken by both at widths that put many words near the edge: the
    // same lines; and the road each took.
    void smallParagraphsBreakAsQTextLayout_data() {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<bool>("fromWidths");
        const QString prose = QStringLiteral(
            "\"Well, Prince, so Genoa and Lucca are now just family estates of the Buonapartes. But I warn "
            "you, if you don't tell me that this means war--if you still try to defend the infamies and "
            "horrors perpetrated by that Antichrist--I really believe he is Antichrist--I will have nothing "
            "more to do with you.\" Fifty-five well-known (and ill-fated) men; 1812, 1,000.50 & \"quotes\" "
            "!");
        QTest::newRow("prose") << prose << true;
        QTest::newRow("no-break spaces")
            << QStringLiteral("Monsieur\u00A0Morrel a dit\u00A0: « non\u00A0! »") << true;
        QTest::newRow("double blanks")
            << QStringLiteral("Two  blanks   and  more.  Between  sentences.") << true;
        QTest::newRow("trailing blanks") << QStringLiteral("Ends with blanks     ") << true;
        QTest::newRow("tab") << QStringLiteral("A\ttab inside it") << false;
        QTest::newRow("soft hyphen") << QStringLiteral("extra\u00ADordinary things") << false;
        QTest::newRow("combining mark") << QStringLiteral("cafe\u0301 au lait") << false;
        QTest::newRow("right to left") << QStringLiteral("shalom \u05E9\u05DC\u05D5\u05DD friend") << false;
        QTest::newRow("Chinese") << QStringLiteral("\u7B2C\u4E00\u56DE \u7504\u58EB\u96B1\u5922\u5E7B")
                                 << false;
        QTest::newRow("Greek") << QStringLiteral("the word \u03BB\u03CC\u03B3\u03BF\u03C2 here") << false;
        QTest::newRow("signs alone") << QStringLiteral("* * * 1812 -- 1813") << false;
        QTest::newRow("leading blanks") << QStringLiteral("   indented line of text") << false;
        QTest::newRow("word wider than the line")
            << QStringLiteral("a %1 word").arg(QStringLiteral("Honorificabilitudinitatibus").repeated(3))
            << false;
        QTest::newRow("thin space") << QStringLiteral("a\u2009thin space") << false;
    }

    void smallParagraphsBreakAsQTextLayout() {
        QFETCH(QString, paragraph);
        QFETCH(bool, fromWidths);
        for (const QString& family :
             {designFamily(), QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans Mono")}) {
            const QFont font = italicFont(family, 8.25);
            bool anyFromWidths = false;
            for (int width = 60; width <= 400; width += 3) {
                TextLayoutLineBreaker reference(font, width, TextLayoutLineBreaker::plainTextOption(),
                                                TextLayoutLineBreaker::kPlainTextMargin);
                WordWidthLineBreaker breaker(font, width, TextLayoutLineBreaker::plainTextOption(),
                                             TextLayoutLineBreaker::kPlainTextMargin);
                const auto expected = linesOf(reference, paragraph);
                const auto lines = linesOf(breaker, paragraph);
                QVERIFY2(lines == expected, qPrintable(QStringLiteral("%1 at %2: %3, reference %4")
                                                           .arg(family)
                                                           .arg(width)
                                                           .arg(describe(lines), describe(expected))));
                QCOMPARE(breaker.paragraphsFromWidths() + breaker.paragraphsLaidOut(), qint64(1));
                if (!fromWidths) QCOMPARE(breaker.paragraphsFromWidths(), qint64(0));
                anyFromWidths = anyFromWidths || breaker.paragraphsFromWidths() > 0;
            }
            if (fromWidths) QVERIFY2(anyFromWidths, qPrintable(family));
        }
    }

    // A copy breaks as the original, on another thread, with the widths the original measured.
    void copiesBreakAlike() {
        const QFont font = italicFont(designFamily(), 8.25);
        WordWidthLineBreaker breaker(font, 200, TextLayoutLineBreaker::plainTextOption(),
                                     TextLayoutLineBreaker::kPlainTextMargin);
        const QString paragraph =
            QStringLiteral("The quick brown fox jumps over the lazy dog again and again.");
        const auto lines = linesOf(breaker, paragraph);
        QVERIFY(lines.size() > 1);
        std::unique_ptr<LineBreaker> copy = breaker.copy();
        std::vector<BrokenLine> copied;
        std::thread other([&] { copied = linesOf(*copy, paragraph); });
        other.join();
        QVERIFY(copied == lines);
        QCOMPARE(breaker.paragraphsFromWidths(), qint64(1));
    }

    // Every book of the corpus, in the reader's window at seven sizes and in six fonts, with the
    // line joining off and on: the threaded engine over the word-width breaker makes the pages the
    // threaded engine over QTextLayout makes. (The sizes in two halves, to run side by side.)
    void booksGiveTheSamePages_data() { windowsAndFonts(0, 4); }
    void booksGiveTheSamePages() {
        SKIP_WITHOUT_CORPUS();
        sameBookPages();
    }
    void booksGiveTheSamePagesInOddWindows_data() { windowsAndFonts(4, 7); }
    void booksGiveTheSamePagesInOddWindows() {
        SKIP_WITHOUT_CORPUS();
        sameBookPages();
    }

private:
    static void windowsAndFonts(int firstSize, int endSize) {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("pointSize");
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
        for (int i = firstSize; i < endSize; ++i)
            for (const auto& [family, points] : fonts)
                QTest::addRow("%dx%d, %s %g", sizes[i].width(), sizes[i].height(), qPrintable(family), points)
                    << sizes[i] << family << points;
    }

    static void sameBookPages() {
        QFETCH(QSize, window);
        QFETCH(QString, family);
        QFETCH(qreal, pointSize);
        ProgramDir dir;
        ScriptedPrompts prompts;
        auto main = startReader(prompts, window);
        QVERIFY(main);
        parts(*main).displayFont().apply(family, pointSize);
        auto* page = main->findChild<PageBox*>(QStringLiteral("Page0"));
        auto* measuring = main->findChild<PageBox*>(QStringLiteral("Page2"));
        QVERIFY(page && measuring);
        int linesPerPage = 0;
        QString spaces;
        parts(*main).pages().GetPageDim(linesPerPage, spaces);

        qint64 fromWidths = 0;
        for (const char* name : kBooks) {
            const QString book = textAsLaidOut(corpusBook(name));
            QVERIFY(book.size() > 100000);
            for (const bool joined : {false, true}) {
                const QString text = joined ? joinWrappedLines(book).text : book;
                TextLayoutBox referenceBox =
                    pageMeasuringBox(*measuring, *page, TextLayoutBox::Breaking::EveryLine);
                TextLayoutBox box = pageMeasuringBox(*measuring, *page, TextLayoutBox::Breaking::WordWidths);
                std::vector<QString> reference, pages;
                int referenceCount = 0, count = 0;
                NoHooks hooks;
                QString copy = text;
                QVERIFY(ThreadedPageLayoutEngine(referenceBox, reference, referenceCount)
                            .run(copy, linesPerPage, spaces, 0, hooks));
                copy = text;
                QVERIFY(
                    ThreadedPageLayoutEngine(box, pages, count).run(copy, linesPerPage, spaces, 0, hooks));
                const QString difference = firstDifference(pages, count, reference, referenceCount);
                QVERIFY2(
                    difference.isEmpty(),
                    qPrintable(QStringLiteral("%1%2: ").arg(name, joined ? " joined" : "") + difference));
                fromWidths += static_cast<const WordWidthLineBreaker&>(box.breaker()).paragraphsFromWidths();
            }
        }
        // The caller's own breaker took the fast road for some of its paragraphs.
        QVERIFY(fromWidths > 0);
    }
};

QTEST_MAIN(WordWidthBreakerTest)
#include "word_width_breaker_test.moc"
