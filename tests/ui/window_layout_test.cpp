// Placing the controls from the window's size, the resize handling, LayOut.prf, and moving through
// a book with the arrows, the slider and the keys.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include "core/pages/page_layout.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "ui/base/rich_text_control.h"
#include "ui/base/twips.h"
#include "ui/opening/book_opening.h"
#include "ui/pages/book_pages.h"
#include "ui/pages/page_slider.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// Converts left, top, width and height from twips one by one, so a rounded width is never derived
// from two rounded edges. Expectations built this way match controls whose position and size are
// each converted on their own.
QRect expectedRect(double left, double top, double width, double height) {
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

// Gives the reader a book of `count` pages without laying anything out.
void fakeBook(BookMain& main, int count) {
    // Page numbers are 1-based while Pages is a vector: the text "page 1" sits at index 0.
    // PageCount has to equal the vector's size, and both are filled before DisplayPages reads the
    // state. The slider is shown by hand because no opening or layout runs here.
    ReaderState& s = parts(main).state();
    s.Pages.clear();
    for (int i = 1; i <= count; ++i) s.Pages.push_back(QStringLiteral("page %1").arg(i));
    s.PageCount = count;
    s.BookIsOpen = true;
    parts(main).pages().DisplayPages(1);
    main.findChild<QWidget*>("PageSlider")->show();
}

// Follows Qt's convention for the two button arguments: a press names its button in both, a
// release names it in the first and leaves it out of the held ones, and a move passes NoButton
// first with the held buttons second. sendEvent delivers synchronously, so callers can check the
// reader's state on the next line.
void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Rounds to the nearest pixel, so the real fraction can be off by half a pixel. On a strip 1000
// pixels wide that is 0.0005, or 0.05 of a page in a 100-page book, too little to move the round
// fractions used here to another page.
QPoint atFraction(QWidget* slider, double fraction) {
    return QPoint(static_cast<int>(std::lround(fraction * slider->width())), slider->height() / 2);
}

}  // namespace

