// The line breaker that measures each word once against the one that lays out every line with
// QTextLayout (the reference): the same line starts and rooms on small paragraphs that take either
// road; the same lines for every paragraph of every book of the corpus in the reader's own window at
// the sizes and in the fonts its pages are checked in, with the line joining off and on; and the
// same pages, string for string, in whole layouts at a few of them.
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QTextBoundaryFinder>
#include <mutex>
#include <thread>
#include <vector>

#include "core/pages/line_joining.h"
#include "core/pages/page_layout.h"
#include "core/pages/threaded_page_layout.h"
#include "support/corpus.h"
#include "support/exhaustive.h"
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

    // The plain scan of break opportunities against QTextBoundaryFinder: every string of up to four
    // characters of an alphabet of each kind the scan knows (and some it must refuse), and longer
    // random ones. Where the scan answers, it finds every break QTextBoundaryFinder finds, and no
    // other; and it answers for plain prose.
    void plainBreaksAgreeWithTheFullRules() {
        const QString alphabet = QStringLiteral("aZ\u00E91,.;:'\"\u2018\u2019\u201C\u201D!?- \u00A0(");
        const auto check = [&](const QString& text) {
            std::vector<char> breaks;
            if (!WordWidthLineBreaker::plainBreaks(text, breaks)) return false;
            std::vector<char> expected(static_cast<size_t>(text.size()) + 1, 0);
            QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
            for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size();
                 at = finder.toNextBoundary())
                expected[static_cast<size_t>(at)] = 1;
            for (qsizetype at = 1; at < text.size(); ++at) {
                const bool afterBlanks = text[at - 1] == u' ' && text[at] != u' ';
                const bool found = breaks[static_cast<size_t>(at)] || afterBlanks;
                if (found != bool(expected[static_cast<size_t>(at)])) {
                    qWarning("\"%s\" at %lld: plain %d, QTextBoundaryFinder %d", qPrintable(text),
                             static_cast<long long>(at), found, int(expected[static_cast<size_t>(at)]));
                    return true;
                }
            }
            return false;
        };
        int differences = 0;
        int answered = 0;
        const qsizetype n = alphabet.size();
        for (int length = 1; length <= 4; ++length) {
            qsizetype count = 1;
            for (int i = 0; i < length; ++i) count *= n;
            for (qsizetype code = 0; code < count; ++code) {
                QString text;
                for (qsizetype rest = code, i = 0; i < length; ++i, rest /= n) text += alphabet[rest % n];
                std::vector<char> breaks;
                answered += WordWidthLineBreaker::plainBreaks(text, breaks);
                differences += check(text);
            }
        }
        quint32 state = 12345;
        for (int round = 0; round < 20000; ++round) {
            QString text;
            for (int i = 0; i < 16; ++i) {
                state = state * 1664525u + 1013904223u;
                text += alphabet[(state >> 16) % n];
            }
            differences += check(text);
        }
        QCOMPARE(differences, 0);
        QVERIFY(answered > 1000);
        std::vector<char> breaks;
        QVERIFY(WordWidthLineBreaker::plainBreaks(
            QStringLiteral("\"Well, Prince, so Genoa--and in 1812 all things!\" he said; 'no.'"), breaks));
        QVERIFY(WordWidthLineBreaker::plainBreaks(
            QStringLiteral("\u201CWell, it\u2019s all things!\u201D he said; \u2018no.\u2019"), breaks));
    }

    // Paragraphs given at once, as a worker gives a chunk of the text: each breaks as QTextLayout
    // breaks it, those of plain prose from the words measured together, the others laid out; a
    // paragraph that is not the next one given (a copy of its text, or one out of order) is
    // broken on its own, as are those after it.
    void preparedParagraphsBreakAsQTextLayout() {
        const QString text = QStringLiteral(
            "\"Well, Prince, so Genoa and Lucca are now just family estates of the Buonapartes.\r\n"
            "\r\n"
            "But I warn you, if you don't tell me that this means war--if you still try to defend the "
            "infamies\r\n"
            "A\ttab inside it, and more words after the tab to break.\n"
            "Monsieur\u00A0Morrel a dit\u00A0: \u00AB non\u00A0! \u00BB and other words\u2029"
            "Two  blanks   and  more.  Between  sentences, fifty-five (and ill-fated) men.\r"
            "Ends with blanks     \n"
            "the word \u03BB\u03CC\u03B3\u03BF\u03C2 here and there, again and again");
        std::vector<QStringView> paragraphs;
        for (qsizetype at = 0, end = 0; at <= text.size(); at = end + 1) {
            end = at;
            while (end < text.size() && !isParagraphBreak(text[end])) ++end;
            if (end > at) paragraphs.push_back(QStringView(text).mid(at, end - at));
        }
        QCOMPARE(paragraphs.size(), size_t(7));
        const auto shared = [](QStringView paragraph) {
            return QString::fromRawData(paragraph.data(), paragraph.size());
        };
        for (const QString& family : {designFamily(), QStringLiteral("DejaVu Serif")}) {
            const QFont font = italicFont(family, 8.25);
            for (int width = 60; width <= 400; width += 7) {
                TextLayoutLineBreaker reference(font, width, TextLayoutLineBreaker::plainTextOption(),
                                                TextLayoutLineBreaker::kPlainTextMargin);
                WordWidthLineBreaker breaker(font, width, TextLayoutLineBreaker::plainTextOption(),
                                             TextLayoutLineBreaker::kPlainTextMargin);
                const auto check = [&](const QString& paragraph, const char* road) {
                    const auto expected = linesOf(reference, paragraph);
                    const auto lines = linesOf(breaker, paragraph);
                    QVERIFY2(lines == expected,
                             qPrintable(QStringLiteral("%1 at %2, %3: \"%4\": %5, reference %6")
                                            .arg(family)
                                            .arg(width)
                                            .arg(QLatin1String(road), paragraph.left(40), describe(lines),
                                                 describe(expected))));
                };
                breaker.prepare(text);
                for (const QStringView paragraph : paragraphs) check(shared(paragraph), "prepared");
                const qint64 prepared = breaker.paragraphsPrepared();
                // The tab and the Greek word are laid out; long lines of prose at narrow widths
                // too, where a word does not fit a line.
                if (width >= 200) QVERIFY2(prepared >= 4, qPrintable(QString::number(width)));
                QVERIFY(prepared <= breaker.paragraphsFromWidths());

                // Out of order: the third first, then the rest from the first on.
                breaker.prepare(text);
                check(shared(paragraphs[2]), "out of order");
                for (const QStringView paragraph : paragraphs) check(shared(paragraph), "after");
                // A copy of the next paragraph's text is not the paragraph given.
                breaker.prepare(text);
                check(paragraphs[0].toString(), "copied");
                QCOMPARE(breaker.paragraphsPrepared(), prepared);
                if (QTest::currentTestFailed()) return;
            }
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

    // A copy for the same thread, used beside the original (as the caller's helper is), breaks as
    // the original does, for either breaker, and the word widths' copy shares the words learnt.
    void copiesForThisThreadBreakAlike_data() {
        QTest::addColumn<bool>("wordWidths");
        QTest::addColumn<int>("width");
        QTest::newRow("word widths, narrow") << true << 90;
        QTest::newRow("word widths, wide") << true << 260;
        QTest::newRow("every line, narrow") << false << 90;
        QTest::newRow("every line, wide") << false << 260;
    }
    void copiesForThisThreadBreakAlike() {
        QFETCH(bool, wordWidths);
        QFETCH(int, width);
        const QFont font = italicFont(designFamily(), 8.25);
        const QTextOption option = TextLayoutLineBreaker::plainTextOption();
        TextLayoutLineBreaker reference(font, width, option, TextLayoutLineBreaker::kPlainTextMargin);
        std::unique_ptr<LineBreaker> original;
        if (wordWidths)
            original = std::make_unique<WordWidthLineBreaker>(font, width, option,
                                                              TextLayoutLineBreaker::kPlainTextMargin);
        else
            original = std::make_unique<TextLayoutLineBreaker>(font, width, option,
                                                               TextLayoutLineBreaker::kPlainTextMargin);
        const QString first = QStringLiteral("The quick brown fox jumps over the lazy dog again and again.");
        const QString second =
            QStringLiteral("Again the lazy dog, and the quick fox over it: \u201Cagain!\u201D said he.");
        QVERIFY(linesOf(*original, first) == linesOf(reference, first));
        std::unique_ptr<LineBreaker> copy = original->copyForThisThread();
        QCOMPARE(copy->emptyLineRoom(), original->emptyLineRoom());
        for (const QString& paragraph : {first, second}) {
            const auto expected = linesOf(reference, paragraph);
            QVERIFY(expected.size() > 1);
            const auto copied = linesOf(*copy, paragraph);
            QVERIFY2(copied == expected,
                     qPrintable(describe(copied) + QStringLiteral(", reference ") + describe(expected)));
            QVERIFY(linesOf(*original, paragraph) == expected);
        }
        if (wordWidths) {
            const auto& words = static_cast<const WordWidthLineBreaker&>(*copy);
            QCOMPARE(words.paragraphsFromWidths(), qint64(2));
        }
    }

    // Copies on many threads at once, learning words from one another as they go: each breaks every
    // paragraph as QTextLayout does.
    void copiesLearnTogetherInThreads() {
        const QFont font = italicFont(designFamily(), 8.25);
        WordWidthLineBreaker breaker(font, 180, TextLayoutLineBreaker::plainTextOption(),
                                     TextLayoutLineBreaker::kPlainTextMargin);
        TextLayoutLineBreaker reference(font, 180, TextLayoutLineBreaker::plainTextOption(),
                                        TextLayoutLineBreaker::kPlainTextMargin);
        // Words each thread meets first and words all of them meet.
        std::vector<QString> paragraphs;
        for (int i = 0; i < 400; ++i)
            paragraphs.push_back(QStringLiteral("The word%1 and its neighbours word%2, quite-common words, "
                                                "come again; \"so\" they say of word%3 in %4!")
                                     .arg(i)
                                     .arg(i * 7 % 53)
                                     .arg(i % 11)
                                     .arg(1800 + i));
        std::vector<std::vector<BrokenLine>> expected;
        for (const QString& paragraph : paragraphs) expected.push_back(linesOf(reference, paragraph));
        // Every paragraph also in one text, for the threads that are given their paragraphs at once.
        QString text;
        std::vector<std::pair<qsizetype, qsizetype>> inText;
        for (const QString& paragraph : paragraphs) {
            inText.emplace_back(text.size(), paragraph.size());
            text += paragraph + u'\n';
        }
        constexpr int kThreads = 8;
        std::vector<std::unique_ptr<LineBreaker>> copies;
        for (int t = 0; t < kThreads; ++t) copies.push_back(breaker.copy());
        std::vector<int> differences(kThreads, 0);
        std::vector<std::thread> running;
        for (int t = 0; t < kThreads; ++t) {
            running.emplace_back([&, t] {
                LineBreaker& copy = *copies[size_t(t)];
                const size_t first = size_t(t) * 37 % paragraphs.size();
                if (t % 2 == 0) {
                    for (size_t i = 0; i < paragraphs.size(); ++i) {
                        const size_t p = (i + first) % paragraphs.size();
                        differences[size_t(t)] += linesOf(copy, paragraphs[p]) != expected[p];
                    }
                    return;
                }
                // In runs of ten paragraphs given at once.
                for (size_t run = first; run < first + paragraphs.size(); run += 10) {
                    const size_t begin = run % paragraphs.size();
                    const size_t end = std::min(begin + 10, paragraphs.size());
                    const qsizetype from = inText[begin].first;
                    const qsizetype to = inText[end - 1].first + inText[end - 1].second;
                    copy.prepare(QStringView(text).mid(from, to - from));
                    for (size_t p = begin; p < end; ++p) {
                        const QString paragraph =
                            QString::fromRawData(text.constData() + inText[p].first, inText[p].second);
                        differences[size_t(t)] += linesOf(copy, paragraph) != expected[p];
                    }
                }
            });
        }
        for (std::thread& thread : running) thread.join();
        qint64 fromWidths = 0, prepared = 0;
        for (int t = 0; t < kThreads; ++t) {
            QCOMPARE(differences[size_t(t)], 0);
            const auto& copy = static_cast<const WordWidthLineBreaker&>(*copies[size_t(t)]);
            fromWidths += copy.paragraphsFromWidths();
            prepared += copy.paragraphsPrepared();
        }
        QVERIFY(fromWidths > prepared);
        QVERIFY(prepared > 0);
    }

    // Every book of the corpus, in the reader's window at seven sizes and in six fonts, with the
    // line joining off and on: each paragraph broken by the word-width breaker has the lines it has
    // from QTextLayout, in the measuring box the window makes for its pages (sizes whose box is
    // the same are broken once).
    void booksBreakAsQTextLayout_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("pointSize");
        for (const auto& [family, points] : fonts())
            QTest::addRow("%s %g", qPrintable(family), points) << family << points;
    }
    void booksBreakAsQTextLayout() {
        EXHAUSTIVE_TEST();
        SKIP_WITHOUT_CORPUS();
        QFETCH(QString, family);
        QFETCH(qreal, pointSize);
        std::vector<QString> texts;
        for (const char* name : kBooks) {
            const QString book = textAsLaidOut(corpusBook(name));
            QVERIFY(book.size() > 100000);
            texts.push_back(book);
            texts.push_back(joinWrappedLines(book).text);
        }
        QSet<QString> boxesSeen;
        qint64 fromWidths = 0, prepared = 0;
        for (const QSize& window : windowSizes()) {
            ProgramDir dir;
            ScriptedPrompts prompts;
            auto main = startReader(prompts, window);
            QVERIFY(main);
            parts(*main).displayFont().apply(family, pointSize);
            auto* page = main->findChild<PageBox*>(QStringLiteral("Page0"));
            auto* measuring = main->findChild<PageBox*>(QStringLiteral("Page2"));
            QVERIFY(page && measuring);
            const QString boxKey = QStringLiteral("%1 %2 %3")
                                       .arg(measuringFont(measuring->font(), page->font()).toString())
                                       .arg(pageLineWidth(*measuring))
                                       .arg(measuring->document()->documentMargin());
            if (boxesSeen.contains(boxKey)) continue;
            boxesSeen.insert(boxKey);
            const TextLayoutBox referenceBox =
                pageMeasuringBox(*measuring, *page, TextLayoutBox::Breaking::EveryLine);
            const TextLayoutBox box =
                pageMeasuringBox(*measuring, *page, TextLayoutBox::Breaking::WordWidths);
            const TextLayoutBox preparedBox =
                pageMeasuringBox(*measuring, *page, TextLayoutBox::Breaking::WordWidths);
            for (size_t t = 0; t < texts.size(); ++t) {
                const QString difference =
                    firstParagraphDifference(referenceBox.breaker(), box.breaker(), preparedBox.breaker(),
                                             texts[t], fromWidths, prepared);
                QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("%1%2 in %3x%4: ")
                                                              .arg(kBooks[t / 2], t % 2 ? " joined" : "")
                                                              .arg(window.width())
                                                              .arg(window.height()) +
                                                          difference));
            }
        }
        // Many paragraphs took the fast roads.
        QVERIFY(fromWidths > 0);
        QVERIFY(prepared > 0);
    }

    // Whole layouts in the reader's window, page string for page string, at two sizes in two fonts:
    // the threaded engine over the word-width breaker makes the pages the threaded engine over
    // QTextLayout makes, for every book with the line joining off and on.
    void booksGiveTheSamePages_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("pointSize");
        const std::vector<QSize> sizes = windowSizes();
        const auto allFonts = fonts();
        for (const QSize& size : {sizes.front(), sizes[4]})
            for (const auto& [family, points] : {allFonts.front(), allFonts[3]})
                QTest::addRow("%dx%d, %s %g", size.width(), size.height(), qPrintable(family), points)
                    << size << family << points;
    }
    void booksGiveTheSamePages() {
        EXHAUSTIVE_TEST();
        SKIP_WITHOUT_CORPUS();
        sameBookPages();
    }

