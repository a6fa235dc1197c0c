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

#include "core/pages/page_layout.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "ui/base/rich_text_control.h"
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
        parts(*main).opening().ModifyUserInterface(ChangeWhat::NameInCaption, dir.path() + name);
        parts(*main).pages().LoadPageArray();
    }
    QPlainTextEdit* page(int i) const { return main->findChild<QPlainTextEdit*>(QString("Page%1").arg(i)); }
    QLabel* label() const { return main->findChild<QLabel*>("PageLabel"); }
    QWidget* widget(const char* name) const { return main->findChild<QWidget*>(name); }
    ReaderState& state() const { return parts(*main).state(); }
    QString spaces() const {
        const QString& first = state().Pages.front();
        const qsizetype end = first.lastIndexOf("\r\n\r\n") + 4;
        return first.mid(end, first.size() - end - 1);
    }
    // Shows `pages` as the whole book, without laying anything out.
    void show(const std::vector<QString>& pages) {
        state().Pages = pages;
        state().PageCount = static_cast<int>(pages.size());
        state().BookIsOpen = true;
        parts(*main).pages().DisplayPages(1);
    }
    // Where the first line of a page box stands in its viewport: it moves when the box scrolls.
    static QRect firstLine(QPlainTextEdit* box) { return box->cursorRect(QTextCursor(box->document())); }
};

void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Sends a dragged text over `box` and drops it there.
void dropText(QPlainTextEdit* box, const QString& text) {
    QWidget* target = box->viewport();
    QMimeData data;
    data.setText(text);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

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
            parts(*r.main).pages().DisplayPages(i + 1);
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
        parts(*r.main).pages().DisplayPages(last);
        QVERIFY(!r.widget("TurnPage1")->isVisible());
        parts(*r.main).pages().DisplayPages(0);  // ignored
        QCOMPARE(r.state().CurrentPage, last);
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
            if (!clicked && r.state().PageCount > 6 && r.widget("TurnPage1")->isVisible()) {
                QTest::mouseClick(r.widget("TurnPage1"), Qt::LeftButton);
                clicked = true;
                seenDuring = r.state().CurrentPage;
            }
        });
        poll.start();
        parts(*r.main).pages().LoadPageArray();
        poll.stop();
        QVERIFY(clicked);
        QCOMPARE(seenDuring, 3);
        QCOMPARE(r.state().CurrentPage, 3);  // the layout's end does not turn back
        QVERIFY(r.state().PageCount > 100);
    }

    void toolbarIsDisabledDuringTheLayout() {
        Reader r(m_prompts);
        r.dir.write("b.txt", numberedLines(20000).toUtf8());
        QVERIFY(parts(*r.main).opening().SuccessfullyOpenedFile(r.dir.path() + "b.txt", PlainTextKind));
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
            if (!parts(*r.main).pages().layoutRunning() || requests >= 1 || r.state().PageCount < 5) return;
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
        const int count = r.state().PageCount;
        const std::vector<QString> pages = r.state().Pages;
        parts(*r.main).pages().LoadPageArray();
        QCOMPARE(r.state().PageCount, count);
        QVERIFY(r.state().Pages == pages);
        QCOMPARE(r.state().CurrentPage, 1);
    }

    void lineFeedRunsOfAShortTextAreCollapsedInTheControl() {
        Reader r(m_prompts);
        parts(*r.main).RTFPage().setText("a\n\n\nb\r\n\r\nc");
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
        QVERIFY(r.state().PageCount >= 20);
    }

    void closingTheWindowDuringALayoutStopsIt() {
        Reader r(m_prompts);
        r.dir.write("b.txt", numberedLines(40000).toUtf8());
        QVERIFY(parts(*r.main).opening().SuccessfullyOpenedFile(r.dir.path() + "b.txt", PlainTextKind));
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
        QCOMPARE(shown, QString(r.state().Pages[3]).replace("\r\n", "\n"));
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
        QCOMPARE(page->toPlainText(), shown);
        QCOMPARE(Reader::firstLine(page), top);
        QCOMPARE(r.state().CurrentPage, 3);
        QCOMPARE(r.page(0)->toPlainText(), QString(r.state().Pages[2]).replace("\r\n", "\n"));
        // The clipboard is only read, never taken by a cut.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("pasted words\nand a line"));
    }

    // A page never scrolls, also when its text is taller than the box (a huge font in a small
    // window): dragging a selection past an edge and moving the selection's end keep its first line
    // on top.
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
            const int count = r.state().PageCount;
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
        QCOMPARE(page->toPlainText(), shown);
    }

    // Ctrl+A selects the page and Ctrl+C (or Ctrl+Insert) copies it; a double-click selects a word,
    // which the context menu copies. The menu offers nothing that would change the page.
    void aPageIsSelectedAndCopied() {
        Reader r(m_prompts);
        r.open("A whale of a tale, told again.\r\n" + numberedLines(400));
        QPlainTextEdit* page = r.page(0);
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString shown = page->toPlainText();
        for (const QKeyCombination copy : {QKeyCombination(Qt::ControlModifier, Qt::Key_C),
                                           QKeyCombination(Qt::ControlModifier, Qt::Key_Insert)}) {
            clipboard->clear();
            QTest::keyClick(page, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(page, copy.key(), copy.keyboardModifiers());
            QCOMPARE(clipboard->text(), shown);
        }

        const int at = static_cast<int>(shown.indexOf("tale"));
        QTextCursor cursor(page->document());
        cursor.setPosition(at + 1);
        QTest::mouseDClick(page->viewport(), Qt::LeftButton, {}, page->cursorRect(cursor).center());
        QCOMPARE(page->textCursor().selectedText(), QString("tale"));
        std::unique_ptr<QMenu> menu(page->createStandardContextMenu());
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
        QVERIFY(QTest::qWaitForWindowActive(r.main.get()));
        QPlainTextEdit* page = r.page(0);
        QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, QPoint(30, page->viewport()->height() / 2));
        QVERIFY(page->hasFocus());
        const QImage focused = page->viewport()->grab().toImage();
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
        const int count = r.state().PageCount;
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
        QCOMPARE(r.state().CurrentPage, left);
        QCOMPARE(r.page(0)->toPlainText(),
                 QString(r.state().Pages[static_cast<size_t>(left - 1)]).replace("\r\n", "\n"));
        QCOMPARE(r.label()->text(), QString("%1 of %2").arg(left).arg(count));
        QCOMPARE(slider->accessibleName(), QString("Page %1 of %2").arg(left).arg(count));
        QVERIFY(!r.widget("GotoLabel0")->isVisible());
        QVERIFY(!r.widget("GotoLabel1")->isVisible());
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(r.state().CurrentPage, left + 2);
        QCOMPARE(r.label()->text(), QString("%1 of %2").arg(left + 2).arg(count));
    }

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(PagesTest)
#include "pages_test.moc"
