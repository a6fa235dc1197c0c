// The bookshelf dialog, opening a book from the shelf or from the drives, and bookmarks, driven
// through the real windows with real clicks.
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "core/pages/open_book.h"
#include "core/shell/files.h"
#include "support/corpus.h"
#include "support/form_driver.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_driver.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "ui/base/wrapping_option.h"
#include "ui/index/index_form.h"
#include "ui/notes/bookmarks.h"
#include "ui/notes/summary_form.h"
#include "ui/opening/book_opening.h"
#include "ui/opening/move_copy_form.h"
#include "ui/pages/book_pages.h"
#include "ui/pages/turn_arrow.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// The text of the last prompt shown, "" when none was.
QString lastPromptText(const ScriptedPrompts& prompts) {
    // Asking an empty list for its last record would be undefined, so the case without prompts is
    // answered first.
    return prompts.records().empty() ? QString() : prompts.records().back().text;
}

// The row must exist and be scrolled into view: the click lands on the centre of its rectangle as
// the list is laid out now. visualItemRect answers in viewport coordinates, which is why the mouse
// events go to the viewport and not to the list itself.
void clickRow(BookListForm& form, int row, bool twice = false) {
    QListWidget* list = form.bookList();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // Sent after the plain click, so the row has already been clicked once when the double click
    // reaches it.
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QString numbered(int count, const QString& what = "line") {
    QString text;
    for (int i = 0; i < count; ++i) text += QStringLiteral("%1 %2 of the book\r\n").arg(what).arg(i);
    return text;
}

// The order of these eleven lines matters: the bookmark is the seventh, which bookmarkRoundTrip
// reads back as lines[6]. The caller passes the whole bookmark line and not just a number, so that
// tests can vary its spelling and give values that are no number.
QByteArray bookPrefs(const QString& title, const QString& path, const QString& name,
                     const QString& bookmarkLine) {
    return crlf({"Title = " + title, "Author = ", "Path = " + path, "Preference File = " + name,
                 "Font = DejaVu Sans", "FontSize = 8.25", bookmarkLine,
                 "Notes:", "Notes End:", "Index words:", "Index End:"});
}

// A program directory with two listed books: BK0 (long) and BK1 (short).
struct Shelf {
    // Constructed before the body of the constructor runs, which builds both book paths from it.
    // Tests declare their Shelf before the reader, so the reader is destroyed first and this
    // object is still there while it ends.
    ProgramDir dir;
    QString longBook, shortBook;

    // The default title has blanks around it on purpose. The entry in Book.prf keeps them, while
    // BK0.PRF gets the trimmed title, so a test can see that the list trims what it shows.
    Shelf(const QString& longTitle = "  War and Peace ") {
        longBook = dir.path() + "books/long.txt";
        shortBook = dir.path() + "books/short.txt";
        QDir(dir.path()).mkdir("books");
        // 3000 lines fill many pages, enough for spreads, bookmarks and the index. The five lines
        // of the other book fit on one page, which is the case where neither bookmark nor index is
        // offered.
        dir.write("books/long.txt", numbered(3000).toUtf8());
        dir.write("books/short.txt", numbered(5).toUtf8());
        // An entry is the book's path, its preference file name and its title, joined by
        // "-792ff-". The order of the entries gives the rows: the long book is row 0 and the short
        // one row 1, and CurrentBookNumber counts the same way.
        dir.write("Book.prf", crlf({"Font = DejaVu Sans", "Font size = 8.25",
                                    "Books in list:", longBook + "-792ff-BK0.PRF-792ff-" + longTitle,
                                    shortBook + "-792ff-BK1.PRF-792ff-Short", "End of book list."}));
        dir.write("BK0.PRF", bookPrefs(longTitle.trimmed(), longBook, "BK0.PRF", "Bookmark = 0"));
        dir.write("BK1.PRF", bookPrefs("Short", shortBook, "BK1.PRF", "Bookmark = 0"));
    }
};

}  // namespace

