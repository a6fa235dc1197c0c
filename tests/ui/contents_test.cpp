// The chapters list: opened from the window's key and the pages' menu, a chapter chosen with the
// keyboard, the list following a new layout, a book without chapters.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "core/pages/line_joining.h"
#include "core/pages/open_book.h"
#include "core/pages/page_layout.h"
#include "core/shell/reader_options.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_fixture.h"
#include "ui/contents/chapter_places.h"
#include "ui/contents/contents_form.h"
#include "ui/find/find_bar.h"
#include "ui/find/match_list.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// The last chapter that starts by the last page of the spread whose left page is `left`.
int lastStartedBy(const std::vector<int>& pages, int left) {
    int shown = -1;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i] >= 1 && pages[i] <= left + 1) shown = int(i);
    return shown;
}

// A book of `chapters` chapters, each a heading and `lines` lines of words.
QByteArray chapteredBook(int chapters, int lines = 60) {
    QByteArray text = "A Book\r\n\r\n";
    for (int c = 1; c <= chapters; ++c) {
        text += "CHAPTER " + QByteArray::number(c) + "\r\n\r\n";
        for (int line = 0; line < lines; ++line)
            text +=
                "Words of chapter " + QByteArray::number(c) + " line " + QByteArray::number(line) + ".\r\n";
        text += "\r\n";
    }
    return text;
}

// Pages of `body` lines each, made of `text` as the layout makes them; the last is the closing page.
std::vector<QString> pagesOf(const QStringList& bodies) {
    std::vector<QString> pages;
    for (int i = 0; i < bodies.size(); ++i)
        pages.push_back(makePage(bodies[i], QStringLiteral("   "), i + 1));
    return pages;
}

}  // namespace

class ContentsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    void chaptersAreListedWithTheirPagesAndChosenWithTheKeyboard() {
        ShelfFixture shelf{{"Listed", "listed.txt"}};
        shelf.dir.write("books/listed.txt", chapteredBook(6));
        std::unique_ptr<BookMain> main = startReader(m_prompts);
        QVERIFY(main);
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        QApplication::setActiveWindow(main.get());
        auto* form = main->findChild<ContentsForm*>("ContentsForm");
        QVERIFY(form);
        QVERIFY(!form->isVisible());
        QTest::keyClick(main.get(), Qt::Key_F9);
        QTRY_VERIFY(form->isVisible());
        auto* list = form->findChild<QTreeWidget*>("ChapterList");
        QVERIFY(list);
        QCOMPARE(list->accessibleName(), QStringLiteral("Chapters"));
        QCOMPARE(list->topLevelItemCount(), 6);
        QCOMPARE(list->topLevelItem(2)->text(0), QStringLiteral("CHAPTER 3"));
        const std::vector<int> pages = form->chapterPages();
        for (std::size_t i = 1; i < pages.size(); ++i) QVERIFY(pages[i] > pages[i - 1]);
        QCOMPARE(pages.front(), 1);
        QCOMPARE(form->chapterShown(), lastStartedBy(pages, 1));
        QVERIFY(list->topLevelItem(form->chapterShown())->font(0).bold());

