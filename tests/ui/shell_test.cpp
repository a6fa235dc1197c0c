// Start-up, the toolbar, quitting and the display font, on a real BookMain in a fresh program
// directory.
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cerrno>
#include <csignal>

#include "core/shelf/book_list_file.h"
#include "core/shell/files.h"
#include "support/form_driver.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_driver.h"
#include "support/toolbar_actions.h"
#include "ui/base/qt_prompts.h"
#include "ui/base/rich_text_control.h"
#include "ui/opening/book_opening.h"
#include "ui/pages/book_pages.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"
#include "ui/shell/reader_instance.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// Builds the bytes of a Book.prf the way the reader spells them: a blank after "Font =", none
// after "Font size =", CR LF after each line. The default for rest is an empty shelf, so
// bookPrf("X", "9") gives "Font = X", "Font size =9" and the two list markers. Tests that compare
// whole files rely on this exact spelling.
QByteArray bookPrf(const QString& face, const QString& size,
                   const QStringList& rest = {"Books in list:", "End of book list."}) {
    QByteArray out = "Font = " + face.toUtf8() + "\r\nFont size =" + size.toUtf8() + "\r\n";
    for (const QString& line : rest) out += line.toUtf8() + "\r\n";
    return out;
}

// Finds an installed face that differs from the given one, trying the serif candidate first. With
// "DejaVu Serif" passed in, the answer is "DejaVu Sans Mono" if the font database lists it. The
// result is empty when neither candidate will do, so callers that need a real change of face have
// to test for that or skip.
QString otherFace(const QString& than) {
    for (const QString& face : {QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans Mono")})
        if (face != than && QFontDatabase::families().contains(face)) return face;
    return QString();
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the table whose
// rows its namesake then runs through one by one. The tests make their own ProgramDir before the
// reader, so the reader finds the files prepared there and is destroyed ahead of the directory.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and after each data row. The tests count prompt records
    // from zero although they share one m_prompts, so nothing may be left over from the run
    // before.
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    // Pins the state that a start in an empty directory must produce, on disk and on screen. The
    // other tests lean on it: they take the design face at 8.25 points and an enabled "open
    // changefont quit" as the state before a book is open.
    void firstStartPreparesTheProgramDirectory() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        QVERIFY(QFileInfo(dir.path() + "books").isDir());
        const QString face = designFace();
        // The whole file is compared, so a changed blank, line end or number format shows up here.
        // Start-up writes this default only when there is no Book.prf; one that is present keeps
        // its bytes, as unusableFontLinesKeepTheDesignFont checks.
        QCOMPARE(dir.read("Book.prf"), "Font = " + face.toUtf8() +
                                           "\r\nFont size =8.25\r\nBooks in list:\r\nEnd of book list.\r\n");
        // The layout file belongs to shutdown, so it must not exist yet, and a leftover temp.tmp
        // would mean that the write of Book.prf had not been completed.
        QVERIFY(!QFileInfo::exists(dir.path() + "LayOut.prf"));
        QVERIFY(!QFileInfo::exists(dir.path() + "temp.tmp"));
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81"));
        QCOMPARE(parts(*main).state().ProgramDir, dir.path());
        // The paths are joined without a separator, so ProgramDir and BookDir have to end in a
        // slash themselves.
        QCOMPARE(parts(*main).state().BookDir, dir.path() + "books/");
        QCOMPARE(parts(*main).state().BookListFile, dir.path() + "Book.prf");
        QCOMPARE(parts(*main).state().TempFile, dir.path() + "temp.tmp");
        QCOMPARE(parts(*main).state().LayoutFile, dir.path() + "LayOut.prf");
        QCOMPARE(enabledToolbarKeys(*main), QString("open changefont quit"));
        QCOMPARE(main->findChild<QPlainTextEdit*>("Page0")->font().family(), face);
        QCOMPARE(main->findChild<QPlainTextEdit*>("Page0")->font().pointSizeF(), 8.25);
        // Of the three page widgets only Page2 is italic. A font change must keep that slant while
        // it replaces face and size, which the font tests check again.
        QVERIFY(main->findChild<QPlainTextEdit*>("Page2")->font().italic());
        QVERIFY(!main->findChild<QPlainTextEdit*>("Page0")->font().italic());
        QVERIFY(!main->findChild<QWidget*>("PageSlider")->isVisible());
        QVERIFY(!main->findChild<QWidget*>("TurnPage0")->isVisible());
        QVERIFY(!main->findChild<QWidget*>("TurnPage1")->isVisible());
        QVERIFY(main->findChild<QLabel*>("PageLabel")->text().isEmpty());
        QVERIFY(m_prompts.records().empty());
    }

    void toolbarHasSevenButtonsInOrderWithTooltips() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const auto actions = main->findChild<QToolBar*>("Toolbar")->actions();
        QStringList keys, tips;
        for (QAction* a : actions) {
            keys << a->objectName();
            tips << a->toolTip();
            QVERIFY(!a->icon().isNull());
            // An action with no text passes. One with a text must have the same icon text, so a
            // button never shows a caption that differs from its action's text.
            QVERIFY(a->text().isEmpty() || a->iconText() == a->text());
        }
        QCOMPARE(keys, toolbarKeys());
        QCOMPARE(tips, QStringList({"View the Reading List", "Close current book",
                                    "Add this book to your reading list", "Place a bookmark here",
                                    "Show the index", "Change the display font", "Exit program"}));
        // The hidden command buttons: only the first and the last enabled.
        QStringList captions;
        // Button0 to Button6 exist beside the toolbar but stay invisible. Their enabled state
        // differs from the toolbar's: with no book open, only numbers 0 and 6 are enabled here,
        // while the toolbar also enables "changefont".
        for (int i = 0; i < 7; ++i) {
            auto* b = main->findChild<QPushButton*>(QString("Button%1").arg(i));
            QVERIFY(b && !b->isVisible());
            QCOMPARE(b->isEnabled(), i == 0 || i == 6);
            captions << b->text();
        }
        QCOMPARE(captions, QStringList({"&Open", "&New", "&Save", "&Close", "&Read", "&Test", "&Quit"}));
    }

    void fileDialogOffersTheFiveKindsOfBookAndEpub() {
        QCOMPARE(QtPrompts::fileFilters(),
                 QStringList({"ASCII Text File (*.txt)", "Rich Text File (*.rtf)",
                              "Hypertext Markup Language (*.html)", "Hypertext Markup Language (*.htm)",
                              "P C G I (*.pcgi)", "EPUB Book (*.epub)",
                              "All Books (*.txt *.rtf *.html *.htm *.pcgi *.epub)"}));
        QCOMPARE(QtPrompts::defaultFileFilter(),
                 QString("All Books (*.txt *.rtf *.html *.htm *.pcgi *.epub)"));
    }

    // The real dialog starts with every kind of book in view.
    void fileDialogStartsWithAllBooks() {
        QtPrompts prompts;
        QString shown;
        // openFileName() does not return until the dialog closes, so the timer has to be set
        // before the call. It then fires inside the dialog's own event loop, notes the filter and
        // rejects the dialog, which makes the call return an empty name.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                // The application may have other top-level widgets, and the timer must touch only
                // the file dialog that is actually on screen.
                if (!dialog || !dialog->isVisible()) continue;
                shown = dialog->selectedNameFilter();
                dialog->reject();
            }
        });
        QCOMPARE(prompts.openFileName(), QString());
        QCOMPARE(shown, QtPrompts::defaultFileFilter());
    }

    // Enter on the real message box presses its default button; Escape answers No either way.
    void realMessageBoxAnswersEnterWithItsDefaultButton_data() {
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        // The enum values travel through the table as int and are cast back in the test, which
        // keeps the column types plain.
        const auto row = [](const char* name, MessageAnswer byDefault, Qt::Key key, MessageAnswer answer) {
            QTest::newRow(name) << int(byDefault) << int(key) << int(answer);
        };
        row("Enter, Yes the default", MessageAnswer::Yes, Qt::Key_Return, MessageAnswer::Yes);
        row("Enter, No the default", MessageAnswer::No, Qt::Key_Return, MessageAnswer::No);
        row("keypad Enter, No the default", MessageAnswer::No, Qt::Key_Enter, MessageAnswer::No);
        // This row tells Escape apart from Enter: the default is Yes, yet the answer must be No.
        // With No as the default, both keys would give the same answer and the row would prove
        // nothing.
        row("Escape, Yes the default", MessageAnswer::Yes, Qt::Key_Escape, MessageAnswer::No);
    }
    void realMessageBoxAnswersEnterWithItsDefaultButton() {
        QFETCH(int, defaultButton);
        QFETCH(int, key);
        QFETCH(int, answer);
        QtPrompts prompts;
        bool shown = false;
        // The key press is queued before message() blocks and is delivered from the box's event
        // loop. A failing QVERIFY in the lambda leaves only the lambda, so the shown flag is
        // checked again once the box has returned.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown = true;
            QTest::keyClick(box, Qt::Key(key));
        });
        const MessageAnswer got =
            prompts.message("Delete it?", MessageButtons::YesNo, "Tomelet", MessageAnswer(defaultButton));
        QVERIFY(shown);
        QCOMPARE(int(got), answer);
    }

    void missingBitmapEndsStartUp_data() {
        QTest::addColumn<QString>("missing");
        for (const QString& name : ProgramDir::bitmapNames()) QTest::newRow(qPrintable(name)) << name;
    }
    // Runs once for each bitmap name, leaving out that one file. A single missing bitmap must be
    // enough to make load() return false, with exactly one message and no window.
    void missingBitmapEndsStartUp() {
        QFETCH(QString, missing);
        ProgramDir dir({missing});
        m_prompts.answerMessage(MessageAnswer::Ok);
        BookMain main(m_prompts);
        QVERIFY(!main.load());
        QVERIFY(!main.isVisible());
        QCOMPARE(m_prompts.records().size(), size_t(1));
        QCOMPARE(m_prompts.records()[0].text, QString("Some or all of the program's files are missing\rfrom "
                                                      "the program directory, please reinstall."));
        QCOMPARE(m_prompts.records()[0].title, QString("Tomelet"));
        QVERIFY(m_prompts.records()[0].buttons == MessageButtons::Ok);
        // Nothing saved: no preference file written by a shutdown.
        main.close();
        QVERIFY(!main.hasEnded());
    }

    // The bitmap is first left out and then written with no bytes. The file therefore exists,
    // which shows that start-up needs a bitmap with content and not just a file of that name.
    void emptyBitmapCountsAsMissing() {
        ProgramDir dir({"quit.bmp"});
        dir.write("quit.bmp", "");
        m_prompts.answerMessage(MessageAnswer::Ok);
        BookMain main(m_prompts);
        QVERIFY(!main.load());
    }

    void quitAnsweredNoGoesOnYesSavesTheFont() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Replaces the file under the running reader with a font that is not in use and one shelf
        // entry. After No, "Old Face" must still be there; after Yes, the font lines must change
        // to the design face at 8.25 and the shelf entry must stay.
        dir.write("Book.prf", bookPrf("Old Face", "3",
                                      {"Books in list:", "x-792ff-BK0.PRF-792ff-A", "End of book list."}));
        m_prompts.answerMessage(MessageAnswer::No);
        clickToolbar(*main, "quit");
        QVERIFY(!main->hasEnded());
        QVERIFY(main->isVisible());
        QCOMPARE(m_prompts.records().back().text, QString("Quit now?"));
        QVERIFY(m_prompts.records().back().buttons == MessageButtons::YesNo);
        QVERIFY(m_prompts.records().back().defaultButton == MessageAnswer::Yes);
        QCOMPARE(m_prompts.records().back().title, QString("Tomelet"));
        QVERIFY(dir.read("Book.prf").startsWith("Font = Old Face"));

        m_prompts.answerMessage(MessageAnswer::Yes);
        clickToolbar(*main, "quit");
        QVERIFY(main->hasEnded());
        QVERIFY(!main->isVisible());
        // The font lines are rewritten; the shelf is kept as it was.
        QCOMPARE(dir.read("Book.prf"),
                 bookPrf(designFace(), "8.25",
                         {"Books in list:", "x-792ff-BK0.PRF-792ff-A", "End of book list."}));
        QVERIFY(!QFileInfo::exists(dir.path() + "temp.tmp"));
    }

    void closeBoxQuitsWithoutAskingAndSaves() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // With Book.prf gone, its return after close() can only come from the shutdown. It also
        // shows that shutdown writes the font when there is no file to compare it with.
        QFile::remove(dir.path() + "Book.prf");
        main->close();
        QVERIFY(main->hasEnded());
        QVERIFY(m_prompts.records().empty());
        QVERIFY(dir.read("Book.prf").startsWith("Font = " + designFace().toUtf8()));
    }

    // Shutdown writes the font only when Book.prf does not hold it already: a file that holds it in
    // another spelling, with other line ends or in another code page keeps its bytes.
    void shutdownLeavesABookListThatHoldsTheFontAsItIs_data() {
        QTest::addColumn<QByteArray>("prf");
        const QByteArray face = designFace().toUtf8();
        // A rewrite would turn "Font size = 9" into "Font size =9". The bytes survive only if
        // shutdown compares the parsed size with the one in use, not the text of the line.
        QTest::newRow("size spelled with a blank")
            << "Font = " + face + "\r\nFont size = 9\r\nBooks in list:\r\nEnd of book list.\r\n";
        // The byte E9 followed by "." or a line end is not valid UTF-8, so decoding and encoding
        // the file again would change it. Rewriting could also alter the bare LF line ends or drop
        // the line after the end marker.
        QTest::newRow("LF, a CP1252 title, a line after the end")
            << "Font = " + face +
                   "\nFont size =8.25\nBooks in list:\n/b/caf\xe9.txt-792ff-BK0.PRF-792ff-Caf\xe9\n"
                   "End of book list.\nafter\n";
        QTest::newRow("size 9.0, no final line end")
            << "Font = " + face + "\r\nFont size =9.0\r\nBooks in list:\r\nEnd of book list.";
    }
    void shutdownLeavesABookListThatHoldsTheFontAsItIs() {
        QFETCH(QByteArray, prf);
        ProgramDir dir;
        // Written before the start, so the reader takes its font from this very file and shutdown
        // finds nothing to save.
        dir.write("Book.prf", prf);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        main->close();
        QVERIFY(main->hasEnded());
        QCOMPARE(dir.read("Book.prf"), prf);
        QVERIFY(m_prompts.records().empty());
    }

    // A Book.prf that reads as no shelf (no "Books in list:" line, or no text) is never rewritten; the
    // user is told once: when the shelf is first shown, or else at shutdown.
    void aBookListThatIsNoShelfIsNeverRewritten_data() {
        QTest::addColumn<QByteArray>("prf");
        QTest::addColumn<bool>("shelfFirst");
        QByteArray random;
        quint32 seed = 25;
        for (int i = 0; i < 65536; ++i) {
            // A fixed seed and unsigned 32-bit arithmetic that wraps give the same 65536 bytes in
            // each run. The top byte of each step is kept: the first step makes 25 * 1664525 +
            // 1013904223 = 1055517348, whose top byte is 62, the character ">".
            seed = seed * 1664525u + 1013904223u;
            random += char(seed >> 24);
        }
        const QByteArray text = "Font = X\r\nFont size =9\r\nsome notes of another program\r\n";
        QTest::newRow("random bytes, quit") << random << false;
        QTest::newRow("random bytes, shelf shown") << random << true;
        QTest::newRow("text without markers, quit") << text << false;
        QTest::newRow("text without markers, shelf shown") << text << true;
        // The list marker alone does not make a shelf when the data holds NUL bytes. The length is
        // passed because a QByteArray built from the bare literal would end at the first NUL.
        QTest::newRow("a list marker among NULs")
            << QByteArray("Font = X\r\nFont size =9\r\nBooks in list:\r\n\0\0\x01\r\nEnd of book list.\r\n",
                          54)
            << false;
    }
    void aBookListThatIsNoShelfIsNeverRewritten() {
        QFETCH(QByteArray, prf);
        QFETCH(bool, shelfFirst);
        ProgramDir dir;
        dir.write("Book.prf", prf);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // One Ok is queued for both orders of events. If the shelf is opened first, the message
        // uses it up there and close() must stay silent; otherwise the message comes during
        // close().
        m_prompts.answerMessage(MessageAnswer::Ok);
        if (shelfFirst) {
            bool shown = false;
            // The driver has to exist before the toolbar click, since its callback works on the
            // form while the click is still being handled. The shown flag proves that the callback
            // ran at all.
            ShelfDriver driver(*main, [&](BookListForm& form) {
                shown = true;
                QCOMPARE(form.bookList()->count(), 0);
                QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
            });
            clickToolbar(*main, "open");
            QVERIFY(shown);
            QCOMPARE(m_prompts.records().size(), size_t(1));
            // A font chosen now is used but not kept, and nothing more is said.
            m_prompts.answerFont(otherFace(designFace()), 11);
            clickToolbar(*main, "changefont");
            QCOMPARE(main->findChild<QPlainTextEdit*>("Page0")->font().pointSizeF(), 11.0);
        }
        main->close();
        QVERIFY(main->hasEnded());
        QCOMPARE(dir.read("Book.prf"), prf);
        QStringList messages;
        // The font dialog leaves a record too, so only records of the Message kind are counted
        // when checking that the user was told once.
        for (const auto& record : m_prompts.records())
            if (record.kind == ScriptedPrompts::Kind::Message) messages << record.text;
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].startsWith(dir.path() + "Book.prf is not a reading list"));
        QVERIFY(!QFileInfo::exists(dir.path() + "temp.tmp"));
    }

    void unusableFontLinesKeepTheDesignFont_data() {
        QTest::addColumn<QByteArray>("prf");
        QTest::addColumn<QString>("face");  // empty: the design face
        // These rows end up with the design size of 8.25, and an empty face column asks for the
        // design face. bookPrf puts nothing after "Font size =", so the blank in " Default"
        // becomes the one after the equals sign.
        QTest::newRow("default") << bookPrf("Default", " Default") << QString();
        QTest::newRow("garbage")
            << QByteArray("Font = \x01\x02zz-not-a-face\r\nFont size =twelve\r\nBooks in list:\r\n")
            << QString();
        QTest::newRow("zero size") << bookPrf("", "0") << QString();
        QTest::newRow("negative size") << bookPrf("Default", "-12") << QString();
        QTest::newRow("no equals") << QByteArray("Font\r\nFont size\r\n") << QString();
        // Face and size are judged separately: the file names a usable face but has no size line,
        // so the face is taken and only the size falls back to 8.25.
        QTest::newRow("one line") << QByteArray("Font = DejaVu Serif") << QString("DejaVu Serif");
        // The length of 8 is given because the third byte is NUL and would otherwise end the data
        // after two bytes.
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01\r\n\x80\x81", 8) << QString();
    }
    void unusableFontLinesKeepTheDesignFont() {
        QFETCH(QByteArray, prf);
        QFETCH(QString, face);
        ProgramDir dir;
        dir.write("Book.prf", prf);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QFont f = main->findChild<QPlainTextEdit*>("Page0")->font();
        QCOMPARE(f.pointSizeF(), 8.25);
        QCOMPARE(f.family(), face.isEmpty() ? designFace() : face);
        QCOMPARE(dir.read("Book.prf"), prf);  // start-up does not rewrite it
    }

    void savedFontIsInUseAtStartUp() {
        ProgramDir dir;
        const QString face = otherFace(designFace());
        QVERIFY(!face.isEmpty());
        dir.write("Book.prf", bookPrf(face, "12"));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // The saved font must reach the two test labels as well as the three pages, all at 12
        // points; of these five widgets only Page2 is italic.
        for (const char* name : {"Page0", "Page1", "Page2", "WidthTestLabel", "HeightTestLabel"}) {
            QWidget* w = main->findChild<QWidget*>(name);
            QCOMPARE(w->font().family(), face);
            QCOMPARE(w->font().pointSizeF(), 12.0);
            QCOMPARE(w->font().italic(), QByteArray(name) == "Page2");
        }
    }

    void fontDialogCancelledOrUnchangedChangesNothing() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Removing the file turns a write into something visible: if either font command saved
        // anything, Book.prf would be there again.
        QFile::remove(dir.path() + "Book.prf");

        m_prompts.cancelFont();
        clickToolbar(*main, "changefont");
        // The dialog opens on the face and the size in use.
        QCOMPARE(m_prompts.lastFontSizeShown, 8.25);
        QCOMPARE(m_prompts.lastFontFaceShown, designFace());
        QVERIFY(!QFileInfo::exists(dir.path() + "Book.prf"));

        // Confirming the face and size already in use counts as no change, just like cancelling,
        // so nothing is written and the pages keep 8.25 points.
        m_prompts.answerFont(designFace(), 8.25);
        clickToolbar(*main, "changefont");
        QVERIFY(!QFileInfo::exists(dir.path() + "Book.prf"));
        QCOMPARE(main->findChild<QPlainTextEdit*>("Page0")->font().pointSizeF(), 8.25);
    }

    // Follows one font change through the whole reader: the answer from the prompt reaches the
    // widgets, then Book.prf, then a new layout, and finally the next start.
    void fontDialogChangeAppliesSavesAndLaysOutAgain() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        QString text;
        for (int i = 0; i < 600; ++i)
            text += QString("Line %1 of a book that needs several pages.\r\n").arg(i);
        dir.write("book.txt", text.toUtf8());
        // The book is opened first and laid out second, because LoadPageArray() makes its pages
        // from the opened book. The 600 lines give more than two pages, so a larger font has room
        // to show a higher count.
        QVERIFY(parts(*main).opening().SuccessfullyOpenedFile(dir.path() + "book.txt", PlainTextKind));
        parts(*main).pages().LoadPageArray();
        const int pagesBefore = parts(*main).state().PageCount;
        QVERIFY(pagesBefore > 2);

        const QString face = otherFace(designFace());
        m_prompts.answerFont(face, 16);
        clickToolbar(*main, "changefont");
        for (const char* name : {"Page0", "Page1", "Page2", "WidthTestLabel", "HeightTestLabel"}) {
            QCOMPARE(main->findChild<QWidget*>(name)->font().family(), face);
            QCOMPARE(main->findChild<QWidget*>(name)->font().pointSizeF(), 16.0);
        }
        QVERIFY(main->findChild<QWidget*>("Page2")->font().italic());
        QCOMPARE(dir.read("Book.prf"),
                 "Font = " + face.toUtf8() + "\r\nFont size =16\r\nBooks in list:\r\nEnd of book list.\r\n");
        // Going from 8.25 to 16 points lets less text fit on a page, so the count must rise. The
        // old page number no longer points at the same text, and the reader stands on page 1 after
        // the new layout.
        QVERIFY(parts(*main).state().PageCount > pagesBefore);
        QCOMPARE(parts(*main).state().CurrentPage, 1);

        // A size alone changes too; a size that rounds to 0 does not.
        m_prompts.answerFont(face, 9.75);
        clickToolbar(*main, "changefont");
        QVERIFY(dir.read("Book.prf").contains("Font size =9.75\r\n"));
        // 0.4 rounds to 0 and is refused, so the file keeps 9.75. That value rounds to 10 and was
        // accepted, yet it is stored unrounded.
        m_prompts.answerFont(face, 0.4);
        clickToolbar(*main, "changefont");
        QVERIFY(dir.read("Book.prf").contains("Font size =9.75\r\n"));

        // And the chosen font is in use at the next start.
        main->close();
        m_prompts.clear();
        auto again = startReader(m_prompts);
        QVERIFY(again);
        QCOMPARE(again->findChild<QPlainTextEdit*>("Page1")->font().family(), face);
        QCOMPARE(again->findChild<QPlainTextEdit*>("Page1")->font().pointSizeF(), 9.75);
    }

    // The real font dialog opens on the pages' face in the style the pages show it in (not the first
    // style the face lists, "Oblique" for one), and confirmed untouched it hands back the font it was
    // opened on: the reader then sees no change, writes nothing and lays nothing out.
    void realFontDialogConfirmedUntouchedKeepsTheFont_data() {
        // The fractional sizes matter most here: a dialog working in whole points could turn 8.25
        // into 8 or 9.75 into 10, and the reader would take that for a change by the user.
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("size");
        QTest::newRow("design font at 8.25") << designFace() << 8.25;
        QTest::newRow("whole size") << designFace() << 12.0;
        QTest::newRow("other face at 9.75") << otherFace(designFace()) << 9.75;
    }
    void realFontDialogConfirmedUntouchedKeepsTheFont() {
        QFETCH(QString, face);
        QFETCH(double, size);
        if (face.isEmpty()) QSKIP("no second face installed");
        QtPrompts prompts;
        QFont shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shown = dialog->currentFont();
            dialog->accept();
        });
        QString chosenFace = face;
        // chooseFont() takes face and size as both input and output, so the copies start at the
        // font in use and afterwards hold the choice.
        double chosenSize = size;
        prompts.chooseFont(chosenFace, chosenSize);
        QCOMPARE(shown.family(), face);
        QFont pages(face);
        pages.setPointSizeF(size);
        // A QFont made from a family alone has no style name of its own. QFontInfo tells which
        // style the font system really picks, and that is the style the dialog has to open on.
        QCOMPARE(shown.styleName(), QFontInfo(pages).styleName());
        QVERIFY(!shown.italic());
        QCOMPARE(chosenFace, face);
        QCOMPARE(chosenSize, size);
    }

    // The counterpart to the untouched case: both values start at the design font, and a new face
    // and size set in the dialog must come back through them.
    void realFontDialogHandsBackAChange() {
        const QString face = otherFace(designFace());
        if (face.isEmpty()) QSKIP("no second face installed");
        QtPrompts prompts;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QFont other(face);
            other.setPointSize(14);
            dialog->setCurrentFont(other);
            dialog->accept();
        });
        QString chosenFace = designFace();
        double chosenSize = 8.25;
        prompts.chooseFont(chosenFace, chosenSize);
        QCOMPARE(chosenFace, face);
        QCOMPARE(chosenSize, 14.0);
    }

    // Closing the window while a layout started by a resize or a font change runs: the layout stops
    // and nothing after it touches the pages that shutdown let go.
    void closingDuringARelayoutEndsCleanly_data() {
        QTest::addColumn<bool>("byFont");
        QTest::newRow("resize") << false;
        QTest::newRow("font change") << true;
    }
    void closingDuringARelayoutEndsCleanly() {
        QFETCH(bool, byFont);
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        QString text;
        // 20000 lines make the layout long enough for the timer to fire while it is still running,
        // which the test depends on.
        for (int i = 0; i < 20000; ++i)
            text += QString("Line %1 of a book long enough to take a while.\r\n").arg(i);
        dir.write("long.txt", text.toUtf8());
        QVERIFY(parts(*main).opening().SuccessfullyOpenedFile(dir.path() + "long.txt", PlainTextKind));
        parts(*main).pages().LoadPageArray();
        QVERIFY(parts(*main).state().PageCount > 100);

        // Shutdown comes once the new layout has made a few pages.
        QTimer closer;
        closer.setInterval(0);
        // A timer with interval 0 fires each time the event loop gets a turn, so it can strike in
        // the middle of a layout that lets events through. It is stopped before close(), because
        // events handled during the shutdown could otherwise enter this lambda again.
        connect(&closer, &QTimer::timeout, main.get(), [&] {
            if (parts(*main).pages().layoutRunning() && parts(*main).state().PageCount > 3) {
                closer.stop();
                main->close();
            }
        });
        closer.start();
        if (byFont) {
            m_prompts.answerFont(designFace(), 11);
            clickToolbar(*main, "changefont");
        } else {
            main->resize(main->width() - 120, main->height() - 80);
            // The resize branch needs the event loop to run so that the new size and the layout it
            // starts are dealt with. The font branch gets there within clickToolbar().
            QCoreApplication::processEvents();
        }
        QVERIFY(main->hasEnded());
        QVERIFY(!parts(*main).pages().layoutRunning());
        QVERIFY(parts(*main).state().Pages.empty());
        QVERIFY(main->findChild<QPlainTextEdit*>("Page0")->toPlainText().isEmpty());
        // Although it interrupts a layout, the shutdown must still write LayOut.prf with its 37
        // line ends.
        QCOMPARE(dir.read("LayOut.prf").count("\r\n"), 37);
        // Whatever the count still says, after shutdown there is no page to show.
        parts(*main).state().PageCount = 5;
        parts(*main).pages().DisplayPages(1);
        QVERIFY(main->findChild<QPlainTextEdit*>("Page0")->toPlainText().isEmpty());
    }

    void closeCommandAsksAndNoKeepsTheBook() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        dir.write("b.txt", QString("word ").repeated(4000).toUtf8());
        QVERIFY(parts(*main).opening().SuccessfullyOpenedFile(dir.path() + "b.txt", PlainTextKind));
        // The test does these steps by hand around the opening: the current file, the caption and
        // then the layout. The caption takes the bare name, so "b.txt" in the program directory
        // becomes "Tomelet 1.81 - b".
        parts(*main).state().CurrentFile = dir.path() + "b.txt";
        parts(*main).opening().ModifyUserInterface(ChangeWhat::NameInCaption, dir.path() + "b.txt");
        parts(*main).pages().LoadPageArray();
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - b"));
        const QString before = enabledToolbarKeys(*main);
        QVERIFY(before.contains("close"));
        const QString left = main->findChild<QPlainTextEdit*>("Page0")->toPlainText();

        m_prompts.answerMessage(MessageAnswer::No);
        clickToolbar(*main, "close");
        QCOMPARE(m_prompts.records().back().text, QString("Close the current book?"));
        QVERIFY(parts(*main).state().BookIsOpen);
        QCOMPARE(enabledToolbarKeys(*main), before);
        QCOMPARE(main->findChild<QPlainTextEdit*>("Page0")->toPlainText(), left);

        m_prompts.answerMessage(MessageAnswer::Yes);
        clickToolbar(*main, "close");
        QVERIFY(!parts(*main).state().BookIsOpen);
        QCOMPARE(parts(*main).state().PageCount, 0);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81"));
        auto* label = main->findChild<QLabel*>("PageLabel");
        QVERIFY(!label->isVisible());
        // Closing a book does not restore the first start exactly: the label was empty then and
        // now reads "0 of 0", but it is hidden.
        QCOMPARE(label->text(), QString("0 of 0"));
        QVERIFY(main->findChild<QPlainTextEdit*>("Page0")->toPlainText().isEmpty());
        QVERIFY(!main->findChild<QWidget*>("PageSlider")->isVisible());
        QCOMPARE(enabledToolbarKeys(*main), QString("open changefont quit"));

        // Asked nothing when told not to ask.
        QVERIFY(parts(*main).opening().SuccessfullyOpenedFile(dir.path() + "b.txt", PlainTextKind));
        // No answer is queued here, so the argument true has to suppress the question altogether.
        parts(*main).shell().CloseCurrentBook(true);
        QVERIFY(!parts(*main).state().BookIsOpen);
    }

    void unwritableBookPrfIsToldAndLeftAsItWas() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Another font than the one in use, so that shutdown has the font to write.
        dir.write("Book.prf",
                  "Font = Another Face\r\nFont size =8.25\r\nBooks in list:\r\nEnd of book list.\r\n");
        const QByteArray before = dir.read("Book.prf");
        // temp.tmp cannot be created: a directory of that name stands in its way.
        QVERIFY(QDir(dir.path()).mkdir("temp.tmp"));
        // Shutdown writes two files, each by way of temp.tmp, so both fail and each needs its own
        // Ok. Since a file is replaced only after its temporary copy has been made, Book.prf keeps
        // its old bytes.
        m_prompts.answerMessage(MessageAnswer::Ok);  // LayOut.prf
        m_prompts.answerMessage(MessageAnswer::Ok);  // Book.prf
        main->close();
        QVERIFY(main->hasEnded());
        // Both messages name the file that could not be made, not the file it was to replace.
        const auto& records = m_prompts.records();
        QCOMPARE(records.size(), size_t(2));
        for (const auto& record : records) {
            QVERIFY2(record.text.startsWith("Could not write " + dir.path() + "temp.tmp: "),
                     qPrintable(record.text));
            // "Unknown error" is the text Qt gives when no error has been recorded, so this check
            // makes sure that the message carries a real reason.
            QVERIFY(!record.text.contains("Unknown error"));
        }
        QCOMPARE(dir.read("Book.prf"), before);
    }

    // A second reader started in the same program directory ends at once, having written nothing:
    // quietly when the first takes it over, with a message when nothing answers for the first.
    void aSecondReaderInTheSameDirectoryEndsAtOnce_data() {
        QTest::addColumn<bool>("answered");
        QTest::newRow("the first answers") << true;
        QTest::newRow("the first does not answer") << false;
    }
    void aSecondReaderInTheSameDirectoryEndsAtOnce() {
        QFETCH(bool, answered);
        ProgramDir dir;
        auto first = startReader(m_prompts);
        QVERIFY(first);
        const QByteArray shelf = dir.read("Book.prf");
        // LayOut.prf comes with a reader's shutdown and the first reader has had none. If the file
        // is there after second.close(), the second reader wrote it.
        QVERIFY(!QFileInfo::exists(dir.path() + "LayOut.prf"));
        // A first reader that cannot answer: its socket is taken away.
        if (!answered) QVERIFY(QFile::remove(readerSocketPath(dir.path())));
        {
            if (!answered) m_prompts.answerMessage(MessageAnswer::Ok);
            BookMain second(m_prompts);
            QVERIFY(!second.load());
            QVERIFY(!second.isVisible());
            // handedOver() tells the two refusals apart. load() fails in both, but only a first
            // reader that answered leaves the second with nothing to say.
            QCOMPARE(second.handedOver(), answered);
            if (answered) {
                QVERIFY(m_prompts.records().empty());
            } else {
                QCOMPARE(m_prompts.records().size(), size_t(1));
                QCOMPARE(m_prompts.records().back().text, "Tomelet is already running in " + dir.path() +
                                                              ".\rOnly one reader can use a program "
                                                              "directory at a time.");
            }
            second.close();
        }
        QVERIFY(first->isVisible());
        QCOMPARE(dir.read("Book.prf"), shelf);
        QVERIFY(!QFileInfo::exists(dir.path() + "LayOut.prf"));
        QVERIFY(!QFileInfo::exists(dir.path() + "temp.tmp"));

        // Once the first has ended, the directory is free again.
        first->close();
        m_prompts.clear();
        auto third = startReader(m_prompts);
        QVERIFY(third);
        QVERIFY(m_prompts.records().empty());
    }

    // No lock, no run: a reader that cannot make its lock file says why and ends, having written
    // nothing, as one that finds the directory held does.
    void aLockThatCannotBeMadeEndsStartUp_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("why");
        // Nobody, root included, makes a lock file where a folder stands.
        QTest::newRow("a folder at the lock's name") << "folder" << writeErrorText(EISDIR);
        // The write of the lock file fails as on a full disk: a file size limit binds root too.
        QTest::newRow("the lock file cannot be written") << "no room" << writeErrorText(EFBIG);
    }
    void aLockThatCannotBeMadeEndsStartUp() {
        QFETCH(QString, fault);
        QFETCH(QString, why);
        ProgramDir dir;
        if (fault == "folder") QVERIFY(QDir(dir.path()).mkdir("tomelet.lock"));
        // Taken after the fault is set up, so in the "folder" row the obstacle itself is part of
        // the list. The same call at the end must return the same names, which also rules out a
        // leftover lock file in the other row.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        m_prompts.answerMessage(MessageAnswer::Ok);
        {
            BookMain main(m_prompts);
            bool loaded = false;
            {
                // Only for the start-up: whatever the reader writes then fails with EFBIG.
                struct rlimit saved {};
                QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
                // Exceeding the file size limit raises SIGXFSZ, which ends the process by default.
                // With the signal ignored, the write returns EFBIG and the reader can report it.
                const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit none = saved;
                // Only the soft limit is lowered. The hard limit stays as saved, so the process
                // may raise the soft one again without special rights.
                none.rlim_cur = 0;
                if (fault == "no room") QVERIFY(::setrlimit(RLIMIT_FSIZE, &none) == 0);
                // The result is kept and checked after the limit is restored. A QVERIFY here would
                // return from the test on failure and leave the limit at 0 for the tests that
                // follow.
                loaded = main.load();
                ::setrlimit(RLIMIT_FSIZE, &saved);
                ::signal(SIGXFSZ, oldHandler);
            }
            QVERIFY(!loaded);
            QVERIFY(!main.isVisible());
            QCOMPARE(m_prompts.records().size(), size_t(1));
            QCOMPARE(m_prompts.records()[0].text,
                     "Could not write " + dir.path() + "tomelet.lock: " + why +
                         "\rTomelet cannot run without this lock file, which keeps a second reader out of "
                         "the program directory.");
            QCOMPARE(m_prompts.records()[0].title, QString("Tomelet"));
            main.close();
            QVERIFY(!main.hasEnded());
        }
        // Nothing written: no books folder, no Book.prf, no layout.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    // A Book.prf that is there but cannot be read is told once and never replaced during the run.
    void anUnreadableBookPrfIsToldOnceAndNeverWritten() {
        ProgramDir dir;
        // Root reads any file whatever its mode bits; a directory cannot be read as a file by anyone.
        QVERIFY(QDir(dir.path()).mkdir("Book.prf"));
        m_prompts.answerMessage(MessageAnswer::Ok);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        QCOMPARE(m_prompts.records().size(), size_t(1));
        QVERIFY(m_prompts.records()[0].text.startsWith(dir.path() + "Book.prf cannot be read"));

        // The shelf shows nothing and writes no default; the font dialog and the quit write nothing.
        int listed = -1;
        FormDriver<BookListForm> shelf(parts(*main).bookListForm(), [&](BookListForm& form) {
            listed = form.bookList()->count();
            form.reject();
        });
        clickToolbar(*main, "open");
        QCOMPARE(listed, 0);
        const QString face = otherFace(designFace());
        if (!face.isEmpty()) {
            m_prompts.answerFont(face, 12);
            clickToolbar(*main, "changefont");
        }
        main->close();
        QVERIFY(main->hasEnded());
        // The one message came at start-up, and the font dialog adds the second record when
        // another face is installed. Opening the shelf, changing the font and quitting must not
        // repeat the message.
        QCOMPARE(m_prompts.records().size(), size_t(face.isEmpty() ? 1 : 2));
        QVERIFY(QFileInfo(dir.path() + "Book.prf").isDir());
        // The trouble stays confined to Book.prf: the layout file is still saved at shutdown.
        QVERIFY(QFileInfo::exists(dir.path() + "LayOut.prf"));
    }

private:
    // Stands in for the user in the tests that run a reader: answers are queued before the action
    // that asks, and records() lists what was asked. As a member it outlives the readers, which
    // are local to the tests.
    ScriptedPrompts m_prompts;
};

// Supplies main() with the application object that widgets need. The generated moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ShellTest)
#include "shell_test.moc"
