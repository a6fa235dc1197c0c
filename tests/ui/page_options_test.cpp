// The page options (joined wrapped lines, justified lines, opening a book where it was left) as the
// user reaches them: the pages' context menu and the keys; justified lines on the pages and in the
// measuring box, which break no line differently; the margin of the pages; and the place a book is
// opened again at.
#include "ui/pages/page_options.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "core/pages/open_book.h"
#include "core/pages/page_layout.h"
#include "core/pages/threaded_page_layout.h"
#include "core/shell/reader_options.h"
#include "support/corpus.h"
#include "support/form_driver.h"
#include "support/layout_hooks.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "support/wrapped_book.h"
#include "ui/index/index_form.h"
#include "ui/pages/book_pages.h"
#include "ui/pages/page_box.h"
#include "ui/pages/page_metrics.h"
#include "ui/pages/text_layout_line_breaker.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"
#include "ui/shell/command_line.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

using Option = ReaderOptions::Option;

const QStringList kOptionNames = {"joinWrappedLines", "justifyLines", "hyphenateWords", "openWhereLeftOff",
                                  "keepPlaceOnNewLayout"};
const QStringList kOptionKeys = {"Ctrl+Shift+J", "Ctrl+J", "Ctrl+Shift+H", "Ctrl+Shift+L", "Ctrl+Shift+K"};
// The key that moves on to the next page colours.
const QString kColoursKey = QStringLiteral("Ctrl+Shift+N");
const Option kOptions[] = {Option::JoinWrappedLines, Option::JustifyLines, Option::HyphenateWords,
                           Option::OpenWhereLeftOff, Option::KeepPlaceOnNewLayout};

// Paragraphs of many words each, a line break only where a paragraph ends.
QString paragraphs(int count) {
    QString text;
    for (int p = 0; p < count; ++p) {
        for (int w = 0; w < 60; ++w)
            text += QStringLiteral("word%1 ").arg((p * 7 + w * 13) % 1000, w % 3 + 1, 10, QChar(u'0'));
        text += QStringLiteral("end of paragraph %1.\r\n").arg(p);
    }
    return text;
}

// A hard-wrapped book with its wrapped lines run on: a line break within a paragraph becomes a blank.
QString unwrapped(QString text) {
    text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\x01"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QChar(1), QStringLiteral("\r\n\r\n"));
    return text;
}

// A reader on a shelf of one long listed book, with a loose book in the book directory too.
struct Reader {
    ShelfFixture shelf{{"Listed", "listed.txt", 3000}};
    std::unique_ptr<BookMain> main;
    ScriptedPrompts& prompts;