// The tests share one pattern. Answers to prompts are queued in m_prompts first, then a
// ShelfDriver is given the steps to do in the shelf, and then clickToolbar opens it. Both must be
// in place before that click, because the prompts and the steps happen while it runs; the checks
// after it rely on the shelf having been left. A slot ending in _data supplies the rows with which
// the slot of the same name is run.
class BookshelfTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // locals of the test are gone by then, so the reader has already been destroyed when the
    // prompts are checked.
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    // With no entries there is nothing to choose, so the buttons that work on a row stay disabled,
    // and browsing and cancelling are what is left.
    void emptyShelfOffersOnlyBrowseAndCancel() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Removed after the start and before the shelf is shown, so it is the shelf that meets the
        // missing file.
        QFile::remove(dir.path() + "Book.prf");
        // A failed QVERIFY inside the lambda leaves the lambda and not the test, and a shelf that
        // never shows runs no lambda at all. The flag is set after the last check in it, so it
        // proves that the steps were run through.
        bool checked = false;
        ShelfDriver driver(*main, [&](BookListForm& form) {
            QCOMPARE(form.windowTitle(), QString("Bookshelf"));
            QCOMPARE(form.bookList()->count(), 0);
            QCOMPARE(form.titleButton(4)->text(), QString("Cancel"));
            QVERIFY(!form.titleButton(0)->isEnabled());
            QVERIFY(!form.titleButton(1)->isEnabled());
            QVERIFY(form.titleButton(2)->isEnabled());
            QVERIFY(!form.titleButton(3)->isEnabled());
            QVERIFY(!main->isEnabled());  // the main form waits beneath
            checked = true;
            // The click that leaves the shelf comes last, since the form is hidden after it and
            // the code behind clickToolbar expects that.
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        clickToolbar(*main, "open");
        QVERIFY(checked);
        QVERIFY(main->isEnabled());
        // The form can still be asked after it was left: it is hidden and not destroyed, and a
        // later visit shows the same object.
        QVERIFY(!parts(*main).bookListForm().isVisible());
        QVERIFY(!parts(*main).state().BookIsOpen);
        // The missing Book.prf was written as a default file.
        QCOMPARE(dir.read("Book.prf"),
                 crlf({"Font = Default", "Font size = Default", "Books in list:", "End of book list."}));
    }

    // Clicking a row enables button 0 and makes it the default; clicking that button opens the
    // row's book. The stored bookmark is 0, so the book opens on page 1.
    void listedTitlesAreShownTrimmedAndOpenAtTheirSpread() {
        Shelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        ShelfDriver driver(*main, [&](BookListForm& form) {
            QCOMPARE(form.bookList()->count(), 2);
            QCOMPARE(form.bookList()->item(0)->text(), QString("War and Peace"));
            clickRow(form, 0);
            QVERIFY(form.titleButton(0)->isEnabled());
            QVERIFY(form.titleButton(0)->isDefault());
            QTest::mouseClick(form.titleButton(0), Qt::LeftButton);
        });
        clickToolbar(*main, "open");
        const ReaderState& s = parts(*main).state();
        const OpenBook& sBook = parts(*main).book();
        QVERIFY(s.BookIsOpen);
        QVERIFY(s.BookIsListed);
        QCOMPARE(s.CurrentBookNumber, 0);
        QCOMPARE(s.CurrentFile, shelf.longBook);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - War and Peace"));
        // A listed book of more than two pages is what brings bookmark and index into the enabled
        // keys checked below.
        QVERIFY(sBook.PageCount() > 2);
        QCOMPARE(sBook.CurrentPage(), 1);
        QCOMPARE(enabledToolbarKeys(*main), QString("open close bookmark index changefont quit"));
        QVERIFY(main->findChild<QLabel*>("CurrentProcessLabel")->text().isEmpty());
    }

    // A chosenRow of -1 means that the key chooses nothing and leaves the shelf without opening a
    // book. Return and Enter are separate rows because Qt gives the main key and the keypad key
    // different codes.
    void freshShelfChoosesNoRowUntilTheUserDoes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("chosenRow");
        QTest::newRow("Return is Cancel") << int(Qt::Key_Return) << -1;
        QTest::newRow("Enter is Cancel") << int(Qt::Key_Enter) << -1;
        QTest::newRow("Down chooses the first row") << int(Qt::Key_Down) << 0;
    }
    // A list widget may have a current row without the user having picked one. The test gives the
    // list the focus, checks that this counts as no choice, and then sends the key of the data
    // row.
    void freshShelfChoosesNoRowUntilTheUserDoes() {
        QFETCH(int, key);
        QFETCH(int, chosenRow);
        Shelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        ShelfDriver driver(*main, [&](BookListForm& form) {
            // The list takes the focus and makes a row current: that chooses nothing.
            form.bookList()->setFocus(Qt::TabFocusReason);
            // Lets the focus change and anything posted by it be handled before the buttons are
            // looked at; otherwise a button enabled a moment later would go unnoticed.
            QCoreApplication::processEvents();
            // Buttons 0, 1 and 3 act on the chosen row. Browsing (2) and leaving (4) need none and
            // are left out here.
            for (int i : {0, 1, 3})
                QVERIFY2(!form.titleButton(i)->isEnabled(), qPrintable(QString::number(i)));
            QVERIFY(form.titleButton(4)->isDefault());
            QVERIFY(!form.titleButton(0)->isDefault());
            QTest::keyClick(form.bookList(), Qt::Key(key));
            // In these rows the key has already closed the shelf, so the steps end here; the rest
            // would send keys to a hidden form.
            if (chosenRow < 0) {
                QVERIFY(!form.isVisible());
                return;
            }
            QCOMPARE(form.bookList()->currentRow(), chosenRow);
            for (int i : {0, 1, 3}) QVERIFY(form.titleButton(i)->isEnabled());
            QVERIFY(form.titleButton(0)->isDefault());
            // Now Return opens the chosen row.
            QTest::keyClick(form.bookList(), Qt::Key_Return);
        });
        clickToolbar(*main, "open");
        QVERIFY(!parts(*main).bookListForm().isVisible());
        // One comparison serves both cases: with chosenRow 0 a book must be open, with -1 none may
        // be.
        QCOMPARE(parts(*main).state().BookIsOpen, chosenRow >= 0);
        if (chosenRow >= 0) QCOMPARE(parts(*main).state().CurrentFile, shelf.longBook);

        // A second visit starts fresh again: Cancel is the default once more.
        ShelfDriver again(*main, [&](BookListForm& form) {
            // The form object is the same as on the first visit, so the row chosen then and the
            // default button must have been reset.
            QVERIFY(form.titleButton(4)->isDefault());
            QVERIFY(!form.titleButton(0)->isEnabled());
            QTest::keyClick(form.bookList(), Qt::Key_Return);
        });
        clickToolbar(*main, "open");
        QVERIFY(!parts(*main).bookListForm().isVisible());
    }

    // The texts come and go while clickToolbar is still running, so they cannot be read after it.
    // A timer collects them during the opening, and the label is checked for being empty once the
    // click has returned.
    void statusLineTellsEachStepAndIsEmptiedAfterwards() {
        Shelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        auto* status = main->findChild<QLabel*>("CurrentProcessLabel");
        QStringList seen;
        QTimer poll;
        // A timer with interval 0 fires whenever the event loop gets round to it, so it looks at
        // the label as often as events are processed during the opening.
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Empty texts and repeats of the last one are passed over, so `seen` grows by one
            // entry per change. A text that is replaced between two looks is missed, which is why
            // the test asks for one long step and not for a full list.
            if (!status->text().isEmpty() && (seen.isEmpty() || seen.back() != status->text()))
                seen << status->text();
        });
        poll.start();
        ShelfDriver driver(*main, [&](BookListForm& form) { clickRow(form, 0, true); });
        clickToolbar(*main, "open");
        poll.stop();
        QVERIFY2(seen.contains("Formatting pages"), qPrintable(seen.join('|')));
        QVERIFY(status->text().isEmpty());
    }

    // The short book's five lines make one page, so it opens as a listed book but with neither
    // bookmark nor index among the enabled keys.
    void aShortListedBookOpensByDoubleClickWithoutBookmarkOrIndex() {
        Shelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        ShelfDriver driver(*main, [&](BookListForm& form) { clickRow(form, 1, true); });
        clickToolbar(*main, "open");
        QVERIFY(parts(*main).state().BookIsListed);
        QCOMPARE(parts(*main).state().CurrentBookNumber, 1);
        QCOMPARE(parts(*main).book().PageCount(), 1);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - Short"));
        QCOMPARE(enabledToolbarKeys(*main), QString("open close changefont quit"));
    }

    // `way` picks the case of the switch in the test.
    void threeWaysToLeaveOpenNothing_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Close after another button") << 1;
        QTest::newRow("close box") << 2;
        QTest::newRow("Escape") << 3;
    }
    // Brings an open book to a place where a fresh opening would not put it, leaves the shelf in
    // the way given by the row, and checks that book, page, visible text and title are as before.
    void threeWaysToLeaveOpenNothing() {
        QFETCH(int, way);
        Shelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // A book is open before: it stays open.
        ShelfDriver first(*main, [&](BookListForm& form) { clickRow(form, 0, true); });
        clickToolbar(*main, "open");
        QVERIFY(parts(*main).state().BookIsOpen);
        // The stored bookmark is 0, so reopening the book would show page 1. Page 3 therefore
        // tells a book that stayed open from one that was opened again.
        parts(*main).pages().DisplayPages(3);
        const QString shown = main->findChild<QPlainTextEdit*>("Page0")->toPlainText();

        ShelfDriver second(*main, [&](BookListForm& form) {
            switch (way) {
                case 0:
                    QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
                    break;
                // The braces are needed: `notes` is initialised in this case, and C++ does not let
                // the later case labels jump past that into its scope.
                case 1: {
                    clickRow(form, 1);
                    // Set up before button 1 is clicked, because the notes form is shown and must
                    // be answered while that click runs.
                    FormDriver<SummaryForm> notes(parts(*main).summaryForm(), [](SummaryForm& f) {
                        QTest::mouseClick(f.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
                    });
                    QTest::mouseClick(form.titleButton(1), Qt::LeftButton);
                    // Once another button has been used, button 4 reads "Close" where it read
                    // "Cancel" before; it still leaves without opening the chosen row.
                    QCOMPARE(form.titleButton(4)->text(), QString("Close"));
                    QVERIFY(form.isVisible());
                    QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
                    break;
                }
                case 2:
                    form.close();
                    break;
                case 3:
                    QTest::keyClick(&form, Qt::Key_Escape);
                    break;
            }
        });
        clickToolbar(*main, "open");
        QVERIFY(!parts(*main).bookListForm().isVisible());
        QVERIFY(parts(*main).state().BookIsOpen);
        QCOMPARE(parts(*main).book().CurrentPage(), 3);
        QCOMPARE(main->findChild<QPlainTextEdit*>("Page0")->toPlainText(), shown);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - War and Peace"));
    }

    // The main window is closed from within the shelf's steps, while clickToolbar has not yet
    // returned. Both windows must be gone afterwards, and the layout file must still have been
    // written out in full.
    void closingTheMainWindowWhileTheShelfIsUpEndsBoth() {
        Shelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        ShelfDriver driver(*main, [&](BookListForm&) { main->close(); });
        clickToolbar(*main, "open");
        QVERIFY(main->hasEnded());
        QVERIFY(!parts(*main).bookListForm().isVisible());
        QVERIFY(!parts(*main).state().BookIsOpen);
        QCOMPARE(shelf.dir.read("LayOut.prf").count("\r\n"), 37);
    }

    // A file the shelf lists, found with "Browse Drive" under any spelling of its path, opens as that
    // listed book: its title, its bookmark, its index.
    void browsedFileOnTheShelfOpensAsItsListedBook_data() {
        // The spelling is appended to the program directory's path. The three rows lead to the
        // same file on the disk, though just the first is spelled as in Book.prf.
        QTest::addColumn<QString>("spelling");
        QTest::newRow("as listed") << "books/long.txt";
        QTest::newRow("with ./ and ..") << "books/./../books/long.txt";
        QTest::newRow("through a link") << "link/long.txt";
    }
    void browsedFileOnTheShelfOpensAsItsListedBook() {
        QFETCH(QString, spelling);
        Shelf shelf;
        // "link" leads to the books directory, so link/long.txt is the listed long book. It is
        // made for all three rows, but used by the last.
        QVERIFY(QFile::link(shelf.dir.path() + "books", shelf.dir.path() + "link"));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Starts from the wrong row on purpose: the 0 checked below must then come from finding
        // the browsed file in the list and cannot be a leftover.
        parts(*main).state().CurrentBookNumber = 1;
        m_prompts.answerOpenFile(shelf.dir.path() + spelling);
        ShelfDriver driver(
            *main, [&](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        clickToolbar(*main, "open");
        const ReaderState& s = parts(*main).state();
        QVERIFY(s.BookIsOpen);
        QVERIFY(s.BookIsListed);
        QCOMPARE(s.CurrentBookNumber, 0);
        // The path as the shelf lists it, whichever spelling was browsed.
        QCOMPARE(s.CurrentFile, shelf.longBook);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - War and Peace"));
        QCOMPARE(enabledToolbarKeys(*main), QString("open close bookmark index changefont quit"));
        QVERIFY(!s.IndexButtonFlag);
    }

    // The file has the ending of a rich text book but plain words inside, so it can be chosen yet
    // not loaded. The test follows what is left then: no book, no pages, the bare title, the keys
    // of an empty reader, and an unchanged Book.prf.
    void aFileThatDoesNotLoadFailsQuietly() {
        Shelf shelf;
        shelf.dir.write("books/not-really.rtf", "plain words, no rich text here");
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // A book is open before: the shelf closes it, and the failed opening leaves the window empty.
        ShelfDriver first(*main, [&](BookListForm& form) { clickRow(form, 0, true); });
        clickToolbar(*main, "open");
        QVERIFY(parts(*main).state().BookIsOpen);
        // Taken after the first opening, so the comparison below covers the failed opening alone.
        const QByteArray bookPrf = shelf.dir.read("Book.prf");
        m_prompts.answerOpenFile(shelf.dir.path() + "books/not-really.rtf");
        ShelfDriver browse(
            *main, [&](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        clickToolbar(*main, "open");
        QVERIFY(!parts(*main).state().BookIsOpen);
        QCOMPARE(parts(*main).book().PageCount(), 0);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81"));
        QVERIFY(main->findChild<QLabel*>("CurrentProcessLabel")->text().isEmpty());
        QVERIFY(main->findChild<QPlainTextEdit*>("Page0")->toPlainText().isEmpty());
        QCOMPARE(enabledToolbarKeys(*main), QString("open changefont quit"));
        QCOMPARE(shelf.dir.read("Book.prf"), bookPrf);
        // A resize lays nothing out again.
        main->resize(900, 600);
        // The resize must be handled before the page count is checked, or the check would pass
        // without a new layout having had its chance.
        QCoreApplication::processEvents();
        QCOMPARE(parts(*main).book().PageCount(), 0);
    }

    // The answers are queued in the order in which the prompts come: a path that does not exist,
    // Ok to the message about it, then an empty path, which stands for a cancelled file dialog.
    void browsingAMissingFileOrCancellingKeepsTheShelfOpen() {
        Shelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerOpenFile(shelf.dir.path() + "no-such-book.txt");
        m_prompts.answerMessage(MessageAnswer::Ok);
        m_prompts.answerOpenFile("");
        ShelfDriver driver(*main, [&](BookListForm& form) {
            QTest::mouseClick(form.titleButton(2), Qt::LeftButton);
            QCOMPARE(m_prompts.records().back().text, QString("Can't find the specified file."));
            // The shelf's own prompts belong to it, so they stay above it and it comes back on top.
            QCOMPARE(m_prompts.records().back().owner, QString("BookListForm"));
            // One click brought two prompts, the file dialog and then the message, so the record
            // before the last is the file dialog.
            QCOMPARE(m_prompts.records()[m_prompts.records().size() - 2].owner, QString("BookListForm"));
            QVERIFY(form.isVisible());
            QTest::mouseClick(form.titleButton(2), Qt::LeftButton);  // cancelled
            QVERIFY(form.isVisible());
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        clickToolbar(*main, "open");
        QVERIFY(!parts(*main).state().BookIsOpen);
    }

    void missingListedFileOffersToDeleteIt() {
        Shelf shelf;
        // The entry stays in Book.prf while its file is gone, so the row can still be chosen but
        // not opened.
        QFile::remove(shelf.shortBook);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QByteArray before = shelf.dir.read("Book.prf");
        // Yes hands the row to the unlisting; No keeps it.
        int unlisted = 0;
        // Null for receiver and slot cuts all connections of this signal. The reader's own
        // handling of it no longer runs, so a Yes is counted here without the row leaving the
        // list.
        QObject::disconnect(&parts(*main).bookListForm(), &BookListForm::UnlistSelection, nullptr, nullptr);
        connect(&parts(*main).bookListForm(), &BookListForm::UnlistSelection, this, [&] { ++unlisted; });
        // No answers the first click on button 0 and Yes the second.
        m_prompts.answerMessage(MessageAnswer::No);
        m_prompts.answerMessage(MessageAnswer::Yes);
        ShelfDriver driver(*main, [&](BookListForm& form) {
            clickRow(form, 1);
            QTest::mouseClick(form.titleButton(0), Qt::LeftButton);
            QCOMPARE(m_prompts.records().back().text,
                     "The file " + shelf.shortBook + " seems to be missing.\rShall I delete it?");
            QVERIFY(m_prompts.records().back().buttons == MessageButtons::YesNo);
            // Enter keeps the row: Yes would unlist it.
            QVERIFY(m_prompts.records().back().defaultButton == MessageAnswer::No);
            QCOMPARE(m_prompts.records().back().owner, QString("BookListForm"));
            QVERIFY(form.isVisible());
            QCOMPARE(unlisted, 0);
            QCOMPARE(shelf.dir.read("Book.prf"), before);
            // The row is not clicked again: it stayed chosen after the No, so the same button asks
            // about the same book.
            QTest::mouseClick(form.titleButton(0), Qt::LeftButton);
            QVERIFY(form.isVisible());
            QCOMPARE(unlisted, 1);
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        clickToolbar(*main, "open");
        QVERIFY(!parts(*main).state().BookIsOpen);
    }

    // A bookmark is the number of characters from the start of the book to the end of the left
    // page shown, that is the lengths of the pages up to it added together. As it counts text and
    // not pages, it can be found again under another layout.
    void bookmarkRoundTrip() {
        Shelf shelf("My bookmark book");
        // The size is fixed so that the second opening gets the same layout as the first.
        auto main = startReader(m_prompts, QSize(1000, 700));
        QVERIFY(main);
        // The driver is local to the lambda: each call sets up a new one, which is gone again
        // before the next click on the toolbar.
        auto openLong = [&] {
            ShelfDriver driver(*main, [&](BookListForm& form) { clickRow(form, 0, true); });
            clickToolbar(*main, "open");
        };
        openLong();
        // On the first spread the bookmark is page 1's length.
        clickToolbar(*main, "bookmark");
        QStringList lines = QString::fromUtf8(shelf.dir.read("BK0.PRF")).split("\r\n");
        // Pages() counts from 0, so [0] is page 1. The line was written as "Bookmark = 0" and
        // comes back in place under the spelling "BookMark".
        QCOMPARE(lines[6], QString("BookMark = %1").arg(parts(*main).book().Pages()[0].size()));

        // A turn moves on by a spread of two pages: from 1 to 3, to 5, to 7.
        for (int i = 0; i < 3; ++i) QTest::mouseClick(main->findChild<QWidget*>("TurnPage1"), Qt::LeftButton);
        QCOMPARE(parts(*main).book().CurrentPage(), 7);
        qint64 total = 0;
        // Indexes 0 to 6 are pages 1 to 7. The right page of the spread, page 8, is not counted.
        for (int i = 0; i < 7; ++i) total += parts(*main).book().Pages()[static_cast<size_t>(i)].size();
        clickToolbar(*main, "bookmark");
        lines = QString::fromUtf8(shelf.dir.read("BK0.PRF")).split("\r\n");
        // Splitting a text that ends in CR LF gives an empty last part, hence twelve.
        QCOMPARE(lines.size(), 12);  // eleven lines and the end
        QCOMPARE(lines[0], QString("Title = My bookmark book"));
        QCOMPARE(lines[6], QString("BookMark = %1").arg(total));
        // The old line must be replaced and not joined by a second one. Ignoring case finds both
        // spellings, and the " =" keeps the title "My bookmark book" from matching.
        QCOMPARE(lines.filter("ookmark =", Qt::CaseInsensitive).size(), 1);
        QVERIFY(!QFileInfo::exists(shelf.dir.path() + "temp.tmp"));

        // Reopened under the same layout: pages 7 and 8.
        openLong();
        QCOMPARE(parts(*main).book().CurrentPage(), 7);
        // The text widget gives its text back with plain LF line ends, while the pages keep CR LF,
        // so one side is converted first.
        QCOMPARE(main->findChild<QPlainTextEdit*>("Page0")->toPlainText(),
                 QString(parts(*main).book().Pages()[6]).replace("\r\n", "\n"));

        // Under another size the spread that holds the same text: the first page whose running
        // total reaches the bookmark.
        main->resize(800, 520);
        QCoreApplication::processEvents();
        openLong();
        qint64 running = 0;
        int holding = 0;
        // Stops at the first page that reaches the bookmark, since `holding` is 0 until then. With
        // a mark of 700 and pages of 60 characters, page 11 ends at 660 and page 12 at 720, so
        // `holding` becomes 12.
        for (int p = 1; p <= parts(*main).book().PageCount() && !holding; ++p) {
            running += parts(*main).book().Pages()[static_cast<size_t>(p - 1)].size();
            if (running >= total) holding = p;
        }
        // Smaller pages hold less text, so the same place lies further on. This also proves that
        // the resize did change the layout.
        QVERIFY(holding > 7);
        // A spread begins on an odd page: a `holding` of 12 is seen on the spread that opens at
        // 11, while 13 opens its own.
        QCOMPARE(parts(*main).book().CurrentPage(), holding % 2 ? holding : holding - 1);
    }

    // The preference file is removed while its book is open. Setting a bookmark must then be
    // refused with a message, and must create neither that file nor a temporary one.
    void bookmarkWithoutItsPreferenceFileIsRefused() {
        Shelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        ShelfDriver driver(*main, [&](BookListForm& form) { clickRow(form, 0, true); });
        clickToolbar(*main, "open");
        QFile::remove(shelf.dir.path() + "BK0.PRF");
        m_prompts.answerMessage(MessageAnswer::Ok);
        clickToolbar(*main, "bookmark");
        QCOMPARE(m_prompts.records().back().text,
                 QString("Please add this book back to your reading list first."));
        QVERIFY(!QFileInfo::exists(shelf.dir.path() + "BK0.PRF"));
        QVERIFY(!QFileInfo::exists(shelf.dir.path() + "temp.tmp"));
    }

    // atStart is true where the line has to be read as 0. Blanks around the number and letters
    // after it do no harm, while a missing value or a word counts as no bookmark.
    void bookmarkValuesAreReadLeniently_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("atStart");
        QTest::newRow("blanks around") << "Bookmark =  345 " << false;
        QTest::newRow("digits then letters") << "BookMark = 12abc" << false;
        QTest::newRow("empty") << "Bookmark = " << true;
        QTest::newRow("zero") << "Bookmark = 0" << true;
        QTest::newRow("not a number") << "BOOKMARK = lots" << true;
    }
    void bookmarkValuesAreReadLeniently() {
        QFETCH(QString, line);
        QFETCH(bool, atStart);
        Shelf shelf;
        shelf.dir.write("BK0.PRF", bookPrefs("War and Peace", shelf.longBook, "BK0.PRF", line));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        ShelfDriver driver(*main, [&](BookListForm& form) { clickRow(form, 0, true); });
        clickToolbar(*main, "open");
        // With several pages in the book, landing on page 1 is a result and not the sole
        // possibility.
        QVERIFY(parts(*main).book().PageCount() > 3);
        // 345 and 12 characters both lie within page 1.
        QCOMPARE(parts(*main).book().CurrentPage(), 1);
        // The page is 1 in all five rows, so it cannot tell a bookmark that was read from one that
        // was not. The stored value can: above 0 for 345 and 12, and 0 for the others.
        QCOMPARE(parts(*main).bookmarks().GetBookMark(0) > 0, !atStart);
    }

    void malformedPreferenceFilesOpenWithoutLosingLines_data() {
        QTest::addColumn<QByteArray>("bookPrf");
        QTest::addColumn<QByteArray>("bk0");
        QTest::addColumn<bool>("ignored");  // an entry names no preference file: the shelf says so
        // No "Books in list:": the file is no shelf; the shelf says so and it is never rewritten.
        QTest::addColumn<bool>("notAShelf");
        QTest::newRow("no markers") << QByteArray(
                                           "Font = X\r\nFont size =9\r\n/nowhere-792ff-BK0.PRF-792ff-T\r\n")
                                    << QByteArray("Title = T\r\n") << false << true;
        // The entry lacks the separators, but the markers are there, so the file still counts as a
        // shelf and no message is expected. The empty second value means that no BK0.PRF is
        // written.
        QTest::newRow("entry without separators")
            << QByteArray(
                   "Font = X\r\nFont size =9\r\nBooks in list:\r\njust a line\r\nEnd of book list.\r\n")
            << QByteArray() << false << false;
        // Has a single line, so nothing is left to look for after the two font lines are skipped;
        // the comparison of the whole file at the end of the test covers this row.
        QTest::newRow("fewer lines than described")
            << QByteArray("Font = X\r\n") << QByteArray("Title = T\r\nAuthor = ") << false << true;
        // The entry has its separators but three empty fields, so it names no preference file and
        // the shelf says so.
        QTest::newRow("non-numeric values")
            << QByteArray(
                   "Font = X\r\nFont size =big\r\nBooks in list:\r\n-792ff--792ff-\r\nEnd of book list.\r\n")
            << QByteArray("Title = T\r\nBookmark = many\r\n") << true << false;
    }
    // Shows a damaged shelf, leaves it, ends the reader and compares the files with what was
    // written. Lines that make no sense to the reader must survive its own rewriting of Book.prf.
    void malformedPreferenceFilesOpenWithoutLosingLines() {
        QFETCH(QByteArray, bookPrf);
        QFETCH(QByteArray, bk0);
        QFETCH(bool, ignored);
        QFETCH(bool, notAShelf);
        ProgramDir dir;
        dir.write("Book.prf", bookPrf);
        if (!bk0.isEmpty()) dir.write("BK0.PRF", bk0);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // No row sets both flags, so one answer is enough; rows with neither flag must bring no
        // prompt.
        if (ignored || notAShelf) m_prompts.answerMessage(MessageAnswer::Ok);
        bool shown = false;
        ShelfDriver driver(*main, [&](BookListForm& form) {
            shown = true;
            QVERIFY(form.bookList()->count() <= 1);
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        clickToolbar(*main, "open");
        QVERIFY(shown);
        main->close();
        // The font lines are rewritten at shutdown; every other line is still there.
        const QStringList before = QString::fromUtf8(bookPrf).split("\r\n", Qt::SkipEmptyParts);
        const QStringList after = QString::fromUtf8(dir.read("Book.prf")).split("\r\n", Qt::SkipEmptyParts);
        // mid(2) skips the two font lines. The others are looked for one by one, wherever they now
        // stand in the file.
        for (const QString& line : before.mid(2)) QVERIFY2(after.contains(line), qPrintable(line));
        if (!bk0.isEmpty()) QCOMPARE(dir.read("BK0.PRF"), bk0);
        if (notAShelf) {
            QCOMPARE(m_prompts.records().size(), size_t(1));
            QVERIFY(
                m_prompts.records().front().text.startsWith(dir.path() + "Book.prf is not a reading list"));
            // Stricter than the search for lines above: here not even the font lines may have
            // changed.
            QCOMPARE(dir.read("Book.prf"), bookPrf);
        }
    }

    // The first column is a small script that the test reads by its words: how the book was
    // opened, long or short, and what happens afterwards. The second lists the keys that must be
    // enabled then, in toolbar order.
    void toolbarFollowsTheReaderState_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("no book, start-up") << "start"
                                           << "open changefont quit";
        QTest::newRow("no book, after closing") << "closed"
                                                << "open changefont quit";
        QTest::newRow("from outside the shelf, many pages") << "browsed long"
                                                            << "open close addtolist changefont quit";
        QTest::newRow("from outside the shelf, one page") << "browsed short"
                                                          << "open close addtolist changefont quit";
        QTest::newRow("from the shelf, more than 2 pages") << "listed long"
                                                           << "open close bookmark index changefont quit";
        QTest::newRow("from the shelf, 1 page") << "listed short"
                                                << "open close changefont quit";
        // A new layout leaves a listed book's (here empty) index offered.
        QTest::newRow("from the shelf, after a resize") << "listed long resized"
                                                        << "open close bookmark index changefont quit";
        // Showing the shelf and leaving it again takes the index away from the open book, while
        // its bookmark stays offered.
        QTest::newRow("from the shelf, shelf left with Cancel") << "listed long cancelled"
                                                                << "open close bookmark changefont quit";
    }
    void toolbarFollowsTheReaderState() {
        QFETCH(QString, state);
        QFETCH(QString, enabled);
        Shelf shelf;
        auto main = startReader(m_prompts, QSize(1000, 700));
        QVERIFY(main);
        // Used by the "browsed" states. The "start" state opens nothing, and "closed" opens row 0
        // whatever is chosen here.
        const QString book = state.contains("long") ? shelf.longBook : shelf.shortBook;
        if (state.startsWith("browsed")) {
            // A file the shelf does not list (a listed one opens as its row's book).
            const QString unlisted = shelf.dir.path() + "books/unlisted-" + QFileInfo(book).fileName();
            // A copy and not a link, because the shelf also knows a listed book when it is reached
            // through a link, and the file must count as unlisted.
            QVERIFY(QFile::copy(book, unlisted));
            m_prompts.answerOpenFile(unlisted);
            ShelfDriver d(
                *main, [&](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
            clickToolbar(*main, "open");
        } else if (state.startsWith("listed")) {
            ShelfDriver d(*main,
                          [&](BookListForm& form) { clickRow(form, state.contains("long") ? 0 : 1, true); });
            clickToolbar(*main, "open");
        } else if (state == "closed") {
            ShelfDriver d(*main, [&](BookListForm& form) { clickRow(form, 0, true); });
            clickToolbar(*main, "open");
            // Closing a book asks first, so the Yes is queued before the click.
            m_prompts.answerMessage(MessageAnswer::Yes);
            clickToolbar(*main, "close");
        }
        if (state.endsWith("resized")) {
            main->resize(900, 640);
            // Has the new layout made before the keys are compared.
            QCoreApplication::processEvents();
        }
        if (state.endsWith("cancelled")) {
            ShelfDriver d(
                *main, [&](BookListForm& form) { QTest::mouseClick(form.titleButton(4), Qt::LeftButton); });
            clickToolbar(*main, "open");
        }
        QCOMPARE(enabledToolbarKeys(*main), enabled);
    }

    // A Book.prf that turns unreadable after start-up is never written over: the shelf stays as it
    // was read last, the user is told once, and what would change the shelf is refused.
    void aBookListThatTurnsUnreadableIsLeftAlone_data() {
        QTest::addColumn<bool>("directory");  // a directory in its place, else a file without read bit
        QTest::newRow("a directory in its place") << true;
        QTest::newRow("no read permission") << false;
    }
    // Three visits to the shelf: one while Book.prf is whole, one after it was made unreadable,
    // where the user is told, and one where changes are refused. At the end the file must hold its
    // old bytes.
    void aBookListThatTurnsUnreadableIsLeftAlone() {
        QFETCH(bool, directory);
        Shelf shelf;
        const QString list = shelf.dir.path() + "Book.prf";
        const QByteArray bytes = shelf.dir.read("Book.prf");
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // This visit reads the list while it is still good; it is what the later visits go on
        // showing.
        ShelfDriver first(
            *main, [&](BookListForm& form) { QTest::mouseClick(form.titleButton(4), Qt::LeftButton); });
        clickToolbar(*main, "open");
        if (directory) {
            // Kept under another name so that its bytes can be compared at the end.
            QFile::rename(list, shelf.dir.path() + "Book.prf.kept");
            // Makes Book.prf a directory with another one inside it; the inner one is looked for
            // at the end to show that nothing replaced the directory.
            QDir().mkpath(list + "/inside");
        } else {
            // Leaves just the write bit, so the file could still be written over. That its bytes
            // stay the same is then the reader's doing and not the file system's.
            QFile::setPermissions(list, QFile::WriteOwner);
            // For root the permission bits do not stop reading, so the case cannot be set up. The
            // bits are put back before the test is skipped.
            if (FileIsReadable(list)) {
                QFile::setPermissions(list, QFile::ReadOwner | QFile::WriteOwner);
                QSKIP("root reads a file whatever its permission bits");
            }
        }
        const QString told =
            list +
            " cannot be read. The reader leaves it as it is and will not write it until it is "
            "started again:\rthe bookshelf is shown as it was read last, and no book can be "
            "added to it, taken off it or renamed.";
        m_prompts.answerMessage(MessageAnswer::Ok);
        ShelfDriver second(*main, [&](BookListForm& form) {
            // The message has already been shown when the steps begin, so the user is told before
            // the list can be used.
            QCOMPARE(lastPromptText(m_prompts), told);
            QCOMPARE(form.bookList()->count(), 2);
            QCOMPARE(form.bookList()->item(0)->text(), QString("War and Peace"));
            clickRow(form, 0, true);
        });
        clickToolbar(*main, "open");
        // The listed book opens as before.
        QVERIFY(parts(*main).state().BookIsListed);
        QCOMPARE(parts(*main).state().CurrentFile, shelf.longBook);
        // Counted before the third visit; an equal count at its start shows that the message did
        // not come a second time.
        const size_t prompts = m_prompts.records().size();
        // Told once: the shelf shows again without a word; taking a book off or renaming it is refused.
        m_prompts.answerMessage(MessageAnswer::Ok);
        // Two answers for two refusals: the first for taking the book off, the second for saving
        // its notes.
        m_prompts.answerMessage(MessageAnswer::Ok);
        ShelfDriver third(*main, [&](BookListForm& form) {
            QCOMPARE(m_prompts.records().size(), prompts);
            QCOMPARE(form.bookList()->count(), 2);
            clickRow(form, 1);
            QTest::mouseClick(form.titleButton(3), Qt::LeftButton);
            QCOMPARE(lastPromptText(m_prompts),
                     list + " cannot be read, so no book can be taken off the reading list.");
            QCOMPARE(form.bookList()->count(), 2);
            // Has to exist before button 1 is clicked further down. Its steps type an author, try
            // to save, check the refusal and leave the notes form.
            FormDriver<SummaryForm> notes(parts(*main).summaryForm(), [&](SummaryForm& f) {
                QTest::keyClicks(f.findChild<QLineEdit*>("AuthorText"), "Someone");
                QTest::mouseClick(f.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
                QCOMPARE(lastPromptText(m_prompts), list + " cannot be read, so the notes were not saved.");
                QTest::mouseClick(f.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
            });
            QTest::mouseClick(form.titleButton(1), Qt::LeftButton);
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        clickToolbar(*main, "open");
        // The index of the last book counts from 0, so 1 means that both books are still listed.
        QCOMPARE(parts(*main).state().LastBookIndex, 1);
        // Shutdown writes no font into it.
        main->close();
        QVERIFY(main->hasEnded());
        // The author typed into the notes form must not have reached the book's own file either.
        QCOMPARE(shelf.dir.read("BK1.PRF"), bookPrefs("Short", shelf.shortBook, "BK1.PRF", "Bookmark = 0"));
        if (directory) {
            QVERIFY(QFileInfo(list + "/inside").isDir());
            QCOMPARE(shelf.dir.read("Book.prf.kept"), bytes);
        } else {
            // The read permission has to come back before the test itself can read the file.
            QFile::setPermissions(list, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(shelf.dir.read("Book.prf"), bytes);
        }
        QVERIFY(!QFileInfo::exists(shelf.dir.path() + "temp.tmp"));
    }

    // An entry whose preference file name is a path (or any name the shelf does not give) reaches no
    // file through it: bookmark, index and notes treat its preference file as missing.
    void anEntryNamingNoPreferenceFileReachesNoFile_data() {
        QTest::addColumn<QString>("named");   // the name in the entry
        QTest::addColumn<QString>("target");  // the file it would lead to, relative to the program dir
        QTest::newRow("a path out of the directory") << "../outside/plain.txt"
                                                     << "../outside/plain.txt";
        QTest::newRow("the book list itself") << "Book.prf"
                                              << "Book.prf";
        QTest::newRow("a file in the book directory") << "books/BK1.PRF"
                                                      << "books/BK1.PRF";
    }
    // Builds a shelf whose single entry names some other file as its preference file. It then
    // tries opening, bookmark, index and notes in turn, and at the end compares that file byte for
    // byte with what was put there.
    void anEntryNamingNoPreferenceFileReachesNoFile() {
        QFETCH(QString, named);
        QFETCH(QString, target);
        ProgramDir top;
        // The program directory is prog/, so that "../" leads to a file beside it.
        const QString prog = top.path() + "prog/";
        QDir().mkpath(prog + "books");
        QDir().mkpath(top.path() + "outside");
        // The reader runs in prog/ and not in the directory that ProgramDir set up, so the icons
        // are copied over.
        for (const QString& icon : ProgramDir::bitmapNames()) QFile::copy(top.file(icon), prog + icon);
        const QString book = prog + "books/long.txt";
        {
            // The inner block closes the file at its end, so the whole book is written out before
            // the reader opens it.
            QFile f(book);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(numbered(3000).toUtf8());
        }
        const QString entry = book + "-792ff-" + named + "-792ff-Evil";
        const QByteArray list =
            crlf({"Font = DejaVu Sans", "Font size =8.25", "Books in list:", entry, "End of book list."});
        // What the target holds: a bookmark far into the book and an index word, were it read.
        const QByteArray held = target == "Book.prf"
                                    ? list
                                    : bookPrefs("Evil", book, named, "BookMark = 90000")
                                          .replace("Index words:\r\n", "Index words:\r\nline\r\n");
        auto writeAt = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        writeAt(prog + "Book.prf", list);
        // Where the target is Book.prf, the line before has written it already, and `held` is the
        // same list. For "../outside/plain.txt" the path leads out of prog/ to the directory
        // beside it.
        if (target != "Book.prf") writeAt(prog + target, held);
        // Must come before startReader, so that the reader runs with prog/ as its current
        // directory from the beginning.
        QDir::setCurrent(prog);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QString told =
            "This entry of the reading list names no book preference file (\"BK\", a number and \".PRF\"), "
            "so its bookmark, notes and index words are neither read nor written:\r\"Evil\" names \"" +
            named + "\"";
        m_prompts.answerMessage(MessageAnswer::Ok);
        ShelfDriver open(*main, [&](BookListForm& form) {
            QCOMPARE(lastPromptText(m_prompts), told);
            clickRow(form, 0, true);
        });
        clickToolbar(*main, "open");
        const ReaderState& s = parts(*main).state();
        const OpenBook& sBook = parts(*main).book();
        QVERIFY(s.BookIsListed);
        // A book this long leaves room for a bookmark to move the opening away from page 1, which
        // gives the next check its meaning.
        QVERIFY(sBook.PageCount() > 10);
        QCOMPARE(sBook.CurrentPage(), 1);                            // no bookmark read
        QCOMPARE(parts(*main).indexForm().indexList()->count(), 0);  // no index words read
        m_prompts.answerMessage(MessageAnswer::Ok);
        clickToolbar(*main, "bookmark");
        QCOMPARE(lastPromptText(m_prompts), QString("Please add this book back to your reading list first."));
        m_prompts.answerMessage(MessageAnswer::Ok);
        // Called directly, without going through the index form's buttons.
        parts(*main).indexForm().SaveListToPrfFile();
        QCOMPARE(lastPromptText(m_prompts), QString("The preference file is missing!"));
        // The notes form finds no file; a second showing of the shelf says nothing more.
        m_prompts.answerMessage(MessageAnswer::Ok);
        // The message about the entry came at the first showing of the shelf; the unchanged count
        // inside the steps shows that it is not repeated.
        const size_t prompts = m_prompts.records().size();
        ShelfDriver notes(*main, [&](BookListForm& form) {
            QCOMPARE(m_prompts.records().size(), prompts);
            clickRow(form, 0);
            QTest::mouseClick(form.titleButton(1), Qt::LeftButton);
            QCOMPARE(lastPromptText(m_prompts), QString("The preference file is missing!"));
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        clickToolbar(*main, "open");
        QFile kept(prog + target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), held);
        QVERIFY(!QFileInfo::exists(prog + "temp.tmp"));
        // The reader is destroyed while prog/ is still the current directory, and the directory is
        // changed after that. In the other order its ending would run in a directory that is not
        // its own.
        main.reset();
        QDir::setCurrent(top.path());
    }

    // A title of megabytes is shown cut, and stays whole in Book.prf when the list is rebuilt.
    void aVeryLongTitleIsShownCutAndKeptWhole() {
        const QString title = QString(3'000'000, u'W');
        Shelf shelf(title);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerMessage(MessageAnswer::Yes);
        ShelfDriver driver(*main, [&](BookListForm& form) {
            QCOMPARE(form.bookList()->count(), 2);
            const QString shown = form.bookList()->item(0)->text();
            // The first 1000 characters and one ellipsis character, 1001 in all.
            QCOMPARE(shown, QString(1000, u'W') + QChar(0x2026));
            clickRow(form, 1);
            QTest::mouseClick(form.titleButton(3), Qt::LeftButton);  // the other book goes
            QCOMPARE(form.bookList()->count(), 1);
            // After the removal the long book is the sole row left. Opening it shows that the cut
            // title in the list has not harmed the entry behind it.
            clickRow(form, 0, true);
        });
        clickToolbar(*main, "open");
        QCOMPARE(main->windowTitle(), "Tomelet 1.81 - " + QString(1000, u'W') + QChar(0x2026));
        // Taking the short book off has rewritten the list. The remaining entry must carry all
        // three million characters and not the shortened text of the row.
        QCOMPARE(shelf.dir.read("Book.prf"),
                 crlf({"Font = DejaVu Sans", "Font size = 8.25", "Books in list:",
                       shelf.longBook + "-792ff-BK0.PRF-792ff-" + title, "End of book list."}));
    }

    // One pass through the reader with a real book: browse to it, turn pages, close it, put it on
    // the shelf with a bookmark, open it there and quit.
    void endToEndRoad() {
        SKIP_WITHOUT_CORPUS();
        ProgramDir dir;
        const QString book = QStringLiteral(TOMELET_CORPUS_DIR "/books/pg2701-moby-dick.txt");
        QVERIFY(QFileInfo::exists(book));
        auto main = startReader(m_prompts, QSize(1100, 760));
        QVERIFY(main);
        // Open a book of the corpus through "Browse Drive", leaving it where it is.
        m_prompts.answerOpenFile(book);
        ShelfDriver browse(
            *main, [&](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        // The question whether to move, copy or leave the book comes during the same opening as
        // the shelf, so both drivers are set up before the one click.
        FormDriver<MoveCopyForm> leave(parts(*main).opening().moveCopyForm(), [](MoveCopyForm& form) {
            QTest::mouseClick(form.moveCopyOption(2), Qt::LeftButton);
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
        });
        clickToolbar(*main, "open");
        QCOMPARE(parts(*main).state().CurrentFile, book);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - pg2701-moby-dick"));
        QVERIFY(parts(*main).book().PageCount() > 100);
        QVERIFY(!parts(*main).book().Pages()[0].contains(QChar(0xFEFF)));
        // Turn pages with the arrow and the keys.
        QTest::mouseClick(main->findChild<QWidget*>("TurnPage1"), Qt::LeftButton);
        auto* slider = main->findChild<QWidget*>("PageSlider");
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_PageDown);
        // The arrow moves from page 1 to 3 and Page Down from 3 to 5.
        QCOMPARE(parts(*main).book().CurrentPage(), 5);
        QTest::keyClick(slider, Qt::Key_End);
        // The last spread begins on the last page or on the one before it: 101 pages end on 101,
        // and 102 pages on 101 as well.
        QVERIFY(parts(*main).book().CurrentPage() >= parts(*main).book().PageCount() - 1);
        // Close it.
        m_prompts.answerMessage(MessageAnswer::Yes);
        clickToolbar(*main, "close");
        QVERIFY(!parts(*main).state().BookIsOpen);

        // Put it on the shelf by hand, with a bookmark on page 5 of this layout, and open it there.
        const std::vector<QString> pages = parts(*main).book().Pages();
        // The pages can still be read after the book was closed. They are held in a copy, because
        // opening the book again lays it out anew and the result is compared with these.
        QVERIFY(pages.size() > 6);
        // The lengths of pages 1 to 5 together, so the running total reaches the mark exactly at
        // the end of page 5. That page is odd and opens its spread. With pages of 1000 characters
        // the mark would be 5000.
        const qint64 mark =
            pages[0].size() + pages[1].size() + pages[2].size() + pages[3].size() + pages[4].size();
        // Written while the reader is still running; the next visit to the shelf has to pick it
        // up. The font lines are given in the form in which quitting writes them, since the whole
        // file is compared afterwards.
        dir.write("Book.prf", crlf({"Font = " + designFace(), "Font size =8.25", "Books in list:",
                                    book + "-792ff-BK0.PRF-792ff-Moby Dick", "End of book list."}));
        dir.write("BK0.PRF", bookPrefs("Moby Dick", book, "BK0.PRF", QString("BookMark = %1").arg(mark)));
        ShelfDriver listed(*main, [&](BookListForm& form) { clickRow(form, 0, true); });
        clickToolbar(*main, "open");
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - Moby Dick"));
        QCOMPARE(parts(*main).book().CurrentPage(), 5);
        // The same window size must give the same pages, whether the book is opened from the drive
        // or from the shelf.
        QCOMPARE(parts(*main).book().Pages(), pages);

        m_prompts.answerMessage(MessageAnswer::Yes);
        clickToolbar(*main, "quit");
        QVERIFY(main->hasEnded());
        QCOMPARE(dir.read("Book.prf"), crlf({"Font = " + designFace(), "Font size =8.25", "Books in list:",
                                             book + "-792ff-BK0.PRF-792ff-Moby Dick", "End of book list."}));
        QCOMPARE(dir.read("LayOut.prf").count("\r\n"), 37);
        // Reading on and quitting must leave the bookmark as it was set.
        QVERIFY(dir.read("BK0.PRF").contains(QString("BookMark = %1\r\n").arg(mark).toUtf8()));
        QVERIFY(!QFileInfo::exists(dir.path() + "temp.tmp"));
        QVERIFY(QFileInfo(dir.path() + "books").isDir());
    }

private:
    // Made together with the test object, so it is there before a reader starts and outlives each
    // of them.
    ScriptedPrompts m_prompts;
};

// Supplies main() with a QApplication, which the windows need. The moc file is included after it
// because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_MAIN(BookshelfTest)
#include "bookshelf_test.moc"
