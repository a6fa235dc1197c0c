// The notes form over the bookshelf: its two modes, the bookmark box, saving the notes, title and
// author, and what it does with input it cannot store or files it cannot use. Driven through the real
// windows with real keys and clicks.
#include <sys/stat.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include "core/shell/file_system_calls.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "ui/index/index_form.h"
#include "ui/notes/summary_form.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// Compared as a whole string, so a change of wording in the program must be made here as well. The
// notice about an incomplete file is checked more loosely, by the word "incomplete".
const QString kMissing = QStringLiteral("The preference file is missing!");
const QString kReset = QStringLiteral("This will reset your bookmark.");

// Finds a child at any depth by its object name and type, so renaming a control in the form breaks
// these tests at run time, not when compiling. QVERIFY cannot be used here because it returns
// without a value. qFatal stops the run at once instead of handing back a null pointer.
template <typename T>
T* control(SummaryForm& form, const char* name) {
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no control %s", name);
    return found;
}
QLineEdit* titleText(SummaryForm& f) { return control<QLineEdit>(f, "TitleText"); }
QLineEdit* authorText(SummaryForm& f) { return control<QLineEdit>(f, "AuthorText"); }
QPlainTextEdit* noteText(SummaryForm& f) { return control<QPlainTextEdit>(f, "NoteText"); }
QPushButton* okButton(SummaryForm& f) { return control<QPushButton>(f, "OKButton"); }
QPushButton* saveButton(SummaryForm& f) { return control<QPushButton>(f, "SaveButton"); }
QCheckBox* bookmarkCheck(SummaryForm& f) { return control<QCheckBox>(f, "BookmarkCheck"); }

// Needs the form to be on screen, because isVisible() is false for a child of a closed window. The
// same button serves as OK and Cancel, so its text is part of the test of the mode.
bool inEditMode(SummaryForm& f) {
    return saveButton(f)->isVisible() && saveButton(f)->isDefault() && okButton(f)->text() == "Cancel" &&
           !okButton(f)->isDefault();
}
// Uses isHidden(), which asks about the button itself and not its window, so it also works after
// the form has closed. It is not simply the opposite of inEditMode(): a form caught halfway fails
// both.
bool inViewMode(SummaryForm& f) {
    return saveButton(f)->isHidden() && okButton(f)->isDefault() && okButton(f)->text() == "OK";
}

// Replaces the whole text of a box by typing, as the user would.
void typeInto(QWidget* box, const QString& text) {
    // Ctrl+A and Delete clear the box by real keys, which also turns the form to edit mode even
    // when the new text is empty.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    // An empty text splits into one empty piece, so nothing is typed after the clearing. "a\n\nb"
    // becomes a, Return, Return, b. A text for a line edit must hold no line break, since Return
    // there presses the default button.
    const QStringList lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, lines[i]);
    }
}

// Two listed books. BK0.PRF has notes and index words.
struct NotesShelf : ShelfFixture {
    // The lines BK0.PRF should hold. By index: 0 title, 1 author, 2 path, 3 preference file, 4
    // font, 5 font size, 6 bookmark, 7 "Notes:", 8 and 9 the two notes, 10 "Notes End:", then the
    // index block. The tests change single entries by these numbers, so a new line in the file's
    // head shifts them all.
    QStringList bk0;
    explicit NotesShelf(const QString& bookmarkLine = "BookMark = 950")
        : ShelfFixture({{"War = Peace", "war.txt"}, {"Field Notes", "field.txt"}}) {
        // Index words that the book holds: opening it loads them without a word lost.
        bk0 = bookPrfLines("War = Peace", bookPath(0), "BK0.PRF", bookmarkLine,
                           {"First line.", "Second line."}, {"line", "war"});
        dir.write("BK0.PRF", crlf(bk0));
    }
    // Reads the file as it is on disk now. Splitting at CR LF alone leaves a stray bare LF inside
    // a line, where the comparison with the expected list will catch it.
    QStringList bk0Now() const {
        QStringList lines = QString::fromUtf8(dir.read("BK0.PRF")).split("\r\n");
        // One empty piece is dropped, not several, so an extra blank line at the end of the file
        // still shows up as a difference.
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();  // after the last CR LF
        return lines;
    }
};

}  // namespace