    explicit Reader(ScriptedPrompts& scripted, QSize size = QSize(1000, 700)) : prompts(scripted) {
        shelf.writeBook("loose.txt", 3000);
        shelf.writeBook("other.txt", 50);
        start(size);
    }
    void start(QSize size = QSize(1000, 700)) {
        main = startReader(prompts, size);
        if (!main) return;
        activate();
    }
    void activate() {
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
    }
    QString book(const QString& file) const { return shelf.dir.path() + "books/" + file; }
    void openListed() {
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
    }
    // Opens a file of the book directory with "Browse Drive".
    // The prompts take their answers in order: `answersAfter` queues those of the prompts the opening
    // shows after the file dialog.
    void browse(const QString& file, const std::function<void()>& answersAfter = {}) {
        prompts.answerOpenFile(book(file));
        if (answersAfter) answersAfter();
        onShelf(*main, [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
    }
    PageBox* page(int i) const { return main->findChild<PageBox*>(QStringLiteral("Page%1").arg(i)); }
    QWidget* widget(const QString& name) const {
        return name == "BookMain" ? main.get() : main->findChild<QWidget*>(name);
    }
    ReaderState& state() const { return parts(*main).state(); }
    OpenBook& book() const { return parts(*main).book(); }
    ReaderOptions& options() const { return parts(*main).options(); }
    // Presses `keys` in `target` as the keyboard does (shortcuts first, then the key itself).
    void press(QWidget* target, const QString& keys) const {
        QVERIFY(target);
        QTest::keySequence(target, QKeySequence(keys, QKeySequence::PortableText));
        QCoreApplication::processEvents();
    }
    void turnTo(int leftPage) {
        while (book().CurrentPage() < leftPage) press(page(0), "PgDown");
    }
};

// The characters of page text up to and including `leftPage`, as a bookmark counts them.
qint64 charactersTo(const OpenBook& book, int leftPage) {
    qint64 sum = 0;
    for (int i = 0; i < leftPage; ++i) sum += book.Pages()[static_cast<size_t>(i)].size();
    return sum;
}

// The left-hand page of the spread on which `place` characters of page text are reached.
int spreadOf(const OpenBook& book, qint64 place) {
    qint64 sum = 0;
    for (int i = 0; i < book.PageCount(); ++i) {
        sum += book.Pages()[static_cast<size_t>(i)].size();
        if (sum >= place) return (i + 1) % 2 ? i + 1 : i;
    }
    return 1;
}

// A book's lines with other words: the words kept at any place of it are no longer in it.
void rewordBook(const ShelfFixture& shelf, const QString& file) {
    QByteArray text = shelf.dir.read("books/" + file);
    text.replace("line ", "row ");
    shelf.dir.write("books/" + file, text);
}

// The message of a book whose words kept at a place are gone: "<file> has changed since ...".
QString changedMessage(const QString& file, const char* since) {
    return file + QStringLiteral(" has changed since ") + QString::fromUtf8(since);
}

// The first words of a page string, its blanks and line breaks made single blanks.
QString firstWordsOf(const QString& page) { return page.simplified().left(30); }

// Opens the context menu of `box` as a right click does and gives the menu on screen.
QMenu* contextMenuOf(QPlainTextEdit* box) {
    const QPoint at(box->viewport()->width() / 2, box->viewport()->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(box->viewport(), &event);
    for (int i = 0; i < 100 && !qobject_cast<QMenu*>(QApplication::activePopupWidget()); ++i)
        QTest::qWait(20);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* menuAction(QMenu* menu, const QString& name) {
    for (QAction* action : menu->actions())
        if (action->objectName() == name) return action;
    return nullptr;
}

// The x at which each line of the page's first paragraphs ends (its last character but trailing
// blanks), against the width of the lines; and whether it is the last line of its paragraph.
struct LineEnd {
    qreal end;
    qreal width;
    bool lastOfParagraph;
    // How many lines the paragraph takes on the page.
    int linesOfParagraph;
};
std::vector<LineEnd> lineEnds(QPlainTextEdit* box) {
    std::vector<LineEnd> ends;
    for (QTextBlock block = box->document()->firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QString text = block.text();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            int end = line.textStart() + line.textLength();
            while (end > line.textStart() && text.at(end - 1).isSpace()) --end;
            if (end == line.textStart()) continue;
            ends.push_back({line.cursorToX(end) - line.x(), line.width(), i + 1 == layout->lineCount(),
                            layout->lineCount()});
        }
    }
    return ends;
}

// A book of headings and paragraphs of many lengths, so that some pages end at a line break and
// others inside a paragraph.
QString mixedParagraphs() {
    QString text;
    for (int p = 0; p < 300; ++p) {
        if (p % 5 == 0) {
            text += QStringLiteral("Chapter %1\r\n").arg(p / 5 + 1);
            continue;
        }
        for (int w = 0; w < (p * 17) % 70 + 3; ++w)
            text += QStringLiteral("word%1 ").arg((p * 7 + w * 13) % 1000);
        text += QStringLiteral("end.\r\n");
    }
    return text;
}

// The top of a page's last line (its number) as laid out, in the window's coordinates.
int pageNumberTopAsLaidOut(QPlainTextEdit* box) {
    QTextCursor cursor(box->document()->lastBlock());
    return box->viewport()->mapTo(box->window(), box->cursorRect(cursor).topLeft()).y();
}

// The top of a page's last line (its number) as drawn, in the window's coordinates.
int pageNumberTop(QPlainTextEdit* box) {
    box->grab();  // drawn as on screen
    return pageNumberTopAsLaidOut(box);
}

// The contrast ratio of two colours, as the web's accessibility guidelines reckon it.
qreal contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](qreal v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString readme() {
    QFile file(QStringLiteral(TOMELET_ICON_DIR "/../README.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class PageOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        TOMELET_CHECK_PROMPTS(m_prompts);
    }

    // ---- the menu and the keys ----

    // Below Copy and Select All the menu of either page offers the three options, each showing its
    // key and its state; a click turns one on, and the menu follows an option whoever changes it.
    void theMenuOffersTheOptionsBelowCopyAndSelectAll() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.openListed();
        for (int i : {0, 1}) {
            QMenu* menu = contextMenuOf(r.page(i));
            QVERIFY(menu);
            QStringList names;
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) names << action->objectName();
            QCOMPARE(names, QStringList({"edit-copy", "select-all"}) + kOptionNames +
                                QStringList({"pageColours", "lineSpacing", "contents"}));
            for (int k = 0; k < kOptionNames.size(); ++k) {
                QAction* action = menuAction(menu, kOptionNames[k]);
                QVERIFY(action->isCheckable() && !action->isChecked() && action->isEnabled());
                QCOMPARE(action->shortcut(), QKeySequence(kOptionKeys[k], QKeySequence::PortableText));
            }
            QCOMPARE(menuAction(menu, "justifyLines")->text(), QString("J&ustified Lines"));
            menu->close();
        }
        QMenu* menu = contextMenuOf(r.page(1));
        QAction* justify = menuAction(menu, "justifyLines");
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(justify).center());
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(r.options().isOn(Option::JustifyLines));
        QVERIFY(!r.options().isOn(Option::JoinWrappedLines));
        QVERIFY(!r.options().isOn(Option::OpenWhereLeftOff));
        QVERIFY(!r.options().isOn(Option::KeepPlaceOnNewLayout));
        for (int i : {0, 1, 2}) QVERIFY(r.page(i)->isJustified());

        menu = contextMenuOf(r.page(0));
        QVERIFY(menuAction(menu, "justifyLines")->isChecked());
        menu->close();
        r.options().set(Option::JustifyLines, false);
        r.options().set(Option::OpenWhereLeftOff, true);
        menu = contextMenuOf(r.page(0));
        QVERIFY(!menuAction(menu, "justifyLines")->isChecked());
        QVERIFY(menuAction(menu, "openWhereLeftOff")->isChecked());
        menu->close();
        QVERIFY(!r.page(0)->isJustified());
        // Kept for the next start, in the reader's own settings file.
        ReaderOptions kept(ReaderOptions::defaultPath());
        QVERIFY(kept.isOn(Option::OpenWhereLeftOff));
        QVERIFY(!kept.isOn(Option::JustifyLines));
    }

    // Each key turns its option on and off wherever the focus is in the main window, and does nothing
    // else: no prompt, no page turned, no toolbar command.
    void eachKeyTurnsItsOptionOnAndOff_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("focus");
        for (int k = 0; k < kOptionNames.size(); ++k)
            for (const char* focus : {"Page0", "Page1", "PageSlider", "BookMain"})
                QTest::addRow("%s, %s", qPrintable(kOptionNames[k]), focus) << k << QString(focus);
    }
    void eachKeyTurnsItsOptionOnAndOff() {
        QFETCH(int, option);
        QFETCH(QString, focus);
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.openListed();
        parts(*r.main).pages().DisplayPages(3);
        m_prompts.clear();
        const QByteArray prf = r.shelf.dir.read("BK0.PRF");
        QWidget* target = r.widget(focus);
        QVERIFY(target && target->isVisible());
        target->setFocus();
        const Option which = kOptions[option];
        QAction* action = parts(*r.main).pageOptions().action(which);
        for (const bool on : {true, false}) {
            r.press(target, kOptionKeys[option]);
            QCOMPARE(r.options().isOn(which), on);
            QCOMPARE(action->isChecked(), on);
            QCOMPARE(ReaderOptions(ReaderOptions::defaultPath()).isOn(which), on);
            for (const Option other : kOptions)
                if (other != which) QVERIFY(!r.options().isOn(other));
        }
        QCOMPARE(m_prompts.records().size(), size_t(0));
        QCOMPARE(r.book().CurrentPage(), 3);
        QCOMPARE(r.shelf.dir.read("BK0.PRF"), prf);
        QVERIFY(!parts(*r.main).indexForm().isVisible());
        QVERIFY(!r.main->hasEnded());
    }

