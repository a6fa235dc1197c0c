// Putting books on the shelf from the toolbar and taking them off in the bookshelf dialog, driven
// through the real windows.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/shelf/book_list_file.h"
#include "core/shelf/shelf_files.h"
#include "core/shell/files.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "ui/index/index_form.h"
#include "ui/notes/bookmarks.h"
#include "ui/notes/summary_form.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// The text of the last prompt shown, "" when none was.
QString lastPromptText(const ScriptedPrompts& prompts) {
    // back() on an empty container is undefined, so that case is answered first. A test that
    // expected a prompt then fails on a text comparison instead of crashing.
    return prompts.records().empty() ? QString() : prompts.records().back().text;
}

const QString kTitlePrompt = QStringLiteral("What title would you like to give this book?");
// Compared whole with the text shown, so the spelling and the lone \r have to match the program's
// own string exactly.
const QString kUnlistPrompt =
    QStringLiteral("All notes amd memos for this file will be lost\rbut not the file itself... continue?");

// The BK*.PRF files of the directory, sorted.
QStringList prfFiles(const ProgramDir& dir) {
    // QDir::Files leaves directories out, so a directory called BK0.PRF does not appear in the
    // result. The order is that of the names as text: BK10.PRF would come before BK2.PRF.
    return QDir(dir.path()).entryList({"BK*.PRF"}, QDir::Files, QDir::Name);
}

// Reads the rows as the list shows them, which can differ from what is stored: a title kept as "
// Moby Dick " shows as "Moby Dick".
QStringList titlesOnShelf(const BookListForm& form) {
    QStringList titles;
    for (int i = 0; i < form.bookList()->count(); ++i) titles << form.bookList()->item(i)->text();
    return titles;
}

// From the bookshelf on screen: gives row `row` the title `title` in the notes form and saves.
void saveTitle(BookListForm& shelf, SummaryForm& notes, int row, const QString& title) {
    onSummary(shelf, notes, row, [&](SummaryForm& form) {
        auto* box = form.findChild<QLineEdit*>("TitleText");
        // With the old title selected the first key typed replaces it; otherwise the new title
        // would be mixed into the old one.
        box->selectAll();
        QTest::keyClicks(box, title);
        QTest::mouseClick(form.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    });
}

}  // namespace