// Each test sets up a shelf, starts the reader on it, then works inside nested callbacks: onShelf
// for the bookshelf and onSummary for the notes form over it. The shelf is declared before the
// reader, so it is destroyed after it and the files outlast the windows. A failing QVERIFY or
// QCOMPARE returns from the callback it stands in and not from the whole test, so later checks may
// fail as a consequence.
class NotesFormTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and after each data row, so a row's prompts are
    // checked before the next row begins.
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    void opensInViewModeAndLeavesWritingNothing_data() {
        // The trigger is either "control:key", the bare word "BookmarkCheck" or "paste", or empty
        // for touching nothing. The second column picks how the form is closed.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("leave");
        QTest::newRow("a letter in the title, Cancel") << "TitleText:A"
                                                       << "button";
        // An arrow key, like Shift below, changes no text, so the switch to edit mode must come
        // from the key press itself.
        QTest::newRow("an arrow key in the notes, Cancel") << "NoteText:Left"
                                                           << "button";
        QTest::newRow("Shift in the author, the close box") << "AuthorText:Shift"
                                                            << "close box";
        QTest::newRow("the bookmark box, Escape") << "BookmarkCheck"
                                                  << "Escape";
        // The counterpart of the rows with keys: the test calls paste() directly and no key event
        // is sent, so here the change of text has to switch the mode.
        QTest::newRow("pasting with the mouse, Cancel") << "paste"
                                                        << "button";
        QTest::newRow("nothing, OK") << ""
                                     << "button";
    }
    void opensInViewModeAndLeavesWritingNothing() {
        QFETCH(QString, trigger);
        QFETCH(QString, leave);
        NotesShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QByteArray bookList = shelf.dir.read("Book.prf");
        const QByteArray bk0 = shelf.dir.read("BK0.PRF");
        // The answer is queued before the click because the click does not return until the
        // message has been dealt with. It is queued for this trigger alone, as the others should
        // raise no message.
        if (trigger == "BookmarkCheck") m_prompts.answerMessage(MessageAnswer::Ok);
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                QCOMPARE(form.windowTitle(), QString("Notes on this Book"));
                QVERIFY(inViewMode(form));
                // The title holds " = " itself. Its line reads "Title = War = Peace", so the value
                // must be everything after the first separator; cutting at the last one would show
                // just "Peace".
                QCOMPARE(titleText(form)->text(), QString("War = Peace"));
                QCOMPARE(authorText(form)->text(), QString());
                QCOMPARE(noteText(form)->toPlainText(), QString("First line.\nSecond line."));
                QVERIFY(bookmarkCheck(form)->isVisible());
                QVERIFY(!bookmarkCheck(form)->isChecked());
                auto* selection = control<QLabel>(form, "SelectionLabel");
                QVERIFY(selection->isHidden());
                QCOMPARE(selection->text(), QString("0"));
                for (const char* name : {"FontNameText", "FontSizeText"}) {
                    QVERIFY(control<QLineEdit>(form, name)->isHidden());
                    QVERIFY(!control<QLineEdit>(form, name)->isEnabled());
                }
                QCOMPARE(control<QLineEdit>(form, "FontNameText")->text(), QString("DejaVu Sans"));
                QCOMPARE(control<QLineEdit>(form, "FontSizeText")->text(), QString("8.25"));
                for (const char* name : {"Label4", "Label5", "FontButton"})
                    QVERIFY(control<QWidget>(form, name)->isHidden());
                // The bookshelf and the main window wait beneath.
                QVERIFY(!bookshelf.isEnabled());
                QVERIFY(!main->isEnabled());

                if (trigger == "BookmarkCheck") {
                    QTest::mouseClick(bookmarkCheck(form), Qt::LeftButton);
                    // The last record can be read straight after the click, since the click
                    // handler has run to its end by then. The owner shows that the message belongs
                    // to the notes form and not to the bookshelf below it.
                    QCOMPARE(m_prompts.records().back().text, kReset);
                    QCOMPARE(m_prompts.records().back().owner, QString("SummaryForm"));
                } else if (trigger == "paste") {
                    QGuiApplication::clipboard()->setText("pasted");
                    authorText(form)->paste();
                } else if (!trigger.isEmpty()) {
                    // "NoteText:Left" gives the control name and the key name. This local list
                    // hides the function parts() until the block ends, so parts(*main) cannot be
                    // called in here.
                    const QStringList parts = trigger.split(':');
                    QWidget* box = control<QWidget>(form, qPrintable(parts[0]));
                    // Names other than "A" and "Left" fall through to Shift, so a new key in the
                    // table needs a branch here too.
                    const Qt::Key key = parts[1] == "A"      ? Qt::Key_A
                                        : parts[1] == "Left" ? Qt::Key_Left
                                                             : Qt::Key_Shift;
                    QTest::keyClick(box, key);
                }
                // Both predicates are checked because neither implies the other is false: a form
                // with Save shown but the wrong default button would fail the two of them.
                QCOMPARE(inEditMode(form), !trigger.isEmpty());
                QCOMPARE(inViewMode(form), trigger.isEmpty());

                if (leave == "close box")
                    form.close();
                else if (leave == "Escape")
                    QTest::keyClick(&form, Qt::Key_Escape);
                else
                    QTest::mouseClick(okButton(form), Qt::LeftButton);
                QVERIFY(!form.isVisible());
            });
            // The form object lives on after closing and is shown again for the next book. It must
            // therefore go back to view mode and drop its texts, or one book's notes could turn up
            // under another.
            SummaryForm& form = parts(*main).summaryForm();
            QVERIFY(inViewMode(form));
            QVERIFY(titleText(form)->text().isEmpty());
            QVERIFY(authorText(form)->text().isEmpty());
            QVERIFY(noteText(form)->toPlainText().isEmpty());
            // The bookshelf is itself again; the main window still waits beneath it.
            QVERIFY(bookshelf.isVisible());
            QVERIFY(bookshelf.isEnabled());
            QVERIFY(!main->isEnabled());
            // This click ends the bookshelf: the main window is still disabled on the line before
            // and enabled once onShelf returns. Without it the callback would end with the
            // bookshelf still open.
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        QVERIFY(main->isEnabled());
        // The files are compared as raw bytes, so a changed line end or a trimmed blank counts as
        // a difference as well.
        QCOMPARE(shelf.dir.read("Book.prf"), bookList);
        QCOMPARE(shelf.dir.read("BK0.PRF"), bk0);
    }

    void theBookmarkBox_data() {
        // The columns are the bookmark line in the file, whether the box is offered, the number of
        // clicks on it, and the line after saving. A box that ends ticked goes with "Bookmark =
        // 0"; one that ends unticked keeps the stored place.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no bookmark") << "Bookmark = 0" << false << 0 << "Bookmark = 0";
        // Both spellings are read, but what is written depends on the value: "Bookmark" with a
        // small m for none, "BookMark" for a kept place. The comparison is exact, so the two must
        // not be unified.
        QTest::newRow("no bookmark, other spelling") << "BookMark = 0" << false << 0 << "Bookmark = 0";
        // A stored 1 is treated like 0: the box is not offered, and the save turns the line into
        // "Bookmark = 0".
        QTest::newRow("1 counts as none") << "BookMark = 1" << false << 0 << "Bookmark = 0";
        QTest::newRow("300, box left alone") << "BookMark = 300" << true << 0 << "BookMark = 300";
        QTest::newRow("300, box ticked") << "BookMark = 300" << true << 1 << "Bookmark = 0";
        QTest::newRow("300, ticked and unticked") << "BookMark = 300" << true << 2 << "BookMark = 300";
    }
    void theBookmarkBox() {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        QFETCH(int, clicks);
        QFETCH(QString, saved);
        NotesShelf shelf(stored);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // One answer is queued even for the row with two clicks: ticking the box warns, while
        // unticking it again is expected to ask nothing.
        if (clicks > 0) m_prompts.answerMessage(MessageAnswer::Ok);
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                QCOMPARE(bookmarkCheck(form)->isVisible(), shown);
                // A box that is not offered is ticked and an offered one starts unticked, so one
                // column gives both expectations.
                QCOMPARE(bookmarkCheck(form)->isChecked(), !shown);
                for (int i = 0; i < clicks; ++i) QTest::mouseClick(bookmarkCheck(form), Qt::LeftButton);
                // Save is hidden in view mode. The End key brings it out without altering a text
                // or the box, so the save that follows has no change to store.
                if (clicks == 0) QTest::keyClick(authorText(form), Qt::Key_End);
                QVERIFY(inEditMode(form));
                QTest::mouseClick(saveButton(form), Qt::LeftButton);
                QVERIFY(!form.isVisible());
            });
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        QStringList expected = shelf.bk0;
        expected[6] = saved;
        QCOMPARE(shelf.bk0Now(), expected);
        if (clicks > 0) {
            QCOMPARE(m_prompts.records().back().text, kReset);
            QCOMPARE(m_prompts.records().back().owner, QString("SummaryForm"));
        }
    }

    void notesAreSavedAndShownAgain_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("three lines") << "first\nsecond line\nthird"
                                     << QStringList{"first", "second line", "third"};
        QTest::newRow("an empty line inside") << "a\n\nb" << QStringList{"a", "", "b"};
        // Clearing the notes leaves one empty line between the two markers, not none, because an
        // empty text counts as one empty line.
        QTest::newRow("emptied") << "" << QStringList{""};
        // The blank in front makes the line differ from the real marker, so it has to be stored,
        // and stored with its blank. Trimming note lines before comparing or writing them would
        // break this row.
        QTest::newRow("a marker with a blank before it is text")
            << " Notes End:" << QStringList{" Notes End:"};
    }
    void notesAreSavedAndShownAgain() {
        QFETCH(QString, typed);
        QFETCH(QStringList, lines);
        NotesShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                typeInto(noteText(form), typed);
                QTest::mouseClick(saveButton(form), Qt::LeftButton);
            });
            // Entries 0 to 7 run through "Notes:" and entry 10 is "Notes End:", so just the notes
            // at 8 and 9 are replaced. With "a\n\nb" three lines take the place of two and all
            // that follows moves down by one.
            QStringList expected = shelf.bk0.mid(0, 8) + lines + shelf.bk0.mid(10);
            QCOMPARE(shelf.bk0Now(), expected);
            // Opening the form a second time, with the bookshelf still up, shows that the saved
            // notes are read back and not just written.
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                QCOMPARE(noteText(form)->toPlainText(), lines.join('\n'));
                QTest::mouseClick(okButton(form), Qt::LeftButton);
            });
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
    }

    void editingOnlyTheAuthorKeepsEveryOtherLine() {
        NotesShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QByteArray bookList = shelf.dir.read("Book.prf");
        const QByteArray bk1 = shelf.dir.read("BK1.PRF");
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                typeInto(authorText(form), "Leo Tolstoy");
                QTest::keyClick(authorText(form), Qt::Key_Return);  // Save is the default button now
                QVERIFY(!form.isVisible());
            });
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        QStringList expected = shelf.bk0;
        expected[1] = "Author = Leo Tolstoy";
        QCOMPARE(shelf.bk0Now(), expected);
        // The book's entry is written again as it was; nothing else of the shelf changes.
        QCOMPARE(shelf.dir.read("Book.prf"), bookList);
        QCOMPARE(shelf.dir.read("BK1.PRF"), bk1);
        // A save builds its result in temp.tmp and renames it into place, so after a successful
        // save no scratch file may be left behind.
        QVERIFY(!QFileInfo::exists(shelf.dir.file("temp.tmp")));
    }

    // A line edit cuts at 32,767 characters unless told otherwise; the title and author are kept whole
    // whatever their length, in both files.
    void aLongTitleOrAuthorIsSavedWhole_data() {
        // This is the index of the long line in BK0.PRF: 0 for the title, 1 for the author. The
        // test edits the other one of the two.
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("length");
        QTest::newRow("title just over the cut") << 0 << 32768;
        QTest::newRow("title of 100,000") << 0 << 100000;
        QTest::newRow("author of 40,000") << 1 << 40000;
    }
    void aLongTitleOrAuthorIsSavedWhole() {
        QFETCH(int, line);
        QFETCH(int, length);
        NotesShelf shelf;
        QString text;
        // Numbered words make a piece lost from the middle visible, not just a shorter length. The
        // text is cut to length - 1 and a "z" is added, so it has the exact length and ends in no
        // blank that trimming could take. For 32768 the "z" is character 32,768, the first one
        // that a limit of 32,767 would drop.
        for (int i = 0; text.size() < length; ++i) text += QStringLiteral("w%1 ").arg(i);
        text.truncate(length - 1);
        text += u'z';
        QStringList list = shelf.bookListLines();
        if (line == 0) {
            list[3] = shelf.bookPath(0) + "-792ff-BK0.PRF-792ff-" + text;
            shelf.dir.write("Book.prf", crlf(list));
            shelf.bk0[0] = "Title = " + text;
        } else {
            shelf.bk0[1] = "Author = " + text;
        }
        shelf.dir.write("BK0.PRF", crlf(shelf.bk0));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                // The other field is edited: the long one goes through the form untouched.
                typeInto(line == 0 ? authorText(form) : titleText(form), "Edited");
                QTest::mouseClick(saveButton(form), Qt::LeftButton);
                QVERIFY(!form.isVisible());
            });
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        QStringList expected = shelf.bk0;
        expected[line == 0 ? 1 : 0] = line == 0 ? "Author = Edited" : "Title = Edited";
        QCOMPARE(shelf.bk0Now(), expected);
        // With a long author it is the title that is edited, so the entry in Book.prf changes to
        // "Edited". With a long title the list already holds it, and the save must write that
        // entry back in full.
        if (line == 1) list[3] = shelf.bookPath(0) + "-792ff-BK0.PRF-792ff-Edited";
        QCOMPARE(shelf.dir.read("Book.prf"), crlf(list));
    }

    void aNewTitleReachesTheShelfAndTheCaptionOfTheOpenBook_data() {
        // The row of the book to open first, or -1 for none. The book renamed is the one in row 0
        // in all three cases, so the caption may change in the first case alone.
        QTest::addColumn<int>("open");
        QTest::addColumn<QString>("caption");
        QTest::newRow("the book is open") << 0 << "Tomelet 1.81 - A New Title";
        QTest::newRow("another book is open") << 1 << "Tomelet 1.81 - Field Notes";
        QTest::newRow("no book is open") << -1 << "Tomelet 1.81";
    }
    void aNewTitleReachesTheShelfAndTheCaptionOfTheOpenBook() {
        QFETCH(int, open);
        QFETCH(QString, caption);
        NotesShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Choosing a row opens the book and ends the bookshelf by itself, so no click on
        // titleButton(4) follows here.
        if (open >= 0) onShelf(*main, [&](BookListForm& bookshelf) { clickListRow(bookshelf, open, true); });
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                typeInto(titleText(form), "A New Title");
                QTest::mouseClick(saveButton(form), Qt::LeftButton);
            });
            // The caption must be right while the bookshelf is still open. It is checked again
            // after closing, so that closing does not bring back an old title.
            QCOMPARE(main->windowTitle(), caption);
            QCOMPARE(parts(*main).state().BookTable[0].title, QString("A New Title"));
            // The list shows the old title until the shelf is shown again.
            QCOMPARE(bookshelf.bookList()->item(0)->text(), QString("War = Peace"));
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        QStringList list = shelf.bookListLines();
        list[3] = shelf.bookPath(0) + "-792ff-BK0.PRF-792ff-A New Title";
        QCOMPARE(shelf.dir.read("Book.prf"), crlf(list));
        QCOMPARE(shelf.bk0Now()[0], QString("Title = A New Title"));
        QCOMPARE(main->windowTitle(), caption);
        onShelf(*main, [&](BookListForm& bookshelf) {
            QCOMPARE(bookshelf.bookList()->item(0)->text(), QString("A New Title"));
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
    }

    void lineBreaksPastedIntoOneLineFieldsBecomeBlanks() {
        NotesShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                // Selecting everything first makes the paste replace the old title. The author box
                // is empty and needs no such step.
                QTest::keyClick(titleText(form), Qt::Key_A, Qt::ControlModifier);
                QGuiApplication::clipboard()->setText("Two\nlines");
                titleText(form)->paste();
                // CR LF is one line break and must become one blank: "Leo Tolstoy", not a double
                // blank between the names.
                QGuiApplication::clipboard()->setText("Leo\r\nTolstoy");
                authorText(form)->paste();
                QCOMPARE(titleText(form)->text(), QString("Two lines"));
                QCOMPARE(authorText(form)->text(), QString("Leo Tolstoy"));
                QTest::mouseClick(saveButton(form), Qt::LeftButton);
            });
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        QStringList expected = shelf.bk0;
        expected[0] = "Title = Two lines";
        expected[1] = "Author = Leo Tolstoy";
        QCOMPARE(shelf.bk0Now(), expected);
        QStringList list = shelf.bookListLines();
        list[3] = shelf.bookPath(0) + "-792ff-BK0.PRF-792ff-Two lines";
        QCOMPARE(shelf.dir.read("Book.prf"), crlf(list));
    }

    // Tab and Shift+Tab in the notes move the focus, as in every dialog: no tab is typed, none saved.
    // (Tab is a key in a text box all the same: the form turns to edit mode.)
    void tabInTheNotesMovesTheFocus() {
        NotesShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                QPlainTextEdit* notes = noteText(form);
                QTextCursor cursor(notes->document());
                // Position 5 lies right after "First", inside the text, so a tab that was typed
                // after all would give "First\t line." and fail the comparison below.
                cursor.setPosition(5);
                notes->setTextCursor(cursor);
                notes->setFocus();
                // The form's own focusWidget() names the child that has the focus within this
                // window, so the check does not depend on the window being the active one.
                QCOMPARE(form.focusWidget(), notes);
                QTest::keyClick(notes, Qt::Key_Tab);
                QVERIFY(form.focusWidget() != notes);
                QCOMPARE(notes->toPlainText(), QString("First line.\nSecond line."));
                QVERIFY(inEditMode(form));
                // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift held. This step
                // uses the first form to return to the notes, and the next one uses the second to
                // go on to the author box.
                QTest::keyClick(form.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                QCOMPARE(form.focusWidget(), notes);
                QTest::keyClick(notes, Qt::Key_Tab, Qt::ShiftModifier);
                QCOMPARE(form.focusWidget(), authorText(form));
                QCOMPARE(notes->toPlainText(), QString("First line.\nSecond line."));
                QTest::mouseClick(saveButton(form), Qt::LeftButton);
            });
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        // Saving in edit mode with no text changed must reproduce the file line for line,
        // including the notes, the bookmark of 950 and the index words.
        QCOMPARE(shelf.bk0Now(), shelf.bk0);
    }

    // Enter presses the default button: in view mode that is OK, and Escape cancels; neither writes.
    // The title line has blanks around the title, which a save would trim.
    void enterOrEscapeInViewModeClosesWritingNothing_data() {
        // Keys and modifiers travel through the table as plain ints and are cast back at the
        // click.
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter in the title") << "TitleText" << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter in the author") << "AuthorText" << int(Qt::Key_Return) << int(Qt::NoModifier);
        // The keypad key has its own code, Key_Enter, different from Key_Return, so handling one
        // does not cover the other.
        QTest::newRow("keypad Enter in the title")
            << "TitleText" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Escape in the title") << "TitleText" << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Escape in the notes") << "NoteText" << int(Qt::Key_Escape) << int(Qt::NoModifier);
    }
    void enterOrEscapeInViewModeClosesWritingNothing() {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        NotesShelf shelf;
        shelf.bk0[0] = "Title =   War = Peace  ";
        shelf.dir.write("BK0.PRF", crlf(shelf.bk0));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QByteArray bookList = shelf.dir.read("Book.prf");
        const QByteArray bk0 = shelf.dir.read("BK0.PRF");
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                QCOMPARE(titleText(form)->text(), QString("War = Peace"));
                QWidget* target = control<QWidget>(form, qPrintable(box));
                target->setFocus();
                // Giving a box the focus must not count as editing. If it did, Save would already
                // be the default button and the Enter below would write the files.
                QVERIFY(inViewMode(form));
                QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                QVERIFY(!form.isVisible());
            });
            QVERIFY(inViewMode(parts(*main).summaryForm()));
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        // The one prompts object serves the whole run, so this also relies on the records of
        // earlier rows having been cleared.
        QVERIFY(m_prompts.records().empty());
        QCOMPARE(shelf.dir.read("BK0.PRF"), bk0);
        QCOMPARE(shelf.dir.read("Book.prf"), bookList);
    }

    void aNoteLineEqualToAMarkerIsRefused_data() {
        // Notes are stored as plain lines between "Notes:" and "Notes End:", with nothing to mark
        // them as text, so a line equal to one of these could not be told from the real marker
        // when read back. The mixed case in the table shows that case is ignored.
        QTest::addColumn<QString>("line");
        // The end of the notes, and the two lines of the index block that follows them.
        for (const char* marker : {"Notes End:", "notes end:", "Index words:", "INDEX END:"})
            QTest::newRow(marker) << marker;
    }
    void aNoteLineEqualToAMarkerIsRefused() {
        QFETCH(QString, line);
        NotesShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QByteArray bookList = shelf.dir.read("Book.prf");
        const QByteArray bk0 = shelf.dir.read("BK0.PRF");
        m_prompts.answerMessage(MessageAnswer::Ok);
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                // The title is changed along with the notes to show that a refusal stops the whole
                // save: neither the entry in Book.prf nor the title in memory may move ahead of
                // the rejected notes.
                typeInto(titleText(form), "Changed too");
                typeInto(noteText(form), "before\n" + line + "\nafter");
                QTest::mouseClick(saveButton(form), Qt::LeftButton);
                const auto& told = m_prompts.records().back();
                QVERIFY2(told.text.contains("\"" + line + "\""), qPrintable(told.text));
                QCOMPARE(told.owner, QString("SummaryForm"));
                // Nothing typed is lost: the form stays as it was.
                QVERIFY(form.isVisible());
                QVERIFY(inEditMode(form));
                QCOMPARE(noteText(form)->toPlainText(), "before\n" + line + "\nafter");
                // In edit mode this button reads Cancel, so the click throws away what was typed
                // and closes the form.
                QTest::mouseClick(okButton(form), Qt::LeftButton);
            });
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        QCOMPARE(shelf.dir.read("Book.prf"), bookList);
        QCOMPARE(shelf.dir.read("BK0.PRF"), bk0);
        // The table in memory is checked as well as the files, since a title changed there alone
        // would appear on the shelf without ever having been saved.
        QCOMPARE(parts(*main).state().BookTable[0].title, QString("War = Peace"));
    }

    // The other marker lines are text in the notes: a heading "Notes:" is saved, shown again as typed,
    // and neither the notes nor the index words read differently afterwards.
    void aNoteLineLikeAnotherMarkerIsSavedAndReadBack_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a heading Notes:") << "Notes:\nthe first point";
        QTest::newRow("in another case, twice") << "NOTES:\nnotes:";
        QTest::newRow("the lines of the shelf") << "Books in list:\nEnd of book list.";
        QTest::newRow("all three, then more") << "Notes:\nBooks in list:\nEnd of book list.\nlast";
    }
    void aNoteLineLikeAnotherMarkerIsSavedAndReadBack() {
        QFETCH(QString, typed);
        NotesShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QByteArray bookList = shelf.dir.read("Book.prf");
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                typeInto(noteText(form), typed);
                QTest::mouseClick(saveButton(form), Qt::LeftButton);
                QVERIFY(!form.isVisible());
            });
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                QCOMPARE(noteText(form)->toPlainText(), typed);
                QTest::mouseClick(okButton(form), Qt::LeftButton);
            });
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        // The notes typed replace entries 8 and 9 as they stand. For "Notes:\nthe first point" the
        // file then has two lines "Notes:" in a row, the marker at 7 and the heading at 8.
        QCOMPARE(shelf.bk0Now(), shelf.bk0.mid(0, 8) + typed.split('\n') + shelf.bk0.mid(10));
        QCOMPARE(shelf.dir.read("Book.prf"), bookList);
        // Opening the book loads both index words, and placing a bookmark keeps the notes.
        onShelf(*main, [&](BookListForm& bookshelf) { clickListRow(bookshelf, 0, true); });
        // The two index words are "line" and "war". A heading taken for a marker could end the
        // notes in the wrong place and upset this count.
        QCOMPARE(parts(*main).indexForm().indexList()->count(), 2);
        clickToolbar(*main, "bookmark");
        // Takes the note lines and the one after them. "Notes:\nthe first point" has one line
        // break, so 1 + 2 = 3 lines are read from index 8: the two notes and "Notes End:". The
        // bookmark line at 6 lies outside this range, as placing the bookmark is meant to change
        // it.
        QCOMPARE(shelf.bk0Now().mid(8, typed.count('\n') + 2), typed.split('\n') + QStringList{"Notes End:"});
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                QCOMPARE(noteText(form)->toPlainText(), typed);
                QTest::mouseClick(okButton(form), Qt::LeftButton);
            });
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
    }

    void aMissingOrIncompletePreferenceFileIsTold_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QByteArray>("damaged");  // what BK0.PRF holds then; empty: removed
        // Ends after the font, so the font size, the bookmark and the whole notes block are
        // absent, while the title can still be read.
        const QByteArray fiveLines =
            "Title = War = Peace\r\nAuthor = \r\nPath = x\r\nPreference File = BK0.PRF\r\n"
            "Font = DejaVu Sans\r\n";
        // Has the complete head and one note but no "Notes End:", so nothing tells a save where
        // the old notes stop and what must be kept after them.
        const QByteArray noEnd = fiveLines + "FontSize = 8.25\r\nBookmark = 0\r\nNotes:\r\nkept note\r\n";
        QTest::newRow("removed before it opens") << "open" << QByteArray();
        QTest::newRow("five lines when it opens") << "open" << fiveLines;
        QTest::newRow("removed before Save") << "save" << QByteArray();
        QTest::newRow("five lines at Save") << "save" << fiveLines;
        QTest::newRow("no end of the notes at Save") << "save" << noEnd;
    }
    void aMissingOrIncompletePreferenceFileIsTold() {
        QFETCH(QString, when);
        QFETCH(QByteArray, damaged);
        NotesShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QByteArray bookList = shelf.dir.read("Book.prf");
        // Called at one of two moments: before the form is opened, or when it is already filled.
        // In the second case the form shows sound data and the save is the first to meet the
        // damage.
        auto damage = [&] {
            if (damaged.isEmpty())
                QFile::remove(shelf.dir.file("BK0.PRF"));
            else
                shelf.dir.write("BK0.PRF", damaged);
        };
        // False for one row only, the file removed before opening. A file with five lines still
        // opens the form, after a notice.
        const bool opens = when == "save" || !damaged.isEmpty();
        m_prompts.answerMessage(MessageAnswer::Ok);
        // The incomplete file met on opening is told twice, once before the form appears and once
        // at Save, so that row needs a second answer. The other rows raise one message.
        if (when == "open" && opens) m_prompts.answerMessage(MessageAnswer::Ok);
        onShelf(*main, [&](BookListForm& bookshelf) {
            if (when == "open") damage();
            // Returns whether the form came up at all. IfNeverShown::Allow is needed for the row
            // in which it does not, where the callback with its checks is never run.
            const bool shown = onSummary(
                bookshelf, parts(*main).summaryForm(), 0,
                [&](SummaryForm& form) {
                    if (when == "open") {
                        // At this point the message belongs to the bookshelf, because it is given
                        // before the notes form is on screen.
                        QCOMPARE(m_prompts.records().back().owner, QString("BookListForm"));
                        QVERIFY(m_prompts.records().back().text.contains("incomplete"));
                        QCOMPARE(titleText(form)->text(), QString("War = Peace"));
                    }
                    if (when == "save") damage();
                    typeInto(authorText(form), "Leo");
                    QTest::mouseClick(saveButton(form), Qt::LeftButton);
                    const auto& told = m_prompts.records().back();
                    QCOMPARE(told.owner, QString("SummaryForm"));
                    if (damaged.isEmpty())
                        QCOMPARE(told.text, kMissing);
                    else
                        QVERIFY2(told.text.contains("incomplete"), qPrintable(told.text));
                    QVERIFY(form.isVisible());
                    QCOMPARE(authorText(form)->text(), QString("Leo"));
                    QTest::mouseClick(okButton(form), Qt::LeftButton);
                },
                IfNeverShown::Allow);
            QCOMPARE(shown, opens);
            if (!opens) {
                QCOMPARE(m_prompts.records().back().text, kMissing);
                QCOMPARE(m_prompts.records().back().owner, QString("BookListForm"));
            }
            QVERIFY(bookshelf.isEnabled());
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        // The list of books must stay as it was even though the save had begun, so the damage has
        // to be noticed before Book.prf is written.
        QCOMPARE(shelf.dir.read("Book.prf"), bookList);
        QCOMPARE(QFileInfo::exists(shelf.dir.file("BK0.PRF")), !damaged.isEmpty());
        // A failed save must neither recreate a removed file nor complete a damaged one. In the
        // removed rows the expected bytes are empty, so this relies on read() giving empty bytes
        // for a file that does not exist.
        QCOMPARE(shelf.dir.read("BK0.PRF"), damaged);
        QVERIFY(!QFileInfo::exists(shelf.dir.file("temp.tmp")));
    }

    // A save that fails in the middle leaves both files whole, as they were, and tells the user.
    void aSaveThatCannotBeWrittenLeavesBothFilesWhole_data() {
        QTest::addColumn<bool>("renameFails");
        QTest::newRow("the final rename fails") << true;
        QTest::newRow("the scratch file cannot be made") << false;
    }
    void aSaveThatCannotBeWrittenLeavesBothFilesWhole() {
        QFETCH(bool, renameFails);
        NotesShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // The final rename fails as on a failing disk; or temp.tmp cannot be made at all.
        struct RealCallsAfterwards {
            // The replaced call is shared by the whole program, so it is put back in a destructor,
            // which also runs when a check fails and returns early. As this object is declared
            // after the reader, it is destroyed first and the reader closes down with the real
            // calls.
            ~RealCallsAfterwards() { useRealFileSystemCalls(); }
        } restore;
        if (renameFails) {
            // Replaced after the reader has started, so that starting up is not disturbed. It
            // reports failure as the system call does, with -1 and a reason in errno, and leaves
            // the scratch file where it is for the program to remove.
            fileSystemCalls().rename = [](const char*, const char*) {
                errno = EIO;
                return -1;
            };
        } else {
            // Puts a directory where the scratch file should go. The directory inside keeps it
            // from being empty, so it can be neither opened for writing nor removed by a plain
            // delete.
            QDir().mkpath(shelf.dir.file("temp.tmp") + "/inside");
        }
        const QByteArray bookList = shelf.dir.read("Book.prf");
        const QByteArray bk0 = shelf.dir.read("BK0.PRF");
        m_prompts.answerMessage(MessageAnswer::Ok);
        onShelf(*main, [&](BookListForm& bookshelf) {
            onSummary(bookshelf, parts(*main).summaryForm(), 0, [&](SummaryForm& form) {
                typeInto(titleText(form), "Another Title");
                typeInto(noteText(form), "a note");
                QTest::mouseClick(saveButton(form), Qt::LeftButton);
                QVERIFY(!m_prompts.records().empty());
                const auto& told = m_prompts.records().back();
                // The message names the file that could not be written: the target BK0.PRF when
                // the rename fails, temp.tmp when the scratch file itself cannot be made.
                const QString failed = shelf.dir.file(renameFails ? "BK0.PRF" : "temp.tmp");
                QVERIFY2(told.text.startsWith("Could not write " + failed + ": "), qPrintable(told.text));
                QCOMPARE(told.owner, QString("SummaryForm"));
                QVERIFY(form.isVisible());
                QCOMPARE(titleText(form)->text(), QString("Another Title"));
                QTest::mouseClick(okButton(form), Qt::LeftButton);
            });
            QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
        });
        // The title was changed, so a full save would have touched both files. Finding both
        // unchanged shows that a failure on one does not leave the other with the new title.
        QCOMPARE(shelf.dir.read("Book.prf"), bookList);
        QCOMPARE(shelf.dir.read("BK0.PRF"), bk0);
        QCOMPARE(parts(*main).state().BookTable[0].title, QString("War = Peace"));
        // After a failed rename the program has to clear away its own scratch file. In the other
        // case temp.tmp is a directory it did not make, and that must still be there with its
        // content.
        if (renameFails)
            QVERIFY(!QFileInfo::exists(parts(*main).state().TempFile));
        else
            QVERIFY(QFileInfo(shelf.dir.file("temp.tmp") + "/inside").isDir());
    }

private:
    // Shared by all tests. It is handed to startReader, supplies the queued answers in place of a
    // user and records each message with its text and owner.
    ScriptedPrompts m_prompts;
};

// Supplies main() with the application object that the windows need. The class has Q_OBJECT in a
// .cpp file, so the moc output must be included below it, after the class is complete.
QTEST_MAIN(NotesFormTest)
#include "notes_form_test.moc"
