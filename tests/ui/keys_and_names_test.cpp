// The toolbar's keyboard shortcuts, what the main window tells assistive technology, and the pictures
// it shows: shortcuts pressed as a user presses them, the accessibility tree walked as a screen reader
// walks it.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <memory>

#include "support/form_driver.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "ui/index/index_form.h"
#include "ui/notes/summary_form.h"
#include "ui/pages/book_pages.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"
#include "ui/shell/reader_keys.h"
#include "ui/shell/window_icon.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// The keys as the README lists them, in toolbar order.
const QStringList kKeys = {"Ctrl+O", "Ctrl+W", "Ctrl+Shift+D", "Ctrl+D", "Ctrl+I", "Ctrl+T", "Ctrl+Q"};
// Matched by position with kKeys and with toolbarKeys(), so a new or moved button must change all
// of them alike. The accessibility test also expects these texts, in this order, as the names of
// the toolbar's buttons.
const QStringList kTooltips = {
    "View the Reading List", "Close current book", "Add this book to your reading list",
    "Place a bookmark here", "Show the index",     "Change the display font",
    "Exit program"};

// Travels through the test tables as an int column and is turned back with Book(book).
enum class Book { None, Unlisted, Listed };

// A reader on a shelf of one long book, with the book open as `book` says.
struct Reader {
    // Declared before `main`, so the shelf is written before the window starts and is destroyed
    // only after the window has gone.
    ShelfFixture shelf{{"Listed", "listed.txt"}};
    std::unique_ptr<BookMain> main;

    // A constructor cannot report that the window failed to start, so `main` is then left null;
    // every test checks r.main before using it.
    Reader(ScriptedPrompts& prompts, Book book) {
        shelf.writeBook("loose.txt", 400);
        main = startReader(prompts);
        if (!main) return;
        if (book == Book::Listed) {
            onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        } else if (book == Book::Unlisted) {
            // The answer has to be waiting before the click, because the file prompt comes up
            // while the click is being handled.
            prompts.answerOpenFile(shelf.dir.path() + "books/loose.txt");
            onShelf(*main,
                    [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        }
        // Qt matches window shortcuts against the active window, so without these two calls the
        // keys sent later could go unnoticed.
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
    }
    // Null when no child has that name. The main window is not its own child, so it cannot be
    // found this way.
    QWidget* widget(const char* name) const { return main->findChild<QWidget*>(name); }
};

// The bookmark stored for the first book of the shelf, -1 when there is none.
qint64 storedBookmark(const ProgramDir& dir) {
    // MultilineOption lets ^ and $ match at each line, and the \r is spelled out because the lines
    // end in CR LF: "BookMark = 120\r\n" gives 120. A value with a minus sign does not match, so
    // it counts as no bookmark.
    const QRegularExpressionMatch match =
        QRegularExpression("^BookMark = (\\d+)\r$",
                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(dir.read("BK0.PRF")));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Presses `keys` in `target` as the keyboard does (shortcuts first, then the key itself).
void press(QWidget* target, const QString& keys) {
    // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
    // runs on.
    QVERIFY(target);
    QTest::keySequence(target, QKeySequence(keys, QKeySequence::PortableText));
    // Lets events that the key has queued run before the caller looks at the result.
    QCoreApplication::processEvents();
}

// Every accessible object under `root`, depth first, with its parent.
struct Node {
    // Borrowed from Qt, not owned. The tests take a new tree after each change in what is shown
    // instead of reusing old nodes.
    QAccessibleInterface* iface;
    // Null for the root alone.
    QAccessibleInterface* parent;
    // Inside a text box its parts are the toolkit's own: its scroll bars are hidden, never focusable.
    bool insideTextBox;
};
// Lists a node before its children, so the root is the first entry of `out` and siblings keep
// their order.
void walk(QAccessibleInterface* iface, QAccessibleInterface* parent, bool insideTextBox, QList<Node>& out) {
    out << Node{iface, parent, insideTextBox};
    // Changed only after the node itself was added: a text box is recorded as false and everything
    // below it as true, however deep.
    insideTextBox = insideTextBox || iface->role() == QAccessible::EditableText;
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface* child = iface->child(i)) walk(child, iface, insideTextBox, out);
}
QList<Node> accessibleTree(QWidget* root) {
    QList<Node> nodes;
    walk(QAccessible::queryAccessibleInterface(root), nullptr, false, nodes);
    return nodes;
}
// An accessible part need not have a QObject behind it; such a part gets an empty name.
QString objectNameOf(const Node& node) {
    return node.iface->object() ? node.iface->object()->objectName() : QString();
}
// The pointer leads into `nodes`, so it is good only until that list is changed or assigned anew.
// The first match in depth-first order wins, and null means the name is not in the tree.
const Node* findNode(const QList<Node>& nodes, const QString& objectName) {
    for (const Node& node : nodes)
        if (objectNameOf(node) == objectName) return &node;
    return nullptr;
}

// Checks what a screen reader would meet: nothing hidden or focusable-but-hidden, every child found at
// its index under its parent.
void checkNothingHidden(const QList<Node>& nodes) {
    for (const Node& node : nodes) {
        const QString what =
            QStringLiteral("%1 %2 \"%3\"")
                .arg(node.iface->object() ? node.iface->object()->metaObject()->className() : "")
                .arg(objectNameOf(node), node.iface->text(QAccessible::Name));
        // Holds for all nodes, those inside text boxes included: a hidden part may be tolerated
        // there, but not if it can take the focus.
        QVERIFY2(!node.iface->state().invisible || !node.iface->state().focusable, qPrintable(what));
        // Outside a text box being hidden is enough to fail. A hidden scroll bar within a page
        // passes both checks, while a hidden button beside the page fails here.
        QVERIFY2(node.insideTextBox || !node.iface->state().invisible,
                 qPrintable("hidden but exposed: " + what));
        if (node.parent) {
            // indexOfChild gives -1 for a child its parent does not know, so the range is checked
            // before child() is asked for the same index. The root is left out, as the walk gave
            // it no parent.
            const int index = node.parent->indexOfChild(node.iface);
            QVERIFY2(index >= 0 && node.parent->child(index) == node.iface, qPrintable(what));
            QCOMPARE(node.iface->parent(), node.parent);
        }
    }
}

// One fixed format lets pixels be compared as plain 32-bit values, whatever depth the file has.
QImage bitmap(const QString& name) {
    return QImage(QStringLiteral(TOMELET_ICON_DIR "/") + name).convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class KeysAndNamesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    // ---- keyboard ----

    void shortcutListNamesEachButtonWithItsKey() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QStringList lines = toolbarShortcutLines();
        // Compared first, since the loop uses one index for the lines and the toolbar keys.
        QCOMPARE(lines.size(), toolbarKeys().size());
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines[i];
            QVERIFY2(line.startsWith(kKeys[i] + "  "), qPrintable(line));
            QVERIFY2(line.endsWith("  " + kTooltips[i]), qPrintable(line));
            // The longest key, Ctrl+Shift+D, has 12 characters and at least two spaces must
            // follow, so the shared column is 14 or higher.
            QCOMPARE(line.indexOf(kTooltips[i]), lines[0].indexOf(kTooltips[0]));  // one column
            QAction* action = parts(*main).toolbarButton(toolbarKeys()[i]);
            // Asks for the listed key among the action's shortcuts; the action may have others
            // too.
            QVERIFY(action->shortcuts().contains(QKeySequence(kKeys[i], QKeySequence::PortableText)));
            QCOMPARE(action->toolTip(), kTooltips[i]);
        }
    }