// Runs the reader on a directory made by ShelfFixture, works its windows with mouse and keys, and
// then compares the files byte for byte and the reader's state with what the step should have
// left. Answers to prompts are queued in m_prompts before the click that raises them, in the order
// in which they will be asked. onShelf runs its callback while the bookshelf is up; there
// titleButton(2) leads to the open-file dialog, 3 to unlisting, and 4 ends the visit. Changes made
// to Book.prf inside a callback therefore reach a shelf that has already read its rows.
class ShelfChangesTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls cleanup() after each test function and each data row, so the prompts, which the
    // tests share, are checked row by row and a problem is reported where it arose.
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    void addingPutsTheOpenBookOnTheShelf_data() {
        // Preference files already there; "!" marks an empty one, "/" a directory.
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<int>("bookLines");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("prfName");  // "" when nothing is added
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("toolbar");
        const QString listed = "open close bookmark index changefont quit";
        QTest::newRow("the first free number") << QStringList{} << 400 << "Moby"
                                               << "BK0.PRF"
                                               << "Moby" << listed;
        QTest::newRow("after BK0 and BK1") << QStringList{"BK0.PRF", "BK1.PRF"} << 400 << "Moby"
                                           << "BK2.PRF"
                                           << "Moby" << listed;
        QTest::newRow("the lowest gap") << QStringList{"BK0.PRF", "BK2.PRF"} << 400 << "Moby"
                                        << "BK1.PRF"
                                        << "Moby" << listed;
        // Whatever stands under a name takes its number, readable or not.
        QTest::newRow("an empty file takes its number") << QStringList{"!BK0.PRF", "BK1.PRF"} << 400 << "Moby"
                                                        << "BK2.PRF"
                                                        << "Moby" << listed;
        QTest::newRow("a directory takes its number") << QStringList{"/BK0.PRF"} << 400 << "Moby"
                                                      << "BK1.PRF"
                                                      << "Moby" << listed;
        QTest::newRow("blanks around the title") << QStringList{} << 400 << "  Moby Dick "
                                                 << "BK0.PRF"
                                                 << "  Moby Dick " << listed;
        // Three blanks count as a title: they are stored as typed, and the row on the shelf shows
        // as empty text. The wholly empty answer of the row "cancelled" is the one that adds
        // nothing.
        QTest::newRow("blanks only") << QStringList{} << 400 << "   "
                                     << "BK0.PRF"
                                     << "   " << listed;
        // An entry is one line of Book.prf, so a break inside the title would cut it in two. It is
        // stored as a blank, and "Moby\nDick" becomes "Moby Dick".
        QTest::newRow("a pasted line break") << QStringList{} << 400 << "Moby\nDick"
                                             << "BK0.PRF"
                                             << "Moby Dick" << listed;
        // Five lines make a single page, so the book is listed but the toolbar offers neither
        // bookmark nor index, unlike the rows with 400 lines.
        QTest::newRow("a book of one page") << QStringList{} << 5 << "Tiny"
                                            << "BK0.PRF"
                                            << "Tiny"
                                            << "open close changefont quit";
        QTest::newRow("cancelled") << QStringList{} << 400 << ""
                                   << ""
                                   << ""
                                   << "open close addtolist changefont quit";
    }
    // Follows one adding from the toolbar click to the disk: the question and its default, the new
    // line in Book.prf, the new preference file, the state in memory, the caption, and at the end
    // the row on the shelf.
    void addingPutsTheOpenBookOnTheShelf() {
        QFETCH(QStringList, onDisk);
        QFETCH(int, bookLines);
        QFETCH(QString, answer);
        QFETCH(QString, prfName);
        QFETCH(QString, stored);
        QFETCH(QString, toolbar);
        // One book on the shelf already, under BK9.PRF.
        ShelfFixture shelf({{"Other", "other.txt", 5}});
        // The fixture made BK0.PRF; as BK9.PRF it leaves the low numbers to the data rows. It also
        // shows that the number chosen is the lowest free one: going one past the highest would
        // give BK10.PRF.
        QFile::rename(shelf.dir.file("BK0.PRF"), shelf.dir.file("BK9.PRF"));
        QStringList list = shelf.bookListLines();
        list[3].replace("BK0.PRF", "BK9.PRF");
        shelf.dir.write("Book.prf", crlf(list));
        for (const QString& name : onDisk) {
            if (name.startsWith('/'))
                QDir(shelf.dir.path()).mkdir(name.mid(1));
            else
                shelf.dir.write(QString(name).remove('!'),
                                name.startsWith('!') ? QByteArray() : QByteArray("Title = x\r\n"));
        }
        shelf.writeBook("The.Long.Book.txt", bookLines);
        const QString book = shelf.dir.path() + "books/The.Long.Book.txt";
        // Taken once the row's own files are in place, so that only a file made by the cancelled
        // adding could change the list.
        const QStringList before = prfFiles(shelf.dir);

        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerOpenFile(book);
        onShelf(*main, [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        QCOMPARE(enabledToolbarKeys(*main), QString("open close addtolist changefont quit"));

        m_prompts.answerInput(answer);
        clickToolbar(*main, "addtolist");
        const auto& asked = m_prompts.records().back();
        QVERIFY(asked.kind == ScriptedPrompts::Kind::Input);
        QCOMPARE(asked.text, kTitlePrompt);
        QCOMPARE(asked.title, QString());
        // The suggested title loses just the last suffix: The.Long.Book.txt gives The.Long.Book,
        // with the inner dots kept.
        QCOMPARE(asked.defaultText, QString("The.Long.Book"));
        QCOMPARE(enabledToolbarKeys(*main), toolbar);
        const ReaderState& s = parts(*main).state();

        // Cancelling has to leave no trace: the same bytes in Book.prf, the same preference files,
        // and a caption that still takes its name from the book file.
        if (prfName.isEmpty()) {
            QVERIFY(!s.BookIsListed);
            QCOMPARE(shelf.dir.read("Book.prf"), crlf(list));
            QCOMPARE(prfFiles(shelf.dir), before);
            QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - The.Long.Book"));
            return;
        }
        // The first four lines are the header and the entry of "Other". The new entry goes fifth,
        // just before the end line, and the fixture's extra line after the end line is not written
        // back.
        QStringList expected = list.mid(0, 4);
        expected << book + "-792ff-" + prfName + "-792ff-" + stored << "End of book list.";
        QCOMPARE(shelf.dir.read("Book.prf"), crlf(expected));
        // The font is taken from the page on screen, so the expected lines do not depend on which
        // fonts the machine has.
        const QFont font = main->findChild<QPlainTextEdit*>("Page0")->font();
        QCOMPARE(shelf.dir.read(prfName),
                 crlf({"Title = " + stored, "Author = ", "Path = " + book, "Preference File = " + prfName,
                       "Font = " + font.family(), "FontSize = " + formatFontSize(font.pointSizeF()),
                       "Bookmark = 0", "Notes:", "Notes End:", "Index words:", "Index End:"}));
        // BK9.PRF was renamed but not edited, so it still names BK0.PRF inside. Finding it
        // unchanged shows that adding a book does not rewrite the file of another.
        QCOMPARE(shelf.dir.read("BK9.PRF"), crlf(bookPrfLines("Other", shelf.bookPath(0), "BK0.PRF")));
        QVERIFY(s.BookIsListed);
        // A book's number is its row in BookTable, counted from 0, and has nothing to do with the
        // number in its file name. The new book is row 1 whether its file is BK0.PRF, BK1.PRF or
        // BK2.PRF.
        QCOMPARE(s.CurrentBookNumber, 1);
        QCOMPARE(s.LastBookIndex, 1);
        QCOMPARE(s.BookTable.size(), size_t(2));
        QCOMPARE(s.BookTable[1].prfName, prfName);
        QCOMPARE(s.BookTable[1].title, stored);
        QCOMPARE(main->windowTitle(), "Tomelet 1.81 - " + stored);
        QVERIFY(!QFileInfo::exists(shelf.dir.file("temp.tmp")));

        // The shelf lists it, without the blanks.
        onShelf(*main, [&](BookListForm& form) {
            // By default a failed QCOMPARE or QVERIFY in a callback returns from the callback
            // alone. The test is marked as failed, but the code after onShelf still runs.
            QCOMPARE(titlesOnShelf(form), QStringList({"Other", stored.trimmed()}));
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
    }

    // A browsed book that the shelf lists opens as its entry: there is nothing to add, and no second
    // entry comes of it.
    void aBrowsedBookOnTheShelfIsItsEntry() {
        ShelfFixture shelf({{"Long", "long.txt"}});
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Read after the reader has started, so that a difference later can come only from
        // browsing to the book and opening it.
        const QByteArray before = shelf.dir.read("Book.prf");
        m_prompts.answerOpenFile(shelf.bookPath(0));
        onShelf(*main, [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        QVERIFY(parts(*main).state().BookIsListed);
        QCOMPARE(parts(*main).state().CurrentBookNumber, 0);
        QVERIFY(!enabledToolbarKeys(*main).contains("addtolist"));
        QCOMPARE(shelf.dir.read("Book.prf"), before);
        QCOMPARE(prfFiles(shelf.dir), QStringList({"BK0.PRF"}));
    }

    // A listed book whose preference file is gone (or cannot be read) keeps its number: a book added
    // later gets another one, and saving its notes changes its own entry, not the other book's.
    void aNewBookNeverSharesAPreferenceFile_data() {
        QTest::addColumn<QString>("bk0");  // what stands at BK0.PRF
        QTest::newRow("missing") << "missing";
        QTest::newRow("empty") << "empty";
        QTest::newRow("a directory") << "directory";
        QTest::newRow("without read permission") << "unreadable";
    }
    void aNewBookNeverSharesAPreferenceFile() {
        QFETCH(QString, bk0);
        ShelfFixture shelf({{"Moby", "moby.txt"}});
        const QString bk0Path = shelf.dir.file("BK0.PRF");
        QFile::remove(bk0Path);
        if (bk0 == "empty") shelf.dir.write("BK0.PRF", QByteArray());
        if (bk0 == "directory") QDir(shelf.dir.path()).mkdir("BK0.PRF");
        if (bk0 == "unreadable") {
            shelf.dir.write("BK0.PRF", "Title = Moby\r\n");
            // The owner may write the file but not read it: something stands under the name, yet
            // its contents cannot be had.
            QFile::setPermissions(bk0Path, QFile::WriteOwner);
            if (FileIsReadable(bk0Path)) QSKIP("root reads a file whatever its permission bits");
        }
        shelf.writeBook("other.txt", 400);
        const QString other = shelf.dir.path() + "books/other.txt";
        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerOpenFile(other);
        onShelf(*main, [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        m_prompts.answerInput("Other");
        clickToolbar(*main, "addtolist");
        QVERIFY(parts(*main).state().BookIsListed);
        // In the row "missing" nothing stands at BK0.PRF, so the number 0 is held by Moby's entry
        // in the list alone. A search that looked just at the directory would give BK0.PRF to the
        // new book as well.
        QCOMPARE(parts(*main).state().BookTable[1].prfName, QString("BK1.PRF"));
        // Only title, author, path and preference file are compared; the font lines that follow
        // depend on the machine.
        QCOMPARE(QString::fromUtf8(shelf.dir.read("BK1.PRF")).split("\r\n").mid(0, 4),
                 bookPrfLines("Other", other, "BK1.PRF").mid(0, 4));

        onShelf(*main, [&](BookListForm& form) {
            QCOMPARE(titlesOnShelf(form), QStringList({"Moby", "Other"}));
            saveTitle(form, parts(*main).summaryForm(), 1, "Other Book");
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        // Saving row 1 changes the title in that one line. Moby's entry comes back exactly as it
        // was, although its preference file is of no use.
        QCOMPARE(shelf.dir.read("Book.prf"),
                 crlf(ShelfFixture::kHeader + QStringList{shelf.entryLine(0),
                                                          other + "-792ff-BK1.PRF-792ff-Other Book",
                                                          "End of book list."}));
        QVERIFY(QString::fromUtf8(shelf.dir.read("BK1.PRF")).startsWith("Title = Other Book\r\n"));
        // The renamed book is also the open one, so its new title has to reach the caption too.
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - Other Book"));
        if (bk0 == "empty") QCOMPARE(shelf.dir.read("BK0.PRF"), QByteArray());
        if (bk0 == "directory") QVERIFY(QFileInfo(bk0Path).isDir());
        // The test itself has to read the file for the last check, so read permission comes back
        // first. In the row "missing" there is nothing to change, and the result of the call is
        // ignored.
        QFile::setPermissions(bk0Path, QFile::ReadOwner | QFile::WriteOwner);
        if (bk0 == "unreadable") QCOMPARE(shelf.dir.read("BK0.PRF"), QByteArray("Title = Moby\r\n"));
    }

    // Two entries of one book that name one preference file (made by hand): each row saves its own
    // entry.
    void aSharedNameSavesTheRowsOwnEntry() {
        ShelfFixture shelf({{"A", "a.txt"}, {"B", "b.txt"}});
        QStringList list = shelf.bookListLines();
        // Both entries now agree in path and preference file and differ only in the title. A
        // search by either of the two would stop at row 0, and saving row 1 would then change A.
        list[4] = shelf.bookPath(0) + "-792ff-BK0.PRF-792ff-B";
        shelf.dir.write("Book.prf", crlf(list));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        onShelf(*main, [&](BookListForm& form) {
            saveTitle(form, parts(*main).summaryForm(), 1, "B2");
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        list[4] = shelf.bookPath(0) + "-792ff-BK0.PRF-792ff-B2";
        // The list still holds the extra line after "End of book list.": saving notes replaces one
        // line and keeps the rest, whereas adding and unlisting write the list without that line.
        QCOMPARE(shelf.dir.read("Book.prf"), crlf(list));
        QCOMPARE(parts(*main).state().BookTable[0].title, QString("A"));
        QCOMPARE(parts(*main).state().BookTable[1].title, QString("B2"));
    }

    // Beta's entry names Alpha's preference file (its path line names a.txt): for Beta nothing is read
    // from it or written into it, as if Beta had no preference file, and the shelf says so once. Alpha
    // keeps its bookmark, index words and notes.
    void aRowWhosePreferenceFileIsAnotherBooksNeitherReadsNorWritesIt_data() {
        QTest::addColumn<QString>("spelling");  // how Alpha's path line spells a.txt
        QTest::newRow("as the row") << "";
        QTest::newRow("through ./ and a link") << "link";
    }
    void aRowWhosePreferenceFileIsAnotherBooksNeitherReadsNorWritesIt() {
        QFETCH(QString, spelling);
        ShelfFixture shelf({{"Alpha", "a.txt"}, {"Beta", "b.txt"}});
        QString alphaPath = shelf.bookPath(0);
        if (spelling == "link") {
            QVERIFY(QFile::link(shelf.dir.path() + "books", shelf.dir.path() + "shelf"));
            // dir.path() ends in a slash, so this gives a path through "/./" and the link "shelf"
            // to books/a.txt. It is the same file as in Alpha's entry under another spelling,
            // which a comparison of the two texts would miss.
            alphaPath = shelf.dir.path() + "./shelf/a.txt";
        }
        QStringList list = shelf.bookListLines();
        list[4] = shelf.bookPath(1) + "-792ff-BK0.PRF-792ff-Beta";
        shelf.dir.write("Book.prf", crlf(list));
        // Each thing that Beta could wrongly take over has a value that would show: the bookmark
        // 2000, the index word "line" and a note. The same bytes are compared at the end to prove
        // that nothing was written either.
        const QByteArray bk0 =
            crlf(bookPrfLines("Alpha", alphaPath, "BK0.PRF", "BookMark = 2000", {"Alpha's note"}, {"line"}));
        shelf.dir.write("BK0.PRF", bk0);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerMessage(MessageAnswer::Ok);  // the shelf tells of Beta
        // With true the row is opened as a book; without it, as in the unlisting tests, the click
        // just selects the row.
        onShelf(*main, [&](BookListForm& form) { clickListRow(form, 1, true); });
        // The count is absolute, so this test relies on starting with no records from an earlier
        // row.
        QCOMPARE(m_prompts.records().size(), size_t(1));
        QVERIFY2(lastPromptText(m_prompts).startsWith("This entry of the reading list names the preference "
                                                      "file of another book"),
                 qPrintable(lastPromptText(m_prompts)));
        QVERIFY(lastPromptText(m_prompts).contains("\"Beta\" names BK0.PRF, the file of " + alphaPath));
        const ReaderState& s = parts(*main).state();
        QVERIFY(s.BookIsListed);
        QCOMPARE(s.CurrentBookNumber, 1);
        QCOMPARE(s.CurrentPage, 1);                             // no bookmark read
        QVERIFY(parts(*main).indexForm().entries().isEmpty());  // no index words read
        // The bookmark is refused as for a book without its preference file.
        m_prompts.answerMessage(MessageAnswer::Ok);
        // The page is turned first so that a bookmark set by Ctrl+D would lie past the start of
        // the book. GetBookMark(1) being 0 at the end then shows that none was set.
        QTest::keyClick(main.get(), Qt::Key_PageDown);
        QTest::keyClick(main.get(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(lastPromptText(m_prompts), QString("Please add this book back to your reading list first."));
        // The notes form shows nothing of Alpha's; the shelf says nothing more.
        m_prompts.answerMessage(MessageAnswer::Ok);
        onShelf(*main, [&](BookListForm& form) {
            // The notes form need not come up here, since the message about the preference file
            // takes its place. IfNeverShown::Allow lets that pass, and the empty callback has
            // nothing to check.
            onSummary(
                form, parts(*main).summaryForm(), 1, [](SummaryForm&) {}, IfNeverShown::Allow);
            QCOMPARE(lastPromptText(m_prompts), QString("The preference file is missing!"));
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        // Three in all: the notice about Beta, the refused bookmark and the preference file
        // reported as missing. A fourth would mean that the second visit to the shelf gave the
        // notice again.
        QCOMPARE(m_prompts.records().size(), size_t(3));
        QCOMPARE(shelf.dir.read("BK0.PRF"), bk0);
        QCOMPARE(shelf.dir.read("Book.prf"), crlf(list));
        // The numbers are rows of the shelf: Alpha, row 0, keeps 2000 in memory, and Beta, row 1,
        // has nothing.
        QCOMPARE(parts(*main).bookmarks().GetBookMark(0), qint64(2000));
        QCOMPARE(parts(*main).bookmarks().GetBookMark(1), qint64(0));
    }

    // Book.prf changed by hand under the open bookshelf: a row read before replaces its own entry where
    // it stands now, keeping the entry added by hand, and is never written over another entry; a row
    // whose entry is gone writes nothing.
    void savingTheNotesOfARowReadBefore_data() {
        QTest::addColumn<bool>("entryKept");
        QTest::newRow("an entry added before it") << true;
        QTest::newRow("its entry taken out") << false;
    }
    void savingTheNotesOfARowReadBefore() {
        QFETCH(bool, entryKept);
        ShelfFixture shelf({{"A", "a.txt"}, {"B", "b.txt"}});
        auto main = startReader(m_prompts);
        QVERIFY(main);
        QStringList changed = shelf.bookListLines();
        changed.insert(3, shelf.dir.path() + "books/new.txt-792ff-BK5.PRF-792ff-New");
        if (!entryKept) changed.removeAt(5);
        const QByteArray bk1 = shelf.dir.read("BK1.PRF");
        // The message comes only when the save is refused, so an answer is queued for that row
        // alone.
        if (!entryKept) m_prompts.answerMessage(MessageAnswer::Ok);
        onShelf(*main, [&](BookListForm& form) {
            // Written inside the callback, when the shelf has already read its rows. Written
            // earlier, the change would simply be read with the rest and no row would be out of
            // date.
            shelf.dir.write("Book.prf", crlf(changed));
            onSummary(form, parts(*main).summaryForm(), 1, [&](SummaryForm& notes) {
                auto* box = notes.findChild<QLineEdit*>("TitleText");
                box->selectAll();
                QTest::keyClicks(box, "B2");
                QTest::mouseClick(notes.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
                if (entryKept) {
                    QVERIFY(!notes.isVisible());
                    return;
                }
                QCOMPARE(lastPromptText(m_prompts),
                         shelf.dir.file("Book.prf") +
                             " has changed since the bookshelf was shown: it no longer lists this book "
                             "where it did. The notes were not saved.\rClose the bookshelf and open it "
                             "again to see the reading list as it is now.");
                QVERIFY(notes.isVisible());  // what was typed is still there
                // A refused save leaves the form open, so the test has to close it before going
                // back to the shelf. An accepted save has closed it already, hence the early
                // return above.
                QTest::mouseClick(notes.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
            });
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        if (entryKept) changed[5] = shelf.bookPath(1) + "-792ff-BK1.PRF-792ff-B2";
        QCOMPARE(shelf.dir.read("Book.prf"), crlf(changed));
        // The title has to go into both files or into neither: BK1.PRF must not say "B2" when the
        // entry in Book.prf could not be changed. The table in memory follows the same rule.
        if (entryKept)
            QCOMPARE(QString::fromUtf8(shelf.dir.read("BK1.PRF")).section("\r\n", 0, 0),
                     QString("Title = B2"));
        else
            QCOMPARE(shelf.dir.read("BK1.PRF"), bk1);
        QCOMPARE(parts(*main).state().BookTable[1].title, QString(entryKept ? "B2" : "B"));
    }

    // A path that no entry line can hold is refused before the user is asked for a title.
    void aPathThatCannotBeStoredIsRefusedFirst() {
        ShelfFixture shelf({{"A", "a.txt"}});
        // The name contains the separator of an entry line, path-792ff-file-792ff-title. Such a
        // line would have one field too many, and cutting it at the first separator would leave a
        // path that ends in books/odd.
        shelf.writeBook("odd-792ff-name.txt", 400);
        const QString odd = shelf.dir.path() + "books/odd-792ff-name.txt";
        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerOpenFile(odd);
        onShelf(*main, [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        // Such a book can still be opened and read; what is refused is putting it on the shelf.
        QVERIFY(parts(*main).state().BookIsOpen);
        const QByteArray before = shelf.dir.read("Book.prf");
        const size_t asked = m_prompts.records().size();
        m_prompts.answerMessage(MessageAnswer::Ok);
        clickToolbar(*main, "addtolist");
        // Exactly one more prompt, the refusal itself. A question for the title would have made it
        // two.
        QCOMPARE(m_prompts.records().size(), asked + 1);
        QCOMPARE(lastPromptText(m_prompts),
                 "The path " + odd +
                     " cannot be kept in the reading list: it holds \"-792ff-\", a line break, or blanks at "
                     "either end.");
        QVERIFY(!parts(*main).state().BookIsListed);
        QCOMPARE(shelf.dir.read("Book.prf"), before);
        QCOMPARE(prfFiles(shelf.dir), QStringList({"BK0.PRF"}));
    }

    void unlisting_data() {
        QTest::addColumn<int>("open");  // the row of the open book, -1 for none
        QTest::addColumn<int>("removed");
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("listed");
        // The value of CurrentBookNumber after the unlisting, compared only when a book is open.
        QTest::addColumn<int>("number");
        QTest::newRow("the first of three") << -1 << 0 << true << QStringList{"B", "C"} << false << 0;
        // Taking out row 0 moves the open book from row 2 to row 1, and its number has to follow,
        // or it would point past the end of the table.
        QTest::newRow("a book before the open one") << 2 << 0 << true << QStringList{"B", "C"} << true << 1;
        // The book stays open but is no longer listed. Its number stays 2 although only rows 0 and
        // 1 are left, so it must not be used as an index into BookTable while BookIsListed is
        // false.
        QTest::newRow("the open book itself") << 2 << 2 << true << QStringList{"A", "B"} << false << 2;
        QTest::newRow("a book after the open one") << 0 << 2 << true << QStringList{"A", "B"} << true << 0;
        QTest::newRow("No keeps the shelf") << 2 << 0 << false << QStringList{"A", "B", "C"} << true << 2;
    }
    // Opens a book if the row asks for it, unlists another or the same one, and checks the shelf,
    // the files and the state. Three books are enough to remove one before, at or after the open
    // one.
    void unlisting() {
        QFETCH(int, open);
        QFETCH(int, removed);
        QFETCH(bool, agreed);
        QFETCH(QStringList, left);
        QFETCH(bool, listed);
        QFETCH(int, number);
        // The blanks around B show whether the remaining lines are copied or built anew from what
        // the shelf displays: the list shows "B", but the entry in Book.prf has to keep " B ".
        ShelfFixture shelf({{"A", "a.txt"}, {" B ", "b.txt"}, {"C", "c.txt"}});
        auto main = startReader(m_prompts);
        QVERIFY(main);
        if (open >= 0) onShelf(*main, [&](BookListForm& form) { clickListRow(form, open, true); });
        // Taken with the book already open: unlisting must not change the caption, not even when
        // the open book is the one removed.
        const QString caption = main->windowTitle();

        m_prompts.answerMessage(agreed ? MessageAnswer::Yes : MessageAnswer::No);
        onShelf(*main, [&](BookListForm& form) {
            clickListRow(form, removed);
            QTest::mouseClick(form.titleButton(3), Qt::LeftButton);
            const auto& asked = m_prompts.records().back();
            QCOMPARE(asked.text, kUnlistPrompt);
            QVERIFY(asked.buttons == MessageButtons::YesNo);
            QVERIFY(asked.defaultButton == MessageAnswer::No);  // Enter keeps the book listed
            QCOMPARE(asked.title, QString("Tomelet"));
            QCOMPARE(asked.owner, QString("BookListForm"));
            QVERIFY(form.isVisible());
            QCOMPARE(titlesOnShelf(form), left);
            // With its row gone no book is selected, so the buttons that act on a row are
            // disabled. Buttons 2 and 4, which browse and close, need no row and are left out.
            if (agreed)
                for (int i : {0, 1, 3})
                    QVERIFY2(!form.titleButton(i)->isEnabled(), qPrintable(QString::number(i)));
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });

        const ReaderState& s = parts(*main).state();
        QStringList expected = ShelfFixture::kHeader;
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            if (agreed && i == removed) continue;
            // Only the book's own line goes: every other entry stays as it was, blanks and all.
            expected << shelf.entryLine(i);
            // The files keep their numbers when rows move up: with A removed, BK1.PRF and BK2.PRF
            // remain and are not renamed to fit rows 0 and 1.
            files << QStringLiteral("BK%1.PRF").arg(i);
        }
        expected << "End of book list.";
        // An unlisting writes the list only as far as its end line, so the fixture's extra line
        // goes. After a No nothing is written, and the line is still there.
        if (!agreed) expected << ShelfFixture::kStray;
        QCOMPARE(shelf.dir.read("Book.prf"), crlf(expected));
        QCOMPARE(prfFiles(shelf.dir), files);
        // The prompt says that the book file itself is not lost, so all three texts have to be
        // there, the unlisted one included.
        for (int i = 0; i < 3; ++i) QVERIFY(FileIsReadable(shelf.bookPath(i)));
        QCOMPARE(s.LastBookIndex, left.size() - 1);
        QCOMPARE(s.BookIsListed, listed);
        QCOMPARE(s.BookIsOpen, open >= 0);
        if (open >= 0) {
            QCOMPARE(s.CurrentBookNumber, number);
            QCOMPARE(main->windowTitle(), caption);
            QCOMPARE(enabledToolbarKeys(*main), listed ? QString("open close bookmark changefont quit")
                                                       : QString("open close addtolist changefont quit"));
        }
        // Looked up only for a listed book: for the unlisted open one the number 2 lies past the
        // two rows left, and operator[] does not check its index.
        if (listed) QCOMPARE(s.BookTable[size_t(s.CurrentBookNumber)].path, shelf.bookPath(open));
    }

    // Entries written into Book.prf by hand while the shelf is up (appended with a preference file of
    // their own, or put before the rows) outlive the unlisting of another book: only its own line goes.
    void unlistingKeepsEntriesAddedByHand_data() {
        QTest::addColumn<int>("at");  // where the hand entry goes among the lines of Book.prf
        // Three header lines and three entries come first, so 6 is the place just before "End of
        // book list.". At 3 the hand entry stands before A and pushes A, B and C down by one line.
        QTest::newRow("appended") << 6;
        QTest::newRow("before the rows") << 3;
    }
    void unlistingKeepsEntriesAddedByHand() {
        QFETCH(int, at);
        ShelfFixture shelf({{"A", "a.txt"}, {"B", "b.txt"}, {"C", "c.txt"}});
        shelf.writeBook("hand.txt", 5);
        const QString hand = shelf.dir.path() + "books/hand.txt-792ff-BK5.PRF-792ff-By hand";
        shelf.dir.write("BK5.PRF",
                        crlf(bookPrfLines("By hand", shelf.dir.path() + "books/hand.txt", "BK5.PRF")));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        QStringList list = shelf.bookListLines();
        m_prompts.answerMessage(MessageAnswer::Yes);
        onShelf(*main, [&](BookListForm& form) {
            list.insert(at, hand);
            shelf.dir.write("Book.prf", crlf(list));
            // Row 1 on the shelf is B, but with the hand entry put first the second entry in the
            // file is A. The line to remove therefore has to be found by what it says and not by
            // its position.
            clickListRow(form, 1);
            QTest::mouseClick(form.titleButton(3), Qt::LeftButton);
            // The hand entry does not show up yet: this visit goes on with the rows it started
            // with, less the one removed.
            QCOMPARE(titlesOnShelf(form), QStringList({"A", "C"}));
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        list.removeAll(shelf.entryLine(1));
        list.removeAll(ShelfFixture::kStray);
        QCOMPARE(shelf.dir.read("Book.prf"), crlf(list));
        // BK1.PRF went with B's entry; BK5.PRF belongs to an entry that this shelf never showed
        // and still has to stay.
        QCOMPARE(prfFiles(shelf.dir), QStringList({"BK0.PRF", "BK2.PRF", "BK5.PRF"}));
        // The hand entry is on the shelf the next time it is shown.
        onShelf(*main, [&](BookListForm& form) {
            QVERIFY(titlesOnShelf(form).contains("By hand"));
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
    }

    // Unlists the only book, which leaves a list without entries, then browses to the same text
    // and adds it again as a new book.
    void removingTheOnlyBookAndAddingAgainReusesItsNumber() {
        ShelfFixture shelf({{"Only", "only.txt"}});
        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerMessage(MessageAnswer::Yes);
        onShelf(*main, [&](BookListForm& form) {
            clickListRow(form, 0);
            QTest::mouseClick(form.titleButton(3), Qt::LeftButton);
            QCOMPARE(form.bookList()->count(), 0);
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        QCOMPARE(shelf.dir.read("Book.prf"), crlf({ShelfFixture::kHeader[0], ShelfFixture::kHeader[1],
                                                   "Books in list:", "End of book list."}));
        QVERIFY(prfFiles(shelf.dir).isEmpty());
        QVERIFY(FileIsReadable(shelf.bookPath(0)));

        m_prompts.answerOpenFile(shelf.bookPath(0));
        onShelf(*main, [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        m_prompts.answerInput("Only again");
        clickToolbar(*main, "addtolist");
        // Entry and preference file are both gone, so nothing holds the number 0 any more and it
        // is given out again. A file that had merely been lost, with its entry still listed, would
        // have kept it.
        QCOMPARE(prfFiles(shelf.dir), QStringList({"BK0.PRF"}));
        QCOMPARE(parts(*main).state().CurrentBookNumber, 0);
    }

    void aMissingBookFileLeadsToTheUnlisting_data() {
        QTest::addColumn<bool>("deleteIt");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("Yes, then Yes") << true << true;
        QTest::newRow("Yes, then No") << true << false;
        QTest::newRow("No") << false << false;
    }
    // Opening a book whose text is gone asks whether to delete it. A Yes leads on to the usual
    // unlisting question, and only a second Yes removes the entry and its preference file.
    void aMissingBookFileLeadsToTheUnlisting() {
        QFETCH(bool, deleteIt);
        QFETCH(bool, agreed);
        ShelfFixture shelf({{"A", "a.txt"}, {"Gone", "gone.txt"}});
        QFile::remove(shelf.bookPath(1));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerMessage(deleteIt ? MessageAnswer::Yes : MessageAnswer::No);
        // The second question follows only a Yes to the first, so in the row "No" an answer queued
        // for it would be left unused.
        if (deleteIt) m_prompts.answerMessage(agreed ? MessageAnswer::Yes : MessageAnswer::No);
        onShelf(*main, [&](BookListForm& form) {
            clickListRow(form, 1);
            QTest::mouseClick(form.titleButton(0), Qt::LeftButton);
            // The last prompt shows how far the questions went: to the unlisting after a Yes, no
            // further than the missing file after a No.
            QCOMPARE(m_prompts.records().back().text,
                     deleteIt
                         ? kUnlistPrompt
                         : "The file " + shelf.bookPath(1) + " seems to be missing.\rShall I delete it?");
            QCOMPARE(m_prompts.records().back().owner, QString("BookListForm"));
            QVERIFY(form.isVisible());
            QCOMPARE(titlesOnShelf(form), (agreed ? QStringList{"A"} : QStringList{"A", "Gone"}));
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        QCOMPARE(prfFiles(shelf.dir), (agreed ? QStringList{"BK0.PRF"} : QStringList{"BK0.PRF", "BK1.PRF"}));
        // The title "Gone" is what is looked for. The path holds gone.txt in small letters, which
        // this case-sensitive search does not match.
        QCOMPARE(shelf.dir.read("Book.prf").contains("Gone"), !agreed);
    }

    void unlistingDeletesOnlyTheBooksOwnFile_data() {
        QTest::addColumn<QString>("named");  // the preference file the removed entry names
        QTest::addColumn<QString>("where");  // the file that must stay
        QTest::newRow("the layout file") << "LayOut.prf"
                                         << "LayOut.prf";
        QTest::newRow("a path into the books") << "books/a.txt"
                                               << "books/a.txt";
        QTest::newRow("a path out of the directory") << "../outside.PRF"
                                                     << "../outside.PRF";
        // The entry names one file both as the book and as its preference file. The name alone
        // looks right for a preference file, but deleting it would delete the book.
        QTest::newRow("the book itself") << "BK7.PRF"
                                         << "BK7.PRF";
        // The name fits here too, but B's entry still uses the file, so removing A must not take
        // it away.
        QTest::newRow("a file another entry uses") << "BK1.PRF"
                                                   << "BK1.PRF";
    }
    // Builds a shelf by hand in sub/ whose first entry names a file that is not its own to delete,
    // unlists that entry, and checks that the line goes from Book.prf while the file keeps its
    // contents.
    void unlistingDeletesOnlyTheBooksOwnFile() {
        QFETCH(QString, named);
        QFETCH(QString, where);
        ShelfFixture shelf({{"A", "a.txt"}, {"B", "b.txt"}});
        QDir(shelf.dir.path()).mkdir("sub");
        // The program directory is sub/, so that "../" leads to a file beside it.
        const QString prfDir = shelf.dir.path() + "sub/";
        auto keep = [&](const QString& name) { return QFileInfo(prfDir + name).absoluteFilePath(); };
        QDir().mkpath(prfDir + "books");
        QFile::copy(shelf.bookPath(0), prfDir + "books/a.txt");
        for (const QString& icon : ProgramDir::bitmapNames())
            QFile::copy(shelf.dir.file(icon), prfDir + icon);
        const QString bookPath = where == "BK7.PRF" ? prfDir + "BK7.PRF" : prfDir + "books/a.txt";
        {
            // Opening with WriteOnly empties the file, so in the row for books/a.txt the marker
            // replaces the book text copied above. The block closes the file, which writes it out
            // before the reader starts.
            QFile f(keep(where));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Title = must stay\r\n");
        }
        // QFile::copy does not overwrite. In the row where BK1.PRF already holds the marker the
        // copy fails and the marker stays; in the others B gets its real preference file. Copied
        // before the marker is written, that row's file would lose its contents to the marker.
        QFile::copy(shelf.dir.file("BK1.PRF"), prfDir + "BK1.PRF");
        const QString first = bookPath + "-792ff-" + named + "-792ff-A";
        const QString second = shelf.bookPath(1) + "-792ff-BK1.PRF-792ff-B";
        {
            QFile f(prfDir + "Book.prf");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(crlf(ShelfFixture::kHeader + QStringList{first, second, "End of book list."}));
        }
        // This makes sub/ the program directory for the reader, so it has to come before
        // startReader.
        QDir::setCurrent(prfDir);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // An entry that names no preference file of the shelf is told of as the shelf is read.
        const bool ignored = !isBookPrfName(named);
        // Answers are used in the order they were queued. The notice comes while the shelf is
        // being read, before the unlisting question, so its Ok has to go in ahead of the Yes.
        if (ignored) m_prompts.answerMessage(MessageAnswer::Ok);
        m_prompts.answerMessage(MessageAnswer::Yes);
        onShelf(*main, [&](BookListForm& form) {
            if (ignored) {
                QVERIFY(!m_prompts.records().empty());
                QVERIFY(m_prompts.records().front().text.endsWith("\r\"A\" names \"" + named + "\""));
            }
            clickListRow(form, 0);
            QTest::mouseClick(form.titleButton(3), Qt::LeftButton);
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        QFile f(prfDir + "Book.prf");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), crlf(ShelfFixture::kHeader + QStringList{second, "End of book list."}));
        QFile kept(keep(where));
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(where));
        QCOMPARE(kept.readAll(), QByteArray("Title = must stay\r\n"));
        // The window goes first, while sub/ is still the current directory, so that closing it
        // does not happen in the fixture's own directory.
        main.reset();
        QDir::setCurrent(shelf.dir.path());
    }

    // A write that fails half-way leaves both files as they were and tells the user; nothing changes.
    void writesThatFailChangeNothing_data() {
        QTest::addColumn<bool>("adding");
        QTest::newRow("adding") << true;
        QTest::newRow("unlisting") << false;
    }
    void writesThatFailChangeNothing() {
        QFETCH(bool, adding);
        ShelfFixture shelf({{"A", "a.txt"}});
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QString bookList = shelf.dir.file("Book.prf");
        const QByteArray listBytes = shelf.dir.read("Book.prf");
        // Book.prf without its write permission: it can be read, but not replaced (not even by root).
        auto block = [&] { QFile::setPermissions(bookList, QFile::ReadOwner | QFile::ReadGroup); };
        if (adding) {
            shelf.writeBook("new.txt", 400);
            m_prompts.answerOpenFile(shelf.dir.path() + "books/new.txt");
            onShelf(*main,
                    [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
            // Blocked only now, with the book already open, so that the steps before run normally
            // and the write that fails is the one made by the adding.
            block();
            // Two answers for one click: the title, then the Ok for the message that the list
            // could not be written.
            m_prompts.answerInput("New");
            m_prompts.answerMessage(MessageAnswer::Ok);
            clickToolbar(*main, "addtolist");
            QVERIFY(!parts(*main).state().BookIsListed);
            QCOMPARE(parts(*main).state().LastBookIndex, 0);
            QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - new"));
            QCOMPARE(enabledToolbarKeys(*main), QString("open close addtolist changefont quit"));
        } else {
            m_prompts.answerMessage(MessageAnswer::Yes);
            m_prompts.answerMessage(MessageAnswer::Ok);
            onShelf(*main, [&](BookListForm& form) {
                block();
                clickListRow(form, 0);
                QTest::mouseClick(form.titleButton(3), Qt::LeftButton);
                QCOMPARE(m_prompts.records().back().owner, QString("BookListForm"));
                // The row has to stay on the shelf, since its entry is still in Book.prf.
                QCOMPARE(form.bookList()->count(), 1);
                QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
            });
            QCOMPARE(parts(*main).state().LastBookIndex, 0);
        }
        const auto& told = m_prompts.records().back();
        QVERIFY2(told.text.startsWith("Could not write " + bookList + ": "), qPrintable(told.text));
        // One check for both cases: a failed adding must not leave a BK1.PRF that no entry names,
        // and a failed unlisting must not have deleted BK0.PRF while its entry still stands.
        QCOMPARE(prfFiles(shelf.dir), QStringList({"BK0.PRF"}));
        QCOMPARE(shelf.dir.read("BK0.PRF"), crlf(bookPrfLines("A", shelf.bookPath(0), "BK0.PRF")));
        QCOMPARE(shelf.dir.read("Book.prf"), listBytes);
        QVERIFY(!QFileInfo::exists(shelf.dir.file("temp.tmp")));
        // Undoes block() before the fixture goes away; on Windows a read-only file could not be
        // deleted.
        QFile::setPermissions(bookList, QFile::ReadOwner | QFile::WriteOwner);
    }

private:
    // A member, so that it outlives the window that each test starts with it and can still be
    // checked in cleanup().
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(ShelfChangesTest)
#include "shelf_changes_test.moc"