        // The fifth chapter, chosen with Home, the arrow keys and Enter, comes on display and is marked.
        QApplication::setActiveWindow(form);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < 4; ++i) QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->indexOfTopLevelItem(list->currentItem()), 4);
        QTest::keyClick(list, Qt::Key_Return);
        const OpenBook& book = parts(*main).book();
        QTRY_VERIFY(book.CurrentPage() == pages[4] || book.CurrentPage() + 1 == pages[4]);
        QCOMPARE(form->chapterShown(), lastStartedBy(pages, book.CurrentPage()));
        QVERIFY(form->chapterShown() >= 4);
        QVERIFY(list->topLevelItem(form->chapterShown())->font(0).bold());
        QVERIFY(!list->topLevelItem(0)->font(0).bold());

        // A larger font lays the book out again: the chapters' pages follow.
        QApplication::setActiveWindow(main.get());
        QTest::keyClick(main.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(main.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(main.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTRY_VERIFY(form->chapterPages().back() > pages.back());
        QCOMPARE(list->topLevelItem(5)->text(1), QString::number(form->chapterPages().back()));

        // The same list is in the pages' context menu.
        auto* action = main->findChild<QAction*>("contents");
        QVERIFY(action);
        QVERIFY(action->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+C"))));
        form->hide();
        action->trigger();
        QVERIFY(form->isVisible());
        main->close();
    }

    // A screen reader meets the form's controls as the form's own: no box without a name stands
    // between the form and its Close button, and pressing it through the tree hides the form.
    void theFormsTreeHasNoUnnamedPanel() {
        ShelfFixture shelf{{"Listed", "listed.txt"}};
        shelf.dir.write("books/listed.txt", chapteredBook(3));
        std::unique_ptr<BookMain> main = startReader(m_prompts);
        QVERIFY(main);
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        QApplication::setActiveWindow(main.get());
        QTest::keyClick(main.get(), Qt::Key_F9);
        auto* form = main->findChild<ContentsForm*>("ContentsForm");
        QVERIFY(form);
        QTRY_VERIFY(form->isVisible());
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(form);
        QVERIFY(root);
        QAccessibleInterface* close = nullptr;
        QList<QAccessibleInterface*> todo{root};
        while (!todo.isEmpty()) {
            QAccessibleInterface* node = todo.takeFirst();
            const QAccessible::Role role = node->role();
            if (role == QAccessible::Tree) continue;  // its rows and header are the toolkit's
            if (node != root && (role == QAccessible::Client || role == QAccessible::Pane ||
                                 role == QAccessible::Grouping || role == QAccessible::Form))
                QVERIFY2(!node->text(QAccessible::Name).isEmpty(),
                         qPrintable(QString("an unnamed %1 %2")
                                        .arg(node->object() ? node->object()->metaObject()->className() : "")
                                        .arg(int(role))));
            if (role == QAccessible::Button && node->text(QAccessible::Name) == "Close") close = node;
            for (int i = 0; i < node->childCount(); ++i)
                if (QAccessibleInterface* child = node->child(i)) todo << child;
        }
        QVERIFY(close);
        QCOMPARE(close->parent(), root);
        QVERIFY(close->actionInterface());
        close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!form->isVisible());
        main->close();
    }

    // Another book opened after one whose chapters and matches were listed: nothing of the first is
    // left. The find bar, still open, holds the matches of the second book's pages (none of a word
    // only the first had), and the chapters listed are the second book's.
    void anotherBookListsNothingOfTheOneBefore() {
        ShelfFixture shelf{{"First", "first.txt"}, {"Second", "second.txt"}};
        shelf.dir.write("books/first.txt", chapteredBook(6));
        QByteArray second = "Another Book\r\n\r\n";
        for (int part = 1; part <= 3; ++part) {
            second += "PART " + QByteArray::number(part) + "\r\n\r\n";
            for (int line = 0; line < 90; ++line)
                second += "Lines of part " + QByteArray::number(part) + " row " + QByteArray::number(line) +
                          ".\r\n";
            second += "\r\n";
        }
        shelf.dir.write("books/second.txt", second);
        std::unique_ptr<BookMain> main = startReader(m_prompts);
        QVERIFY(main);
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        QApplication::setActiveWindow(main.get());
        const OpenBook& book = parts(*main).book();
        QTRY_VERIFY(book.PageCount() > 2 && !book.layoutRunning());
        auto* form = main->findChild<ContentsForm*>("ContentsForm");
        QVERIFY(form);
        FindBar& bar = parts(*main).findBar();

        const auto find = [&](const QString& word) {
            QApplication::setActiveWindow(main.get());
            QTest::keySequence(main.get(), QKeySequence(QStringLiteral("Ctrl+F")));
            QTRY_VERIFY(bar.isVisible());
            bar.queryBox()->clear();
            QTest::keyClicks(bar.queryBox(), word);
            QTRY_VERIFY(!bar.searching());
        };
        // Every match of the bar stands on a page of the book open, with its word there.
        const auto matchesStandOnThePages = [&](const QString& word) {
            QCOMPARE(bar.matchList()->model()->rowCount(),
                     int(std::min<qsizetype>(bar.results().count(), MatchListModel::kRowsAtOnce)));
            for (const FindMatch& match : bar.results().matches()) {
                QVERIFY(match.page >= 1 && match.page <= book.PageCount());
                QCOMPARE(book.Pages()[std::size_t(match.page - 1)].mid(match.start, match.length).toLower(),
                         word);
            }
        };
        find("chapter");
        QVERIFY(bar.results().count() > 6);
        QTest::keyClick(bar.queryBox(), Qt::Key_Return);
        QVERIFY(bar.chosen() >= 0);
        QTest::keyClick(main.get(), Qt::Key_F9);
        QTRY_VERIFY(form->isVisible());
        QCOMPARE(form->chapters().size(), 6);

        // The second book, from the shelf, with the bar open.
        QApplication::setActiveWindow(main.get());
        onShelf(*main, [](BookListForm& shelfForm) { clickListRow(shelfForm, 1, true); });
        QTRY_VERIFY(book.PageCount() > 2 && !book.layoutRunning());
        QVERIFY(book.Pages().front().contains("PART 1"));
        QVERIFY(bar.isVisible());
        QTRY_VERIFY(!bar.searching());
        QCOMPARE(bar.queryBox()->text(), QString("chapter"));
        QCOMPARE(bar.results().count(), qsizetype(0));
        QCOMPARE(bar.matchList()->model()->rowCount(), 0);
        QCOMPARE(bar.chosen(), qsizetype(-1));
        QCOMPARE(bar.countLabel()->text(), QString("No matches"));
        for (const char* name : {"Page0", "Page1"})
            QVERIFY(!main->findChild<QPlainTextEdit*>(name)->textCursor().hasSelection());
        find("part");
        QVERIFY(bar.results().count() >= 3 * 90);
        matchesStandOnThePages("part");

        // The chapters: the second book's, whether the list stayed up or is shown again.
        if (!form->isVisible()) {
            QApplication::setActiveWindow(main.get());
            QTest::keyClick(main.get(), Qt::Key_F9);
            QTRY_VERIFY(form->isVisible());
        }
        auto* list = form->findChild<QTreeWidget*>("ChapterList");
        QCOMPARE(list->topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(list->topLevelItem(i)->text(0), QString("PART %1").arg(i + 1));
            QVERIFY(form->chapterPages()[std::size_t(i)] >= 1);
        }
        QCOMPARE(form->chapterShown(), 0);
        main->close();
    }

    // Off at start; once turned on in the list, a spread of another chapter names it in the status
    // line, the list shown or not, and a spread of the same chapter says nothing.
    void theStatusLineNamesTheChapterOfANewSpreadWhenAsked() {
        ShelfFixture shelf{{"Listed", "listed.txt"}};
        shelf.dir.write("books/listed.txt", chapteredBook(8, 150));
        std::unique_ptr<BookMain> main = startReader(m_prompts);
        QVERIFY(main);
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        QApplication::setActiveWindow(main.get());
        const OpenBook& book = parts(*main).book();
        QTRY_VERIFY(book.PageCount() > 8 && !book.layoutRunning());
        auto* status = main->findChild<QLabel*>("CurrentProcessLabel");
        QVERIFY(status);
        auto* form = main->findChild<ContentsForm*>("ContentsForm");
        QVERIFY(form);
        QVERIFY(!form->nameChapterBox()->isChecked());
        QVERIFY(!parts(*main).options().isOn(ReaderOptions::Option::NameChapterShown));

        // Each spread of the book in turn, from the first; the status line emptied before each turn.
        // Gives what it said after each, and the left pages shown.
        const auto turnThrough = [&](QStringList& said, QList<int>& lefts) {
            QTest::keyClick(main.get(), Qt::Key_Home);
            while (true) {
                lefts << book.CurrentPage();
                said << status->text();
                if (book.CurrentPage() + 1 >= book.PageCount()) break;
                status->clear();
                QTest::keyClick(main.get(), Qt::Key_PageDown);
            }
        };
        QStringList said;
        QList<int> lefts;
        turnThrough(said, lefts);
        for (const QString& text : said) QVERIFY2(!text.contains("CHAPTER"), qPrintable(text));

        // Turned on in the list, which is then closed.
        QTest::keyClick(main.get(), Qt::Key_F9);
        QTRY_VERIFY(form->isVisible());
        QCheckBox* box = form->nameChapterBox();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QVERIFY(parts(*main).options().isOn(ReaderOptions::Option::NameChapterShown));
        form->hide();
        QApplication::setActiveWindow(main.get());
        const std::vector<int> pages = form->chapterPages();
        QCOMPARE(int(pages.size()), 8);

        said.clear();
        lefts.clear();
        turnThrough(said, lefts);
        int changes = 0;
        for (qsizetype i = 1; i < lefts.size(); ++i) {
            const int before = lastStartedBy(pages, lefts[i - 1]);
            const int now = lastStartedBy(pages, lefts[i]);
            const QString expected = now != before ? QStringLiteral("CHAPTER %1").arg(now + 1) : QString();
            if (now != before) ++changes;
            QVERIFY2(said[i] == expected,
                     qPrintable(QString("spread of page %1: \"%2\"").arg(lefts[i]).arg(said[i])));
        }
        QVERIFY2(changes == 7, qPrintable(QString::number(changes)));
        // Some spreads were of the chapter before.
        QVERIFY(lefts.size() > 12);

        // Back to the first spread, then a larger font lays the book out again on the same chapter:
        // nothing is said of it.
        QTest::keyClick(main.get(), Qt::Key_Home);
        QCOMPARE(status->text(), QStringLiteral("CHAPTER 1"));
        status->clear();
        QTest::keyClick(main.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTRY_VERIFY(!book.layoutRunning() && book.CurrentPage() == 1);
        QCOMPARE(status->text(), QString());
        main->close();
    }

    void aBookWithoutChaptersSaysSo() {
        ShelfFixture shelf{{"Listed", "listed.txt"}};
        shelf.writeBook("listed.txt", 300);
        std::unique_ptr<BookMain> main = startReader(m_prompts);
        QVERIFY(main);
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        QApplication::setActiveWindow(main.get());
        QTest::keyClick(main.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        auto* form = main->findChild<ContentsForm*>("ContentsForm");
        QVERIFY(form);
        QTRY_VERIFY(form->isVisible());
        QVERIFY(form->chapters().isEmpty());
        auto* none = form->findChild<QLabel*>("NoChapters");
        QVERIFY(none && none->isVisible());
        QVERIFY(!form->findChild<QTreeWidget*>("ChapterList")->isVisible());
        main->close();
    }

    void aConvertedFilesKeptChaptersAreFoundAgainUntilItChanges() {
        QTemporaryDir dir;
        const QString store = dir.path() + QStringLiteral("/store");
        const QString textPath = dir.path() + QStringLiteral("/b.txt");
        const QString text = QStringLiteral("Foreword\r\nPart One\r\nWords of it.\r\nPart Two\r\nMore.");
        const QByteArray bytes = text.toUtf8();
        {
            QFile f(textPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const QList<BookChapter> kept = {{"The first", 0, 10, "Part One"}, {"The second", 1, 32, "Part Two"}};
        QVERIFY(storeChapters(store, textPath, chapterTextDigest(bytes), kept));
        QCOMPARE(storedChapters(store, textPath, chapterTextDigest(bytes)), kept);
        QVERIFY(!storedChapters(store, textPath, chapterTextDigest(bytes + "x")));
        QVERIFY(!storedChapters(store, dir.path() + QStringLiteral("/other.txt"), chapterTextDigest(bytes)));

        // The layout's text has its line breaks collapsed: each place is found again by its words.
        QString own = text;
        own.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QList<BookChapter> found = chaptersOf(store, textPath, own);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].position, own.indexOf(u"Part One"));
        QCOMPARE(found[1].position, own.indexOf(u"Part Two"));
        QCOMPARE(found[1].depth, 1);

        QCOMPARE(found[1].title, QStringLiteral("The second"));

        // Once the file changes, its headings are found instead.
        {
            QFile f(textPath);
            QVERIFY(f.open(QIODevice::Append));
            f.write("\r\n");
        }
        const QList<BookChapter> headings = chaptersOf(store, textPath, own);
        QCOMPARE(headings.size(), 2);
        QCOMPARE(headings[1].title, QStringLiteral("Part Two"));
        QCOMPARE(headings[1].depth, 0);
        QCOMPARE(headings[1].position, own.indexOf(u"Part Two"));

        QVERIFY(storeChapters(store, textPath, chapterTextDigest(bytes), {}));
        QVERIFY(!storedChapters(store, textPath, chapterTextDigest(bytes)));
    }

    void aPositionFallsOnThePageThatHoldsIt() {
        // Text "aaaa\r\nbbbb\r\ncccc\r\ndddd": pages hold "aaaa\r\nbbbb", then "\r\ncccc", then the rest.
        const QString text = QStringLiteral("aaaa\r\nbbbb\r\ncccc\r\ndddd");
        const std::vector<QString> pages = pagesOf({"aaaa\r\nbbbb", "\r\ncccc", "\r\ndddd"});
        LaidOutText laidOut;
        laidOut.length = text.size();
        const std::vector<qsizetype> positions = {0, 6, 10, 12, 18, 21, 500};
        QCOMPARE(pagesOfPositions(pages, 3, laidOut, positions, true),
                 (std::vector<int>{1, 1, 2, 2, 3, 3, 3}));
        // Pages still being made: what lies past them has no page yet.
        QCOMPARE(pagesOfPositions(pages, 2, laidOut, positions, false),
                 (std::vector<int>{1, 1, 2, 2, 0, 0, 0}));
        QCOMPARE(pagesOfPositions({}, 0, laidOut, positions, true), (std::vector<int>(positions.size(), 0)));

        // Joined: positions of the book's own text go through the map.
        LaidOutText joined;
        joined.joined = true;
        // "aaaa\r\nbbbb" became "aaaa bbbb": the line break at 4 (2 characters) became one blank.
        joined.map = std::make_shared<LineJoinMap>(std::vector<LineJoinMap::Join>{{4, 4, 2, 1}});
        const std::vector<QString> joinedPages = pagesOf({"aaaa", "\r\nbbbb"});
        QCOMPARE(pagesOfPositions(joinedPages, 2, joined, {0, 3, 6, 9, 10}, true),
                 (std::vector<int>{1, 1, 2, 2, 2}));
    }

    void theChapterOnDisplayIsTheLastThatStartsByTheSpreadsLastPage() {
        struct Case {
            int left;
            int shown;
            int chapter;
        };
        const std::vector<int> pages = {1, 3, 3, 8, 0};
        for (const Case c : {Case{0, 2, -1}, Case{1, 1, 0}, Case{1, 2, 0}, Case{2, 2, 2}, Case{3, 1, 2},
                             Case{7, 2, 3}, Case{9, 2, 3}})
            QCOMPARE(chapterOnDisplay(pages, c.left, c.shown), c.chapter);
        QCOMPARE(chapterOnDisplay({2}, 1, 1), -1);
    }

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(ContentsTest)
#include "contents_test.moc"