// Tests that start a real reader window in a ProgramDir of their own, drive it through parts() or
// with sent events, and read the results from the state and the widgets. Controls are looked up by
// object name, so renaming one in the window breaks these lookups. Each test declares its
// ProgramDir before the window, so the window is destroyed first, while the directory object still
// exists.
class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and after each data row, so a prompt problem is
    // reported against the row that caused it although m_prompts is shared.
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    void controlsArePlacedFromTheInnerSize_data() {
        QTest::addColumn<QSize>("inner");
        QTest::newRow("1000x700") << QSize(1000, 700);
        // With 15 twips to a pixel, 1001 pixels are 15015 twips and half is 7507.5, which goes up
        // to the even 7508. In the next row 1003 pixels are 15045 twips and half is 7522.5, which
        // goes down to 7522. Ordinary rounding half up would pass this row and fail the other.
        QTest::newRow("odd width, half ends in .5, to even (up)") << QSize(1001, 640);
        QTest::newRow("odd width, half ends in .5, to even (down)") << QSize(1003, 655);
        QTest::newRow("large") << QSize(1600, 1000);
    }
    void controlsArePlacedFromTheInnerSize() {
        QFETCH(QSize, inner);
        ProgramDir dir;
        auto main = startReader(m_prompts, inner);
        QVERIFY(main);
        QCOMPARE(main->size(), inner);
        const double W = toTwips(inner.width()), H = toTwips(inner.height());
        const double half = static_cast<double>(roundHalfEven(W / 2));
        // Guards the test's own arithmetic: when the half is a tie, the rounded value must be
        // even, otherwise the expectations below would rest on the wrong rounding.
        if (std::fmod(W / 2, 1.0) == 0.5) QVERIFY(std::fmod(half, 2.0) == 0);
        // 1260 is twice 630: one band for the toolbar above the pages and one of the same height
        // below them for the labels and the slider. At 700 pixels, 10500 twips, the pages get 9240
        // twips, or 616 pixels.
        const double pageH = static_cast<double>(roundHalfEven(H - 1260));
        const double arrow = toTwips(17);
        QCOMPARE(main->findChild<QToolBar*>("Toolbar")->geometry(),
                 QRect(0, 0, inner.width(), toPixels(630)));
        // Each page keeps 100 twips free on both sides of its half of the window. That is why the
        // width is half - 200 and the second page starts at half + 100.
        QCOMPARE(main->findChild<QWidget*>("Page0")->geometry(), expectedRect(100, 630, half - 200, pageH));
        QCOMPARE(main->findChild<QWidget*>("Page1")->geometry(),
                 expectedRect(half + 100, 630, half - 200, pageH));
        // Page2 and RTFPage are compared by size alone. They must be as large as the visible
        // pages, but their position is not part of this check.
        QCOMPARE(main->findChild<QWidget*>("Page2")->size(), expectedRect(0, 0, half - 200, pageH).size());
        QCOMPARE(main->findChild<QWidget*>("RTFPage")->size(), expectedRect(0, 0, half - 200, pageH).size());
        // Subtracting half the label's width from the fold centres the label on it. Its top is the
        // lower edge of the pages.
        QCOMPARE(main->findChild<QWidget*>("CurrentProcessLabel")->geometry(),
                 expectedRect(half - (half - 200) / 2, 630 + pageH, half - 200, 255));
        QCOMPARE(main->findChild<QWidget*>("PageLabel")->geometry(),
                 expectedRect(W - 1095, H - 630, 1095, 255));
        // The slider fills the space between the two arrows, each 17 pixels wide, and ends 10
        // twips above the window's lower edge (385 - 375).
        QCOMPARE(main->findChild<QWidget*>("PageSlider")->geometry(),
                 expectedRect(arrow, H - 385, W - 2 * arrow, 375));
        // Centres the square arrow in the slider's height: 17 pixels are 255 twips, so it starts
        // (375 - 255) / 2 = 60 twips below the slider's top.
        const double arrowTop = H - 385 + (375 - arrow) / 2;
        QCOMPARE(main->findChild<QWidget*>("TurnPage0")->pos(), QPoint(0, toPixels(arrowTop)));
        QCOMPARE(main->findChild<QWidget*>("TurnPage1")->pos(),
                 QPoint(toPixels(W - arrow), toPixels(arrowTop)));
        QCOMPARE(main->findChild<QWidget*>("GotoLabel0")->pos(), QPoint(toPixels(10), toPixels(H - 630)));
        // The fold stands at HalfWidth from the pages' top to their bottom.
        const QRect fold = main->findChild<QWidget*>("CenterLine")->geometry();
        QCOMPARE(fold.center().x(), toPixels(half));
        QCOMPARE(fold.top(), toPixels(630));
        QCOMPARE(fold.height(), toPixels(pageH));
    }

    // Asks for a size below the least in both directions. The limit of 5500 by 3500 twips holds
    // for the outer frame, hence frameGeometry() and not size(). The last check makes sure that
    // height - 1260 still leaves room for a page.
    void windowNeverGetsSmallerThanItsLeast() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        main->resize(100, 80);
        QCoreApplication::processEvents();
        QVERIFY(main->frameGeometry().width() >= toPixels(5500));
        QVERIFY(main->frameGeometry().height() >= toPixels(3500));
        QVERIFY(main->findChild<QWidget*>("Page0")->height() > 0);
    }

    void resizeLaysTheBookOutAgainAndShowsTheFirstSpread() {
        ProgramDir dir;
        auto main = startReader(m_prompts, QSize(1000, 700));
        QVERIFY(main);
        QString text;
        for (int i = 0; i < 3000; ++i) text += QStringLiteral("Line %1 of the book\r\n").arg(i);
        // The text goes straight into RTFPage and BookIsOpen is set by hand, since no file is
        // opened. LoadPageArray then makes a real layout, whose page count can be compared before
        // and after the resize.
        parts(*main).RTFPage().setText(text);
        parts(*main).state().BookIsOpen = true;
        parts(*main).pages().LoadPageArray();
        const int before = parts(*main).state().PageCount;
        parts(*main).pages().DisplayPages(5);
        // Lower by 200 pixels at the same width: fewer lines fit on a page, so the count must
        // grow. Starting from page 5 shows that the new layout really goes back to page 1.
        main->resize(1000, 500);
        QCoreApplication::processEvents();
        QVERIFY(parts(*main).state().PageCount > before);
        QCOMPARE(parts(*main).state().CurrentPage, 1);

        // The same outer size again, or a minimised window, lays nothing out.
        parts(*main).pages().DisplayPages(3);
        const QString shown = main->findChild<QPlainTextEdit*>("Page0")->toPlainText();
        // Called directly, without a resize event, to reach the handler with an unchanged size. A
        // new layout would put CurrentPage back to 1, so staying on 3 shows that none was made.
        parts(*main).ResizeHandling();
        QCOMPARE(parts(*main).state().CurrentPage, 3);
        QCOMPARE(main->findChild<QPlainTextEdit*>("Page0")->toPlainText(), shown);
        main->showMinimized();
        QCoreApplication::processEvents();
        parts(*main).ResizeHandling();
        QCOMPARE(parts(*main).state().CurrentPage, 3);
        main->showNormal();
        QCoreApplication::processEvents();
        // The window system may restore the window to another size, which would rightly cause a
        // new layout, so the page is checked only if the old size came back.
        if (main->size() == QSize(1000, 500)) QCOMPARE(parts(*main).state().CurrentPage, 3);
    }

    void layoutFileRoundTripKeepsTheWindowState() {
        ProgramDir dir;
        {
            auto main = startReader(m_prompts, QSize(900, 650));
            QVERIFY(main);
            // Closing writes LayOut.prf. The block around it also destroys this window before the
            // next one is built on the same directory.
            main->close();
        }
        const QByteArray written = dir.read("LayOut.prf");
        // The file holds 37 lines ended by CR LF, and the first is the window state: 0 for normal,
        // 2 for maximised, as the end of this test uses it.
        QCOMPARE(written.count("\r\n"), 37);
        QVERIFY(written.startsWith("0\r\n"));
        QVERIFY(!QFileInfo::exists(dir.path() + "temp.tmp"));
        // Built and loaded directly, not through startReader with a size, so that the size seen
        // next is the one the program chose itself.
        auto again = std::make_unique<BookMain>(m_prompts);
        // The saved window measured 900 by 650 pixels, yet the new one comes up at 9270 by 6480
        // twips, 618 by 432 pixels: the window's size is not taken from the file, only its state.
        QVERIFY(again->load());
        // Started normal at the designed size.
        QCOMPARE(again->frameGeometry().size(), QSize(toPixels(9270), toPixels(6480)));
        QVERIFY(!again->isMaximized());
        // Back at the size the file was saved at, the second page must stand where the plain
        // formula puts it, so loading the file has not shifted the controls.
        again->resize(900, 650);
        QCoreApplication::processEvents();
        const QRect page1 = again->findChild<QWidget*>("Page1")->geometry();
        QCOMPARE(page1, expectedRect(static_cast<double>(roundHalfEven(toTwips(900) / 2)) + 100, 630,
                                     static_cast<double>(roundHalfEven(toTwips(900) / 2)) - 200,
                                     static_cast<double>(roundHalfEven(toTwips(650) - 1260))));
        // Closing saves again, so this has to come before the file is read and edited below.
        again->close();

        // Closed maximised: starts maximised.
        QByteArray maximised = dir.read("LayOut.prf");
        // One digit replaces another, so the line ends and the other 36 lines keep their places.
        maximised[0] = '2';
        dir.write("LayOut.prf", maximised);
        auto third = std::make_unique<BookMain>(m_prompts);
        QVERIFY(third->load());
        QVERIFY(third->isMaximized());
    }

    void badLayoutFilesDoNotStopStartUp_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("short") << QByteArray("0\r\n120\r\n");
        QTest::newRow("not numbers") << QByteArray("x\r\n").repeated(37);
        // These rows have the full 37 lines with a valid state first, so it is the values that are
        // put to the test and not a missing line.
        QTest::newRow("out of range") << QByteArray("0\r\n") + QByteArray("99999\r\n").repeated(36);
        QTest::newRow("negative sizes") << QByteArray("0\r\n") + QByteArray("-30000\r\n").repeated(36);
        // The length is given because the literal begins with a zero byte; without it the array
        // would be built as empty and repeat the first row.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\r\n\x01", 6);
    }
    void badLayoutFilesDoNotStopStartUp() {
        QFETCH(QByteArray, file);
        ProgramDir dir;
        // Written before the reader starts, since the file is read during start-up. The controls
        // must then stand exactly where the window's size alone puts them.
        dir.write("LayOut.prf", file);
        auto main = startReader(m_prompts, QSize(1000, 700));
        QVERIFY(main);
        QCOMPARE(main->findChild<QWidget*>("Page0")->geometry(),
                 expectedRect(100, 630, static_cast<double>(roundHalfEven(toTwips(1000) / 2)) - 200,
                              static_cast<double>(roundHalfEven(toTwips(700) - 1260))));
    }

    void unwritableLayoutFileStillSavesThePreferences() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // A directory under the file's name makes writing the file fail on each platform, without
        // touching permissions.
        QVERIFY(QDir(dir.path()).mkdir("LayOut.prf"));
        // With the old file gone, the Book.prf read at the end can only come from this close.
        QFile::remove(dir.path() + "Book.prf");
        // The answer is queued first because close() shows the message and waits for its answer
        // before returning.
        m_prompts.answerMessage(MessageAnswer::Ok);
        main->close();
        QVERIFY(main->hasEnded());
        QVERIFY(m_prompts.records().back().text.startsWith("Could not write " + dir.path() + "LayOut.prf"));
        QVERIFY(dir.read("Book.prf").startsWith("Font = "));
    }

    void sliderFractionsPickTheSpread_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("hint");
        // The page is the fraction times the page count, rounded, and the odd page of its spread
        // is shown. The slider here is 1015 - 34 = 981 pixels wide, so 0.5 is pixel 490, 49.95
        // pages, rounded to 50, the right-hand page of spread 49.
        QTest::newRow("100 pages, middle") << 100 << 0.5 << 49 << "50";
        // 0.005 falls on pixel 4, which is 0.41 of a page and rounds to 0. There is no page 0, so
        // no hint appears, but a press still shows page 1.
        QTest::newRow("100 pages, half a page in: rounds to 0") << 100 << 0.005 << 1 << "";
        // Pixel 977 of 981 gives 98.6, rounded to 99. With an odd page count the last page stands
        // alone on the left.
        QTest::newRow("99 pages, right end") << 99 << 0.996 << 99 << "99";
        QTest::newRow("10 pages, a third") << 10 << 0.33 << 3 << "3";
    }
    void sliderFractionsPickTheSpread() {
        QFETCH(int, pages);
        QFETCH(double, fraction);
        QFETCH(int, shown);
        QFETCH(QString, hint);
        ProgramDir dir;
        auto main = startReader(m_prompts, QSize(1015, 700));
        QVERIFY(main);
        fakeBook(*main, pages);
        auto* slider = main->findChild<PageSlider*>("PageSlider");
        // Exact fractions: ask the handler with the pointer where the fraction puts it.
        const double width = slider->width();
        // Cut to a whole pixel as a pointer position would be; the expected fraction is then
        // worked out from that pixel and not from the row's value.
        const QPoint pos(static_cast<int>(fraction * width), 3);
        QCOMPARE(parts(*main).pages().GetSliderFraction(pos), pos.x() / width);
        // Positions outside the strip give 0, and so does x equal to the width, because the last
        // pixel inside is width - 1.
        QVERIFY(parts(*main).pages().GetSliderFraction(QPoint(pos.x(), -1)) == 0);
        QVERIFY(parts(*main).pages().GetSliderFraction(QPoint(0, 3)) == 0);
        QVERIFY(parts(*main).pages().GetSliderFraction(QPoint(slider->width(), 3)) == 0);
        parts(*main).pages().PageSliderMouseMove(Qt::NoButton, pos);
        auto* goTo = main->findChild<QLabel*>("GotoLabel1");
        QCOMPARE(goTo->isVisible(), !hint.isEmpty());
        if (!hint.isEmpty()) QCOMPARE(goTo->text(), hint);
        parts(*main).pages().PageSliderMouseDown(Qt::LeftButton, pos);
        QCOMPARE(parts(*main).state().CurrentPage, shown);
        // The pointer over a page hides the hint.
        sendMouse(main->findChild<QPlainTextEdit*>("Page0")->viewport(), QEvent::MouseMove, QPoint(20, 20),
                  Qt::NoButton, Qt::NoButton);
        QVERIFY(!goTo->isVisible());
    }

    void dragReleaseAndBusy() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        fakeBook(*main, 100);
        auto* slider = main->findChild<PageSlider*>("PageSlider");
        // 0.2 of 100 pages is page 20, the right-hand page of spread 19. The other expected
        // numbers here come about the same way: 0.6 gives 59, 0.8 gives 79.
        sendMouse(slider, QEvent::MouseButtonPress, atFraction(slider, 0.2), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(parts(*main).state().CurrentPage, 19);
        sendMouse(slider, QEvent::MouseMove, atFraction(slider, 0.6), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(parts(*main).state().CurrentPage, 59);
        // Dragged out of the strip: the fraction is 0, page 1.
        sendMouse(slider, QEvent::MouseMove, QPoint(-5, 3), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(parts(*main).state().CurrentPage, 1);
        sendMouse(slider, QEvent::MouseButtonRelease, atFraction(slider, 0.8), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(parts(*main).state().CurrentPage, 79);
        // Moving without a button only shows the hint.
        sendMouse(slider, QEvent::MouseMove, atFraction(slider, 0.3), Qt::NoButton, Qt::NoButton);
        QCOMPARE(parts(*main).state().CurrentPage, 79);
        // The right button does not jump on its press, but its release does.
        sendMouse(slider, QEvent::MouseButtonPress, atFraction(slider, 0.4), Qt::RightButton,
                  Qt::RightButton);
        QCOMPARE(parts(*main).state().CurrentPage, 79);
        sendMouse(slider, QEvent::MouseButtonRelease, atFraction(slider, 0.4), Qt::RightButton, Qt::NoButton);
        QCOMPARE(parts(*main).state().CurrentPage, 39);
        // While the display is busy the press, move and keys are ignored; the release is not.
        parts(*main).state().PageBusy = true;
        // The press would lead to 89, the move to 69 and Home to 1. None of them is the current
        // 39, so an event that got through would be noticed.
        sendMouse(slider, QEvent::MouseButtonPress, atFraction(slider, 0.9), Qt::LeftButton, Qt::LeftButton);
        sendMouse(slider, QEvent::MouseMove, atFraction(slider, 0.7), Qt::NoButton, Qt::LeftButton);
        QTest::keyClick(slider, Qt::Key_Home);
        QCOMPARE(parts(*main).state().CurrentPage, 39);
        sendMouse(slider, QEvent::MouseButtonRelease, atFraction(slider, 0.9), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(parts(*main).state().CurrentPage, 89);
    }

    void keysAtBothEnds_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shown");
        // With 10 pages the last spread starts at 9; with 11 it starts at 11 and has an empty
        // right page. Moving on from the last spread or back from the first changes nothing.
        QTest::newRow("10: PgDn on 9") << 10 << 9 << int(Qt::Key_PageDown) << 9;
        QTest::newRow("10: PgDn on 7") << 10 << 7 << int(Qt::Key_PageDown) << 9;
        QTest::newRow("10: Right on 7") << 10 << 7 << int(Qt::Key_Right) << 9;
        QTest::newRow("10: End") << 10 << 1 << int(Qt::Key_End) << 9;
        QTest::newRow("11: End") << 11 << 1 << int(Qt::Key_End) << 11;
        QTest::newRow("11: PgDn on 9") << 11 << 9 << int(Qt::Key_PageDown) << 11;
        QTest::newRow("11: PgDn on 11") << 11 << 11 << int(Qt::Key_PageDown) << 11;
        QTest::newRow("PgUp on 1") << 10 << 1 << int(Qt::Key_PageUp) << 1;
        QTest::newRow("Left on 5") << 10 << 5 << int(Qt::Key_Left) << 3;
        QTest::newRow("Home") << 11 << 9 << int(Qt::Key_Home) << 1;
        QTest::newRow("Up does nothing") << 10 << 5 << int(Qt::Key_Up) << 5;
        QTest::newRow("Down does nothing") << 10 << 5 << int(Qt::Key_Down) << 5;
    }
    void keysAtBothEnds() {
        QFETCH(int, pages);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, shown);
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        fakeBook(*main, pages);
        parts(*main).pages().DisplayPages(start);
        auto* slider = main->findChild<QWidget*>("PageSlider");
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key(key));
        QCOMPARE(parts(*main).state().CurrentPage, shown);
        QCOMPARE(main->findChild<QPlainTextEdit*>("Page0")->toPlainText(), QString("page %1").arg(shown));
        // On a last spread with a single page, such as 11 of 11, the right box must be emptied and
        // not keep the text shown before.
        QCOMPARE(main->findChild<QPlainTextEdit*>("Page1")->toPlainText(),
                 shown < pages ? QString("page %1").arg(shown + 1) : QString());
    }

    // Page Up, Page Down, Left, Right, Home and End (and Ctrl+Home, Ctrl+End) turn pages wherever the
    // focus is in the main window, with the slider's rules at the first and the last spread; a page
    // box has no cursor for them to move.
    void pageKeysWorkFromAnywhereInTheWindow_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("shown");
        const int ctrl = int(Qt::ControlModifier);
        const int shift = int(Qt::ShiftModifier);
        const int keypad = int(Qt::KeypadModifier);
        // The same rows run for four widgets, on a book of 10 pages whose last spread is 9. Ctrl
        // goes with Home and End but not with the arrows, and Shift turns the keys off.
        for (const char* focus : {"Page0", "Page1", "BookMain", "Toolbar"}) {
            const QString f = QString::fromLatin1(focus);
            QTest::addRow("%s PgDn", focus) << f << 1 << int(Qt::Key_PageDown) << 0 << 3;
            QTest::addRow("%s PgUp", focus) << f << 5 << int(Qt::Key_PageUp) << 0 << 3;
            QTest::addRow("%s PgUp on 1", focus) << f << 1 << int(Qt::Key_PageUp) << 0 << 1;
            QTest::addRow("%s PgDn on the last", focus) << f << 9 << int(Qt::Key_PageDown) << 0 << 9;
            QTest::addRow("%s Ctrl+End", focus) << f << 1 << int(Qt::Key_End) << ctrl << 9;
            QTest::addRow("%s Ctrl+Home", focus) << f << 7 << int(Qt::Key_Home) << ctrl << 1;
            QTest::addRow("%s Right", focus) << f << 3 << int(Qt::Key_Right) << 0 << 5;
            QTest::addRow("%s Left", focus) << f << 3 << int(Qt::Key_Left) << 0 << 1;
            QTest::addRow("%s Left on 1", focus) << f << 1 << int(Qt::Key_Left) << 0 << 1;
            QTest::addRow("%s Right on the last", focus) << f << 9 << int(Qt::Key_Right) << 0 << 9;
            QTest::addRow("%s End", focus) << f << 3 << int(Qt::Key_End) << 0 << 9;
            QTest::addRow("%s Home", focus) << f << 7 << int(Qt::Key_Home) << 0 << 1;
            // Qt reports the arrow keys on macOS with the keypad modifier, so that modifier must
            // not count as a held key.
            QTest::addRow("%s keypad Right", focus) << f << 3 << int(Qt::Key_Right) << keypad << 5;
            QTest::addRow("%s Up does nothing", focus) << f << 3 << int(Qt::Key_Up) << 0 << 3;
            QTest::addRow("%s Down does nothing", focus) << f << 3 << int(Qt::Key_Down) << 0 << 3;
            QTest::addRow("%s Shift+Right does nothing", focus) << f << 3 << int(Qt::Key_Right) << shift << 3;
            QTest::addRow("%s Ctrl+Left does nothing", focus) << f << 3 << int(Qt::Key_Left) << ctrl << 3;
            QTest::addRow("%s Shift+End does nothing", focus) << f << 3 << int(Qt::Key_End) << shift << 3;
        }
        QTest::newRow("slider Home") << "PageSlider" << 5 << int(Qt::Key_Home) << 0 << 1;
        QTest::newRow("slider Ctrl+End") << "PageSlider" << 1 << int(Qt::Key_End) << ctrl << 9;
    }
    void pageKeysWorkFromAnywhereInTheWindow() {
        QFETCH(QString, focus);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, shown);
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        fakeBook(*main, 10);
        parts(*main).pages().DisplayPages(start);
        // findChild searches below the window and never returns the window itself, so that row
        // needs its own case. keyClick hands the key to the given widget, so no real focus is
        // needed.
        QWidget* target = focus == u"BookMain" ? main.get() : main->findChild<QWidget*>(focus);
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(parts(*main).state().CurrentPage, shown);
        QCOMPARE(main->findChild<QPlainTextEdit*>("Page0")->toPlainText(), QString("page %1").arg(shown));

        // While a spread is being shown, the keys wait for it, as the slider's do.
        parts(*main).pages().DisplayPages(5);
        parts(*main).state().PageBusy = true;
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(parts(*main).state().CurrentPage, 5);
        parts(*main).state().PageBusy = false;
    }

    // Tab moves the focus on from a page, Shift+Tab back, as in every window; the page keeps its text.
    void tabMovesTheFocusOnFromAPage() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        fakeBook(*main, 10);
        // hasFocus() is true only in the active window, so the test has to wait for activation
        // before it moves the focus.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        auto* page0 = main->findChild<QPlainTextEdit*>("Page0");
        auto* page1 = main->findChild<QPlainTextEdit*>("Page1");
        page0->setFocus();
        QVERIFY(page0->hasFocus());
        QTest::keyClick(page0, Qt::Key_Tab);
        QVERIFY(page1->hasFocus());
        QTest::keyClick(page1, Qt::Key_Tab);
        QVERIFY(!page0->hasFocus() && !page1->hasFocus());
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift; this step sends the first
        // form and the next one the second.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(page1->hasFocus());
        QTest::keyClick(page1, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(page0->hasFocus());
        // A Tab taken as typing would have changed these texts.
        QCOMPARE(page0->toPlainText(), QString("page 1"));
        QCOMPARE(page1->toPlainText(), QString("page 2"));
        QCOMPARE(parts(*main).state().CurrentPage, 1);
    }

    void wheelOverThePagesTurnsASpread() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        fakeBook(*main, 10);
        auto* viewport = main->findChild<QPlainTextEdit*>("Page1")->viewport();
        // Fills in the angle delta and leaves the pixel delta empty. 120 is one notch of a usual
        // wheel, and negative values turn forward.
        auto wheel = [&](int delta) {
            const QPointF at(10, 10);
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &event);
        };
        wheel(-120);
        QCOMPARE(parts(*main).state().CurrentPage, 3);
        // A touchpad's small steps add up to a notch.
        wheel(-60);
        QCOMPARE(parts(*main).state().CurrentPage, 3);
        wheel(-60);
        QCOMPARE(parts(*main).state().CurrentPage, 5);
        // Two notches in one event turn two spreads, from 5 to 1. The next notch finds the first
        // spread and stays there.
        wheel(240);
        QCOMPARE(parts(*main).state().CurrentPage, 1);
        wheel(120);
        QCOMPARE(parts(*main).state().CurrentPage, 1);
        QCOMPARE(main->findChild<QPlainTextEdit*>("Page0")->toPlainText(), QString("page 1"));
    }

    // The slider's "Go to:" hint names a page of the layout on display: it goes when a layout starts
    // and when the pointer leaves the window.
    void gotoHintGoesWithALayoutAndWithThePointer() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // A real file of 100,000 characters is opened, not a faked book, because the resize below
        // must start a true layout.
        dir.write("b.txt", QString("word ").repeated(20000).toUtf8());
        QVERIFY(parts(*main).opening().SuccessfullyOpenedFile(dir.path() + "b.txt", PlainTextKind));
        parts(*main).pages().LoadPageArray();
        auto* slider = main->findChild<PageSlider*>("PageSlider");
        auto* hint = main->findChild<QLabel*>("GotoLabel1");
        auto showHint = [&] {
            sendMouse(slider, QEvent::MouseMove, atFraction(slider, 0.5), Qt::NoButton, Qt::NoButton);
            QVERIFY(hint->isVisible());
        };
        showHint();
        // A narrower window starts a layout during processEvents, and the page the hint named may
        // no longer be the same one.
        main->resize(main->width() - 100, main->height());
        QCoreApplication::processEvents();
        QVERIFY(!hint->isVisible());
        QVERIFY(!main->findChild<QLabel*>("GotoLabel0")->isVisible());

        showHint();
        // Sent by hand to the window itself, as the test has no real pointer that could leave it.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(main.get(), &leave);
        QVERIFY(!hint->isVisible());
    }

    void sliderMarkerFollowsTheSpread() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        fakeBook(*main, 100);
        auto* slider = main->findChild<PageSlider*>("PageSlider");
        const QImage first = slider->grab().toImage();
        parts(*main).pages().DisplayPages(51);
        const QImage middle = slider->grab().toImage();
        QVERIFY(first != middle);
        // The marker stands where the spread lies: near the middle of the strip.
        const int y = slider->height() / 2;
        // Compares a point just right of the middle, where page 51 of 100 puts the marker, with
        // one at a quarter of the strip, which shows the bare background. Widget coordinates serve
        // as image coordinates, which holds at a device pixel ratio of 1.
        QVERIFY(middle.pixelColor(slider->width() / 2 + 1, y) != middle.pixelColor(slider->width() / 4, y));
    }

private:
    // Shared by the tests and longer-lived than the windows, which are local to each test. Answers
    // must be queued before the action that asks for them.
    ScriptedPrompts m_prompts;
};

// QTEST_MAIN creates the QApplication that the widgets need. The moc file is included below it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