    // Each key does what its button does, exactly while the button is enabled, with the focus in a page.
    void shortcutActsAsItsButtonWhileItIsEnabled_data() {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("enabled");
        const struct {
            const char* name;
            Book book;
            QString enabled;
        } states[] = {
            {"no book", Book::None, "open changefont quit"},
            {"book from the drive", Book::Unlisted, "open close addtolist changefont quit"},
            {"book from the shelf", Book::Listed, "open close bookmark index changefont quit"},
        };
        for (const auto& state : states)
            for (const QString& key : toolbarKeys())
                QTest::addRow("%s, %s", state.name, qPrintable(key))
                    << int(state.book) << key << state.enabled.split(' ').contains(key);
    }
    void shortcutActsAsItsButtonWhileItIsEnabled() {
        QFETCH(int, book);
        QFETCH(QString, key);
        QFETCH(bool, enabled);
        Reader r(m_prompts, Book(book));
        QVERIFY(r.main);
        QCOMPARE(parts(*r.main).toolbarButton(key)->isEnabled(), enabled);
        m_prompts.clear();
        const QString shortcut = kKeys[toolbarKeys().indexOf(key)];
        QWidget* page = r.widget("Page0");
        page->setFocus();
        const QByteArray prfBefore = r.shelf.dir.read("BK0.PRF");
        const int pageBefore = parts(*r.main).book().CurrentPage();

        // What the button would do, answered so that nothing changes but what the command itself does.
        bool shelfShown = false;
        std::unique_ptr<FormDriver<BookListForm>> shelfDriver;
        if (key == "open")
            shelfDriver = std::make_unique<FormDriver<BookListForm>>(
                parts(*r.main).bookListForm(), [&](BookListForm& f) {
                    shelfShown = true;
                    QTest::mouseClick(f.titleButton(4), Qt::LeftButton);
                });
        if (enabled) {
            if (key == "close" || key == "quit") m_prompts.answerMessage(MessageAnswer::No);
            if (key == "addtolist") m_prompts.answerInput(QString());
            if (key == "changefont") m_prompts.cancelFont();
        }
        press(page, shortcut);
        QTRY_COMPARE(shelfShown, enabled && key == "open");

        QStringList asked;
        for (const auto& record : m_prompts.records()) asked << record.text;
        if (enabled && key == "close")
            QCOMPARE(asked, QStringList{"Close the current book?"});
        else if (enabled && key == "quit")
            QCOMPARE(asked, QStringList{"Quit now?"});
        else if (enabled && key == "addtolist")
            QCOMPARE(asked, QStringList{"What title would you like to give this book?"});
        else if (!(enabled && key == "changefont"))
            QVERIFY2(asked.isEmpty(), qPrintable(asked.join("; ")));
        if (enabled && key == "changefont") {
            QCOMPARE(m_prompts.records().size(), size_t(1));
            QVERIFY(m_prompts.records()[0].kind == ScriptedPrompts::Kind::Font);
        }
        // The bookmark is stored only by its command; the index shows only by its own.
        QCOMPARE(r.shelf.dir.read("BK0.PRF") != prfBefore, enabled && key == "bookmark");
        if (enabled && key == "bookmark") QVERIFY(storedBookmark(r.shelf.dir) > 0);
        QCOMPARE(parts(*r.main).indexForm().isVisible(), enabled && key == "index");
        parts(*r.main).indexForm().hide();
        // The key is no key of the page: nothing typed, no page turned, the reader goes on.
        QCOMPARE(parts(*r.main).book().CurrentPage(), pageBefore);
        QVERIFY(!r.main->hasEnded());
    }