private:
    static std::vector<QSize> windowSizes() {
        return {QSize(toPixels(kDesignWidth), toPixels(kDesignHeight)),
                QSize(1600, 1000),
                QSize(toPixels(5500), toPixels(3500)),
                QSize(1000, 700),
                QSize(1001, 640),
                QSize(1003, 655),
                QSize(971, 739)};
    }
    static std::vector<std::pair<QString, qreal>> fonts() {
        return {{designFamily(), 8.25}, {designFamily(), 12},     {"DejaVu Serif", 8.25},
                {"DejaVu Serif", 12},   {"DejaVu Sans Mono", 10}, {"Liberation Serif", 12}};
    }

    // Breaks every paragraph of `text` with copies of the breakers, on every core, and names the
    // first paragraph whose lines differ (or gives an empty string): the reference and `words`
    // break each paragraph alone; copies of `prepared` (a word-width breaker that shares nothing
    // with `words`) are given the paragraphs of a block at once, as the layout's workers give
    // them. Adds the paragraphs the word-width copies broke from the advances to `fromWidths`,
    // those broken when prepared to `preparedCount`.
    static QString firstParagraphDifference(const LineBreaker& reference, const LineBreaker& words,
                                            const LineBreaker& prepared, const QString& text,
                                            qint64& fromWidths, qint64& preparedCount) {
        std::vector<std::pair<qsizetype, qsizetype>> paragraphs;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !isParagraphBreak(text[i])) continue;
            if (i > start) paragraphs.emplace_back(start, i - start);
            if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
        const int threads = layoutThreadCount();
        constexpr size_t kBlock = 64;
        std::vector<std::unique_ptr<LineBreaker>> referenceCopies, wordCopies, preparedCopies;
        for (int t = 0; t < threads; ++t) {
            referenceCopies.push_back(reference.copy());
            wordCopies.push_back(words.copy());
            preparedCopies.push_back(prepared.copy());
        }
        std::mutex mutex;
        size_t first = paragraphs.size();
        QString difference;
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t) {
            running.emplace_back([&, t] {
                const size_t stride = size_t(threads) * kBlock;
                for (size_t block = size_t(t) * kBlock; block < paragraphs.size(); block += stride) {
                    const size_t end = std::min(paragraphs.size(), block + kBlock);
                    const qsizetype from = paragraphs[block].first;
                    const qsizetype to = paragraphs[end - 1].first + paragraphs[end - 1].second;
                    preparedCopies[size_t(t)]->prepare(QStringView(text).mid(from, to - from));
                    for (size_t p = block; p < end; ++p) {
                        const QString paragraph = text.mid(paragraphs[p].first, paragraphs[p].second);
                        const QString inText = QString::fromRawData(text.constData() + paragraphs[p].first,
                                                                    paragraphs[p].second);
                        const auto expected = linesOf(*referenceCopies[size_t(t)], paragraph);
                        const auto lines = linesOf(*wordCopies[size_t(t)], paragraph);
                        const auto preparedLines = linesOf(*preparedCopies[size_t(t)], inText);
                        if (lines == expected && preparedLines == expected) continue;
                        std::lock_guard lock(mutex);
                        if (p < first) {
                            first = p;
                            difference =
                                QStringLiteral("paragraph %1 (\"%2\"): %3, prepared %4, reference %5")
                                    .arg(p)
                                    .arg(paragraph.left(200), describe(lines), describe(preparedLines),
                                         describe(expected));
                        }
                        return;
                    }
                }
            });
        }
        for (std::thread& thread : running) thread.join();
        for (const auto& copy : wordCopies)
            fromWidths += static_cast<const WordWidthLineBreaker&>(*copy).paragraphsFromWidths();
        for (const auto& copy : preparedCopies)
            preparedCount += static_cast<const WordWidthLineBreaker&>(*copy).paragraphsPrepared();
        return difference;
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
