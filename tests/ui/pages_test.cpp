// Laying a book out in the real window: the page strings, the label, the arrows and the slider as
// the layout goes, turning pages while it runs, and a second layout asked for in the middle. And the
// page boxes: their text is selected and copied, never changed, and never scrolled.
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "core/pages/open_book.h"
#include "core/pages/page_layout.h"
#include "core/shell/reader_options.h"
#include "support/corpus.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "ui/opening/book_opening.h"
#include "ui/pages/book_pages.h"
#include "ui/pages/page_slider.h"
#include "ui/pages/turn_arrow.h"
#include "ui/shelf/display_font.h"
#include "ui/shell/book_main_parts.h"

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
        QVERIFY(parts(*main).opening().SuccessfullyOpenedFile(dir.path() + name, PlainTextKind));
        parts(*main).state().CurrentFile = dir.path() + name;
        parts(*main).shell().ModifyUserInterface(ChangeWhat::NameInCaption, dir.path() + name);
        parts(*main).pages().LoadPageArray();
    }
    QPlainTextEdit* page(int i) const { return main->findChild<QPlainTextEdit*>(QString("Page%1").arg(i)); }
    QLabel* label() const { return main->findChild<QLabel*>("PageLabel"); }
    QWidget* widget(const char* name) const { return main->findChild<QWidget*>(name); }
    ReaderState& state() const { return parts(*main).state(); }
    OpenBook& book() const { return parts(*main).book(); }
    QString spaces() const {
        const QString& first = book().Pages().front();
        const qsizetype end = first.lastIndexOf("\r\n\r\n") + 4;
        return first.mid(end, first.size() - end - 1);
    }
    // Shows `pages` as the whole book, without laying anything out.
    void show(const std::vector<QString>& pages) {
        book().setPages(pages, static_cast<int>(pages.size()));
        state().BookIsOpen = true;
        parts(*main).pages().DisplayPages(1);
    }
    // Where the first line of a page box stands in its viewport: it moves when the box scrolls.
    static QRect firstLine(QPlainTextEdit* box) { return box->cursorRect(QTextCursor(box->document())); }
};

// A long generated book: paragraphs of many lengths, blank lines between some.
QString generatedBook(qsizetype size) {
    QString text;
    text.reserve(size + 1000);
    for (int i = 0; text.size() < size; ++i) {
        text += QStringLiteral("Paragraph %1 of a long generated book, ").arg(i);
        text += QStringLiteral("with words that wrap over the lines of the page ").repeated(i % 23);
        text += (i % 5 == 0) ? QStringLiteral("\r\n\r\n") : QStringLiteral("\r\n");
    }
    return text;
}

// What the window showed after a spread was laid out of the beginning of `text`, and after the whole
// text was laid out.
struct BeginningAndWhole {
    QString left, right;         // the page boxes after the beginning
    std::vector<QString> pages;  // the pages made of the beginning
    bool labelShown = true, sliderShown = true;
    QString leftAfter, rightAfter;
};

BeginningAndWhole beginningThenWhole(Reader& r, const QString& text) {
    BeginningAndWhole seen;
    r.book().setText(text);
    parts(*r.main).pages().showBeginning(text.left(kTextBeginning));
    seen.left = r.page(0)->toPlainText();
    seen.right = r.page(1)->toPlainText();
    seen.pages.assign(r.book().Pages().begin(), r.book().Pages().begin() + r.book().PageCount());
    seen.labelShown = r.label()->isVisible();
    seen.sliderShown = r.widget("PageSlider")->isVisible();
    r.state().BookIsOpen = true;
    parts(*r.main).pages().LoadPageArray();
    seen.leftAfter = r.page(0)->toPlainText();
    seen.rightAfter = r.page(1)->toPlainText();
    return seen;
}