    // Wherever the focus is in the main window, the keys reach the toolbar.
    void shortcutsWorkWhereverTheFocusIs_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("left page") << "Page0";
        QTest::newRow("right page") << "Page1";
        QTest::newRow("page strip") << "PageSlider";
        QTest::newRow("main window") << "BookMain";
    }
    void shortcutsWorkWhereverTheFocusIs() {
        QFETCH(QString, focus);
        Reader r(m_prompts, Book::Listed);
        QVERIFY(r.main);
        m_prompts.clear();
        // findChild looks only below the main window, so the window itself needs its own case.
        QWidget* target = focus == "BookMain" ? r.main.get() : r.widget(qPrintable(focus));
        // A hidden widget cannot take the focus. The page strip is shown only with a book open,
        // which is why this test starts with one.
        QVERIFY(target && target->isVisible());
        target->setFocus();
        const QString textBefore = r.main->findChild<QPlainTextEdit*>("Page0")->toPlainText();
        // The index form comes forward beside the main window: its key goes last.
        for (const QString& key : {QStringLiteral("Ctrl+T"), QStringLiteral("Ctrl+D"),
                                   QStringLiteral("Ctrl+W"), QStringLiteral("Ctrl+I")}) {
            if (key == "Ctrl+T") m_prompts.cancelFont();
            if (key == "Ctrl+W") m_prompts.answerMessage(MessageAnswer::No);
            press(target, key);
        }
        // Four keys leave two records, in the order pressed: the font prompt, then the question
        // about closing. The bookmark and the index ask nothing and are checked by their effects.
        QCOMPARE(m_prompts.records().size(), size_t(2));
        QVERIFY(m_prompts.records()[0].kind == ScriptedPrompts::Kind::Font);
        QCOMPARE(m_prompts.records()[1].text, QString("Close the current book?"));
        QVERIFY(storedBookmark(r.shelf.dir) > 0);
        QVERIFY(parts(*r.main).indexForm().isVisible());
        parts(*r.main).indexForm().hide();
        // A key that had gone to the page as typing would show up here.
        QCOMPARE(r.main->findChild<QPlainTextEdit*>("Page0")->toPlainText(), textBefore);
    }

    // While the bookshelf is up the main window is disabled: none of its keys acts, neither from the main
    // window nor from the shelf. Once the shelf is gone they act again.
    void shortcutsDoNothingWhileAFormIsUp() {
        Reader r(m_prompts, Book::Listed);
        QVERIFY(r.main);
        m_prompts.clear();
        const QByteArray prfBefore = r.shelf.dir.read("BK0.PRF");
        bool acted = false;
        // A QVERIFY that fails in this callback leaves only the callback, so `acted` is set after
        // the checks and tells the test whether they all passed.
        FormDriver<BookListForm> driver(parts(*r.main).bookListForm(), [&](BookListForm& shelf) {
            QVERIFY(!r.main->isEnabled());
            // Fourteen presses, seven on the page and seven on the shelf. The cast gives both
            // targets the same type, as the braced list requires.
            for (QWidget* target : {r.widget("Page0"), static_cast<QWidget*>(&shelf)})
                for (const QString& key : kKeys) press(target, key);
            QVERIFY(shelf.isVisible());
            acted = true;
            QTest::mouseClick(shelf.titleButton(4), Qt::LeftButton);
        });
        press(r.widget("Page0"), "Ctrl+O");
        // Checked without waiting: the shelf has come and gone by the time press() returns.
        QVERIFY(acted);
        QCOMPARE(m_prompts.records().size(), size_t(0));
        QCOMPARE(r.shelf.dir.read("BK0.PRF"), prfBefore);
        QVERIFY(!parts(*r.main).indexForm().isVisible());
        QVERIFY(parts(*r.main).state().BookIsOpen);

        // The window may be enabled again only by a later event, so this one waits.
        QTRY_VERIFY(r.main->isEnabled());
        m_prompts.cancelFont();
        // Shows that the silence before came from the open shelf and not from keys that never
        // arrive.
        press(r.widget("Page0"), "Ctrl+T");
        QCOMPARE(m_prompts.records().size(), size_t(1));
    }

    // Space, Shift+Space and Backspace turn a spread as Page Down and Page Up do, wherever the focus
    // is that the page keys reach.
    void spaceAndBackspaceTurnASpread_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("turn");
        for (const char* focus : {"Page0", "PageSlider", "BookMain"}) {
            QTest::addRow("%s, Space", focus) << focus << "Space" << 2;
            QTest::addRow("%s, Shift+Space", focus) << focus << "Shift+Space" << -2;
            QTest::addRow("%s, Backspace", focus) << focus << "Backspace" << -2;
            QTest::addRow("%s, Ctrl+Space", focus) << focus << "Ctrl+Space" << 0;
        }
    }
    void spaceAndBackspaceTurnASpread() {
        QFETCH(QString, focus);
        QFETCH(QString, key);
        QFETCH(int, turn);
        Reader r(m_prompts, Book::Listed);
        QVERIFY(r.main);
        BookPages& pages = parts(*r.main).pages();
        pages.DisplayPages(5);
        QCOMPARE(parts(*r.main).book().CurrentPage(), 5);
        QWidget* target = focus == "BookMain" ? r.main.get() : r.widget(qPrintable(focus));
        target->setFocus();
        const QString textBefore = r.main->findChild<QPlainTextEdit*>("Page0")->toPlainText();
        press(target, key);
        QCOMPARE(parts(*r.main).book().CurrentPage(), 5 + turn);
        if (turn == 0) QCOMPARE(r.main->findChild<QPlainTextEdit*>("Page0")->toPlainText(), textBefore);
    }

    // Ctrl+plus and Ctrl+minus make the display font a point larger or smaller, Ctrl+0 gives back the
    // size of start-up: each saved in Book.prf and the book laid out again, as the font dialog does.
    void theFontKeysChangeTheSizeAsTheFontDialogDoes() {
        Reader r(m_prompts, Book::Listed);
        QVERIFY(r.main);
        m_prompts.clear();
        QWidget* page = r.widget("Page0");
        page->setFocus();
        auto fontLine = [&] { return r.shelf.dir.read("Book.prf").split('\n').value(1).trimmed(); };
        auto sizeOf = [&](const char* name) {
            return r.main->findChild<QWidget*>(name)->font().pointSizeF();
        };
        QCOMPARE(sizeOf("Page0"), 8.25);
        const int pagesAtStart = parts(*r.main).book().PageCount();
        const struct {
            const char* key;
            double size;
        } steps[] = {{"Ctrl++", 9}, {"Ctrl+=", 10}, {"Ctrl+-", 9}, {"Ctrl+-", 8}, {"Ctrl+0", 8.25}};
        int pagesBefore = pagesAtStart;
        for (const auto& step : steps) {
            press(page, step.key);
            for (const char* name : {"Page0", "Page1", "Page2", "WidthTestLabel", "HeightTestLabel"})
                QCOMPARE(sizeOf(name), step.size);
            QVERIFY(r.main->findChild<QWidget*>("Page2")->font().italic());
            QCOMPARE(fontLine(), QByteArray("Font size =") + QByteArray::number(step.size));
            // Laid out again: a larger font makes more pages, a smaller one fewer.
            const int pagesNow = parts(*r.main).book().PageCount();
            QVERIFY2(step.size > 8.25 || step.size < 8.25 ? pagesNow != pagesBefore : true, step.key);
            pagesBefore = pagesNow;
        }
        QCOMPARE(parts(*r.main).book().PageCount(), pagesAtStart);
        // At the size of start-up Ctrl+0 changes nothing: Book.prf keeps its bytes.
        const QByteArray prf = r.shelf.dir.read("Book.prf");
        press(page, "Ctrl+0");
        QCOMPARE(r.shelf.dir.read("Book.prf"), prf);
        QCOMPARE(m_prompts.records().size(), size_t(0));
    }

    // The sizes the keys give: whole points, within their limits.
    void theFontKeysStepByWholePoints_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("larger");
        QTest::addColumn<double>("smaller");
        QTest::newRow("8.25") << 8.25 << 9.0 << 8.0;
        QTest::newRow("12") << 12.0 << 13.0 << 11.0;
        QTest::newRow("the smallest")
            << kSmallestKeyFontSize << kSmallestKeyFontSize + 1 << kSmallestKeyFontSize;
        QTest::newRow("the largest") << kLargestKeyFontSize << kLargestKeyFontSize << kLargestKeyFontSize - 1;
        QTest::newRow("below the smallest") << 2.5 << kSmallestKeyFontSize << 2.5;
        QTest::newRow("above the largest") << 200.0 << 200.0 << kLargestKeyFontSize;
    }
    void theFontKeysStepByWholePoints() {
        QFETCH(double, size);
        QFETCH(double, larger);
        QFETCH(double, smaller);
        QCOMPARE(ReaderKeys::largerSize(size), larger);
        QCOMPARE(ReaderKeys::smallerSize(size), smaller);
    }

    // F11 switches full screen, Escape leaves it; LayOut.prf keeps the state from before.
    void f11SwitchesFullScreenWhichLayOutPrfDoesNotKeep_data() {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QString>("leave");
        QTest::newRow("normal, F11 back") << false << "F11";
        QTest::newRow("maximized, Escape back") << true << "Escape";
        QTest::newRow("maximized, closed in full screen") << true << QString();
        QTest::newRow("normal, closed in full screen") << false << QString();
    }
    void f11SwitchesFullScreenWhichLayOutPrfDoesNotKeep() {
        QFETCH(bool, maximized);
        QFETCH(QString, leave);
        Reader r(m_prompts, Book::Listed);
        QVERIFY(r.main);
        if (maximized) r.main->showMaximized();
        QTRY_COMPARE(r.main->isMaximized(), maximized);
        QWidget* page = r.widget("Page0");
        page->setFocus();
        press(page, "Escape");  // not in full screen: nothing
        QVERIFY(!r.main->isFullScreen());
        press(page, "F11");
        QTRY_VERIFY(r.main->isFullScreen());
        if (!leave.isEmpty()) {
            press(page, leave);
            QTRY_VERIFY(!r.main->isFullScreen());
            QCOMPARE(r.main->isMaximized(), maximized);
        }
        r.main->close();
        QCOMPARE(r.shelf.dir.read("LayOut.prf").split('\r').value(0).trimmed(),
                 QByteArray(maximized ? "2" : "0"));
    }

    // While the bookshelf is up, the font and full screen keys do nothing, as the toolbar's.
    void theReadersKeysDoNothingWhileAFormIsUp() {
        Reader r(m_prompts, Book::Listed);
        QVERIFY(r.main);
        const QByteArray prfBefore = r.shelf.dir.read("Book.prf");
        bool acted = false;
        FormDriver<BookListForm> driver(parts(*r.main).bookListForm(), [&](BookListForm& shelf) {
            for (QWidget* target : {r.widget("Page0"), static_cast<QWidget*>(&shelf)})
                for (const char* key : {"Ctrl++", "Ctrl+-", "F11"}) press(target, key);
            acted = true;
            QTest::mouseClick(shelf.titleButton(4), Qt::LeftButton);
        });
        press(r.widget("Page0"), "Ctrl+O");
        QVERIFY(acted);
        QCOMPARE(r.shelf.dir.read("Book.prf"), prfBefore);
        QCOMPARE(r.widget("Page0")->font().pointSizeF(), 8.25);
        QVERIFY(!r.main->isFullScreen());
    }

    // A placed bookmark says so in the status line for a while; a failed one says nothing there.
    void aPlacedBookmarkSaysSo() {
        Reader r(m_prompts, Book::Listed);
        QVERIFY(r.main);
        auto* status = r.main->findChild<QLabel*>("CurrentProcessLabel");
        QCOMPARE(status->text(), QString());
        press(r.widget("Page0"), "Ctrl+D");
        QVERIFY(storedBookmark(r.shelf.dir) > 0);
        QCOMPARE(status->text(), QString("Bookmark placed"));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString(), 5000);
        // What the status line says meanwhile is not covered.
        parts(*r.main).shell().UpdateProcessLabel("Loading index");
        press(r.widget("Page0"), "Ctrl+D");
        QCOMPARE(status->text(), QString("Loading index"));
        parts(*r.main).shell().UpdateProcessLabel(QString());
        // Not stored (the preference file has gone): the user is told, the status line says nothing.
        QFile::remove(r.shelf.dir.file("BK0.PRF"));
        m_prompts.answerMessage(MessageAnswer::Ok);
        press(r.widget("Page0"), "Ctrl+D");
        QCOMPARE(status->text(), QString());
    }

    // ---- assistive technology ----

    // The lists and boxes of the forms are named by their labels (the shelf's list by its form).
    void theFormsListsAndBoxesHaveTheirLabelsNames_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("name");
        QTest::newRow("bookshelf") << "shelf"
                                   << "BookList"
                                   << "Bookshelf";
        QTest::newRow("index entries") << "index"
                                       << "IndexList"
                                       << "Index Entries";
        QTest::newRow("index pages") << "index"
                                     << "PageList"
                                     << "Go to";
        QTest::newRow("notes title") << "notes"
                                     << "TitleText"
                                     << "Title";
        QTest::newRow("notes author") << "notes"
                                      << "AuthorText"
                                      << "Author";
        QTest::newRow("notes text") << "notes"
                                    << "NoteText"
                                    << "Notes";
    }
    void theFormsListsAndBoxesHaveTheirLabelsNames() {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(QString, name);
        Reader r(m_prompts, Book::None);
        QVERIFY(r.main);
        QWidget* owner = form == "shelf"   ? static_cast<QWidget*>(&parts(*r.main).bookListForm())
                         : form == "index" ? static_cast<QWidget*>(&parts(*r.main).indexForm())
                                           : static_cast<QWidget*>(&parts(*r.main).summaryForm());
        QWidget* widget = owner->findChild<QWidget*>(box);
        QVERIFY(widget);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
    }

    void everyControlOnDisplayHasItsName() {
        Reader r(m_prompts, Book::Listed);
        QVERIFY(r.main);
        const int pageCount = parts(*r.main).book().PageCount();
        QVERIFY(pageCount > 6);
        parts(*r.main).pages().DisplayPages(3);
        const QList<Node> nodes = accessibleTree(r.main.get());
        checkNothingHidden(nodes);

        QCOMPARE(nodes.front().iface->role(), QAccessible::Window);
        QStringList buttons;
        for (const Node& node : nodes)
            if (node.parent && node.parent->object() == r.widget("Toolbar"))
                buttons << node.iface->text(QAccessible::Name);
        QCOMPARE(buttons, kTooltips);
        const struct {
            const char* objectName;
            QAccessible::Role role;
            QString name;
        } named[] = {
            {"Page0", QAccessible::EditableText, "Left page"},
            {"Page1", QAccessible::EditableText, "Right page"},
            {"TurnPage0", QAccessible::Button, "Previous pages"},
            {"TurnPage1", QAccessible::Button, "Next pages"},
            {"PageSlider", QAccessible::Slider, QStringLiteral("Page 3 of %1").arg(pageCount)},
            {"PageLabel", QAccessible::StaticText, QStringLiteral("3 of %1").arg(pageCount)},
            {"CenterLine", QAccessible::Separator, QString()},
        };
        for (const auto& control : named) {
            const Node* node = findNode(nodes, control.objectName);
            QVERIFY2(node, control.objectName);
            QCOMPARE(node->iface->role(), control.role);
            QCOMPARE(node->iface->text(QAccessible::Name), control.name);
        }
        // The measuring box, the hidden command buttons, the measuring labels and the book's text holder
        // are never on display.
        for (const char* hidden :
             {"Page2", "Button0", "Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "RTFPage",
              "WidthTestLabel", "HeightTestLabel", "GotoLabel0", "GotoLabel1"})
            QVERIFY2(!findNode(nodes, hidden), hidden);
    }

    // The page strip is a slider whose value is the page on display; a value set through it shows the
    // spread holding that page, kept to the book's pages, as a click on the strip would.
    void theSliderOffersThePageOnDisplayAsItsValue() {
        Reader r(m_prompts, Book::Listed);
        QVERIFY(r.main);
        const int pageCount = parts(*r.main).book().PageCount();
        QVERIFY(pageCount > 8);
        parts(*r.main).pages().DisplayPages(3);
        auto* slider = r.main->findChild<QWidget*>("PageSlider");
        QVERIFY(slider);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(slider);
        QVERIFY(iface);
        QAccessibleValueInterface* value = iface->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 3);
        QCOMPARE(value->minimumValue().toInt(), 1);
        QCOMPARE(value->maximumValue().toInt(), pageCount);

        const int lastLeft = pageCount % 2 == 1 ? pageCount : pageCount - 1;
        const struct {
            int set;
            int shown;
        } cases[] = {
            {6, 5}, {7, 7}, {1, 1}, {pageCount, lastLeft}, {pageCount + 50, lastLeft}, {0, 1}, {-4, 1},
        };
        for (const auto& c : cases) {
            parts(*r.main).pages().DisplayPages(3);
            value->setCurrentValue(c.set);
            QCOMPARE(parts(*r.main).book().CurrentPage(), c.shown);
            QCOMPARE(value->currentValue().toInt(), c.shown);
            QCOMPARE(iface->text(QAccessible::Name),
                     QStringLiteral("Page %1 of %2").arg(c.shown).arg(pageCount));
        }
        // Something that is no number moves nothing.
        value->setCurrentValue(QStringLiteral("seven"));
        QCOMPARE(parts(*r.main).book().CurrentPage(), 1);

        // The keys of the strip move its value as they turn the spread.
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(value->currentValue().toInt(), 3);
        QTest::keyClick(slider, Qt::Key_End);
        QCOMPARE(value->currentValue().toInt(), lastLeft);
    }

    // The pages' context menu is in the tree while it is shown, a window of the program as every popup
    // is, and leaves it when it closes.
    void thePagesContextMenuIsInTheTreeWhileShown() {
        Reader r(m_prompts, Book::Listed);
        QVERIFY(r.main);
        for (const char* name : {"Page0", "Page1"}) {
            auto* page = r.main->findChild<QPlainTextEdit*>(name);
            QVERIFY2(page, name);
            const auto menuNode = [](const QList<Node>& nodes) -> const Node* {
                for (const Node& node : nodes)
                    if (qobject_cast<QMenu*>(node.iface->object())) return &node;
                return nullptr;
            };
            const auto programTree = [] {
                QList<Node> nodes;
                walk(QAccessible::queryAccessibleInterface(qApp), nullptr, false, nodes);
                return nodes;
            };
            QList<Node> nodes = programTree();
            QVERIFY(!menuNode(nodes));
            QVERIFY(findNode(nodes, "BookMain"));

            page->setFocus();
            const QPoint at = page->viewport()->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, at, page->viewport()->mapToGlobal(at));
            QApplication::sendEvent(page->viewport(), &event);
            QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());

            nodes = programTree();
            const Node* shown = menuNode(nodes);
            QVERIFY2(shown, name);
            QCOMPARE(shown->iface->object(), menu);
            QCOMPARE(shown->parent->object(), qApp);
            QCOMPARE(shown->parent->role(), QAccessible::Application);
            QVERIFY(findNode(nodes, "BookMain"));
            // Found from the page, and the page found from it, as a screen reader goes both ways.
            QCOMPARE(shown->iface->parent(), shown->parent);
            const int index = shown->parent->indexOfChild(shown->iface);
            QVERIFY(index >= 0);
            QCOMPARE(shown->parent->child(index), shown->iface);
            QCOMPARE(shown->iface->role(), QAccessible::PopupMenu);
            QVERIFY(!shown->iface->state().invisible);
            QStringList items;
            for (int i = 0; i < shown->iface->childCount(); ++i)
                items << shown->iface->child(i)->text(QAccessible::Name);
            for (const char* item : {"Join Wrapped Lines", "Justified Lines", "Page Colours"})
                QVERIFY2(items.contains(QString::fromLatin1(item)), qPrintable(items.join('|')));

            QTest::keyClick(menu, Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QVERIFY(!menuNode(programTree()));
        }
    }

    void theSliderHasAnEmptyRangeWithoutABook() {
        Reader r(m_prompts, Book::None);
        QVERIFY(r.main);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(r.widget("PageSlider"));
        QVERIFY(iface && iface->valueInterface());
        QCOMPARE(iface->valueInterface()->maximumValue().toInt(), 0);
        QCOMPARE(iface->valueInterface()->minimumValue().toInt(), 0);
        // Setting it opens nothing and shows nothing.
        const int before = parts(*r.main).book().CurrentPage();
        iface->valueInterface()->setCurrentValue(3);
        QCOMPARE(parts(*r.main).book().CurrentPage(), before);
        QVERIFY(!r.widget("PageSlider")->isVisible());
    }

    // A page is text to read, select and copy, for assistive technology as for the keyboard: it offers
    // its text, and no way to change it.
    void thePagesAreReadOnlyTextToAssistiveTechnology() {
        Reader r(m_prompts, Book::Listed);
        QVERIFY(r.main);
        parts(*r.main).pages().DisplayPages(3);
        for (const char* name : {"Page0", "Page1"}) {
            auto* page = r.main->findChild<QPlainTextEdit*>(name);
            QVERIFY2(page, name);
            const QString shown = page->toPlainText();
            QVERIFY(shown.size() > 20);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(page);
            QVERIFY(iface);
            QVERIFY2(!iface->editableTextInterface(), name);
            QVERIFY(!iface->interface_cast(QAccessible::EditableTextInterface));
            QVERIFY(iface->state().readOnly);
            QVERIFY(!iface->state().editable);
            QAccessibleTextInterface* text = iface->textInterface();
            QVERIFY2(text, name);
            QCOMPARE(text->characterCount(), shown.size());
            QCOMPARE(text->text(0, text->characterCount()), shown);
            QCOMPARE(text->text(3, 9), shown.mid(3, 6));
            QCOMPARE(iface->text(QAccessible::Value), shown);

            // Nothing set from outside changes the page.
            iface->setText(QAccessible::Value, "REPLACED");
            iface->setText(QAccessible::Name, "REPLACED");
            QCOMPARE(page->toPlainText(), shown);

            // A selection is made as the mouse makes one, the text staying as it is, on its first line.
            text->setSelection(0, 2, 7);
            QCOMPARE(text->selectionCount(), 1);
            int start = -1, end = -1;
            text->selection(0, &start, &end);
            QCOMPARE(start, 2);
            QCOMPARE(end, 7);
            QCOMPARE(page->textCursor().selectedText(), shown.mid(2, 5));
            text->removeSelection(0);
            QCOMPARE(text->selectionCount(), 0);
            QCOMPARE(page->toPlainText(), shown);
            QCOMPARE(page->verticalScrollBar()->value(), 0);

            // Where a character stands, and which character stands at a point, agree with each other.
            const QRect third = text->characterRect(3);
            QVERIFY(third.width() > 1);
            QVERIFY(QRect(page->mapToGlobal(QPoint(0, 0)), page->size()).contains(third));
            QCOMPARE(text->offsetAtPoint(third.center()), 3);
            QCOMPARE(text->characterRect(shown.size()), QRect());
        }
    }

    void treeFollowsWhatIsShown() {
        Reader r(m_prompts, Book::None);
        QVERIFY(r.main);
        QList<Node> nodes = accessibleTree(r.main.get());
        checkNothingHidden(nodes);
        for (const char* hidden : {"TurnPage0", "TurnPage1", "PageSlider"})
            QVERIFY2(!findNode(nodes, hidden), hidden);

        onShelf(*r.main, [](BookListForm& form) { clickListRow(form, 0, true); });
        const int pageCount = parts(*r.main).book().PageCount();
        nodes = accessibleTree(r.main.get());
        checkNothingHidden(nodes);
        QVERIFY(!findNode(nodes, "TurnPage0"));  // on pages 1 and 2 there is no way back
        QVERIFY(findNode(nodes, "TurnPage1"));
        QCOMPARE(findNode(nodes, "PageSlider")->iface->text(QAccessible::Name),
                 QStringLiteral("Page 1 of %1").arg(pageCount));

        // Pressed through its accessible action, the forward arrow turns as a click does.
        QAccessibleActionInterface* arrow = findNode(nodes, "TurnPage1")->iface->actionInterface();
        QVERIFY(arrow);
        QCOMPARE(arrow->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        arrow->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(parts(*r.main).book().CurrentPage(), 3);
        nodes = accessibleTree(r.main.get());
        checkNothingHidden(nodes);
        QVERIFY(findNode(nodes, "TurnPage0"));
        QCOMPARE(findNode(nodes, "PageSlider")->iface->text(QAccessible::Name),
                 QStringLiteral("Page 3 of %1").arg(pageCount));

        // Closed, the book takes its controls away again.
        m_prompts.answerMessage(MessageAnswer::Yes);
        clickToolbar(*r.main, "close");
        nodes = accessibleTree(r.main.get());
        checkNothingHidden(nodes);
        for (const char* gone : {"TurnPage0", "TurnPage1", "PageSlider", "PageLabel"})
            QVERIFY2(!findNode(nodes, gone), gone);
    }

    // ---- pictures ----

    // The bitmaps' grey background is left out; the drawing is kept pixel for pixel.
    void toolbarPicturesLeaveTheirBackgroundOut() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        for (int i = 0; i < toolbarKeys().size(); ++i) {
            const QString name = ProgramDir::bitmapNames()[i];
            const QImage original = bitmap(name);
            // The top left pixel stands for the background. Every pixel of exactly this colour
            // must become transparent, even one enclosed by the drawing.
            const QRgb background = original.pixel(0, 0);
            const QImage shown = parts(*main)
                                     .toolbarButton(toolbarKeys()[i])
                                     ->icon()
                                     .pixmap(original.size())
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32);
            // Both pictures are read at the same coordinates below, so their sizes must agree
            // first.
            QCOMPARE(shown.size(), original.size());
            int transparent = 0, kept = 0;
            for (int y = 0; y < original.height(); ++y)
                for (int x = 0; x < original.width(); ++x) {
                    const QRgb was = original.pixel(x, y);
                    const QRgb is = shown.pixel(x, y);
                    if (was == background) {
                        // Only the alpha matters here, as the colour of a fully transparent pixel
                        // is never seen.
                        QVERIFY2(qAlpha(is) == 0,
                                 qPrintable(QStringLiteral("%1 %2,%3").arg(name).arg(x).arg(y)));
                        ++transparent;
                    } else {
                        QVERIFY2(is == was, qPrintable(QStringLiteral("%1 %2,%3").arg(name).arg(x).arg(y)));
                        ++kept;
                    }
                }
            // Guards against an empty result: a picture of a single colour would pass the loop
            // with `kept` at 0.
            QVERIFY2(transparent > 100 && kept > 100, qPrintable(name));
        }
    }

    // On a dark colour scheme the buttons show the toolbar's own colour around their pictures.
    void toolbarOnADarkSchemeHasNoPaleTiles() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Native styles may ignore the palette; Fusion draws with it, so the dark colours really
        // reach the buttons.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
        QVERIFY(fusion);
        QPalette dark;
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
            dark.setColor(role, QColor(40, 40, 44));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            dark.setColor(role, QColor(230, 230, 230));
        auto* toolbar = main->findChild<QToolBar*>("Toolbar");
        toolbar->setStyle(fusion.get());
        toolbar->setPalette(dark);
        // The background of this one bitmap serves as the pale colour for both buttons.
        const QRgb pale = bitmap("open.bmp").pixel(0, 0);
        for (const QString& key : {QStringLiteral("open"), QStringLiteral("quit")}) {
            QWidget* button = toolbar->widgetForAction(parts(*main).toolbarButton(key));
            button->setStyle(fusion.get());
            const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            int paleCount = 0;
            // Setting the alpha bits makes a pixel count by its colour alone. The inner brackets
            // are needed because == binds tighter than |, and each match adds 1.
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) paleCount += (shot.pixel(x, y) | 0xff000000) == pale;
            QVERIFY2(paleCount == 0,
                     qPrintable(QStringLiteral("%1: %2 pale pixels").arg(key).arg(paleCount)));
        }
        // A widget does not own its style, and `fusion` is destroyed before `main`, so the toolbar
        // goes back to the application's style while both still exist.
        toolbar->setStyle(nullptr);
    }

    // Not installed, the reader still has its icon; installed, the desktop's theme gives it.
    void windowIconIsBuiltInAndTheThemeComesFirst() {
        const QString appId = QStringLiteral("org.tomelet.Tomelet");
        QTemporaryDir themes;
        // The directory is still empty, so a theme installed on the test machine cannot supply the
        // icon and the built-in one has to.
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        const QIcon builtIn = readerWindowIcon(appId);
        QVERIFY(!builtIn.isNull());
        for (int size : {16, 24, 32, 48, 64, 128})
            QVERIFY2(builtIn.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage drawn(
            QStringLiteral(TOMELET_ICON_DIR "/../desktop/icons/hicolor/32x32/apps/org.tomelet.Tomelet.png"));
        // Tells a missing reference picture apart from a picture that differs.
        QVERIFY(!drawn.isNull());
        QCOMPARE(builtIn.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
                 drawn.convertToFormat(QImage::Format_ARGB32));

        // An installed icon: a theme holding a plain red square under the reader's name.
        QDir(themes.path()).mkpath("hicolor/32x32/apps");
        QFile index(themes.path() + "/hicolor/index.theme");
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(
            "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
        // Closing writes out the buffered text before Qt reads the theme.
        index.close();
        QImage red(32, 32, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(themes.path() + "/hicolor/32x32/apps/" + appId + ".png"));
        // Qt keeps what it has read of a theme, and this one was empty at the first look; setting
        // the paths again makes it read the directory anew.
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        const QIcon installed = readerWindowIcon(appId);
        // One pixel in the middle is enough, since the installed square has a single colour.
        QCOMPARE(installed.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32).pixel(16, 16),
                 QColor(Qt::red).rgba());
    }

private:
    // Handed to each window at its start and emptied by cleanup(), so no answer or record passes
    // from one test or table row to the next.
    ScriptedPrompts m_prompts;
};

// Supplies main() with a QApplication, which widgets need. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(KeysAndNamesTest)
#include "keys_and_names_test.moc"
