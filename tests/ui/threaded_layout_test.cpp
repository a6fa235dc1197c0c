// The threaded layout engine against the single-thread engine, both over the QTextLayout measuring
// box, on the books of the corpus: the pages must be the same, string for string.
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>
#include <vector>

#include "core/pages/page_layout.h"
#include "core/pages/threaded_page_layout.h"
#include "support/corpus.h"
#include "support/layout_hooks.h"
#include "ui/pages/page_metrics.h"
#include "ui/pages/text_layout_box.h"

using namespace tomelet;
using tomelet::testing::corpusBook;
using tomelet::testing::RecordingHooks;

namespace {

const QString kSpaces(20, u' ');

QString designFamily() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(); }

const char* const kBooks[] = {"pg2600-war-and-peace.txt", "pg2701-moby-dick.txt",
                              "pg2000-don-quijote.iso-8859-1.txt", "pg24264-hong-lou-meng.zh.txt",
                              "pg17989-monte-cristo-tome1.fr.txt"};

// Paragraphs as single long lines, as books without hard line breaks have them: a line break
// inside a paragraph becomes a blank.
QString unwrapped(QString text) {
    text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\x01"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QChar(1), QStringLiteral("\r\n\r\n"));
    return text;
}

// The page boxes of the reader for a display font and a page size, and what the engines need of
// them: the measuring box's font and line width and the line budget.
struct PageSetup {
    QFont measuring;
    qreal lineWidth = 0;
    int linesPerPage = 0;
};

PageSetup pageSetup(const QString& family, qreal pointSize, QSize size) {
    QFont upright(family);
    upright.setPointSizeF(pointSize);
    QFont italic = upright;
    italic.setItalic(true);
    QPlainTextEdit page;
    page.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    page.setFont(upright);
    page.resize(size);
    QLabel label(QStringLiteral("ABCDE"));
    label.setFont(upright);
    return {measuringFont(italic, upright), pageLineWidth(page),
            pageLineBudget(page, label.sizeHint().height())};
}

struct Layout {
    std::vector<QString> pages;
    std::vector<std::pair<int, int>> made;
    int target = 0;
    bool finished = false;
    LineBreakStats stats;
};

// `threads` 0: the single-thread engine.
Layout layOut(const PageSetup& setup, const QString& source, int threads, qint64 bookmark = 0) {
    TextLayoutBox box(setup.measuring, setup.lineWidth);
    Layout layout;
    int pageCount = 0;
    QString text = source;
    RecordingHooks hooks;
    if (threads == 0) {
        PageLayoutEngine engine(box, layout.pages, pageCount);
        layout.finished = engine.run(text, setup.linesPerPage, kSpaces, bookmark, hooks);
        layout.target = engine.targetPage();
    } else {
        ThreadedPageLayoutEngine engine(box, layout.pages, pageCount, threads);
        layout.finished = engine.run(text, setup.linesPerPage, kSpaces, bookmark, hooks);
        layout.target = engine.targetPage();
        layout.stats = engine.lastStats();
    }
    layout.made = std::move(hooks.made);
    return layout;
}

QString shown(QString s) {
    if (s.size() > 300) s = s.left(300) + "...";
    return s.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}

// The first page that differs, or an empty string.
QString firstDifference(const Layout& threaded, const Layout& single) {
    const size_t common = std::min(threaded.pages.size(), single.pages.size());
    for (size_t i = 0; i < common; ++i) {
        if (threaded.pages[i] != single.pages[i])
            return QStringLiteral("page %1 differs\nthreaded: %2\nsingle:   %3")
                .arg(i + 1)
                .arg(shown(threaded.pages[i]), shown(single.pages[i]));
    }
    if (threaded.pages.size() != single.pages.size())
        return QStringLiteral("%1 pages threaded, %2 single")
            .arg(threaded.pages.size())
            .arg(single.pages.size());
    if (threaded.made != single.made) return QStringLiteral("the pages were reported otherwise");
    if (threaded.target != single.target) return QStringLiteral("another bookmark page");
    return {};
}

}  // namespace

class ThreadedLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!testing::corpusIsPresent()) return;
        for (const char* name : kBooks) QVERIFY2(corpusBook(name).size() > 500000, name);
        for (const char* family : {"DejaVu Serif", "DejaVu Sans Mono"})
            QVERIFY2(QFontDatabase::families().contains(family), family);
    }

    // Three faces, two sizes, two page sizes; in each, a stretch of every book of the corpus, some
    // as they are (short hard-wrapped lines) and some unwrapped (paragraphs of thousands of
    // characters, many of them across the pieces the text is fed in).
    void booksGiveTheSamePages_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("pointSize");
        QTest::addColumn<QSize>("pageSize");
        for (const QString& family :
             {designFamily(), QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans Mono")})
            for (qreal size : {8.25, 12.0})
                for (const QSize& page : {QSize(236, 330), QSize(472, 655)})
                    QTest::addRow("%s %.2f, %dx%d", qPrintable(family), size, page.width(), page.height())
                        << family << size << page;
    }

    void booksGiveTheSamePages() {
        SKIP_WITHOUT_CORPUS();
        QFETCH(QString, family);
        QFETCH(qreal, pointSize);
        QFETCH(QSize, pageSize);
        const PageSetup setup = pageSetup(family, pointSize, pageSize);
        const int row = QTest::currentDataTag() ? int(qHash(QString(QTest::currentDataTag())) % 2) : 0;
        int bookIndex = 0;
        qint64 fromWorkers = 0;
        for (const char* name : kBooks) {
            const QString& whole = corpusBook(name);
            const qsizetype from = (whole.size() / 7) * (bookIndex % 4);
            QString text = whole.mid(from, 250000);
            if ((bookIndex + row) % 2 == 1) text = unwrapped(text);
            ++bookIndex;
            const Layout single = layOut(setup, text, 0);
            QVERIFY(single.finished);
            QVERIFY(single.pages.size() > 40);
            for (int threads : {3, 8}) {
                const Layout threaded = layOut(setup, text, threads);
                const QString difference = firstDifference(threaded, single);
                QVERIFY2(difference.isEmpty(),
                         qPrintable(QStringLiteral("%1, %2 threads: ").arg(name).arg(threads) + difference));
                fromWorkers += threaded.stats.paragraphsFromWorkers;
            }
        }
        // The workers' lines were used (how many depends on how the threads were scheduled).
        QVERIFY(fromWorkers > 0);
    }

    // A bookmark is found on the same page, in the middle of a book and beyond its end.
    void bookmarksFallOnTheSamePage() {
        SKIP_WITHOUT_CORPUS();
        const PageSetup setup = pageSetup(designFamily(), 8.25, QSize(472, 655));
        const QString text = corpusBook("pg2701-moby-dick.txt");
        const Layout plain = layOut(setup, text, 0);
        qint64 middle = 0;
        for (size_t i = 0; i < plain.pages.size() / 2; ++i) middle += plain.pages[i].size();
        for (qint64 bookmark : {middle + 11, middle * 3}) {
            const Layout single = layOut(setup, text, 0, bookmark);
            const Layout threaded = layOut(setup, text, 8, bookmark);
            QVERIFY(single.target > 0);
            QVERIFY2(firstDifference(threaded, single).isEmpty(),
                     qPrintable(firstDifference(threaded, single)));
        }
    }

    // A text of one paragraph of over 5 MB (no line break at all) lays out with the same pages; it
    // is the caller's to break, piece by piece, and the caller never waits for a worker on it.
    void oneHugeParagraph() {
        SKIP_WITHOUT_CORPUS();
        const PageSetup setup = pageSetup(designFamily(), 8.25, QSize(472, 655));
        QString text;
        for (const char* name :
             {"pg2600-war-and-peace.txt", "pg2701-moby-dick.txt", "pg2000-don-quijote.iso-8859-1.txt"})
            text += corpusBook(name);
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.remove(u'\r').replace(u'\n', u' ');
        text.truncate(5 * 1024 * 1024 / 2);
        QVERIFY(text.size() * 2 >= 5 * 1024 * 1024 - 2);
        const Layout single = layOut(setup, text, 0);
        const Layout threaded = layOut(setup, text, 8);
        QVERIFY2(firstDifference(threaded, single).isEmpty(), qPrintable(firstDifference(threaded, single)));
        QCOMPARE(threaded.stats.waits, 0);
        QCOMPARE(threaded.stats.paragraphsFromWorkers, qint64(0));
    }

    // A layout stopped by its hooks (a resize, a font change) leaves nothing to the next one on the
    // same engine and box: the next book's pages are its own.
    void aStoppedLayoutLeavesNothingToTheNext() {
        SKIP_WITHOUT_CORPUS();
        const PageSetup setup = pageSetup(QStringLiteral("DejaVu Serif"), 8.25, QSize(472, 655));
        TextLayoutBox box(setup.measuring, setup.lineWidth);
        std::vector<QString> pages;
        int pageCount = 0;
        ThreadedPageLayoutEngine engine(box, pages, pageCount, 8);
        RecordingHooks stopping;
        stopping.stopAfterPages = 25;
        QString first = corpusBook("pg2600-war-and-peace.txt");
        QVERIFY(!engine.run(first, setup.linesPerPage, kSpaces, 0, stopping));

        const QString second = unwrapped(corpusBook("pg17989-monte-cristo-tome1.fr.txt"));
        QString text = second;
        RecordingHooks hooks;
        QVERIFY(engine.run(text, setup.linesPerPage, kSpaces, 0, hooks));
        Layout threaded;
        threaded.pages = pages;
        threaded.made = hooks.made;
        threaded.target = engine.targetPage();
        const Layout single = layOut(setup, second, 0);
        QVERIFY2(firstDifference(threaded, single).isEmpty(), qPrintable(firstDifference(threaded, single)));
    }
};

QTEST_MAIN(ThreadedLayoutTest)
#include "threaded_layout_test.moc"
