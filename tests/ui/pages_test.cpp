// Laying a book out in the real window: the page strings, the label, the arrows and the slider as
// the layout goes, turning pages while it runs, and a second layout asked for in the middle.
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "core/pages/page_layout.h"
#include "support/program_dir.h"
#include "support/scripted_prompts.h"
#include "ui/opening/book_opening.h"
#include "ui/pages/book_pages.h"
#include "ui/pages/turn_arrow.h"
#include "ui/shelf/display_font.h"
#include "ui/shell/book_main.h"
#include "ui/shell/rich_text_control.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

QString numberedLines(int count) {
    QString text;
    for (int i = 0; i < count; ++i) text += QStringLiteral("Line %1\r\n").arg(i);
    return text;
}

struct Reader {
    ProgramDir dir;
    std::unique_ptr<BookMain> main;

    explicit Reader(ScriptedPrompts& prompts, QSize size = QSize(1000, 700))
        : main(startReader(prompts, size)) {}

    // Opens `text` as a plain-text book and lays it out.
    void open(const QString& text, const QString& name = "book.txt") {
        dir.write(name, text.toUtf8());
        QVERIFY(main->opening().SuccessfullyOpenedFile(dir.path() + name, PlainTextKind));
        main->state().CurrentFile = dir.path() + name;
        main->opening().ModifyUserInterface(ChangeWhat::NameInCaption, dir.path() + name);
        main->pages().LoadPageArray();
    }
    QPlainTextEdit* page(int i) const { return main->findChild<QPlainTextEdit*>(QString("Page%1").arg(i)); }
    QLabel* label() const { return main->findChild<QLabel*>("PageLabel"); }
    QWidget* widget(const char* name) const { return main->findChild<QWidget*>(name); }
    ReaderState& state() const { return main->state(); }
    QString spaces() const {
        const QString& first = state().Pages.front();
        const qsizetype end = first.lastIndexOf("\r\n\r\n") + 4;
        return first.mid(end, first.size() - end - 1);
    }
};

}  // namespace

class PagesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        QVERIFY2(m_prompts.verify().isEmpty(), qPrintable(m_prompts.verify().join("; ")));
        m_prompts.clear();
    }

    void emptyTextGivesOnePageWithoutArrowsOrSlider() {
        Reader r(m_prompts);
        r.open("");
        const ReaderState& s = r.state();
        QCOMPARE(s.PageCount, 1);
        const QString expected = QString("\r\n").repeated(s.LinesPerPage) + "\r\n\r\n" + r.spaces() + "1";
        QCOMPARE(s.Pages[0], expected);
        QCOMPARE(r.label()->text(), QString("1 of 1"));
        QVERIFY(r.label()->isVisible());  // visible since start-up
        QVERIFY(!r.widget("TurnPage0")->isVisible());
        QVERIFY(!r.widget("TurnPage1")->isVisible());
        QVERIFY(!r.widget("PageSlider")->isVisible());
        QVERIFY(r.page(1)->toPlainText().isEmpty());
    }

    void spaceStringIsTheFewestBlanksMakingTenHalfAPageWide() {
        Reader r(m_prompts);
        r.open("x");
        const QString spaces = r.spaces();
        QVERIFY(!spaces.isEmpty());
        QVERIFY(!spaces.contains(QRegularExpression("[^ ]")));
        const QFontMetricsF m(r.widget("WidthTestLabel")->font());
        const double half = r.page(0)->width() / 2.0;
        QVERIFY(m.horizontalAdvance("10" + spaces) >= half);
        QVERIFY(m.horizontalAdvance("10" + spaces.left(spaces.size() - 1)) < half);
    }

    void onePageAndTwoPageBooks() {
        Reader r(m_prompts);
        r.open(numberedLines(3));
        QCOMPARE(r.state().PageCount, 1);
        QVERIFY(r.page(0)->toPlainText().startsWith("Line 0"));
        QVERIFY(r.page(1)->toPlainText().isEmpty());

        const int lines = r.state().LinesPerPage;
        r.open(numberedLines(lines + 3));
        QCOMPARE(r.state().PageCount, 2);
        QCOMPARE(r.state().CurrentPage, 1);
        QVERIFY(r.state().Pages[0].startsWith("\r\nLine 0\r\n"));
        QVERIFY(r.state().Pages[1].startsWith(QString("Line %1").arg(lines - 1)));
        QVERIFY(r.state().Pages[1].endsWith(r.spaces() + "2"));
        QVERIFY(!r.widget("PageSlider")->isVisible());
        QVERIFY(!r.widget("TurnPage1")->isVisible());
        QCOMPARE(r.label()->text(), QString("1 of 2"));
    }

    void pagesHoldTheBudgetLessOneLinesAndTheFooter() {
        Reader r(m_prompts);
        r.open(numberedLines(500));
        const ReaderState& s = r.state();
        QVERIFY(s.PageCount > 3);
        for (int i = 0; i + 1 < s.PageCount; ++i) {
            const QString& p = s.Pages[static_cast<size_t>(i)];
            QVERIFY(p.startsWith("\r\nLine "));
            QVERIFY(p.endsWith("\r\n\r\n\r\n" + r.spaces() + QString::number(i + 1)));
            QCOMPARE(p.count("\r\n"), (s.LinesPerPage - 1) + 3);
        }
        QVERIFY(!s.Pages.back().startsWith("\r\n"));
        QVERIFY(r.widget("PageSlider")->isVisible());
        QVERIFY(!r.widget("TurnPage0")->isVisible());
        QVERIFY(r.widget("TurnPage1")->isVisible());
        QCOMPARE(r.label()->text(), QString("1 of %1").arg(s.PageCount));
        // Every stored page fits its box without scrolling.
        for (int i = 0; i < s.PageCount; i += 2) {
            r.main->pages().DisplayPages(i + 1);
            QCOMPARE(r.page(0)->verticalScrollBar()->maximum(), 0);
        }
    }

    void arrowsFollowTheSpreadAndTurnIt() {
        Reader r(m_prompts);
        r.open(numberedLines(400));
        const int count = r.state().PageCount;
        QVERIFY(count >= 6);
        QTest::mouseClick(r.widget("TurnPage1"), Qt::LeftButton);
        QCOMPARE(r.state().CurrentPage, 3);
        QVERIFY(r.widget("TurnPage0")->isVisible());
        QCOMPARE(r.page(0)->toPlainText(), QString(r.state().Pages[2]).replace("\r\n", "\n"));
        QCOMPARE(r.label()->text(), QString("3 of %1").arg(count));
        QTest::mouseClick(r.widget("TurnPage0"), Qt::LeftButton);
        QCOMPARE(r.state().CurrentPage, 1);
        QVERIFY(!r.widget("TurnPage0")->isVisible());
        const int last = count % 2 ? count : count - 1;
        r.main->pages().DisplayPages(last);
        QVERIFY(!r.widget("TurnPage1")->isVisible());
        r.main->pages().DisplayPages(0);  // ignored
        QCOMPARE(r.state().CurrentPage, last);
    }

    void arrowsTurnPagesWhileTheLayoutRuns() {
        Reader r(m_prompts);
        QString text;
        for (int i = 0; i < 30000; ++i) text += QStringLiteral("Line %1 of a long book\r\n").arg(i);
        r.dir.write("long.txt", text.toUtf8());
        QVERIFY(r.main->opening().SuccessfullyOpenedFile(r.dir.path() + "long.txt", PlainTextKind));
        int seenDuring = 0;
        bool clicked = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!r.main->pages().layoutRunning()) return;
            if (!clicked && r.state().PageCount > 6 && r.widget("TurnPage1")->isVisible()) {
                QTest::mouseClick(r.widget("TurnPage1"), Qt::LeftButton);
                clicked = true;
                seenDuring = r.state().CurrentPage;
            }
        });
        poll.start();
        r.main->pages().LoadPageArray();
        poll.stop();
        QVERIFY(clicked);
        QCOMPARE(seenDuring, 3);
        QCOMPARE(r.state().CurrentPage, 3);  // the layout's end does not turn back
        QVERIFY(r.state().PageCount > 100);
    }

    void toolbarIsDisabledDuringTheLayout() {
        Reader r(m_prompts);
        r.dir.write("b.txt", numberedLines(20000).toUtf8());
        QVERIFY(r.main->opening().SuccessfullyOpenedFile(r.dir.path() + "b.txt", PlainTextKind));
        bool anyEnabled = false, checked = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Until the slider shows, the pages are still being made.
            if (!r.main->pages().layoutRunning() || r.widget("PageSlider")->isVisible()) return;
            checked = true;
            for (const char* key : {"open", "close", "addtolist", "bookmark", "index", "changefont", "quit"})
                if (r.main->toolbarButton(key)->isEnabled()) {
                    anyEnabled = true;
                    qWarning("enabled during the layout: %s", key);
                }
        });
        poll.start();
        r.main->pages().LoadPageArray();
        poll.stop();
        QVERIFY(checked);
        QVERIFY(!anyEnabled);
        QVERIFY(r.main->toolbarButton("open")->isEnabled());
        QVERIFY(r.main->toolbarButton("close")->isEnabled());
    }

    void aSecondLayoutDuringALayoutDoesNotNestAndTheLastSizeWins() {
        Reader r(m_prompts);
        r.dir.write("b.txt", numberedLines(20000).toUtf8());
        QVERIFY(r.main->opening().SuccessfullyOpenedFile(r.dir.path() + "b.txt", PlainTextKind));
        int depth = 0, maxDepth = 0, requests = 0;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!r.main->pages().layoutRunning() || requests >= 1 || r.state().PageCount < 5) return;
            ++requests;
            // The window grows while the pages are made: the resize asks for another layout.
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            r.main->resize(1200, 900);
            --depth;
        });
        poll.start();
        r.main->pages().LoadPageArray();
        poll.stop();
        QCOMPARE(requests, 1);
        QCOMPARE(maxDepth, 1);
        QVERIFY(!r.main->pages().layoutRunning());
        // The pages are those of the final size: a fresh layout gives the same count.
        const int count = r.state().PageCount;
        const std::vector<QString> pages = r.state().Pages;
        r.main->pages().LoadPageArray();
        QCOMPARE(r.state().PageCount, count);
        QVERIFY(r.state().Pages == pages);
        QCOMPARE(r.state().CurrentPage, 1);
    }

    void lineFeedRunsOfAShortTextAreCollapsedInTheControl() {
        Reader r(m_prompts);
        r.main->RTFPage().setText("a\n\n\nb\r\n\r\nc");
        r.main->state().BookIsOpen = true;
        r.main->pages().LoadPageArray();
        QCOMPARE(r.main->RTFPage().text(), QString("a\nb\r\n\r\nc"));
    }

    void tinyPageStillEndsWithABudgetOfTwo() {
        Reader r(m_prompts, QSize(1000, 700));
        // A huge font in the window: fewer than two lines fit a page.
        QFont big = r.page(0)->font();
        m_prompts.answerFont(big.family(), 200);
        r.main->displayFont().ChangeUserFont();
        r.open(numberedLines(20));
        QCOMPARE(r.state().LinesPerPage, 2);
        QVERIFY(r.state().PageCount >= 20);
    }

    void closingTheWindowDuringALayoutStopsIt() {
        Reader r(m_prompts);
        r.dir.write("b.txt", numberedLines(40000).toUtf8());
        QVERIFY(r.main->opening().SuccessfullyOpenedFile(r.dir.path() + "b.txt", PlainTextKind));
        QTimer::singleShot(0, r.main.get(), [&] { r.main->close(); });
        r.main->pages().LoadPageArray();
        QVERIFY(r.main->hasEnded());
        QVERIFY(!r.main->pages().layoutRunning());
    }

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(PagesTest)
#include "pages_test.moc"