// `button` is the one that changed, NoButton for a move, and `buttons` those held after the event.
// `pos` is in the widget's coordinates and may lie outside it, as in a drag past an edge. The
// event is handled before the function returns, and the real mouse cursor does not move.
void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Sends a dragged text over `box` and drops it there.
void dropText(QPlainTextEdit* box, const QString& text) {
    // In a scroll area the viewport takes the drag and drop events, not the box around it.
    QWidget* target = box->viewport();
    QMimeData data;
    data.setText(text);
    const QPoint at(10, 10);
    // Enter, move and drop are sent in the order of a real drag. Each event only points to `data`,
    // which therefore has to live until the last one is handled. Whether the box accepts them is
    // not looked at here; the caller compares the text afterwards.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// Gives object names in menu order, because the visible labels change with the language. Disabled
// entries and separators are left out, so what remains is what a reader could choose.
QStringList enabledActionNames(QMenu& menu) {
    QStringList names;
    for (QAction* action : menu.actions())
        if (action->isEnabled() && !action->isSeparator()) names << action->objectName();
    return names;
}

}  // namespace

class PagesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    void emptyTextGivesOnePageWithoutArrowsOrSlider() {
        Reader r(m_prompts);
        r.open("");
        const ReaderState& s = r.state();
        const OpenBook& sBook = r.book();
        QCOMPARE(sBook.PageCount(), 1);
        const QString expected = QString("\r\n").repeated(s.LinesPerPage) + "\r\n\r\n" + r.spaces() + "1";
        QCOMPARE(sBook.Pages()[0], expected);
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
        // The width is measured in the label's font, not the page's. Suppose half a page is 200
        // wide, "10" takes 16 and a blank 4: 46 blanks reach 200 and pass the first check, 45
        // reach only 196 and pass the second. Together the two checks allow exactly one length.
        const QFontMetricsF m(r.widget("WidthTestLabel")->font());
        const double half = r.page(0)->width() / 2.0;
        QVERIFY(m.horizontalAdvance("10" + spaces) >= half);
        QVERIFY(m.horizontalAdvance("10" + spaces.left(spaces.size() - 1)) < half);
    }

    void onePageAndTwoPageBooks() {
        Reader r(m_prompts);
        r.open(numberedLines(3));
        QCOMPARE(r.book().PageCount(), 1);
        QVERIFY(r.page(0)->toPlainText().startsWith("Line 0"));
        QVERIFY(r.page(1)->toPlainText().isEmpty());

        const int lines = r.state().LinesPerPage;
        r.open(numberedLines(lines + 3));
        QCOMPARE(r.book().PageCount(), 2);
        QCOMPARE(r.book().CurrentPage(), 1);
        QVERIFY(r.book().Pages()[0].startsWith("\r\nLine 0\r\n"));
        QVERIFY(r.book().Pages()[1].startsWith(QString("Line %1").arg(lines - 1)));
        QVERIFY(r.book().Pages()[1].endsWith(r.spaces() + "2"));
        QVERIFY(!r.widget("PageSlider")->isVisible());
        QVERIFY(!r.widget("TurnPage1")->isVisible());
        QCOMPARE(r.label()->text(), QString("1 of 2"));
    }

    void pagesHoldTheBudgetLessOneLinesAndTheFooter() {
        Reader r(m_prompts);
        r.open(numberedLines(500));
        const ReaderState& s = r.state();
        const OpenBook& sBook = r.book();
        QVERIFY(sBook.PageCount() > 3);
        for (int i = 0; i + 1 < sBook.PageCount(); ++i) {
            const QString& p = sBook.Pages()[static_cast<size_t>(i)];
            QVERIFY(p.startsWith("\r\nLine "));
            QVERIFY(p.endsWith("\r\n\r\n\r\n" + r.spaces() + QString::number(i + 1)));
            QCOMPARE(p.count("\r\n"), (s.LinesPerPage - 1) + 3);
        }
        QVERIFY(!sBook.Pages().back().startsWith("\r\n"));
        QVERIFY(r.widget("PageSlider")->isVisible());
        QVERIFY(!r.widget("TurnPage0")->isVisible());
        QVERIFY(r.widget("TurnPage1")->isVisible());
        QCOMPARE(r.label()->text(), QString("1 of %1").arg(sBook.PageCount()));
        // Every stored page fits its box without scrolling.
        for (int i = 0; i < sBook.PageCount(); i += 2) {
            parts(*r.main).pages().DisplayPages(i + 1);
            QCOMPARE(r.page(0)->verticalScrollBar()->maximum(), 0);
        }
    }

    void arrowsFollowTheSpreadAndTurnIt() {
        Reader r(m_prompts);
        r.open(numberedLines(400));
        const int count = r.book().PageCount();
        QVERIFY(count >= 6);
        QTest::mouseClick(r.widget("TurnPage1"), Qt::LeftButton);
        QCOMPARE(r.book().CurrentPage(), 3);
        QVERIFY(r.widget("TurnPage0")->isVisible());
        QCOMPARE(r.page(0)->toPlainText(), QString(r.book().Pages()[2]).replace("\r\n", "\n"));
        QCOMPARE(r.label()->text(), QString("3 of %1").arg(count));
        QTest::mouseClick(r.widget("TurnPage0"), Qt::LeftButton);
        QCOMPARE(r.book().CurrentPage(), 1);
        QVERIFY(!r.widget("TurnPage0")->isVisible());
        const int last = count % 2 ? count : count - 1;
        parts(*r.main).pages().DisplayPages(last);
        QVERIFY(!r.widget("TurnPage1")->isVisible());
        parts(*r.main).pages().DisplayPages(0);  // ignored
        QCOMPARE(r.book().CurrentPage(), last);
    }

    void arrowsTurnPagesWhileTheLayoutRuns() {
        Reader r(m_prompts);
        QString text;
        for (int i = 0; i < 30000; ++i) text += QStringLiteral("Line %1 of a long book\r\n").arg(i);
        r.dir.write("long.txt", text.toUtf8());
        QVERIFY(parts(*r.main).opening().SuccessfullyOpenedFile(r.dir.path() + "long.txt", PlainTextKind));
        int seenDuring = 0;
        bool clicked = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!parts(*r.main).pages().layoutRunning()) return;
            if (!clicked && r.book().PageCount() > 6 && r.widget("TurnPage1")->isVisible()) {
                QTest::mouseClick(r.widget("TurnPage1"), Qt::LeftButton);
                clicked = true;
                seenDuring = r.book().CurrentPage();
            }
        });
        poll.start();
        parts(*r.main).pages().LoadPageArray();
        poll.stop();
        QVERIFY(clicked);
        QCOMPARE(seenDuring, 3);
        QCOMPARE(r.book().CurrentPage(), 3);  // the layout's end does not turn back
        QVERIFY(r.book().PageCount() > 100);
    }

    void toolbarIsDisabledDuringTheLayout() {
        Reader r(m_prompts);
        r.dir.write("b.txt", numberedLines(20000).toUtf8());
        QVERIFY(parts(*r.main).opening().SuccessfullyOpenedFile(r.dir.path() + "b.txt", PlainTextKind));
        // The callback only records what it sees, as a QVERIFY in it would leave just the lambda.
        // `checked` shows that it looked at least once, without which `anyEnabled` staying false
        // would mean nothing.
        bool anyEnabled = false, checked = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Until the slider shows, the pages are still being made.
            if (!parts(*r.main).pages().layoutRunning() || r.widget("PageSlider")->isVisible()) return;
            checked = true;
            for (const char* key : {"open", "close", "addtolist", "bookmark", "index", "changefont", "quit"})
                if (parts(*r.main).toolbarButton(key)->isEnabled()) {
                    anyEnabled = true;
                    qWarning("enabled during the layout: %s", key);
                }
        });
        poll.start();
        parts(*r.main).pages().LoadPageArray();
        poll.stop();
        QVERIFY(checked);
        QVERIFY(!anyEnabled);
        QVERIFY(parts(*r.main).toolbarButton("open")->isEnabled());
        QVERIFY(parts(*r.main).toolbarButton("close")->isEnabled());
    }

    void aSecondLayoutDuringALayoutDoesNotNestAndTheLastSizeWins() {
        Reader r(m_prompts);
        r.dir.write("b.txt", numberedLines(20000).toUtf8());
        QVERIFY(parts(*r.main).opening().SuccessfullyOpenedFile(r.dir.path() + "b.txt", PlainTextKind));
        int depth = 0, maxDepth = 0, requests = 0;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!parts(*r.main).pages().layoutRunning() || requests >= 1 || r.book().PageCount() < 5) return;
            ++requests;
            // The window grows while the pages are made: the resize asks for another layout.
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            r.main->resize(1200, 900);
            --depth;
        });
        poll.start();
        parts(*r.main).pages().LoadPageArray();
        poll.stop();
        QCOMPARE(requests, 1);
        QCOMPARE(maxDepth, 1);
        QVERIFY(!parts(*r.main).pages().layoutRunning());
        // The pages are those of the final size: a fresh layout gives the same count.
        const int count = r.book().PageCount();
        const std::vector<QString> pages = r.book().Pages();
        parts(*r.main).pages().LoadPageArray();
        QCOMPARE(r.book().PageCount(), count);
        QVERIFY(r.book().Pages() == pages);
        QCOMPARE(r.book().CurrentPage(), 1);
    }

    void lineFeedRunsOfAShortTextAreCollapsedInTheControl() {
        Reader r(m_prompts);
        // The three line feeds in a row become one, while "\r\n\r\n" stays, since a carriage
        // return parts its line feeds. The text goes straight into the control, and the layout
        // writes the shortened form back there.
        parts(*r.main).RTFPage().setText("a\n\n\nb\r\n\r\nc");
        // No file is opened here, so the flag is set by hand.
        parts(*r.main).state().BookIsOpen = true;
        parts(*r.main).pages().LoadPageArray();
        QCOMPARE(parts(*r.main).RTFPage().text(), QString("a\nb\r\n\r\nc"));
    }

    void tinyPageStillEndsWithABudgetOfTwo() {
        Reader r(m_prompts, QSize(1000, 700));
        // A huge font in the window: fewer than two lines fit a page.
        QFont big = r.page(0)->font();
        m_prompts.answerFont(big.family(), 200);
        parts(*r.main).displayFont().ChangeUserFont();
        r.open(numberedLines(20));
        QCOMPARE(r.state().LinesPerPage, 2);
        QVERIFY(r.book().PageCount() >= 20);
    }

    void closingTheWindowDuringALayoutStopsIt() {
        Reader r(m_prompts);
        r.dir.write("b.txt", numberedLines(40000).toUtf8());
        QVERIFY(parts(*r.main).opening().SuccessfullyOpenedFile(r.dir.path() + "b.txt", PlainTextKind));
        // Fires when LoadPageArray() first handles events, so the window closes in the middle of
        // that call. The unique_ptr keeps the object alive, which the call still needs in order to
        // return and the checks after it in order to ask.
        QTimer::singleShot(0, r.main.get(), [&] { r.main->close(); });
        parts(*r.main).pages().LoadPageArray();
        QVERIFY(r.main->hasEnded());
        QVERIFY(!parts(*r.main).pages().layoutRunning());
    }

    // Whatever is typed, pasted, cut or dropped, a page keeps its text, stays where it was and shows
    // the same spread.
    void nothingTypedPastedOrDroppedChangesAPage_data() {
        QTest::addColumn<QString>("action");
        for (const char* action : {"Tab", "letters", "Return", "Backspace", "Ctrl+A Delete", "Ctrl+A letter",
                                   "Ctrl+V", "Shift+Insert", "Ctrl+A Ctrl+X", "Ctrl+A Shift+Delete",
                                   "dropped text", "middle-click paste", "input method"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void nothingTypedPastedOrDroppedChangesAPage() {
        QFETCH(QString, action);
        Reader r(m_prompts);
        r.open(numberedLines(400));
        parts(*r.main).pages().DisplayPages(3);
        QPlainTextEdit* page = r.page(1);
        const QString shown = page->toPlainText();
        QCOMPARE(shown, QString(r.book().Pages()[3]).replace("\r\n", "\n"));
        const QRect top = Reader::firstLine(page);
        // Into the page, at the end of its first line of text, as a reader clicks into it.
        QTextCursor lineEnd(page->document()->findBlockByNumber(1));
        lineEnd.movePosition(QTextCursor::EndOfBlock);
        QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, page->cursorRect(lineEnd).center());
        QGuiApplication::clipboard()->setText("pasted words\nand a line");
        if (action == "Tab") {
            QTest::keyClick(page, Qt::Key_Tab);
        } else if (action == "letters") {
            QTest::keyClicks(page, "typed");
        } else if (action == "Return") {
            QTest::keyClick(page, Qt::Key_Return);
        } else if (action == "Backspace") {
            QTest::keyClick(page, Qt::Key_Backspace);
        } else if (action.startsWith("Ctrl+A")) {
            QTest::keyClick(page, Qt::Key_A, Qt::ControlModifier);
            QVERIFY(page->textCursor().hasSelection());
            if (action.endsWith("Delete") && action.contains("Shift"))
                QTest::keyClick(page, Qt::Key_Delete, Qt::ShiftModifier);
            else if (action.endsWith("Delete"))
                QTest::keyClick(page, Qt::Key_Delete);
            else if (action.endsWith("Ctrl+X"))
                QTest::keyClick(page, Qt::Key_X, Qt::ControlModifier);
            else
                QTest::keyClick(page, Qt::Key_Q);
        } else if (action == "Ctrl+V") {
            QTest::keyClick(page, Qt::Key_V, Qt::ControlModifier);
        } else if (action == "Shift+Insert") {
            QTest::keyClick(page, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (action == "dropped text") {
            dropText(page, "dropped words");
        } else if (action == "middle-click paste") {
            if (!QGuiApplication::clipboard()->supportsSelection())
                QSKIP("this platform has no selection clipboard");
            QGuiApplication::clipboard()->setText("selected words", QClipboard::Selection);
            QTest::mouseClick(page->viewport(), Qt::MiddleButton, {}, QPoint(20, 20));
        } else if (action == "input method") {
            QInputMethodEvent input;
            input.setCommitString("composed");
            QCoreApplication::sendEvent(page, &input);
        }
        QCoreApplication::processEvents();
        // Backspace types nothing: it is the window's key for the spread before.
        const int spread = action == "Backspace" ? 1 : 3;
        QCOMPARE(page->toPlainText(), QString(r.book().Pages()[spread]).replace("\r\n", "\n"));
        if (spread == 3) QCOMPARE(page->toPlainText(), shown);
        QCOMPARE(Reader::firstLine(page), top);
        QCOMPARE(r.book().CurrentPage(), spread);
        QCOMPARE(r.page(0)->toPlainText(), QString(r.book().Pages()[spread - 1]).replace("\r\n", "\n"));
        // The clipboard is only read, never taken by a cut.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("pasted words\nand a line"));
    }

    // A page never scrolls, also when its text is taller than the box (a huge font in a small
    // window): dragging a selection past an edge and moving the selection's end keep its first line
    // on top.
    // The first spread is laid out of the beginning of a long text while the rest is read: it is the
    // whole text's first spread to the character, it says no page count, and the layout of the whole
    // text shows the same spread and then the true count.
    void theSpreadOfTheBeginningIsTheWholeTextsFirst_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("1000 x 700") << QSize(1000, 700) << 0;
        QTest::newRow("600 x 400, 14 points") << QSize(600, 400) << 14;
        QTest::newRow("1600 x 1000, 6 points") << QSize(1600, 1000) << 6;
    }
    void theSpreadOfTheBeginningIsTheWholeTextsFirst() {
        QFETCH(QSize, size);
        QFETCH(int, pointSize);
        Reader r(m_prompts, size);
        if (pointSize > 0)
            for (QPlainTextEdit* page : r.main->findChildren<QPlainTextEdit*>()) {
                QFont font = page->font();
                font.setPointSize(pointSize);
                page->setFont(font);
            }
        static const QString text = generatedBook(20 << 20);
        const BeginningAndWhole seen = beginningThenWhole(r, text);
        QCOMPARE(seen.pages.size(), size_t(2));
        QVERIFY(seen.pages[0] == r.book().Pages()[0]);
        QVERIFY(seen.pages[1] == r.book().Pages()[1]);
        QVERIFY(!seen.left.isEmpty());
        QCOMPARE(seen.left, seen.leftAfter);
        QCOMPARE(seen.right, seen.rightAfter);
        QVERIFY(!seen.labelShown);
        QVERIFY(!seen.sliderShown);
        QVERIFY(r.book().PageCount() > 1000);
        QCOMPARE(r.label()->text(), QString("1 of %1").arg(r.book().PageCount()));
        QVERIFY(r.label()->isVisible());
    }

    void corpusBooksSpreadOfTheBeginningIsTheirFirst() {
        SKIP_WITHOUT_CORPUS();
        for (const char* name :
             {"pg2600-war-and-peace.txt", "pg2701-moby-dick.txt", "pg17989-monte-cristo-tome1.fr.txt"}) {
            for (const QSize size : {QSize(1000, 700), QSize(500, 350)}) {
                Reader r(m_prompts, size);
                const BeginningAndWhole seen = beginningThenWhole(r, corpusBook(name));
                QCOMPARE(seen.pages.size(), size_t(2));
                QVERIFY2(seen.pages[0] == r.book().Pages()[0], name);
                QVERIFY2(seen.pages[1] == r.book().Pages()[1], name);
                QCOMPARE(seen.left, seen.leftAfter);
                QCOMPARE(seen.right, seen.rightAfter);
            }
        }
    }

    // No spread of the beginning where the pages are made of another text, or of too little of it.
    void aBeginningShowsNothingWhereItCannotMakeTheFirstSpread_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("joined");
        QTest::newRow("one character short") << int(kTextBeginning - 1) << false;
        QTest::newRow("not whole pieces") << int(kTextBeginning + 10) << false;
        QTest::newRow("wrapped lines joined") << int(kTextBeginning) << true;
    }
    void aBeginningShowsNothingWhereItCannotMakeTheFirstSpread() {
        QFETCH(int, length);
        QFETCH(bool, joined);
        Reader r(m_prompts);
        parts(*r.main).options().set(ReaderOptions::Option::JoinWrappedLines, joined);
        r.state().FileKind = PlainTextKind;
        const QString text = generatedBook(2 << 20);
        r.book().setText(text);
        parts(*r.main).pages().showBeginning(text.left(length));
        QCOMPARE(r.book().PageCount(), 0);
        QVERIFY(r.page(0)->toPlainText().isEmpty());
        QVERIFY(!r.book().layoutRunning());
    }

    void aPageNeverScrolls_data() {
        QTest::addColumn<bool>("tall");
        QTest::addColumn<QString>("action");
        for (const bool tall : {true, false})
            for (const char* action :
                 {"drag past the bottom", "drag past the top after the bottom", "Ctrl+A Shift+Down",
                  "Ctrl+A Shift+End", "Ctrl+End", "Down", "End", "Space", "Shift+Space", "Tab"})
                QTest::addRow("%s, %s", tall ? "taller than the box" : "a page of the layout", action)
                    << tall << QString::fromLatin1(action);
    }
    void aPageNeverScrolls() {
        QFETCH(bool, tall);
        QFETCH(QString, action);
        Reader r(m_prompts);
        QPlainTextEdit* page = r.page(0);
        if (tall) {
            r.show({numberedLines(300)});
            QVERIFY(page->verticalScrollBar()->maximum() > 0);  // the box could scroll
        } else {
            // The closing page: padded down to the box's last lines.
            r.open(numberedLines(400));
            const int count = r.book().PageCount();
            parts(*r.main).pages().DisplayPages(count % 2 ? count : count - 1);
            page = r.page(count % 2 ? 0 : 1);
            QVERIFY(page->toPlainText().startsWith("Line "));
        }
        QWidget* viewport = page->viewport();
        const QString shown = page->toPlainText();
        const QRect top = Reader::firstLine(page);
        page->setFocus();
        if (action.startsWith("drag")) {
            // From inside the first line, past the page's margin: a drag back above it selects something.
            QTextCursor inFirstLine(page->document());
            inFirstLine.setPosition(3);
            const QPoint from = page->cursorRect(inFirstLine).center();
            const QPoint below(10, viewport->height() + 40);
            sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            QCursor::setPos(viewport->mapToGlobal(below));
            sendMouse(viewport, QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
            // The box's own scrolling while a selection is dragged out of it runs on a timer.
            QTest::qWait(600);
            QPoint end = below;
            if (action.contains("top")) {
                end = QPoint(10, -40);
                QCursor::setPos(viewport->mapToGlobal(end));
                sendMouse(viewport, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
                QTest::qWait(600);
            }
            sendMouse(viewport, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
            // The selection was made all the same.
            QVERIFY(page->textCursor().hasSelection());
        } else if (action.startsWith("Ctrl+A ")) {
            QTest::keyClick(page, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(page, action.endsWith("Down") ? Qt::Key_Down : Qt::Key_End, Qt::ShiftModifier);
        } else {
            const QKeyCombination key = QKeySequence::fromString(action)[0];
            QTest::keyClick(page, key.key(), key.keyboardModifiers());
        }
        QCoreApplication::processEvents();
        QCOMPARE(Reader::firstLine(page), top);
        QCOMPARE(page->verticalScrollBar()->value(), 0);
        // Shift+Space scrolls nothing: on a book's last spread it is the window's key for the one
        // before, shown from its first line.
        if (!tall && action == "Shift+Space") {
            const int page0 = r.book().CurrentPage();
            QCOMPARE(r.page(0)->toPlainText(), QString(r.book().Pages()[page0 - 1]).replace("\r\n", "\n"));
            QCOMPARE(page->toPlainText(),
                     QString(r.book().Pages()[page == r.page(0) ? page0 - 1 : page0]).replace("\r\n", "\n"));
            QVERIFY(page->toPlainText() != shown);
            return;
        }
        QCOMPARE(page->toPlainText(), shown);
    }

    // Ctrl+A selects the page and Ctrl+C (or Ctrl+Insert) copies it; a double-click selects a word,
    // which the context menu copies. The menu offers nothing that would change the page.
    void aPageIsSelectedAndCopied() {
        Reader r(m_prompts);
        // The sentence comes first so that it is on the page in box 0, with "tale" followed by a
        // comma.
        r.open("A whale of a tale, told again.\r\n" + numberedLines(400));
        QPlainTextEdit* page = r.page(0);
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString shown = page->toPlainText();
        for (const QKeyCombination copy : {QKeyCombination(Qt::ControlModifier, Qt::Key_C),
                                           QKeyCombination(Qt::ControlModifier, Qt::Key_Insert)}) {
            // Emptied each time round, or the second shortcut could pass on what the first one
            // copied.
            clipboard->clear();
            QTest::keyClick(page, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(page, copy.key(), copy.keyboardModifiers());
            QCOMPARE(clipboard->text(), shown);
        }

        const int at = static_cast<int>(shown.indexOf("tale"));
        QTextCursor cursor(page->document());
        // The box's text has one character for each line break, just as the document counts them,
        // so an index into the text is also a cursor position. One further on is inside the word.
        cursor.setPosition(at + 1);
        QTest::mouseDClick(page->viewport(), Qt::LeftButton, {}, page->cursorRect(cursor).center());
        QCOMPARE(page->textCursor().selectedText(), QString("tale"));
        // The caller owns the menu that this returns. It is never shown; its entries are read and
        // triggered directly.
        std::unique_ptr<QMenu> menu(page->createStandardContextMenu());
        // The exact list matters: undo, cut, paste or delete would fail the test if it were
        // enabled.
        QCOMPARE(enabledActionNames(*menu), QStringList({"edit-copy", "select-all"}));
        for (QAction* action : menu->actions())
            if (action->objectName() == "edit-copy") action->trigger();
        QCOMPARE(clipboard->text(), QString("tale"));
        QCOMPARE(page->toPlainText(), shown);
    }

    // A page shows no text cursor: with the focus in it, it looks as without.
    void aPageShowsNoTextCursor() {
        Reader r(m_prompts);
        r.open(numberedLines(400));
        r.main->activateWindow();
        // A widget has the keyboard focus only in an active window, so the checks on hasFocus()
        // depend on this.
        QVERIFY(QTest::qWaitForWindowActive(r.main.get()));
        QPlainTextEdit* page = r.page(0);
        QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, QPoint(30, page->viewport()->height() / 2));
        QVERIFY(page->hasFocus());
        const QImage focused = page->viewport()->grab().toImage();
        // The slider is visible, as the book has more than one spread, and can take the focus away
        // from the page. Nothing else changes between the two pictures, which are compared pixel
        // by pixel.
        r.widget("PageSlider")->setFocus();
        QVERIFY(!page->hasFocus());
        const QImage unfocused = page->viewport()->grab().toImage();
        QVERIFY(focused == unfocused);
    }

    // A quick drag along the slider, its events queued with no delay between them (the release
    // arrives while the press still shows its spread): once events settle, the spread, the label,
    // the marker and the next key all go by the spread of the release, and the hint is gone.
    void aQuickDragEndsWhereItWasReleased() {
        Reader r(m_prompts);
        r.open(numberedLines(20000));
        const int count = r.book().PageCount();
        QVERIFY(count > 100);
        auto* slider = r.main->findChild<PageSlider*>("PageSlider");
        QVERIFY(slider && slider->isVisible());
        const int y = slider->height() / 2;
        const auto post = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QCoreApplication::postEvent(
                slider, new QMouseEvent(type, QPointF(x, y), slider->mapToGlobal(QPointF(x, y)), button,
                                        buttons, Qt::NoModifier));
        };
        const int from = slider->width() / 100, to = slider->width() / 2;
        post(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int x = from; x <= to; x += std::max(1, (to - from) / 8))
            post(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton);
        post(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        const int released = parts(*r.main).pages().pageAtFraction(double(to) / slider->width());
        const int left = released % 2 ? released : released - 1;
        QCOMPARE(r.book().CurrentPage(), left);
        QCOMPARE(r.page(0)->toPlainText(),
                 QString(r.book().Pages()[static_cast<size_t>(left - 1)]).replace("\r\n", "\n"));
        QCOMPARE(r.label()->text(), QString("%1 of %2").arg(left).arg(count));
        QCOMPARE(slider->accessibleName(), QString("Page %1 of %2").arg(left).arg(count));
        QVERIFY(!r.widget("GotoLabel0")->isVisible());
        QVERIFY(!r.widget("GotoLabel1")->isVisible());
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(r.book().CurrentPage(), left + 2);
        QCOMPARE(r.label()->text(), QString("%1 of %2").arg(left + 2).arg(count));
    }

private:
    // Outlives every Reader, as those are locals of the tests and are handed this object by
    // reference.
    ScriptedPrompts m_prompts;
};

// Supplies main() with the application object that widgets need. The moc file follows because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PagesTest)
#include "pages_test.moc"
