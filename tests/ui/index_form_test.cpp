// The word index: its form beside the main window, adding, removing and updating entries, their
// pages, the words kept in the book's preference file, the word proposed by a double-click on a
// page, and the renumbering after a new layout. Real windows, real clicks, offscreen.
#include "ui/index/index_form.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>

#include "core/index/index_entry.h"
#include "core/pages/open_book.h"
#include "support/form_driver.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "ui/base/shelf_links.h"
#include "ui/pages/book_pages.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// The book: numbered lines with a few names on chosen lines. "squid" and "harpoon" are not in it.
QString bookText() {
    QStringList lines;
    for (int i = 0; i < 3000; ++i) lines << QStringLiteral("line %1 of the book").arg(i);
    lines[0] = QStringLiteral("Whale, said Ahab: in 1812. \u201CThe end\u201D.");
    lines[1] = QStringLiteral("Queequeg stood by.");
    lines[40] = QStringLiteral("the whale rose");
    lines[41] = QStringLiteral("the whale dived");
    lines[700] = QStringLiteral("Starbuck spoke");
    lines[1200] = QStringLiteral("a white whale");
    lines[1500] = QStringLiteral("Ahab raged");
    lines[1800] = QStringLiteral("Starbuck again");
    lines[2500] = QStringLiteral("whale again");
    lines[2900] = QStringLiteral("Zeus thundered");
    lines[2950] = QStringLiteral("Ahab - the captain, a sea-captain");
    lines[2000] = QStringLiteral("\u00C9CHKINO rode by");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// A book long enough that its layout runs while the test acts. "Zeus" and "Tashtego" are only near
// its end, "whale", "Starbuck" and "Queequeg" near its start and near its end.
QString longBookText() {
    QStringList lines;
    for (int i = 0; i < 40000; ++i) lines << QStringLiteral("line %1 of a long book").arg(i);
    lines[1] = QStringLiteral("Queequeg stood by.");
    lines[40] = QStringLiteral("the whale rose");
    lines[700] = QStringLiteral("Starbuck spoke");
    lines[36000] = QStringLiteral("Starbuck again");
    lines[37000] = QStringLiteral("Queequeg again");
    lines[38000] = QStringLiteral("whale again");
    lines[39000] = QStringLiteral("Zeus thundered");
    lines[39500] = QStringLiteral("Tashtego called");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The title holds a "-" of its own, so code that cuts a window title or an entry at the first dash
// would show only part of it.
const QString kTitle = QStringLiteral("Moby-Dick; or, The Whale");

// The fixed part of a preference file, nine lines long, up to and including the empty notes block.
// The index block is added after it by the callers. The test of Add compares the first nine stored
// lines with this list, so a line added here changes the count needed there.
QStringList prfHead(const QString& book, const QString& name) {
    return {"Title = " + kTitle,  "Author = ",       "Path = " + book, "Preference File = " + name,
            "Font = DejaVu Sans", "FontSize = 8.25", "Bookmark = 0",   "Notes:",
            "Notes End:"};
}

// A program directory with the book on the shelf as BK0, its index block holding `words`, and a
// second copy of the book that is not on the shelf.
struct IndexShelf {
    ProgramDir dir;
    // Full paths of the two books. `unlisted` holds bookText() whatever `text` is given to the
    // constructor, so both books have the same words unless a test asks for another text.
    QString book, unlisted;

    // Writes the whole directory before a reader is started, since the reader takes its shelf and
    // words from these files. `words` goes into the block in the order given, sorted or not; tests
    // use an unsorted order to tell a file left alone from one saved again in list order.
    explicit IndexShelf(const QStringList& words = {}, const QString& text = bookText()) {
        QDir(dir.path()).mkdir("books");
        book = dir.path() + "books/moby.txt";
        unlisted = dir.path() + "books/loose.txt";
        dir.write("books/moby.txt", text.toUtf8());
        dir.write("books/loose.txt", bookText().toUtf8());
        // The single line between the markers joins the path, the preference file name and the
        // title. As moby.txt is the only book listed, it is row 0 of the shelf form, the row
        // openFromShelf() clicks by default.
        dir.write("Book.prf", crlf({"Font = DejaVu Sans", "Font size = 8.25", "Books in list:",
                                    book + "-792ff-BK0.PRF-792ff-" + kTitle, "End of book list."}));
        writeBk0(prfHead(book, "BK0.PRF") + QStringList{"Index words:"} + words + QStringList{"Index End:"});
    }
    // Replaces the whole file, head included, so callers pass prfHead() as well as the block. To
    // affect what is loaded it has to run before the book is opened.
    void writeBk0(const QStringList& lines) const { dir.write("BK0.PRF", crlf(lines)); }
    QStringList bk0() const { return lines("BK0.PRF"); }
    QStringList lines(const QString& name) const {
        // Text that ends in CRLF splits into one piece too many: "a\r\nb\r\n" gives "a", "b" and
        // "". Only that last empty piece is dropped, so a blank line stored within the file still
        // shows up in a comparison.
        QStringList out = QString::fromUtf8(dir.read(name)).split("\r\n");
        if (!out.isEmpty() && out.back().isEmpty()) out.pop_back();
        return out;
    }
    // The index block of BK0 as stored: the words between its two marker lines.
    QStringList storedWords() const {
        const QStringList all = bk0();
        // The markers are matched exactly, case included. With "Index words:" at 9 and "Index
        // End:" at 12 the result is the two lines from 10. A missing marker gives -1; the test
        // below catches either one, and "<no block>" keeps that apart from a block that is there
        // but empty.
        const qsizetype start = all.indexOf("Index words:");
        const qsizetype end = all.indexOf("Index End:");
        if (start < 0 || end < start) return {"<no block>"};
        return all.mid(start + 1, end - start - 1);
    }
};

// The pages of the current layout that hold `word`, looked for the plain way.
std::vector<int> pagesWith(BookMain& main, const QString& word) {
    // Walks the finished pages one by one, apart from the search under test, and so gives the
    // expected result. Case is ignored. Pages are numbered from 1 but stored from 0, hence p - 1.
    // The numbers come out ascending with no repeats, and they hold only for the layout of the
    // moment: after a new layout it must be called again.
    std::vector<int> pages;
    const OpenBook& sBook = parts(main).book();
    for (int p = 1; p <= sBook.PageCount(); ++p)
        if (sBook.Pages()[static_cast<size_t>(p - 1)].contains(word, Qt::CaseInsensitive)) pages.push_back(p);
    return pages;
}
// Formats the pages with the program's own indexEntry(), so a comparison with this proves the page
// numbers but not the text format. The format is checked against literal strings in
// entriesAndPageLists().
QString expectedEntry(BookMain& main, const QString& word) { return indexEntry(word, pagesWith(main, word)); }

void clickRow(QListWidget* list, int row, bool twice = false) {
    // QVERIFY leaves only this helper when the row is missing; the calling test is marked failed
    // but runs on.
    QVERIFY(list->item(row));
    // visualItemRect() answers in viewport coordinates, so the click has to go to the viewport and
    // not to the list itself.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

void openFromShelf(BookMain& main, int row = 0) {
    // The driver is set up before the toolbar click because the shelf form holds up the click
    // until it is left. Its steps run while the form is shown: one click selects the row, then the
    // double-click opens the book.
    FormDriver<BookListForm> driver(parts(main).bookListForm(), [row](BookListForm& form) {
        QListWidget* list = form.bookList();
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        // Leave a shelf that did not open the book, so that the test fails instead of waiting.
        if (form.isVisible()) form.hide();
    });
    clickToolbar(main, "open");
}

void openFromDrive(BookMain& main, ScriptedPrompts& prompts, const QString& path) {
    // The path is queued first and the driver set up next, because both are used from within the
    // toolbar click at the end. In the shelf form the button with index 2 leads to the file prompt
    // that takes the path.
    prompts.answerOpenFile(path);
    FormDriver<BookListForm> driver(parts(main).bookListForm(), [](BookListForm& form) {
        QTest::mouseClick(form.titleButton(2), Qt::LeftButton);
    });
    clickToolbar(main, "open");
}

// How most tests start, on an IndexShelf: the reader started, the book opened from the shelf and its
// index shown. Null, the test having failed, when one of those did not happen.
std::unique_ptr<BookMain> startOnIndex(ScriptedPrompts& prompts, QSize innerSize = QSize(1000, 700)) {
    // Words that are missing from the book raise a message while it opens, so a test that stores
    // such a word cannot queue the answer after this call. Those tests call startReader() and
    // openFromShelf() themselves.
    auto main = startReader(prompts, innerSize);
    if (!main) return nullptr;
    openFromShelf(*main);
    clickToolbar(*main, "index");
    // A QVERIFY that fails inside a helper returns from that helper only. Asking Qt Test for the
    // state here turns such a failure into a null result, which the caller's own QVERIFY(main)
    // then stops on.
    if (QTest::currentTestFailed()) return nullptr;
    return main;
}

// Replaces the layout by hand-made pages: page n holds "page n" and `word` where `on` says.
void layOutByHand(BookMain& main, int count, const QString& word, const std::vector<int>& on) {
    // Has to run after the book is open, since the layout made on opening is what it replaces.
    // With a count of 12 and `on` = {3, 4}, pages 3 and 4 read "page 3 text with whale" and the
    // others hold no match. Known page numbers let a test compare with literal entries instead of
    // computed ones.
    std::vector<QString> pages;
    for (int p = 1; p <= count; ++p) {
        QString page = QStringLiteral("\r\npage %1 text").arg(p);
        if (std::find(on.begin(), on.end(), p) != on.end()) page += QStringLiteral(" with ") + word;
        pages.push_back(page + QStringLiteral("\r\n\r\n    %1").arg(p));
    }
    parts(main).book().setPages(std::move(pages), count);
}

// QPlainTextEdit gives its text with "\n" between lines while the pages are stored with "\r\n", so
// comparisons with Pages() convert first.
QString shown(BookMain& main, const char* box) { return main.findChild<QPlainTextEdit*>(box)->toPlainText(); }

// Selects `text` (its first occurrence) in a page box, as a double-click would.
bool selectInBox(QPlainTextEdit* box, const QString& text) {
    // An index into toPlainText() serves as a cursor position, because a line break counts as one
    // character in both. Moving with KeepAnchor leaves the anchor at `at`, which selects exactly
    // the characters of `text`.
    const int at = static_cast<int>(box->toPlainText().indexOf(text));
    if (at < 0) return false;
    QTextCursor cursor(box->document());
    cursor.setPosition(at);
    cursor.setPosition(at + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    return true;
}

// Where `text` starts in a page box, in its viewport's coordinates.
QPoint pointAt(QPlainTextEdit* box, const QString& text, int into = 2) {
    // `into` moves the point two characters into the word, away from its left edge where a click
    // could belong to what stands before it. When the text is absent the result is a null point,
    // which callers can test with isNull().
    const int at = static_cast<int>(box->toPlainText().indexOf(text));
    if (at < 0) return {};
    QTextCursor cursor(box->document());
    cursor.setPosition(at + into);
    return box->cursorRect(cursor).center();
}

// Runs `step` each time events are let run, until it answers true. (A zero timer would wait while
// other events are pending, and a layout keeps posting its own.)
class EachTurn : public QObject {
public:
    // The first call is only posted here, so `step` does not run before the constructor has
    // returned and the event loop turns.
    explicit EachTurn(std::function<bool()> step) : m_step(std::move(step)) { post(); }
    bool done() const { return m_done; }

private:
    // Each call is a queued event that posts the next one only after `step` has returned false, so
    // a step that lets events run is not entered a second time. With `this` as the context object,
    // a call still pending when the object is destroyed is dropped.
    void post() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_done) return;
                m_done = m_step();
                if (!m_done) post();
            },
            Qt::QueuedConnection);
    }
    std::function<bool()> m_step;
    bool m_done = false;
};

}  // namespace

