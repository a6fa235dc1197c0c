// The toolbar's keyboard shortcuts, pressed as a user presses them.
#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <memory>

#include "support/form_driver.h"
#include "support/program_dir.h"
#include "support/scripted_prompts.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "ui/index/index_form.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// The keys as the README lists them, in toolbar order.
const QStringList kKeys = {"Ctrl+O", "Ctrl+W", "Ctrl+Shift+D", "Ctrl+D", "Ctrl+I", "Ctrl+T", "Ctrl+Q"};
const QStringList kTooltips = {
    "View the Reading List", "Close current book", "Add this book to your reading list",
    "Place a bookmark here", "Show the index",     "Change the display font",
    "Exit program"};

enum class Book { None, Unlisted, Listed };

// A reader on a shelf of one long book, with the book open as `book` says.
struct Reader {
    ShelfFixture shelf{{"Listed", "listed.txt"}};
    std::unique_ptr<BookMain> main;

    Reader(ScriptedPrompts& prompts, Book book) {
        shelf.writeBook("loose.txt", 400);
        main = startReader(prompts);
        if (!main) return;
        if (book == Book::Listed) {
            onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        } else if (book == Book::Unlisted) {
            prompts.answerOpenFile(shelf.dir.path() + "books/loose.txt");
            onShelf(*main,
                    [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        }
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
    }
    QWidget* widget(const char* name) const { return main->findChild<QWidget*>(name); }
};

// The bookmark stored for the first book of the shelf, -1 when there is none.
qint64 storedBookmark(const ProgramDir& dir) {
    const QRegularExpressionMatch match =
        QRegularExpression("^BookMark = (\\d+)\r$",
                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(dir.read("BK0.PRF")));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Presses `keys` in `target` as the keyboard does (shortcuts first, then the key itself).
void press(QWidget* target, const QString& keys) {
    QVERIFY(target);
    QTest::keySequence(target, QKeySequence(keys, QKeySequence::PortableText));
    QCoreApplication::processEvents();
}

}  // namespace

class KeysAndNamesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        const QStringList problems = m_prompts.verify();
        m_prompts.clear();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    // ---- keyboard ----

    void shortcutListNamesEachButtonWithItsKey() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QStringList lines = toolbarShortcutLines();
        QCOMPARE(lines.size(), toolbarKeys().size());
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines[i];
            QVERIFY2(line.startsWith(kKeys[i] + "  "), qPrintable(line));
            QVERIFY2(line.endsWith("  " + kTooltips[i]), qPrintable(line));
            QCOMPARE(line.indexOf(kTooltips[i]), lines[0].indexOf(kTooltips[0]));  // one column
            QAction* action = main->toolbarButton(toolbarKeys()[i]);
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
        QCOMPARE(r.main->toolbarButton(key)->isEnabled(), enabled);
        m_prompts.clear();
        const QString shortcut = kKeys[toolbarKeys().indexOf(key)];
        QWidget* page = r.widget("Page0");
        page->setFocus();
        const QByteArray prfBefore = r.shelf.dir.read("BK0.PRF");
        const int pageBefore = r.main->state().CurrentPage;

        // What the button would do, answered so that nothing changes but what the command itself does.
        bool shelfShown = false;
        std::unique_ptr<FormDriver<BookListForm>> shelfDriver;
        if (key == "open")
            shelfDriver =
                std::make_unique<FormDriver<BookListForm>>(r.main->bookListForm(), [&](BookListForm& f) {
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
        QCOMPARE(r.main->indexForm().isVisible(), enabled && key == "index");
        r.main->indexForm().hide();
        // The key is no key of the page: nothing typed, no page turned, the reader goes on.
        QCOMPARE(r.main->state().CurrentPage, pageBefore);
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
        QWidget* target = focus == "BookMain" ? r.main.get() : r.widget(qPrintable(focus));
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
        QCOMPARE(m_prompts.records().size(), size_t(2));
        QVERIFY(m_prompts.records()[0].kind == ScriptedPrompts::Kind::Font);
        QCOMPARE(m_prompts.records()[1].text, QString("Close the current book?"));
        QVERIFY(storedBookmark(r.shelf.dir) > 0);
        QVERIFY(r.main->indexForm().isVisible());
        r.main->indexForm().hide();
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
        FormDriver<BookListForm> driver(r.main->bookListForm(), [&](BookListForm& shelf) {
            QVERIFY(!r.main->isEnabled());
            for (QWidget* target : {r.widget("Page0"), static_cast<QWidget*>(&shelf)})
                for (const QString& key : kKeys) press(target, key);
            QVERIFY(shelf.isVisible());
            acted = true;
            QTest::mouseClick(shelf.titleButton(4), Qt::LeftButton);
        });
        press(r.widget("Page0"), "Ctrl+O");
        QTRY_VERIFY(driver.acted());
        QVERIFY(acted);
        QCOMPARE(m_prompts.records().size(), size_t(0));
        QCOMPARE(r.shelf.dir.read("BK0.PRF"), prfBefore);
        QVERIFY(!r.main->indexForm().isVisible());
        QVERIFY(r.main->state().BookIsOpen);

        QTRY_VERIFY(r.main->isEnabled());
        m_prompts.cancelFont();
        press(r.widget("Page0"), "Ctrl+T");
        QCOMPARE(m_prompts.records().size(), size_t(1));
    }

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(KeysAndNamesTest)
#include "keys_and_names_test.moc"