    // The keys are taken by nothing else in the window: not by a toolbar button (nor a desktop's
    // standard key for one), not by the keys that turn pages or select and copy.
    void theKeysTakeNoOtherKey() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        QList<QKeySequence> taken;
        for (const QString& key : toolbarKeys()) taken += parts(*r.main).toolbarButton(key)->shortcuts();
        for (const char* key : {"Left", "Right", "Home", "End", "PgUp", "PgDown", "Ctrl+Home", "Ctrl+End",
                                "Ctrl+A", "Ctrl+C", "Ctrl+Insert", "Tab", "Shift+Tab"})
            taken << QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText);
        for (const QKeySequence::StandardKey standard :
             {QKeySequence::Copy, QKeySequence::SelectAll, QKeySequence::Open, QKeySequence::Close,
              QKeySequence::Quit, QKeySequence::MoveToNextPage, QKeySequence::MoveToPreviousPage,
              QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument})
            taken += QKeySequence::keyBindings(standard);
        QStringList listed;
        for (const auto& [key, does] : pageOptionShortcuts()) listed << key;
        QCOMPARE(listed, kOptionKeys + QStringList{kColoursKey});
        QList<QKeySequence> mine;
        QList<QAction*> keyed = parts(*r.main).pageOptions().actions().mid(0, kOptionNames.size());
        keyed << parts(*r.main).pageOptions().nextColoursAction();
        for (QAction* action : keyed) {
            QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
            QVERIFY(r.main->actions().contains(action));
            for (const QKeySequence& key : action->shortcuts()) {
                QVERIFY2(!taken.contains(key), qPrintable(key.toString()));
                QVERIFY2(!mine.contains(key), qPrintable(key.toString()));
                mine << key;
            }
        }
        QCOMPARE(mine.size(), kOptionKeys.size() + 1);
    }

    // While the bookshelf is up the main window is disabled: its option keys do nothing.
    void theKeysDoNothingWhileAFormIsUp() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        bool pressed = false;
        FormDriver<BookListForm> driver(parts(*r.main).bookListForm(), [&](BookListForm& shelf) {
            for (QWidget* target : {static_cast<QWidget*>(r.page(0)), static_cast<QWidget*>(&shelf)})
                for (const QString& key : kOptionKeys) r.press(target, key);
            pressed = true;
            QTest::mouseClick(shelf.titleButton(4), Qt::LeftButton);
        });
        clickToolbar(*r.main, "open");
        QVERIFY(pressed);
        for (const Option option : kOptions) QVERIFY(!r.options().isOn(option));
        QTRY_VERIFY(r.main->isEnabled());
        r.activate();
        r.press(r.page(0), "Ctrl+J");
        QVERIFY(r.options().isOn(Option::JustifyLines));
    }

    // --help and the README list each key with what it does.
    void theHelpAndTheReadmeListTheKeys() {
        const QString help = commandLineHelp();
        const QString readmeText = readme();
        QVERIFY(!readmeText.isEmpty());
        for (const auto& [key, does] : pageOptionShortcuts()) {
            const QRegularExpression row("\n  " + QRegularExpression::escape(key) + " +" +
                                         QRegularExpression::escape(does.left(20)));
            QVERIFY2(help.contains(row), qPrintable(key));
            QVERIFY2(readmeText.contains("| " + key + " | " + does), qPrintable(key));
        }
        for (const QString& line : help.split(u'\n')) QVERIFY2(line.size() <= 79, qPrintable(line));
    }

    // ---- page colours ----

    // The pages start as Day (black on white); the submenu and the key change the colours of both
    // pages at once, the toolbar keeps the desktop's, the choice is kept in the reader's settings
    // file and no preference file changes.
    void pageColoursComeFromTheMenuAndTheKey() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.openListed();
        const QByteArray prf = r.shelf.dir.read("BK0.PRF");
        const QByteArray list = r.shelf.dir.read("Book.prf");
        const QPalette toolbar = r.main->findChild<QToolBar*>("Toolbar")->palette();
        for (int i : {0, 1}) {
            QCOMPARE(r.page(i)->palette().color(QPalette::Base), QColor(Qt::white));
            QCOMPARE(r.page(i)->palette().color(QPalette::Text), QColor(Qt::black));
        }
        QMenu* menu = contextMenuOf(r.page(0));
        QVERIFY(menu);
        QAction* colours = menuAction(menu, "pageColours");
        QVERIFY(colours && colours->menu());
        QStringList names;
        for (QAction* action : colours->menu()->actions())
            if (!action->isSeparator()) names << action->objectName();
        QCOMPARE(names, QStringList({"dayPages", "sepiaPages", "nightPages", "nextPageColours"}));
        QVERIFY(menuAction(colours->menu(), "dayPages")->isChecked());
        menuAction(colours->menu(), "nightPages")->trigger();
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        r.activate();
        QCOMPARE(r.options().pageColours(), ReaderOptions::PageColours::Night);
        const QColor night = r.page(0)->palette().color(QPalette::Base);
        QVERIFY(night.lightness() < 60);
        QVERIFY(r.page(0)->palette().color(QPalette::Text).lightness() > 180);
        QCOMPARE(ReaderOptions(ReaderOptions::defaultPath()).pageColours(),
                 ReaderOptions::PageColours::Night);

        // The key: Night goes round to Day, then Sepia.
        const ReaderOptions::PageColours order[] = {ReaderOptions::PageColours::Day,
                                                    ReaderOptions::PageColours::Sepia,
                                                    ReaderOptions::PageColours::Night};
        for (const ReaderOptions::PageColours expected : order) {
            r.press(r.page(1), kColoursKey);
            QCOMPARE(r.options().pageColours(), expected);
            QVERIFY(parts(*r.main).pageOptions().coloursAction(expected)->isChecked());
            for (int i : {0, 1, 2}) QCOMPARE(r.page(i)->colours(), expected);
            QCOMPARE(r.page(0)->palette(), r.page(1)->palette());
        }
        QCOMPARE(r.page(0)->palette().color(QPalette::Base), night);
        QCOMPARE(r.main->findChild<QToolBar*>("Toolbar")->palette(), toolbar);
        QCOMPARE(r.shelf.dir.read("BK0.PRF"), prf);
        QCOMPARE(r.shelf.dir.read("Book.prf"), list);
        QCOMPARE(r.book().CurrentPage(), 1);

        // Kept for the next start.
        r.press(r.page(0), kColoursKey);
        r.main.reset();
        r.start();
        QVERIFY(r.main);
        QCOMPARE(r.page(0)->colours(), ReaderOptions::PageColours::Day);
    }

    // In each colours the text, the page-number line and the selected text read well against their
    // background, in the colours the page draws.
    void pageColoursAreReadable_data() {
        QTest::addColumn<int>("colours");
        QTest::addRow("Day") << int(ReaderOptions::PageColours::Day);
        QTest::addRow("Sepia") << int(ReaderOptions::PageColours::Sepia);
        QTest::addRow("Night") << int(ReaderOptions::PageColours::Night);
    }
    void pageColoursAreReadable() {
        QFETCH(int, colours);
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.options().setPageColours(static_cast<ReaderOptions::PageColours>(colours));
        r.openListed();
        PageBox* box = r.page(1);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QPalette pal = box->palette();
            QVERIFY(contrast(pal.color(group, QPalette::Text), pal.color(group, QPalette::Base)) >= 7);
            // Day keeps the desktop's selection colours.
            if (colours != int(ReaderOptions::PageColours::Day))
                QVERIFY(contrast(pal.color(group, QPalette::HighlightedText),
                                 pal.color(group, QPalette::Highlight)) >= 4.5);
        }
        // The page as drawn: its paper in the corner, its text colour in the page number's line.
        const QImage page = box->viewport()->grab().toImage();
        QCOMPARE(QColor(page.pixel(2, 2)), box->palette().color(QPalette::Base));
        QTextCursor cursor(box->document()->lastBlock());
        const QRect numberLine = box->cursorRect(cursor).adjusted(0, 0, box->viewport()->width(), 0);
        const QColor text = box->palette().color(QPalette::Text);
        bool inked = false;
        for (int y = numberLine.top(); y <= numberLine.bottom() && !inked; ++y)
            for (int x = 0; x < page.width() && !inked; ++x)
                inked = contrast(QColor(page.pixel(x, y)), text) < 1.5;
        QVERIFY2(inked, "the page number is not drawn in the text colour");
    }

    // ---- the page-number line ----

    // The page numbers of a spread stand level, whether a page's text ends at a line break (a page
    // one line longer) or inside a paragraph, on every spread and at a scale factor of 2 too; the
    // pages' text stays as it was laid out.
    void pageNumbersStandLevel_data() {
        QTest::addColumn<bool>("scaled");
        QTest::addRow("scale 1") << false;
        QTest::addRow("scale 2") << true;
    }
    void pageNumbersStandLevel() {
        QFETCH(bool, scaled);
        if (scaled && qEnvironmentVariable("QT_SCALE_FACTOR") != "2") {
            // The same check in a run of its own at twice the scale.
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_SCALE_FACTOR", "2");
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {"pageNumbersStandLevel:scale 2"});
            QVERIFY(child.waitForFinished(120000));
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     child.readAllStandardOutput().constData());
            return;
        }
        Reader r(m_prompts, QSize(700, 500));
        QVERIFY(r.main);
        r.shelf.dir.write("books/mixed.txt", mixedParagraphs().toUtf8());
        r.browse("mixed.txt");
        QVERIFY(r.book().PageCount() > 6);
        static const QRegularExpression atBreak("\r\n\r\n\r\n +[0-9]+$");
        int endingAtBreak = 0;
        int endingInside = 0;
        for (int left = 1; left + 1 <= r.book().PageCount(); left += 2) {
            parts(*r.main).pages().DisplayPages(left);
            // Level as the pages are laid out, before they are drawn: where the cursor and the
            // mouse find the numbers.
            QCOMPARE(pageNumberTopAsLaidOut(r.page(0)), pageNumberTopAsLaidOut(r.page(1)));
            QCoreApplication::processEvents();
            const QString leftText = r.book().Pages()[static_cast<size_t>(left - 1)];
            const QString rightText = r.book().Pages()[static_cast<size_t>(left)];
            const bool leftAtBreak = atBreak.match(leftText).hasMatch();
            (leftAtBreak ? endingAtBreak : endingInside)++;
            QCOMPARE(r.page(0)->toPlainText(), QString(leftText).replace("\r\n", "\n"));
            QCOMPARE(pageNumberTop(r.page(0)), pageNumberTop(r.page(1)));
            // Inside the page.
            QVERIFY(pageNumberTop(r.page(0)) - r.page(0)->viewport()->mapTo(r.main.get(), QPoint()).y() +
                        r.page(0)->fontMetrics().height() <=
                    r.page(0)->viewport()->height());
            Q_UNUSED(rightText);
        }
        // The book has pages of both kinds.
        QVERIFY(endingAtBreak > 0 && endingInside > 0);
    }

    // A page box places its number on its last whole line as it lays the page out, before it is
    // drawn: the cursor and the mouse find the number where it is drawn, however many lines the
    // page's text takes, in every line spacing.
    void pageNumberStandsWhereItIsLaidOut_data() {
        QTest::addColumn<int>("spacing");
        for (const int spacing : ReaderOptions::kLineSpacings)
            QTest::addRow("spacing %d", spacing) << spacing;
    }
    void pageNumberStandsWhereItIsLaidOut() {
        QFETCH(int, spacing);
        QWidget window;
        auto* box = new PageBox(&window);
        box->setGeometry(0, 0, 300, 400);
        window.resize(300, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setLineSpacing(spacing);
        QCOMPARE(box->lineSpacing(), spacing);
        std::optional<int> top;
        for (const int lines : {1, 2, 5, 9}) {
            QString page = QStringLiteral("\n");
            for (int l = 0; l < lines; ++l) page += QStringLiteral("line %1 of the page\n").arg(l);
            page += QStringLiteral("\n          7");
            box->document()->setPlainText(page);
            const QTextBlock number = box->document()->lastBlock();
            const QRect laidOut = box->cursorRect(QTextCursor(number));
            const QString where = QString("%1 lines: %2").arg(lines).arg(laidOut.top());
            if (!top) top = laidOut.top();
            QVERIFY2(laidOut.top() == *top, qPrintable(where));
            // On the box's last line, not further down than the bottom margin.
            QVERIFY2(laidOut.bottom() < box->viewport()->height() - box->document()->documentMargin(),
                     qPrintable(where));
            QVERIFY2(laidOut.top() + 2 * laidOut.height() * spacing / 100 >
                         box->viewport()->height() - box->document()->documentMargin(),
                     qPrintable(where));
            // The mouse finds the number where the cursor stands.
            const QPoint inNumber(box->viewport()->width() / 2, laidOut.center().y());
            QCOMPARE(box->cursorForPosition(inNumber).block().blockNumber(), number.blockNumber());
            // Drawn there too.
            box->grab();
            QCOMPARE(box->cursorRect(QTextCursor(number)), laidOut);
        }
    }

    // ---- justified lines ----

    // With the option on, every line of a paragraph but its last ends at the right edge of the page;
    // the spread on display is drawn anew at once, its text and the pages as they were.
    void justifiedLinesHaveStraightRightEdges() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.shelf.dir.write("books/paragraphs.txt", paragraphs(40).toUtf8());
        r.browse("paragraphs.txt");
        QVERIFY(r.book().PageCount() > 4);
        PageBox* page = r.page(0);
        const std::vector<QString> pages = r.book().Pages();
        const QString shown = page->toPlainText();
        const QImage ragged = page->viewport()->grab().toImage();

        const std::vector<LineEnd> before = lineEnds(page);
        int inner = 0, short_ = 0;
        for (const LineEnd& line : before) {
            if (line.lastOfParagraph) continue;
            ++inner;
            if (line.end < line.width - 3) ++short_;
        }
        QVERIFY(inner > 10);
        QVERIFY2(short_ > inner / 2, "left-aligned lines end where their words end");

        r.press(page, "Ctrl+J");
        QVERIFY(page->isJustified() && r.page(1)->isJustified() && r.page(2)->isJustified());
        int lastLinesShort = 0;
        for (const LineEnd& line : lineEnds(page)) {
            if (line.lastOfParagraph) {
                if (line.end < line.width - 3) ++lastLinesShort;
                continue;
            }
            QVERIFY2(qAbs(line.end - line.width) < 1,
                     qPrintable(QString("%1 of %2").arg(line.end).arg(line.width)));
        }
        QVERIFY(lastLinesShort > 0);
        QVERIFY(page->viewport()->grab().toImage() != ragged);
        QCOMPARE(page->toPlainText(), shown);
        QVERIFY(r.book().Pages() == pages);

        r.press(page, "Ctrl+J");
        QVERIFY(!page->isJustified());
        QVERIFY(page->viewport()->grab().toImage() == ragged);
    }

    // A hard-wrapped book not joined, in a window narrower than its lines: each source line is a
    // paragraph of its own, so only the pieces the page wraps are stretched to the right edge; the last
    // piece of each source line, and a line that fits, stand where they stand left aligned.
    void justifiedLinesOfAHardWrappedBookStretchOnlyWrappedPieces() {
        Reader r(m_prompts, QSize(620, 440));
        QVERIFY(r.main);
        QVERIFY(!r.options().isOn(Option::JoinWrappedLines));
        r.shelf.dir.write("books/wrapped.txt", wrappedBook(40).toUtf8());
        r.browse("wrapped.txt");
        QVERIFY(r.book().PageCount() > 4);
        for (int i : {0, 1}) {
            PageBox* page = r.page(i);
            if (page->isJustified()) r.press(page, "Ctrl+J");
            QVERIFY(!page->isJustified());
            const std::vector<LineEnd> ragged = lineEnds(page);
            r.press(page, "Ctrl+J");
            QVERIFY(page->isJustified());
            const std::vector<LineEnd> justified = lineEnds(page);
            // The lines break where they did.
            QCOMPARE(justified.size(), ragged.size());
            int stretched = 0, lastPiecesShort = 0, single = 0;
            for (size_t l = 0; l < ragged.size(); ++l) {
                const LineEnd& before = ragged[l];
                const LineEnd& after = justified[l];
                QCOMPARE(after.linesOfParagraph, before.linesOfParagraph);
                const QString where = QString("page %1, line %2: %3 of %4, left aligned %5")
                                          .arg(i)
                                          .arg(l)
                                          .arg(after.end)
                                          .arg(after.width)
                                          .arg(before.end);
                if (!after.lastOfParagraph) {
                    QVERIFY2(qAbs(after.end - after.width) < 1, qPrintable("not stretched, " + where));
                    if (before.end < before.width - 3) ++stretched;
                    continue;
                }
                QVERIFY2(qAbs(after.end - before.end) < 0.5, qPrintable("moved, " + where));
                if (after.linesOfParagraph > 1 && after.end < after.width - 3) ++lastPiecesShort;
                if (after.linesOfParagraph == 1) ++single;
            }
            // The page has all three kinds of line: wrapped pieces that moved, last pieces and lines
            // that fit.
            QVERIFY2(stretched > 3 && lastPiecesShort > 3 && single > 0,
                     qPrintable(QString("%1 %2 %3").arg(stretched).arg(lastPiecesShort).arg(single)));
        }
    }

    // Justified lines break no line where left-aligned ones do not: the pages of a real book are the
    // same strings with the option on and off, laid out in the window (lines broken ahead in worker
    // threads) and by one thread, as hard-wrapped lines and as paragraphs run on.
    void justifiedLinesChangeNoPage_data() {
        QTest::addColumn<bool>("runOn");
        QTest::addColumn<QString>("book");
        QTest::newRow("war and peace, hard-wrapped") << false << "pg2600-war-and-peace.txt";
        QTest::newRow("war and peace, paragraphs run on") << true << "pg2600-war-and-peace.txt";
        QTest::newRow("hong lou meng") << false << "pg24264-hong-lou-meng.zh.txt";
    }
    void justifiedLinesChangeNoPage() {
        SKIP_WITHOUT_CORPUS();
        QFETCH(bool, runOn);
        QFETCH(QString, book);
        Reader r(m_prompts);
        QVERIFY(r.main);
        QString text = corpusBook(book);
        if (runOn) text = unwrapped(text);
        r.shelf.dir.write("books/book.txt", text.toUtf8());
        r.browse("book.txt");
        QVERIFY(r.book().PageCount() > 500);
        QVERIFY(layoutThreadCount() > 1);
        const std::vector<QString> ragged(r.book().Pages().begin(),
                                          r.book().Pages().begin() + r.book().PageCount());

        r.press(r.page(0), "Ctrl+J");
        QVERIFY(r.options().isOn(Option::JustifyLines));
        parts(*r.main).pages().LoadPageArray();
        const std::vector<QString> inWindow(r.book().Pages().begin(),
                                            r.book().Pages().begin() + r.book().PageCount());

        // One thread, over the measuring box the window lays out with: justified, as the pages are.
        TextLayoutBox box = pageMeasuringBox(*r.page(2), *r.page(0));
        const auto* measuring = dynamic_cast<const TextLayoutLineBreaker*>(&box.breaker());
        QVERIFY(measuring);
        const auto& breaker = *measuring;
        QVERIFY(breaker.textOption().alignment().testFlag(Qt::AlignJustify));
        QCOMPARE(breaker.textOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        std::vector<QString> single;
        int count = 0;
        PageLayoutEngine engine(box, single, count);
        NoHooks hooks;
        int lines = 0;
        QString spaces;
        parts(*r.main).pages().GetPageDim(lines, spaces);
        QString copy = parts(*r.main).RTFPage().text();
        QVERIFY(engine.run(copy, lines, spaces, 0, hooks));
        single.resize(static_cast<size_t>(count));

        QCOMPARE(inWindow.size(), ragged.size());
        QCOMPARE(single.size(), ragged.size());
        for (size_t i = 0; i < ragged.size(); ++i) {
            QVERIFY2(inWindow[i] == ragged[i], qPrintable(QString("page %1 in the window").arg(i + 1)));
            QVERIFY2(single[i] == ragged[i], qPrintable(QString("page %1 of one thread").arg(i + 1)));
        }
    }

    // ---- the margin ----

    // The text of a page stands a sixth of an inch inside its box on every side, in the visible
    // pages and the measuring box alike, whatever text they are given.
    void pagesKeepAMarginOfASixthOfAnInch() {
        QCOMPARE(PageBox::pageMargin(96), 16);
        QCOMPARE(PageBox::pageMargin(120), 20);
        QCOMPARE(PageBox::pageMargin(144), 24);
        QCOMPARE(PageBox::pageMargin(192), 32);
        QCOMPARE(PageBox::pageMargin(0), 16);

        Reader r(m_prompts);
        QVERIFY(r.main);
        const int margin = PageBox::pageMargin(r.page(0)->logicalDpiX());
        QCOMPARE(margin, 16);  // the offscreen display has 96 DPI
        r.openListed();
        for (int round = 0; round < 2; ++round) {
            for (int i : {0, 1, 2}) QCOMPARE(r.page(i)->document()->documentMargin(), qreal(margin));
            QPlainTextEdit* page = r.page(0);
            // The first line of the page is its leading empty line; the text's first line follows.
            QTextCursor second(page->document()->findBlockByNumber(1));
            const QRect first = page->cursorRect(QTextCursor(page->document()));
            QCOMPARE(first.top(), margin);
            QVERIFY(qAbs(first.left() - margin) <= 1);
            QVERIFY(qAbs(page->cursorRect(second).left() - margin) <= 1);
            QCOMPARE(pageLineWidth(*r.page(2)), qreal(page->viewport()->width() - 2 * margin));
            // After a close and another book, the same.
            m_prompts.answerMessage(MessageAnswer::Yes);
            r.press(r.page(0), "Ctrl+W");
            QVERIFY(!r.state().BookIsOpen);
            r.browse("loose.txt");
        }
    }

    // ---- open where I left off ----

    // With the option on, a book opened again shows the spread on display when it was closed, however
    // it was closed, listed or not; its preference file is not touched.
    void aBookOpensAgainWhereItWasLeft_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("closedBy");
        for (const bool listed : {true, false})
            for (const char* how :
                 {"the close command", "opening another book", "a file from outside", "quitting"})
                QTest::addRow("%s, %s", listed ? "listed" : "not listed", how) << listed << QString(how);
    }
    void aBookOpensAgainWhereItWasLeft() {
        QFETCH(bool, listed);
        QFETCH(QString, closedBy);
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.press(r.page(0), "Ctrl+Shift+L");
        QVERIFY(r.options().isOn(Option::OpenWhereLeftOff));
        const auto open = [&] {
            // A file the shelf does not list: the listed one, browsed, would open as its entry.
            if (listed)
                r.openListed();
            else
                r.browse("loose.txt");
            QCOMPARE(r.state().BookIsListed, listed);
        };
        const QByteArray prf = r.shelf.dir.read("BK0.PRF");
        open();
        QVERIFY(r.book().PageCount() > 20);
        QCOMPARE(r.book().CurrentPage(), 1);
        r.turnTo(11);
        QCOMPARE(r.book().CurrentPage(), 11);

        if (closedBy == "the close command") {
            m_prompts.answerMessage(MessageAnswer::Yes);
            r.press(r.page(0), "Ctrl+W");
        } else if (closedBy == "opening another book") {
            r.browse("other.txt");
        } else if (closedBy == "a file from outside") {
            r.main->OpenFromOutside(r.book("other.txt"));
        } else {
            m_prompts.answerMessage(MessageAnswer::Yes);
            r.press(r.page(0), "Ctrl+Q");
            QVERIFY(r.main->hasEnded());
            r.main.reset();
            r.start();
            QVERIFY(r.main);
            QVERIFY(r.options().isOn(Option::OpenWhereLeftOff));
        }
        QVERIFY(r.state().CurrentFile != r.book(listed ? "listed.txt" : "loose.txt") ||
                !r.state().BookIsOpen);
        open();
        QCOMPARE(r.book().CurrentPage(), 11);
        QCOMPARE(r.shelf.dir.read("BK0.PRF"), prf);
        // The book's first spread is a place too.
        r.press(r.page(0), "Home");
        QCOMPARE(r.book().CurrentPage(), 1);
        r.browse("other.txt");
        open();
        QCOMPARE(r.book().CurrentPage(), 1);
    }

    // A listed book with a bookmark opens at its last place while the option is on, at its bookmark
    // while it is off; the bookmark stays as it was placed.
    void theLastPlaceWinsOverTheBookmarkWhileTheOptionIsOn() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.options().set(Option::OpenWhereLeftOff, true);
        r.openListed();
        r.turnTo(5);
        r.press(r.page(0), "Ctrl+D");
        const QByteArray bookmarked = r.shelf.dir.read("BK0.PRF");
        QVERIFY(bookmarked.contains("BookMark = " + QByteArray::number(charactersTo(r.book(), 5)) + "\r\n"));
        r.turnTo(13);
        r.browse("other.txt");
        r.openListed();
        QCOMPARE(r.book().CurrentPage(), 13);
        r.options().set(Option::OpenWhereLeftOff, false);
        r.browse("other.txt");
        r.openListed();
        QCOMPARE(r.book().CurrentPage(), 5);
        QCOMPARE(r.shelf.dir.read("BK0.PRF"), bookmarked);
        // Back on, the place kept before is still there (nothing was kept while the option was off).
        r.turnTo(17);
        r.options().set(Option::OpenWhereLeftOff, true);
        r.browse("other.txt");
        r.openListed();
        QCOMPARE(r.book().CurrentPage(), 17);
    }

    // With the option off nothing is kept, and a book opens as it always did.
    void nothingIsKeptWhileTheOptionIsOff() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.browse("loose.txt");
        r.turnTo(9);
        r.browse("other.txt");
        m_prompts.answerMessage(MessageAnswer::Yes);
        r.press(r.page(0), "Ctrl+Q");
        QVERIFY(r.main->hasEnded());
        r.main.reset();
        QFile settings(ReaderOptions::defaultPath());
        QVERIFY(!settings.exists() || !settings.open(QIODevice::ReadOnly) ||
                !settings.readAll().contains("lastPlaces"));
        r.start();
        r.options().set(Option::OpenWhereLeftOff, true);
        r.browse("loose.txt");
        QCOMPARE(r.book().CurrentPage(), 1);
    }

    // Quitting while a book is being laid out (the first spread shown, the kept place not reached
    // yet) keeps the place kept before, not the spread the layout passes on its way.
    void quittingDuringTheLayoutKeepsThePlaceKeptBefore() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.shelf.writeBook("long.txt", 60000);
        r.options().set(Option::OpenWhereLeftOff, true);
        r.browse("long.txt");
        r.press(r.page(0), "End");
        const int last = r.book().CurrentPage();
        QVERIFY(last > 500);
        r.browse("other.txt");
        const qint64 place = r.options().lastPlace(r.book("long.txt")).count;
        QVERIFY(place > 0);

        bool quitEarly = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const ReaderState& s = r.state();
            const OpenBook& sBook = r.book();
            if (!parts(*r.main).pages().layoutRunning() || s.CurrentFile != r.book("long.txt") ||
                sBook.PageCount() < 4 || sBook.CurrentPage() != 1)
                return;
            quitEarly = true;
            watch.stop();
            r.main->close();
        });
        watch.start(0);
        r.browse("long.txt");
        watch.stop();
        QVERIFY(quitEarly);
        QVERIFY(r.main->hasEnded());
        r.main.reset();
        QCOMPARE(ReaderOptions(ReaderOptions::defaultPath()).lastPlace(r.book("long.txt")).count, place);
        r.start();
        r.browse("long.txt");
        QCOMPARE(r.book().CurrentPage(), last);
    }

    // The place is the first word of the spread's left-hand page: in another window size the book
    // opens at the spread that holds it (not where the count of page characters falls: smaller pages
    // add more line breaks and footers before it).
    void thePlaceHoldsInAnotherLayout() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.options().set(Option::OpenWhereLeftOff, true);
        r.browse("loose.txt");
        r.turnTo(41);
        const qint64 place = charactersTo(r.book(), 41);
        const QString words = firstWordsOf(r.book().Pages()[40]);
        m_prompts.answerMessage(MessageAnswer::Yes);
        r.press(r.page(0), "Ctrl+W");
        QCOMPARE(r.options().lastPlace(r.book("loose.txt")).count, place);
        r.main->resize(760, 520);
        QCoreApplication::processEvents();
        r.browse("loose.txt");
        const int landed = r.book().CurrentPage();
        QVERIFY(landed > 41);  // smaller pages: more of them before the place
        QVERIFY2(spreadOf(r.book(), place) != landed, "the count falls elsewhere: the test shows nothing");
        const QString spread =
            r.book().Pages()[static_cast<size_t>(landed - 1)] + r.book().Pages()[static_cast<size_t>(landed)];
        QVERIFY2(spread.simplified().contains(words), qPrintable(words));
    }

    // The book file changed on disk since its place was kept (20 KB put before its text): the words
    // the place began with are found again and the book opens there.
    void aChangedBookOpensAtTheWordsItWasLeftAt() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.options().set(Option::OpenWhereLeftOff, true);
        r.browse("loose.txt");
        r.turnTo(21);
        const QString words = firstWordsOf(r.book().Pages()[20]);
        r.browse("other.txt");
        const QByteArray book = r.shelf.dir.read("books/loose.txt");
        r.shelf.dir.write("books/loose.txt",
                          QByteArray("A preface put before the text.\r\n").repeated(625) + book);
        r.browse("loose.txt");
        const int landed = r.book().CurrentPage();
        QVERIFY(landed > 21);
        const QString spread =
            r.book().Pages()[static_cast<size_t>(landed - 1)] + r.book().Pages()[static_cast<size_t>(landed)];
        QVERIFY2(spread.simplified().contains(words), qPrintable(words));
    }

    // The book file changed on disk and the words its place began with are not in it any more: it opens
    // at its bookmark, or at its first page without one, and says so once; the place kept then is the
    // spread it opened at.
    void aChangedBookWithoutTheWordsOpensAtItsBookmarkOrFirstPage() {
        struct Case {
            const char* name;
            bool listed;
            const char* message;
        } cases[] = {
            {"loose book", false,
             "it was last read, and the words it was left at are not in it any more: it opens at its first "
             "page."},
            {"listed book with a bookmark", true,
             "it was last read, and the words it was left at are not in it any more: it opens at its "
             "bookmark."},
        };
        for (const Case& c : cases) {
            Reader r(m_prompts);
            QVERIFY(r.main);
            r.options().set(Option::OpenWhereLeftOff, true);
            const QString file = c.listed ? QStringLiteral("listed.txt") : QStringLiteral("loose.txt");
            const auto open = [&](const std::function<void()>& answers = {}) {
                if (c.listed) {
                    if (answers) answers();
                    r.openListed();
                } else {
                    r.browse(file, answers);
                }
            };
            open();
            qint64 bookmark = 0;
            if (c.listed) {
                r.turnTo(5);
                r.press(r.page(0), "Ctrl+D");
                bookmark = charactersTo(r.book(), 5);
            }
            r.turnTo(21);
            const qint64 place = charactersTo(r.book(), 21);
            r.browse("other.txt");
            QCOMPARE(r.options().lastPlace(r.book(file)).count, place);
            rewordBook(r.shelf, file);
            open([&] { m_prompts.answerMessage(MessageAnswer::Ok); });
            QVERIFY2(!m_prompts.records().empty(), c.name);
            QCOMPARE(m_prompts.records().back().text, changedMessage(file, c.message));
            QCOMPARE(r.book().CurrentPage(), c.listed ? spreadOf(r.book(), bookmark) : 1);
            QVERIFY2(r.book().Pages()[0].contains("row 0 of"), c.name);  // the changed text is shown
            // Opened again, it opens where it was left this time, with nothing more to say.
            r.turnTo(r.book().CurrentPage() + 6);
            const int left = r.book().CurrentPage();
            r.browse("other.txt");
            const size_t told = m_prompts.records().size();
            open();
            QCOMPARE(r.book().CurrentPage(), left);
            QCOMPARE(m_prompts.records().size(), told + (c.listed ? 0 : 1));  // + the file dialog
            QVERIFY(m_prompts.takeProblems().isEmpty());
        }
    }

    // A bookmark placed with the wrapped lines joined, the book opened with them not joined: in a
    // changed book its words are found again where they went; when they are gone it opens where its
    // count falls in the pages of the mode it was placed in, and says so.
    void aMappedBookmarkInAChangedBook() {
        for (const bool wordsKept : {true, false}) {
            Reader r(m_prompts);
            QVERIFY(r.main);
            r.options().set(Option::JoinWrappedLines, true);
            r.openListed();
            r.turnTo(9);
            const QString words = firstWordsOf(r.book().Pages()[8]);
            r.press(r.page(0), "Ctrl+D");
            r.browse("other.txt");
            if (wordsKept) {
                const QByteArray book = r.shelf.dir.read("books/listed.txt");
                r.shelf.dir.write("books/listed.txt",
                                  QByteArray("A preface put before the text.\r\n").repeated(625) + book);
                r.options().set(Option::JoinWrappedLines, false);
                r.openListed();
                const int landed = r.book().CurrentPage();
                QVERIFY(landed > 9);
                const QString spread = r.book().Pages()[static_cast<size_t>(landed - 1)] +
                                       r.book().Pages()[static_cast<size_t>(landed)];
                QVERIFY2(spread.simplified().contains(words), qPrintable(words));
                continue;
            }
            rewordBook(r.shelf, "listed.txt");
            // Where the count falls in the joined pages of the changed book.
            r.openListed();
            const int joinedPage = r.book().CurrentPage();
            const QString joinedWords = firstWordsOf(r.book().Pages()[static_cast<size_t>(joinedPage - 1)]);
            QVERIFY(joinedWords.startsWith("row "));
            r.browse("other.txt");
            r.options().set(Option::JoinWrappedLines, false);
            m_prompts.answerMessage(MessageAnswer::Ok);
            r.openListed();
            QVERIFY(!m_prompts.records().empty());
            QCOMPARE(
                m_prompts.records().back().text,
                changedMessage("listed.txt",
                               "its bookmark was placed, and the words the bookmark stood at are not in it "
                               "any more: it opens where the bookmark's count of page characters falls."));
            const int landed = r.book().CurrentPage();
            const QString spread = r.book().Pages()[static_cast<size_t>(landed - 1)] +
                                   r.book().Pages()[static_cast<size_t>(landed)];
            QVERIFY2(spread.simplified().contains(joinedWords), qPrintable(joinedWords));
            // Found once, the bookmark's place is kept for the changed text: no more message.
            r.browse("other.txt");
            const size_t told = m_prompts.records().size();
            r.openListed();
            QCOMPARE(r.book().CurrentPage(), landed);
            QCOMPARE(m_prompts.records().size(), told);
            QVERIFY(m_prompts.takeProblems().isEmpty());
        }
    }

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(PageOptionsTest)
#include "page_options_test.moc"