// Each test builds its own IndexShelf and then its own reader, in that order, so the reader is
// destroyed while its directory still exists. The scripted prompts are the state the tests share.
// Answers are queued before the click that needs them, in the order the prompts will come, because
// the click does not return until the prompts are answered. A slot ending in _data supplies the
// rows that QFETCH reads in the slot of the same name.
class IndexFormTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test. By code point the accented capital U+00C9
    // would come after the plain letters; the expected places put it with the E's, ahead of
    // "Starbuck".
    void initTestCase() {
        // The order of the entries is that of the language: a known one.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Qt Test calls this after each data row too, also after one that failed, so prompts are
    // checked per row and not once per test.
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    void indexShowsBesideTheMainWindowWithoutWaiting() {
        IndexShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        openFromShelf(*main);
        IndexForm& form = parts(*main).indexForm();
        // Opening a listed book loads its index but must not bring the form up; only the toolbar
        // button does that.
        QVERIFY(!form.isVisible());
        clickToolbar(*main, "index");
        QVERIFY(form.isVisible());
        // The title after "Tomelet 1.81 - ", its own "-" kept.
        QCOMPARE(form.windowTitle(), "Index for " + kTitle);
        QVERIFY(!form.isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(main->isEnabled());
        QCOMPARE(form.findChild<QLabel*>("Label2")->text(), QString("Index Entries:"));
        QCOMPARE(form.findChild<QLabel*>("Label1")->text(), QString("Go to:"));
        QVERIFY(form.findChild<QListWidget*>("IndexList"));
        QVERIFY(form.findChild<QListWidget*>("PageList"));
        // The position in this list is the number in the button's object name: "Command0" is Add,
        // "Command5" is Close. The same numbers are used with command() and CommandClick() in the
        // tests below.
        const QStringList captions = {
            "Add", "Remove Selection", "Remove All", "Update Selection", "Update All", "Close"};
        for (int i = 0; i < 6; ++i) {
            auto* button = form.findChild<QPushButton*>(QString("Command%1").arg(i));
            QVERIFY(button);
            QCOMPARE(button->text(), captions[i]);
            // Buttons 1 and 3 act on the selected entry and stay off until there is one. The other
            // four are on even with an empty list; they answer with a message when there is
            // nothing to do.
            QCOMPARE(button->isEnabled(), i != 1 && i != 3);
        }

        // The main window still takes clicks while the form is up.
        QTest::mouseClick(main->findChild<QWidget*>("TurnPage1"), Qt::LeftButton);
        // The book opens on the spread of pages 1 and 2, and one turn moves by two pages.
        // CurrentPage() names the left-hand page, hence 3.
        QCOMPARE(parts(*main).book().CurrentPage(), 3);
        QVERIFY(form.isVisible());

        // Close hides the form; its entries live on and show again.
        m_prompts.answerInput("whale");
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        QTest::mouseClick(form.command(5), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        clickToolbar(*main, "index");
        QVERIFY(form.isVisible());
        // Exactly one entry, so showing the form again neither loses the entry nor loads the
        // stored word a second time beside it.
        QCOMPARE(form.entries(), QStringList{expectedEntry(*main, "whale")});
        // Escape hides it as Close does.
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }

    void addAsksAndPutsTheEntryInItsSortedPlace_data() {
        QTest::addColumn<QString>("word");
        // The place in a list that already holds "Starbuck" at 0 and "whale" at 1. "thundered"
        // falls between them and gets 1, while "sea-captain" sorts before "Starbuck" and gets 0.
        // The number is written out so that the order is not computed by the code under test.
        QTest::addColumn<int>("place");
        QTest::newRow("first") << "Ahab" << 0;
        QTest::newRow("a phrase with a dash, kept whole") << "Ahab - the captain" << 0;
        QTest::newRow("a word with a hyphen, kept whole") << "sea-captain" << 0;
        QTest::newRow("between") << "thundered" << 1;
        // In the order of the language: the accented capital goes with the E's.
        QTest::newRow("accented, as the language sorts it") << "\u00C9CHKINO" << 0;
        // Ignoring case: "Zeus" goes after "whale".
        QTest::newRow("last") << "Zeus" << 2;
    }
    void addAsksAndPutsTheEntryInItsSortedPlace() {
        QFETCH(QString, word);
        QFETCH(int, place);
        // Stored in the reverse of list order on purpose: the entries must come out sorted after
        // loading, and the file must be sorted after the first save.
        IndexShelf shelf({"whale", "Starbuck"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        m_prompts.answerInput(word);
        QTest::mouseClick(form.command(0), Qt::LeftButton);

        const auto& input = m_prompts.records().front();
        QVERIFY(input.kind == ScriptedPrompts::Kind::Input);
        QCOMPARE(input.text, QString("Word to add?"));
        QCOMPARE(input.title, QString("Add a word to the index"));
        // The box starts empty here. The double-click on a page uses another text and title and
        // does propose a word.
        QCOMPARE(input.defaultText, QString());
        QCOMPARE(input.owner, QString("IndexForm"));
        QCOMPARE(m_prompts.records().size(), size_t(1));

        QStringList expected = {expectedEntry(*main, "Starbuck"), expectedEntry(*main, "whale")};
        expected.insert(place, expectedEntry(*main, word));
        QCOMPARE(form.entries(), expected);
        // Without this, a word found nowhere could still match an expected entry that has no pages
        // either.
        QVERIFY(!pagesWith(*main, word).empty());
        // The words are kept in list order, the lines before the block as they were.
        QStringList words = {"Starbuck", "whale"};
        words.insert(place, word);
        QCOMPARE(shelf.storedWords(), words);
        QCOMPARE(shelf.bk0().mid(0, 9), prfHead(shelf.book, "BK0.PRF"));
        // The save goes by way of temp.tmp beside the preference file, and a finished save leaves
        // no such file behind.
        QVERIFY(!QFileInfo::exists(shelf.dir.path() + "temp.tmp"));
    }

    void entriesAndPageLists_data() {
        // `on` lists the pages that hold the word, `entry` the text expected in the list,
        // `pageList` what a click on the entry shows. Neighbouring pages join into a run, and the
        // page list names only the first page of each run: 3, 7, 10, 11, 12 becomes "3, 7, 10-12"
        // and then "3", "7", "10".
        QTest::addColumn<std::vector<int>>("on");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("pageList");
        QTest::newRow("3, 4, 5, 9") << std::vector<int>{3, 4, 5, 9} << "whale - 3-5, 9"
                                    << QStringList{"3", "9"};
        QTest::newRow("5, 6, 9") << std::vector<int>{5, 6, 9} << "whale - 5-6, 9" << QStringList{"5", "9"};
        QTest::newRow("5, 6") << std::vector<int>{5, 6} << "whale - 5-6" << QStringList{"5"};
        QTest::newRow("12") << std::vector<int>{12} << "whale - 12" << QStringList{"12"};
        QTest::newRow("3, 7, 10-12") << std::vector<int>{3, 7, 10, 11, 12} << "whale - 3, 7, 10-12"
                                     << QStringList{"3", "7", "10"};
    }
    void entriesAndPageLists() {
        QFETCH(std::vector<int>, on);
        QFETCH(QString, entry);
        QFETCH(QStringList, pageList);
        IndexShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        openFromShelf(*main);
        // The pages say "Whale" and the word typed is "whale", so the rows also prove that the
        // search ignores case while the entry keeps the spelling typed.
        layOutByHand(*main, 12, "Whale", on);
        clickToolbar(*main, "index");
        IndexForm& form = parts(*main).indexForm();
        m_prompts.answerInput("whale");
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        QCOMPARE(form.entries(), QStringList{entry});
        // Adding an entry does not select it, so the page list stays empty and the two selection
        // buttons come on only after the click.
        QVERIFY(form.pageList()->count() == 0);
        clickRow(form.indexList(), 0);
        QCOMPARE(texts(form.pageList()), pageList);
        QVERIFY(form.command(1)->isEnabled());
        QVERIFY(form.command(3)->isEnabled());
    }

    // A page number double-clicked, or chosen with the arrow keys and Return (or keypad Enter), shows
    // its spread.
    void doubleClickedPageShowsItsSpread_data() {
        QTest::addColumn<QString>("page");
        // A spread starts on an odd page: page 6 is shown by 5 and 6, page 11 by 11 and 12. For
        // page 99 the book stays where the test put it, at 3.
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("key");  // 0: a double-click
        QTest::newRow("6 shows 5 and 6") << "6" << 5 << 0;
        QTest::newRow("1 shows 1 and 2") << "1" << 1 << 0;
        QTest::newRow("11 shows 11 and 12") << "11" << 11 << 0;
        QTest::newRow("beyond the last page shows nothing") << "99" << 3 << 0;
        QTest::newRow("6 by Return") << "6" << 5 << int(Qt::Key_Return);
        QTest::newRow("11 by keypad Enter") << "11" << 11 << int(Qt::Key_Enter);
    }
    void doubleClickedPageShowsItsSpread() {
        QFETCH(QString, page);
        QFETCH(int, left);
        QFETCH(int, key);
        IndexShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        openFromShelf(*main);
        layOutByHand(*main, 12, "whale", {1, 6, 11});
        // Page 3 is the left page of none of the reachable targets, so a turn that did not happen
        // cannot pass for one that did.
        parts(*main).pages().DisplayPages(3);
        clickToolbar(*main, "index");
        IndexForm& form = parts(*main).indexForm();
        m_prompts.answerInput("whale");
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        QCOMPARE(form.entries(), QStringList{"whale - 1, 6, 11"});
        // An entry left from another layout can name a page that is not there.
        form.indexList()->addItem("zebra - 99");
        // The hand-made entry was appended after "whale", which puts it in row 1. Its page 99 lies
        // beyond the 12 pages laid out.
        clickRow(form.indexList(), page == "99" ? 1 : 0);
        const QList<QListWidgetItem*> items = form.pageList()->findItems(page, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        if (key) {
            form.pageList()->setFocus();
            // Home gives a known starting row, and Down then walks to the row that findItems() has
            // already proved to be there.
            QTest::keyClick(form.pageList(), Qt::Key_Home);
            while (form.pageList()->currentItem() != items.front())
                QTest::keyClick(form.pageList(), Qt::Key_Down);
            // Moving through the numbers with the arrow keys must not turn the book; only Return
            // or Enter does.
            QCOMPARE(parts(*main).book().CurrentPage(), 3);
            QTest::keyClick(form.pageList(), Qt::Key(key),
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        } else {
            clickRow(form.pageList(), form.pageList()->row(items.front()), true);
        }
        QCOMPARE(parts(*main).book().CurrentPage(), left);
        // Page numbers start at 1 and the vector at 0, so the left page is at left - 1 and the
        // right one at left. For left = 11 these are indexes 10 and 11, the last of the 12
        // hand-made pages.
        QCOMPARE(shown(*main, "Page0"),
                 QString(parts(*main).book().Pages()[size_t(left - 1)]).replace("\r\n", "\n"));
        QCOMPARE(shown(*main, "Page1"),
                 QString(parts(*main).book().Pages()[size_t(left)]).replace("\r\n", "\n"));
        QVERIFY(form.isVisible());
    }

    void duplicateAsksBeforeReplacing_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes replaces whale with Whale") << true;
        QTest::newRow("No keeps whale") << false;
    }
    void duplicateAsksBeforeReplacing() {
        QFETCH(bool, yes);
        IndexShelf shelf({"whale", "Ahab"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        const QStringList before = form.entries();
        // Sorted, "Ahab" is in row 0 and "whale" in row 1, which is the row clicked below.
        QCOMPARE(before, QStringList({expectedEntry(*main, "Ahab"), expectedEntry(*main, "whale")}));
        const QByteArray prf = shelf.dir.read("BK0.PRF");
        // The entry is selected when the question comes: Yes takes it away.
        clickRow(form.indexList(), 1);
        // Differs from the listed word only in case and still counts as the same word. Yes
        // therefore changes the spelling as well as the pages, while the pages stay equal because
        // the search ignores case too.
        m_prompts.answerInput("Whale");
        m_prompts.answerMessage(yes ? MessageAnswer::Yes : MessageAnswer::No);
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        const auto& question = m_prompts.records().back();
        QCOMPARE(question.text, QString("This word already exists, do you want it updated?"));
        QVERIFY(question.buttons == MessageButtons::YesNo);
        QCOMPARE(question.owner, QString("IndexForm"));
        // No has to leave both the list and the file untouched, and the file is compared byte for
        // byte.
        if (!yes) {
            QCOMPARE(form.entries(), before);
            QCOMPARE(shelf.dir.read("BK0.PRF"), prf);
            return;
        }
        QCOMPARE(form.entries(), QStringList({expectedEntry(*main, "Ahab"), expectedEntry(*main, "Whale")}));
        QCOMPARE(shelf.storedWords(), QStringList({"Ahab", "Whale"}));
        QCOMPARE(form.pageList()->count(), 0);
        // Nothing is selected now: Remove Selection and Update Selection do nothing.
        QTest::mouseClick(form.command(1), Qt::LeftButton);
        QTest::mouseClick(form.command(3), Qt::LeftButton);
        QCOMPARE(form.entries(), QStringList({expectedEntry(*main, "Ahab"), expectedEntry(*main, "Whale")}));
        QCOMPARE(shelf.storedWords(), QStringList({"Ahab", "Whale"}));
    }

    void theWindowsGetTheirTurnWhileTheBookIsSearched() {
        // One word only: while it is being replaced the list is empty, and the timer below
        // recognises the search by exactly that.
        IndexShelf shelf({"whale"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        int ticksWhileSearching = 0;
        QTimer tick;
        // An interval of zero fires each time events are let run. If the search kept the event
        // loop to itself, the count would stay at zero.
        tick.setInterval(0);
        // Yes has taken the old entry out; the new one is in once the search is over.
        connect(&tick, &QTimer::timeout, [&] {
            if (form.indexList()->count() == 0) ++ticksWhileSearching;
        });
        m_prompts.answerInput("whale");
        // The callback starts the timer as the question is answered, so no tick before the
        // replacement is counted. The click that follows returns only when the search is over.
        m_prompts.answerMessage(MessageAnswer::Yes, [&] { tick.start(); });
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        tick.stop();
        QVERIFY(ticksWhileSearching > 0);
        QCOMPARE(form.entries(), QStringList{expectedEntry(*main, "whale")});
    }

    void wordsThatCannotBeAddedChangeNothing_data() {
        QTest::addColumn<QString>("answer");
        // An empty message stands for a row where no message is expected, and then only the input
        // prompt is recorded.
        QTest::addColumn<QString>("message");
        QTest::newRow("not found") << "harpoon"
                                   << "'harpoon' is not found in the current book.";
        QTest::newRow("empty answer") << ""
                                      << "";
        QTest::newRow("a marker line") << "Index End:"
                                       << "'Index End:' cannot be an index word.";
        QTest::newRow("a marker line in another case") << "notes:"
                                                       << "'notes:' cannot be an index word.";
        // The line break typed in the word becomes a blank before the word is checked, as the
        // message shows, so "Index\nwords:" is caught as the marker "Index words:". Words are
        // stored one per line between markers, where a word equal to a marker could not be told
        // from it.
        QTest::newRow("a marker line over two lines") << "Index\nwords:"
                                                      << "'Index words:' cannot be an index word.";
    }
    void wordsThatCannotBeAddedChangeNothing() {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        IndexShelf shelf({"whale"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        const QStringList before = form.entries();
        const QByteArray prf = shelf.dir.read("BK0.PRF");
        m_prompts.answerInput(answer);
        if (!message.isEmpty()) m_prompts.answerMessage(MessageAnswer::Ok);
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        // The input prompt is always there; the message makes it two. A row that refuses the word
        // silently must leave it at one.
        QCOMPARE(m_prompts.records().size(), size_t(message.isEmpty() ? 1 : 2));
        if (!message.isEmpty()) {
            QCOMPARE(m_prompts.records().back().text, message);
            QCOMPARE(m_prompts.records().back().title, QString("Tomelet"));
            QCOMPARE(m_prompts.records().back().owner, QString("IndexForm"));
        }
        QCOMPARE(form.entries(), before);
        QCOMPARE(shelf.dir.read("BK0.PRF"), prf);
    }

    void removeSelectionTakesTheEntryOutAndSaves() {
        IndexShelf shelf({"whale", "Ahab", "Starbuck"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        // The words are stored unsorted but listed as Ahab, Starbuck, whale, so row 1 is
        // "Starbuck".
        clickRow(form.indexList(), 1);
        QCOMPARE(form.pageList()->count(), qsizetype(entryPageList(expectedEntry(*main, "Starbuck")).size()));
        // No answer is queued: taking out a single entry is done without a question, unlike Remove
        // All.
        QTest::mouseClick(form.command(1), Qt::LeftButton);
        QCOMPARE(form.entries(), QStringList({expectedEntry(*main, "Ahab"), expectedEntry(*main, "whale")}));
        QCOMPARE(form.pageList()->count(), 0);
        QVERIFY(!form.command(1)->isEnabled());
        QVERIFY(!form.command(3)->isEnabled());
        QCOMPARE(shelf.storedWords(), QStringList({"Ahab", "whale"}));
    }

    // The keyboard alone: a list reached by Tab chooses the row it is on (the entry's pages shown, as a
    // click shows them); the form's opening chooses nothing; Return presses the focused button.
    void theKeyboardChoosesEntriesAndPressesButtons() {
        IndexShelf shelf({"whale", "Ahab", "Starbuck"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        QVERIFY(form.indexList()->selectedItems().isEmpty());
        QCOMPARE(form.pageList()->count(), 0);
        // A widget reports focus only in the active window, so the form is made active before
        // focus is given and tested.
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        // Close is the last stop before the entry list in the tab order, so one Tab from it enters
        // the list from outside.
        form.command(IndexForm::CloseCommand)->setFocus();
        QTest::keyClick(form.command(IndexForm::CloseCommand), Qt::Key_Tab);
        QVERIFY(form.indexList()->hasFocus());
        QCOMPARE(form.indexList()->selectedItems().size(), 1);
        QCOMPARE(form.indexList()->currentRow(), 0);
        const QString first = expectedEntry(*main, "Ahab");
        QCOMPARE(form.indexList()->currentItem()->text(), first);
        QCOMPARE(form.pageList()->count(), qsizetype(entryPageList(first).size()));
        QVERIFY(form.command(IndexForm::RemoveSelectionCommand)->isEnabled());
        // On to the pages: the first page is chosen too; Shift+Tab back keeps the entry chosen.
        QTest::keyClick(form.indexList(), Qt::Key_Down);
        QCOMPARE(form.indexList()->currentItem()->text(), expectedEntry(*main, "Starbuck"));
        QTest::keyClick(form.indexList(), Qt::Key_Tab);
        QVERIFY(form.pageList()->hasFocus());
        QCOMPARE(form.pageList()->selectedItems().size(), 1);
        QCOMPARE(form.pageList()->currentRow(), 0);
        // Qt delivers Shift+Tab as the key Backtab with the shift modifier, not as Tab.
        QTest::keyClick(form.pageList(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(form.indexList()->currentItem()->text(), expectedEntry(*main, "Starbuck"));
        QVERIFY(form.indexList()->currentItem()->isSelected());

        // Return (and the keypad's Enter) on a button presses it; on a disabled one nothing happens.
        QPushButton* remove = form.command(IndexForm::RemoveSelectionCommand);
        remove->setFocus();
        QTest::keyClick(remove, Qt::Key_Return);
        QCOMPARE(form.entries(), QStringList({expectedEntry(*main, "Ahab"), expectedEntry(*main, "whale")}));
        QVERIFY(!remove->isEnabled());
        // The first Return removed "Starbuck" and with it the selection, which switched the button
        // off. A second one must not take another entry, so two remain.
        QTest::keyClick(remove, Qt::Key_Return);
        QCOMPARE(form.entries().size(), 2);
        // Return with a modifier is no press.
        QPushButton* close = form.command(IndexForm::CloseCommand);
        close->setFocus();
        QTest::keyClick(close, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(form.isVisible());
        // The keypad's Enter arrives with KeypadModifier set. It has to count as a plain press,
        // although Return with Ctrl just above does not.
        QTest::keyClick(close, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!form.isVisible());
    }

    void removeAll_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("answer");  // -1 none asked, 0 No, 1 Yes
        QTest::newRow("No keeps every entry") << QStringList{"whale", "Ahab"} << 0;
        QTest::newRow("Yes empties both lists and saves") << QStringList{"whale", "Ahab"} << 1;
        QTest::newRow("nothing to remove") << QStringList{} << -1;
    }
    void removeAll() {
        QFETCH(QStringList, words);
        QFETCH(int, answer);
        IndexShelf shelf(words);
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        // With a row selected there are pages shown and both selection buttons are on, so Yes has
        // to clear those as well as the entries.
        if (!words.isEmpty()) clickRow(form.indexList(), 0);
        const QStringList before = form.entries();
        const QByteArray prf = shelf.dir.read("BK0.PRF");
        // Three cases share one queued answer: 1 gives Yes, 0 gives No, and -1 gives Ok, because
        // with an empty index a plain message comes in place of the question.
        m_prompts.answerMessage(answer == 1   ? MessageAnswer::Yes
                                : answer == 0 ? MessageAnswer::No
                                              : MessageAnswer::Ok);
        QTest::mouseClick(form.command(2), Qt::LeftButton);
        QCOMPARE(m_prompts.records().back().text,
                 answer < 0 ? QString("There are no index entries to remove.")
                            : QString("Are you sure you want to clear the index for this book?"));
        // Enter keeps the index.
        QVERIFY(m_prompts.records().back().defaultButton ==
                (answer < 0 ? MessageAnswer::Ok : MessageAnswer::No));
        QCOMPARE(m_prompts.records().back().owner, QString("IndexForm"));
        if (answer != 1) {
            QCOMPARE(form.entries(), before);
            QCOMPARE(shelf.dir.read("BK0.PRF"), prf);
            return;
        }
        QCOMPARE(form.indexList()->count(), 0);
        QCOMPARE(form.pageList()->count(), 0);
        QVERIFY(!form.command(1)->isEnabled());
        QVERIFY(!form.command(3)->isEnabled());
        // The two markers stay in the file with nothing between them, so the next load finds an
        // empty block.
        QCOMPARE(shelf.bk0(), prfHead(shelf.book, "BK0.PRF") + QStringList({"Index words:", "Index End:"}));
    }

    void updateSelectionRecomputesOrDrops_data() {
        // The entry as it stands in the list before the update, with page numbers that do not
        // belong to this layout. The word has to be recovered from this text: "said Ahab - 7"
        // gives "said Ahab".
        QTest::addColumn<QString>("stale");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("lost");
        QTest::newRow("recomputed") << "whale - 999"
                                    << "whale" << false;
        QTest::newRow("a phrase with a dash kept whole") << "said Ahab - 7"
                                                         << "said Ahab" << false;
        QTest::newRow("no longer found") << "squid - 4"
                                         << "squid" << true;
    }
    void updateSelectionRecomputesOrDrops() {
        QFETCH(QString, stale);
        QFETCH(QString, word);
        QFETCH(bool, lost);
        IndexShelf shelf({"Starbuck"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        // The stale entry goes straight into the list widget and is not in the preference file.
        // The file therefore stays the same to the end only if the update does not save.
        form.indexList()->insertItem(int(sortedPlace(form.entries(), stale)), stale);
        const QByteArray prf = shelf.dir.read("BK0.PRF");
        clickRow(form.indexList(), form.entries().indexOf(stale));
        if (lost) m_prompts.answerMessage(MessageAnswer::Ok);
        QTest::mouseClick(form.command(3), Qt::LeftButton);
        QStringList expected{expectedEntry(*main, "Starbuck")};
        if (!lost)
            expected.insert(sortedPlace(expected, expectedEntry(*main, word)), expectedEntry(*main, word));
        QCOMPARE(form.entries(), expected);
        if (lost)
            QCOMPARE(m_prompts.records().back().text, QString("'squid' is not found in the current book."));
        // In both outcomes the selection is gone, as the old entry was taken out of the list and
        // put in again or dropped.
        QVERIFY(!form.command(1)->isEnabled());
        QVERIFY(!form.command(3)->isEnabled());
        // Page numbers are never stored.
        QCOMPARE(shelf.dir.read("BK0.PRF"), prf);
    }

    void updateAllDropsALostWordAndKeepsTheListItsOwn() {
        IndexShelf shelf({"whale", "Starbuck"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        // Entries from another layout, and one whose word is gone from the book.
        form.indexList()->item(0)->setText("Starbuck - 1");
        form.indexList()->item(1)->setText("whale - 2, 500");
        // The lost word sits between two good ones. When "squid" leaves row 1, "whale" moves from
        // row 2 to row 1, so a pass that simply stepped on to row 2 would miss it and leave "whale
        // - 2, 500".
        form.indexList()->insertItem(1, "squid - 4");
        const QByteArray prf = shelf.dir.read("BK0.PRF");
        QString toolbarDuring;
        QList<bool> buttonsDuring;
        // The callback runs while the message about "squid" is up, that is, in the middle of the
        // pass, and records what can be used at that moment.
        m_prompts.answerMessage(MessageAnswer::Ok, [&] {
            toolbarDuring = enabledToolbarKeys(*main);
            for (int i = 0; i < 6; ++i) buttonsDuring << form.command(i)->isEnabled();
            // Clicks on the form's buttons cannot reach the list meanwhile.
            QTest::mouseClick(form.command(2), Qt::LeftButton);
            // Calling the handler directly goes round the disabled buttons, so the handler itself
            // has to refuse during the pass. A prompt raised by Add would show up as a second
            // record.
            form.CommandClick(0);
            form.CommandClick(1);
        });
        QTest::mouseClick(form.command(4), Qt::LeftButton);
        QCOMPARE(m_prompts.records().size(), size_t(1));
        QCOMPARE(m_prompts.records().back().text, QString("'squid' is not found in the current book."));
        QCOMPARE(m_prompts.records().back().owner, QString("IndexForm"));
        // Only "index" is missing compared with the toolbar after the pass, and on the form only
        // Close stays on.
        QCOMPARE(toolbarDuring, QString("open close bookmark changefont quit"));
        QCOMPARE(buttonsDuring, QList<bool>({false, false, false, false, false, true}));
        QCOMPARE(form.entries(),
                 QStringList({expectedEntry(*main, "Starbuck"), expectedEntry(*main, "whale")}));
        QCOMPARE(enabledToolbarKeys(*main), QString("open close bookmark index changefont quit"));
        for (int i = 0; i < 6; ++i) QCOMPARE(form.command(i)->isEnabled(), i != 1 && i != 3);
        QCOMPARE(shelf.dir.read("BK0.PRF"), prf);

        // With nothing in the list there is nothing to update.
        m_prompts.answerMessage(MessageAnswer::Yes);
        QTest::mouseClick(form.command(2), Qt::LeftButton);
        m_prompts.answerMessage(MessageAnswer::Ok);
        QTest::mouseClick(form.command(4), Qt::LeftButton);
        QCOMPARE(m_prompts.records().back().text, QString("There are no index entries to update."));
    }

    void aLayoutEndingDuringUpdateAllMakesItStartOver() {
        IndexShelf shelf({"whale", "Starbuck", "Zeus"});
        auto main = startOnIndex(m_prompts, QSize(1000, 700));
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        const QStringList before = form.entries();
        const int pagesBefore = parts(*main).book().PageCount();
        bool resized = false;
        QTimer during;
        during.setInterval(0);
        connect(&during, &QTimer::timeout, [&] {
            // The zero timer gets a turn only when the pass lets events run. updateRunning() holds
            // the resize back until the pass has begun, and `resized` makes it happen once.
            if (!form.updateRunning() || resized) return;
            resized = true;
            main->resize(760, 520);
        });
        during.start();
        // Returns only when the pass has finished, the start over included, so the entries can be
        // compared at once.
        QTest::mouseClick(form.command(4), Qt::LeftButton);
        during.stop();
        QVERIFY(resized);
        // If both sizes gave the same number of pages, old and new entries could not be told apart
        // and the test would prove nothing.
        QVERIFY(parts(*main).book().PageCount() != pagesBefore);
        const QStringList after = {expectedEntry(*main, "Starbuck"), expectedEntry(*main, "whale"),
                                   expectedEntry(*main, "Zeus")};
        QVERIFY(after != before);
        // As the pass comes back, before anything else runs.
        QCOMPARE(form.entries(), after);
        // Work that the end of the layout may have queued runs now, and it must leave the same
        // entries.
        QCoreApplication::processEvents();
        QCOMPARE(form.entries(), after);
        QCOMPARE(enabledToolbarKeys(*main), QString("open close bookmark index changefont quit"));
    }

    void closingTheMainWindowDuringUpdateAllEndsIt() {
        IndexShelf shelf({"whale", "squid"});
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // The answer is for the message on loading, where "squid" is reported as not found and
        // left out of the list.
        m_prompts.answerMessage(MessageAnswer::Ok);
        openFromShelf(*main);
        clickToolbar(*main, "index");
        IndexForm& form = parts(*main).indexForm();
        // Put back by hand so that a pass that ran to its end would have to report the word again.
        form.indexList()->addItem("squid - 3");
        QTimer during;
        during.setInterval(0);
        connect(&during, &QTimer::timeout, [&] {
            // hasEnded() keeps the timer from closing the window a second time while the first
            // close is still working its way out of the pass.
            if (form.updateRunning() && !main->hasEnded()) main->close();
        });
        during.start();
        QTest::mouseClick(form.command(4), Qt::LeftButton);
        during.stop();
        QVERIFY(main->hasEnded());
        QVERIFY(!form.isVisible());
        QVERIFY(!form.updateRunning());
        // The pass stopped where it was: no message for the lost word, nothing stored.
        QCOMPARE(m_prompts.records().size(), size_t(1));
        QCOMPARE(shelf.storedWords(), QStringList({"whale", "squid"}));
    }

    void aSearchOverTakenByAnotherBookAddsNothingToIt() {
        IndexShelf shelf({"whale"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        const QByteArray prf = shelf.dir.read("BK0.PRF");
        // While the book is searched for "Whale", another book is opened from the drive.
        bool opened = false;
        QTimer during;
        during.setInterval(0);
        // Single shot, because opening the other book lets events run and a repeating timer would
        // open it again from within.
        during.setSingleShot(true);
        connect(&during, &QTimer::timeout, [&] {
            openFromDrive(*main, m_prompts, shelf.unlisted);
            opened = true;
        });
        m_prompts.answerInput("Whale");
        // "Whale" matches the listed "whale", so the question comes first. Its Yes takes the old
        // entry out and starts the search, and the timer opens the other book inside that search.
        m_prompts.answerMessage(MessageAnswer::Yes, [&] { during.start(); });
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(parts(*main).state().CurrentFile, shelf.unlisted);
        // No entry in the other book's index, and no offer to put it on the shelf.
        QCOMPARE(form.indexList()->count(), 0);
        // The input, the question and the file prompt. An offer to add the book to the shelf would
        // be a fourth.
        QCOMPARE(m_prompts.records().size(), size_t(3));
        // The file still holds "whale" although the entry had been taken out of the list, so the
        // abandoned search did not save either book's index.
        QCOMPARE(shelf.dir.read("BK0.PRF"), prf);
    }

    void theSavedBlock_data() {
        QTest::addColumn<QStringList>("bk0");
        QTest::addColumn<QStringList>("expected");
        // "BOOK" stands for the path, which is not known until the test makes its shelf and
        // replaces the word in both lists.
        const QStringList head = prfHead("BOOK", "BK0.PRF");
        // The marker is found although its case differs, and its line is kept as written. The old
        // words go, and so does anything after the end marker, here "left over".
        QTest::newRow("replaces the old block and what follows it")
            << head + QStringList{"index WORDS:", "squid", "Index End:", "left over"}
            << head + QStringList{"index WORDS:", "Ahab", "whale", "Index End:"};
        QTest::newRow("a file without the block gets it at its end")
            << head << head + QStringList{"Index words:", "Ahab", "whale", "Index End:"};
    }
    void theSavedBlock() {
        QFETCH(QStringList, bk0);
        QFETCH(QStringList, expected);
        IndexShelf shelf;
        shelf.writeBk0(bk0.replaceInStrings("BOOK", shelf.book));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Whatever stood in the block was lost on loading: squid is on no page.
        if (bk0.contains("squid")) m_prompts.answerMessage(MessageAnswer::Ok);
        openFromShelf(*main);
        IndexForm& form = parts(*main).indexForm();
        QCOMPARE(form.indexList()->count(), 0);
        clickToolbar(*main, "index");
        // Each Add saves on its own, so the second save has to replace the block written by the
        // first. "whale" goes in first and "Ahab" still ends up before it, because the words are
        // stored in list order.
        m_prompts.answerInput("whale");
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        m_prompts.answerInput("Ahab");
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        QCOMPARE(shelf.bk0(), expected.replaceInStrings("BOOK", shelf.book));
        QVERIFY(!QFileInfo::exists(shelf.dir.path() + "temp.tmp"));
    }

    void aMissingPreferenceFileIsToldAndTheListKeepsItsChange() {
        IndexShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        openFromShelf(*main);
        // Removed after the book is open and before the first save, so only the save can notice
        // it.
        QFile::remove(shelf.dir.path() + "BK0.PRF");
        clickToolbar(*main, "index");
        IndexForm& form = parts(*main).indexForm();
        m_prompts.answerInput("whale");
        m_prompts.answerMessage(MessageAnswer::Ok);
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        QCOMPARE(m_prompts.records().back().text, QString("The preference file is missing!"));
        QCOMPARE(m_prompts.records().back().owner, QString("IndexForm"));
        QCOMPARE(form.entries(), QStringList{expectedEntry(*main, "whale")});
        // The save changes an existing file and must not make a new one holding nothing but an
        // index block.
        QVERIFY(!QFileInfo::exists(shelf.dir.path() + "BK0.PRF"));
        QVERIFY(!QFileInfo::exists(shelf.dir.path() + "temp.tmp"));
    }

    // An index that cannot be saved is told with the file that failed, the preference file as it was.
    void aSaveThatCannotBeWrittenNamesTheFileThatFailed() {
        IndexShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        openFromShelf(*main);
        const QByteArray bk0 = shelf.dir.read("BK0.PRF");
        // A directory with something in it now has the name of the temporary file. It cannot be
        // opened for writing, and removing it like a file fails too.
        QDir().mkpath(shelf.dir.path() + "temp.tmp/inside");
        clickToolbar(*main, "index");
        IndexForm& form = parts(*main).indexForm();
        m_prompts.answerInput("whale");
        m_prompts.answerMessage(MessageAnswer::Ok);
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        const auto& told = m_prompts.records().back();
        // Only the start is compared, since the reason after the colon depends on the system.
        QVERIFY2(told.text.startsWith("Could not write " + shelf.dir.path() + "temp.tmp: "),
                 qPrintable(told.text));
        QCOMPARE(told.owner, QString("IndexForm"));
        QCOMPARE(form.entries(), QStringList{expectedEntry(*main, "whale")});
        QCOMPARE(shelf.dir.read("BK0.PRF"), bk0);
    }

    void anUnlistedBookOffersTheShelfWhenItsIndexIsSaved_data() {
        // `yes` is the answer to the offer and `listed` is what the adding then reports. The third
        // row accepts the offer but ends without a listed book, which must write as little as a
        // No.
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("listed");
        QTest::newRow("No writes nothing") << false << false;
        QTest::newRow("Yes, and the book goes on the shelf") << true << true;
        QTest::newRow("Yes, but no title is given") << true << false;
    }
    void anUnlistedBookOffersTheShelfWhenItsIndexIsSaved() {
        QFETCH(bool, yes);
        QFETCH(bool, listed);
        IndexShelf shelf({"Ahab"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        QCOMPARE(form.indexList()->count(), 1);
        // The form stays up while another book opens, one that is not on the shelf.
        openFromDrive(*main, m_prompts, shelf.unlisted);
        QVERIFY(!parts(*main).state().BookIsListed);
        QVERIFY(form.isVisible());
        QCOMPARE(form.indexList()->count(), 0);
        const QByteArray bookPrf = shelf.dir.read("Book.prf");
        const QByteArray bk0 = shelf.dir.read("BK0.PRF");

        int offered = 0;
        QString ownerDuring;
        // Takes the place of the real dialog that adds a book to the shelf. The work is in `add`,
        // which is filled in further down once the variables it uses exist.
        struct Adding : ShelfAdding {
            std::function<bool()> add;
            bool AddItToTheList() override { return add(); }
        } adding;
        form.setShelfAdding(&adding);
        // `adding` lives on this function's stack while the form keeps a pointer to it. The guard
        // resets the pointer on each way out, including the early return of a failed check, and it
        // runs before `adding` is destroyed.
        const auto unset = qScopeGuard([&] { form.setShelfAdding(nullptr); });
        adding.add = [&] {
            ++offered;
            ownerDuring = m_prompts.owner() ? m_prompts.owner()->objectName() : QString();
            if (!listed) return false;
            // Does what a successful adding leaves behind: a second row in the table, number 1
            // counted from 0, the book marked as listed, and a BK1.PRF with an empty block. The
            // save that was waiting must then go to that new file and not to BK0.PRF.
            ReaderState& s = parts(*main).state();
            s.BookTable.push_back({shelf.unlisted, "Loose", "BK1.PRF"});
            s.CurrentBookNumber = 1;
            s.BookIsListed = true;
            shelf.dir.write("BK1.PRF", crlf(prfHead(shelf.unlisted, "BK1.PRF") +
                                            QStringList{"Index words:", "Index End:"}));
            return true;
        };
        m_prompts.answerInput("whale");
        m_prompts.answerMessage(yes ? MessageAnswer::Yes : MessageAnswer::No);
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        QCOMPARE(
            m_prompts.records().back().text,
            QString("You will be able to save this index for future use if you add it to your book list.\r"
                    "Would you like to do this now?"));
        QVERIFY(m_prompts.records().back().buttons == MessageButtons::YesNo);
        QCOMPARE(m_prompts.records().back().owner, QString("IndexForm"));
        QCOMPARE(offered, yes ? 1 : 0);
        if (yes) QCOMPARE(ownerDuring, QString("IndexForm"));
        // The list keeps the entry either way.
        QCOMPARE(form.entries(), QStringList{expectedEntry(*main, "whale")});
        QCOMPARE(shelf.dir.read("BK0.PRF"), bk0);
        QCOMPARE(shelf.dir.read("Book.prf"), bookPrf);
        // Only a true result lets the save go on. In the other two rows there is no file for this
        // book, and none may appear.
        if (listed)
            QCOMPARE(shelf.lines("BK1.PRF"), prfHead(shelf.unlisted, "BK1.PRF") +
                                                 QStringList({"Index words:", "whale", "Index End:"}));
        else
            QVERIFY(!QFileInfo::exists(shelf.dir.path() + "BK1.PRF"));
    }

    void loadingComputesThePagesAfresh_data() {
        // `block` is added after the head of the file, `words` gives the entries expected in list
        // order, and `lost` the words that raise a message.
        QTest::addColumn<QStringList>("block");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("lost");
        // The blank line inside the block is passed over and is not treated as a word, so "squid"
        // is the only one reported.
        QTest::newRow("one lost word, one message")
            << QStringList{"Index words:", "whale", "squid", "", "Starbuck", "Index End:"}
            << QStringList{"Starbuck", "whale"} << QStringList{"squid"};
        // Without an end marker the block runs to the end of the file, and the opening marker is
        // recognised in any case.
        QTest::newRow("a block without its end")
            << QStringList{"INDEX WORDS:", "Ahab"} << QStringList{"Ahab"} << QStringList{};
        QTest::newRow("nothing after the marker")
            << QStringList{"Index words:"} << QStringList{} << QStringList{};
        QTest::newRow("no block") << QStringList{} << QStringList{} << QStringList{};
    }
    void loadingComputesThePagesAfresh() {
        QFETCH(QStringList, block);
        QFETCH(QStringList, words);
        QFETCH(QStringList, lost);
        IndexShelf shelf;
        shelf.writeBk0(prfHead(shelf.book, "BK0.PRF") + block);
        const QByteArray prf = shelf.dir.read("BK0.PRF");
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // One answer for each lost word, queued before opening because the messages come while the
        // book loads.
        for (int i = 0; i < lost.size(); ++i) m_prompts.answerMessage(MessageAnswer::Ok);
        openFromShelf(*main);
        QCOMPARE(m_prompts.records().size(), size_t(lost.size()));
        for (int i = 0; i < lost.size(); ++i)
            QCOMPARE(m_prompts.records()[size_t(i)].text,
                     "'" + lost[i] + "' is not found in the current book.");
        QStringList expected;
        for (const QString& word : words) expected << expectedEntry(*main, word);
        QCOMPARE(parts(*main).indexForm().entries(), expected);
        QCOMPARE(enabledToolbarKeys(*main), QString("open close bookmark index changefont quit"));
        // Loading leaves the file as it is: a lost word stays stored until the next save replaces
        // the block.
        QCOMPARE(shelf.dir.read("BK0.PRF"), prf);
        QVERIFY(main->findChild<QLabel*>("CurrentProcessLabel")->text().isEmpty());
    }

    void openingAnotherBookEmptiesTheLists() {
        IndexShelf shelf({"whale"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        clickRow(form.indexList(), 0);
        QVERIFY(form.pageList()->count() > 0);
        // The second book has the same text, so an entry left over from the first would even have
        // the right pages. Only empty lists prove that the entries were cleared.
        openFromDrive(*main, m_prompts, shelf.unlisted);
        QCOMPARE(form.indexList()->count(), 0);
        QCOMPARE(form.pageList()->count(), 0);
        QVERIFY(!form.command(1)->isEnabled());
        // Back to the listed book: its word again, with its pages.
        openFromShelf(*main);
        QCOMPARE(form.entries(), QStringList{expectedEntry(*main, "whale")});
    }

    void doubleClickOnAPageProposesTheWord_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("answer");
        QTest::newRow("listed, added") << true << "Queequeg";
        QTest::newRow("listed, Cancel adds nothing") << true << "";
        QTest::newRow("unlisted, nothing happens") << false << "";
    }
    void doubleClickOnAPageProposesTheWord() {
        QFETCH(bool, listed);
        QFETCH(QString, answer);
        IndexShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        if (listed)
            openFromShelf(*main);
        else
            openFromDrive(*main, m_prompts, shelf.unlisted);
        // Drops the file prompt recorded by openFromDrive(), so that the counts below start from
        // zero.
        m_prompts.clear();
        const QByteArray prf = shelf.dir.read("BK0.PRF");
        auto* page = main->findChild<QPlainTextEdit*>("Page0");
        const QPoint at = pointAt(page, "Queequeg");
        // A null point means the word is not on the page shown, and the double-click would then
        // land on something else.
        QVERIFY(!at.isNull());
        if (listed) m_prompts.answerInput(answer);
        QTest::mouseDClick(page->viewport(), Qt::LeftButton, {}, at);
        // Lets anything the double-click has queued run before the prompts are counted, which
        // matters most for the row where none may come.
        QCoreApplication::processEvents();
        IndexForm& form = parts(*main).indexForm();
        if (!listed) {
            QVERIFY(m_prompts.records().empty());
            QCOMPARE(form.indexList()->count(), 0);
            return;
        }
        QCOMPARE(m_prompts.records().size(), size_t(1));
        const auto& input = m_prompts.records().front();
        QCOMPARE(input.text, QString("What word would you like to add to the index?"));
        QCOMPARE(input.title, QString("New index word"));
        QCOMPARE(input.defaultText, QString("Queequeg"));
        // The form is not shown: the box belongs to the main window.
        QCOMPARE(input.owner, QString());
        QVERIFY(!form.isVisible());
        if (answer.isEmpty()) {
            QCOMPARE(form.indexList()->count(), 0);
            QCOMPARE(shelf.dir.read("BK0.PRF"), prf);
            return;
        }
        QCOMPARE(form.entries(), QStringList{expectedEntry(*main, "Queequeg")});
        // The word is saved although the form was never shown: the double-click uses the same list
        // and the same save as Add.
        QCOMPARE(shelf.storedWords(), QStringList{"Queequeg"});
    }

    void capturedWordLosesItsTrailingPunctuation_data() {
        // 0 is the left-hand page and 1 the right-hand one, matching the boxes "Page0" and
        // "Page1".
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("comma") << 0 << "Whale,"
                               << "Whale";
        QTest::newRow("full stop after a number") << 0 << "1812."
                                                  << "1812";
        QTest::newRow("colon") << 0 << "Ahab:"
                               << "Ahab";
        QTest::newRow("closing quotes and full stop") << 0 << "end\u201D."
                                                      << "end";
        // Only the end of the selection is cleaned of punctuation; a quote at the front is kept.
        QTest::newRow("an opening quote stays") << 0 << "\u201CThe"
                                                << "\u201CThe";
        QTest::newRow("blanks around") << 0 << " stood "
                                       << "stood";
        // Nothing remains after the punctuation is cut, so no input box may come at all.
        QTest::newRow("punctuation only") << 0 << "."
                                          << "";
        QTest::newRow("the right-hand page") << 1 << "book"
                                             << "book";
    }
    void capturedWordLosesItsTrailingPunctuation() {
        QFETCH(int, box);
        QFETCH(QString, selected);
        QFETCH(QString, proposed);
        IndexShelf shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        openFromShelf(*main);
        auto* page = main->findChild<QPlainTextEdit*>(QString("Page%1").arg(box));
        QVERIFY(selectInBox(page, selected));
        // The empty answer backs out again; only the proposed text matters here.
        if (!proposed.isEmpty()) m_prompts.answerInput("");
        parts(*main).indexForm().PageDblClick(box);
        if (proposed.isEmpty()) {
            QVERIFY(m_prompts.records().empty());
            return;
        }
        QCOMPARE(m_prompts.records().size(), size_t(1));
        QCOMPARE(m_prompts.records().front().defaultText, proposed);
    }

    void aWordIsTakenWithoutTheBlanksAroundIt() {
        IndexShelf shelf({"whale"});
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        // "whale " would miss the whale at the end of a line: it is looked for as "whale", and it
        // is the word already listed.
        QVERIFY(pagesWith(*main, "whale ") != pagesWith(*main, "whale"));
        m_prompts.answerInput("whale ");
        m_prompts.answerMessage(MessageAnswer::Yes);
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        QCOMPARE(m_prompts.records().back().text,
                 QString("This word already exists, do you want it updated?"));
        QCOMPARE(form.entries(), QStringList{expectedEntry(*main, "whale")});
        QCOMPARE(shelf.storedWords(), QStringList{"whale"});

        m_prompts.answerInput("  Zeus ");
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        QCOMPARE(form.entries(), QStringList({expectedEntry(*main, "whale"), expectedEntry(*main, "Zeus")}));
        QCOMPARE(shelf.storedWords(), QStringList({"whale", "Zeus"}));

        // Blanks alone are no word: nothing is looked for (they would be on every page's footer).
        const QByteArray prf = shelf.dir.read("BK0.PRF");
        m_prompts.answerInput("   ");
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        // Two inputs and one question came before; the blank answer adds one more input and no
        // message.
        QCOMPARE(m_prompts.records().size(), size_t(4));
        QCOMPARE(form.entries(), QStringList({expectedEntry(*main, "whale"), expectedEntry(*main, "Zeus")}));
        QCOMPARE(shelf.dir.read("BK0.PRF"), prf);
    }

    void thePageColumnShowsFiveDigitsBesideItsScrollBar() {
        IndexShelf shelf;
        auto main = startOnIndex(m_prompts);
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        // An entry of a long book: pages 9001, 9003, ... 10481, too many to show without a scroll bar.
        QStringList pages;
        // Steps of two keep neighbouring pages from joining into runs, so each number gets a row
        // of its own: 741 rows from 9001 to 10481, of four and five digits.
        for (int p = 9001; p <= 10481; p += 2) pages << QString::number(p);
        form.indexList()->addItem("whale - " + pages.join(", "));
        clickRow(form.indexList(), 0);
        QListWidget* list = form.pageList();
        QCOMPARE(list->count(), qsizetype(pages.size()));
        QCOMPARE(list->item(list->count() - 1)->text(), QString("10481"));
        // The list places its scroll bar only when events have run, so this waits for it. The
        // widths below are right only after the bar has taken its share.
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        // Every number fits beside the bar: nothing is cut, nothing scrolls sideways.
        QVERIFY2(
            list->viewport()->width() >= list->sizeHintForColumn(0),
            qPrintable(QString("%1 < %2").arg(list->viewport()->width()).arg(list->sizeHintForColumn(0))));
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        // The column stays inside the form, beside the entry list and under its label.
        const QRect column = list->geometry();
        QVERIFY(column.right() < form.width());
        QVERIFY(form.indexList()->geometry().right() < column.left());
        QCOMPARE(form.findChild<QLabel*>("Label1")->geometry().left(), column.left());
        QCOMPARE(form.findChild<QLabel*>("Label1")->geometry().width(), column.width());
    }

    // While the pages are laid out only some of them are made: nothing that searches them runs
    // then, and nothing is lost. What was asked for meanwhile is done on the new pages.
    void nothingIsSearchedWhileThePagesAreLaidOut_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("click Update All") << "update all";
        QTest::newRow("click an entry and Update Selection") << "update selection";
        QTest::newRow("click Add") << "add";
        QTest::newRow("double-click a word on the page") << "double-click";
        QTest::newRow("load the stored words") << "load";
    }
    void nothingIsSearchedWhileThePagesAreLaidOut() {
        QFETCH(QString, action);
        IndexShelf shelf({"whale", "Starbuck", "Zeus"}, longBookText());
        auto main = startOnIndex(m_prompts, QSize(1000, 700));
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        QCOMPARE(form.entries(), QStringList({expectedEntry(*main, "Starbuck"), expectedEntry(*main, "whale"),
                                              expectedEntry(*main, "Zeus")}));
        const int pagesBefore = parts(*main).book().PageCount();
        // The layout has to last over many turns of the event loop, or there would be no time to
        // act in the middle of it.
        QVERIFY(pagesBefore > 200);

        QList<bool> buttonsDuring;
        int madeWhenActed = 0;
        auto* page0 = main->findChild<QPlainTextEdit*>("Page0");
        // Once the new layout shows its first spread.
        EachTurn during([&] {
            const OpenBook& sBook = parts(*main).book();
            // Returns false, and so is called again, until the new layout is under way and has
            // filled the left-hand page. The double-click needs a word on that page.
            if (!parts(*main).pages().layoutRunning() || page0->toPlainText().isEmpty()) return false;
            madeWhenActed = sBook.PageCount();
            for (int i = 0; i < 6; ++i) buttonsDuring << form.command(i)->isEnabled();
            if (action == "update all") {
                // The button is off, so the click alone would prove little. The handler and the
                // method behind it are called directly as well, and each has to hold back by
                // itself.
                QTest::mouseClick(form.command(4), Qt::LeftButton);
                form.CommandClick(4);
                form.UpdateAllWords();
            } else if (action == "update selection") {
                // Row 2 is "Zeus", which stands near the end of the book. Searched for now it
                // would be missing and the entry would be dropped with a message.
                clickRow(form.indexList(), 2);
                QTest::mouseClick(form.command(3), Qt::LeftButton);
                form.UpdateOneSelection(2);
            } else if (action == "add") {
                // Off, so no input box comes.
                QTest::mouseClick(form.command(0), Qt::LeftButton);
            } else if (action == "double-click") {
                m_prompts.answerInput("Tashtego");
                QTest::mouseDClick(page0->viewport(), Qt::LeftButton, {}, pointAt(page0, "Queequeg"));
            } else if (action == "load") {
                // The list is emptied first so that its entries can return only from the stored
                // words. The load has to wait for the last page to find "Zeus".
                form.emptyLists();
                form.LoadPreviousIndex();
            }
            return true;
        });
        main->resize(780, 540);
        QTRY_VERIFY(during.done());
        QTRY_VERIFY(!parts(*main).pages().layoutRunning());
        // The layout was still at its start when the index was asked.
        QVERIFY2(
            madeWhenActed < parts(*main).book().PageCount() / 2,
            qPrintable(QString("%1 of %2 pages").arg(madeWhenActed).arg(parts(*main).book().PageCount())));
        QVERIFY(parts(*main).book().PageCount() != pagesBefore);
        QCOMPARE(buttonsDuring, QList<bool>({false, false, false, false, false, true}));

        QStringList expected = {expectedEntry(*main, "Starbuck"), expectedEntry(*main, "whale"),
                                expectedEntry(*main, "Zeus")};
        if (action == "double-click") expected = withEntry(expected, expectedEntry(*main, "Tashtego"));
        // Waits, because the index is worked out after the layout has ended.
        QTRY_COMPARE(form.entries(), expected);
        // No word was "not found": no message at all.
        for (const auto& record : m_prompts.records())
            QVERIFY2(record.kind == ScriptedPrompts::Kind::Input, qPrintable(record.text));
        QCOMPARE(m_prompts.records().size(), size_t(action == "double-click" ? 1 : 0));
        // Only the double-click leads to a save, which writes the words in list order. In the
        // other rows the file still has the order it was made with.
        QCOMPARE(shelf.storedWords(), action == "double-click"
                                          ? QStringList({"Starbuck", "Tashtego", "whale", "Zeus"})
                                          : QStringList({"whale", "Starbuck", "Zeus"}));
        for (int i = 0; i < 6; ++i) QCOMPARE(form.command(i)->isEnabled(), i != 1 && i != 3);
        QCOMPARE(enabledToolbarKeys(*main), QString("open close bookmark index changefont quit"));

        // The next save keeps every word.
        m_prompts.answerInput("Queequeg");
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        expected = withEntry(expected, expectedEntry(*main, "Queequeg"));
        QCOMPARE(form.entries(), expected);
        QCOMPARE(shelf.storedWords(), storedWords(expected));
    }

    void aNewLayoutRenumbersTheIndex_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("resize") << "resize";
        QTest::newRow("font change") << "font";
    }
    void aNewLayoutRenumbersTheIndex() {
        QFETCH(QString, how);
        IndexShelf shelf({"whale", "Starbuck", "Zeus"});
        auto main = startOnIndex(m_prompts, QSize(1000, 700));
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        // A selected entry shows pages of the old layout. Renumbering has to clear them, which the
        // count of zero checks at the end.
        clickRow(form.indexList(), 0);
        const QStringList before = form.entries();
        const int pagesBefore = parts(*main).book().PageCount();
        layOutAnew(*main, how);
        // Both sides are worked out again at each try, so the expected pages follow the new
        // layout.
        QTRY_COMPARE(form.entries(),
                     QStringList({expectedEntry(*main, "Starbuck"), expectedEntry(*main, "whale"),
                                  expectedEntry(*main, "Zeus")}));
        QVERIFY(parts(*main).book().PageCount() != pagesBefore);
        QVERIFY(form.entries() != before);
        QCOMPARE(form.pageList()->count(), 0);
        QCOMPARE(enabledToolbarKeys(*main), QString("open close bookmark index changefont quit"));
        QVERIFY(form.isVisible());
    }

    // Takes over the two rows of the test above, so both tests use the same ways to lay the book
    // out again.
    void anEmptyIndexIsStillOfferedAfterANewLayout_data() { aNewLayoutRenumbersTheIndex_data(); }
    void anEmptyIndexIsStillOfferedAfterANewLayout() {
        QFETCH(QString, how);
        IndexShelf shelf;
        auto main = startOnIndex(m_prompts, QSize(1000, 700));
        QVERIFY(main);
        IndexForm& form = parts(*main).indexForm();
        QCOMPARE(form.entries(), QStringList());
        const int pagesBefore = parts(*main).book().PageCount();
        layOutAnew(*main, how);
        QTRY_VERIFY(parts(*main).book().PageCount() != pagesBefore);
        // Nothing to renumber, but the listed book's index is offered again for its first word.
        QTRY_COMPARE(enabledToolbarKeys(*main), QString("open close bookmark index changefont quit"));
        // Hidden first, so that its return shows the toolbar button really works and is not just
        // drawn as enabled.
        form.hide();
        clickToolbar(*main, "index");
        QTRY_VERIFY(form.isVisible());
    }

    void anUnlistedBooksEntriesAreRenumberedToo() {
        IndexShelf shelf;
        auto main = startReader(m_prompts, QSize(1000, 700));
        QVERIFY(main);
        openFromShelf(*main);
        clickToolbar(*main, "index");
        openFromDrive(*main, m_prompts, shelf.unlisted);
        IndexForm& form = parts(*main).indexForm();
        m_prompts.answerInput("Zeus");
        // Declines the offer of the shelf. The entry then lives only in the list, and its new
        // pages must be worked out from there and not from a stored block.
        m_prompts.answerMessage(MessageAnswer::No);
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        const QStringList before = form.entries();
        QCOMPARE(before, QStringList{expectedEntry(*main, "Zeus")});
        main->resize(780, 540);
        QTRY_COMPARE(form.entries(), QStringList{expectedEntry(*main, "Zeus")});
        QVERIFY(form.entries() != before);
        // The index stays off for a book that is not on the shelf.
        QCOMPARE(enabledToolbarKeys(*main), QString("open close addtolist changefont quit"));
    }

private:
    // Lays the book out again by a resize or by a font change ("resize", "font").
    void layOutAnew(BookMain& main, const QString& how) {
        // Both ways leave the window showing the same book on different pages. Anything but
        // "resize" is taken as the font change, whose answer is queued before the click: the same
        // family at size 12, larger than the 8.25 in the preference files.
        if (how == "resize") {
            main.resize(780, 540);
        } else {
            m_prompts.answerFont(main.findChild<QPlainTextEdit*>("Page0")->font().family(), 12);
            clickToolbar(main, "changefont");
        }
    }

    // Belongs to the test object and not to a test, because cleanup() looks at it after the test's
    // own variables are gone.
    ScriptedPrompts m_prompts;
};

// Makes the QApplication the widgets need and runs the slots of the class. The .moc file is
// included after it because the class with Q_OBJECT is defined in this source file and has no
// header.
QTEST_MAIN(IndexFormTest)
#include "index_form_test.moc"
