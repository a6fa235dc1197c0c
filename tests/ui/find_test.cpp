// Find in the book and go to a page, as a user meets them in the main window: the keys pressed as the
// keyboard presses them, the boxes typed into and the matches clicked.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "core/pages/open_book.h"
#include "core/shell/reader_options.h"
#include "support/form_driver.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_fixture.h"
#include "support/wrapped_book.h"
#include "ui/find/find_bar.h"
#include "ui/find/go_to_box.h"
#include "ui/find/match_list.h"
#include "ui/pages/book_pages.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// The hard-wrapped book of the tests with a few words with and without their accents and in capitals.
QString wrappedBook(int paragraphs) {
    return testing::wrappedBook(paragraphs, [](int p, QStringList& lines) {
        if (p == 20) lines << QString::fromUtf8("Le café était fermé.");
        if (p == 60) lines << "CAFE SOCIETY";
        if (p == 100) lines << "a cafeteria";
    });
}

// Presses `keys` in `target` as the keyboard does (shortcuts first, then the key itself).
void press(QWidget* target, const QString& keys) {
    QVERIFY(target);
    QTest::keySequence(target, QKeySequence(keys, QKeySequence::PortableText));
    QCoreApplication::processEvents();
}

// Types `text` into `box` key by key, letters outside ASCII as an input method sends them.
void typeInto(QWidget* box, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(box, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A reader with the hard-wrapped book open from the shelf.
struct Reader {
    ShelfFixture shelf{{"Wrapped", "wrapped.txt"}};
    std::unique_ptr<BookMain> main;

    explicit Reader(ScriptedPrompts& prompts, int paragraphs = 300) {
        shelf.dir.write("books/wrapped.txt", wrappedBook(paragraphs).toUtf8());
        main = startReader(prompts);
        if (!main) return;
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
        QTRY_VERIFY(book().PageCount() > 6 && !book().layoutRunning());
    }
    OpenBook& book() const { return parts(*main).book(); }
    FindBar& bar() const { return parts(*main).findBar(); }
    GoToBox& goTo() const { return parts(*main).goToBox(); }
    QPlainTextEdit* page(int i) const { return main->findChild<QPlainTextEdit*>(QString("Page%1").arg(i)); }
    QLabel* status() const { return main->findChild<QLabel*>("CurrentProcessLabel"); }

    // Opens the find bar with Ctrl+F, types `query` and waits for every match.
    void find(const QString& query) {
        press(page(0), "Ctrl+F");
        QVERIFY(bar().isVisible());
        QCOMPARE(QApplication::focusWidget(), bar().queryBox());
        bar().queryBox()->clear();
        typeInto(bar().queryBox(), query);
        QTRY_VERIFY(!bar().searching());
    }
    // The text of the current selection of page box `i`.
    QString selectedOn(int i) const { return page(i)->textCursor().selectedText(); }
};

// `text` with every run of white space as one blank, as the find bar compares it.
QString simplified(const QString& text) { return text.simplified(); }

// `text` as a match of it may read on a page: white space runs as one blank, any case, no accents.
QString loose(const QString& text) {
    return simplified(text)
        .normalized(QString::NormalizationForm_D)
        .remove(QRegularExpression("\\p{Mn}"))
        .toLower();
}

// How often `query` (any case) stands on the pages of `book`, each page counted on its own, white
// space runs as one blank; found without the find engine.
qsizetype countOnPages(const OpenBook& book, const QString& query) {
    qsizetype count = 0;
    for (int p = 0; p < book.PageCount(); ++p)
        count += simplified(book.Pages()[size_t(p)]).count(query, Qt::CaseInsensitive);
    return count;
}

// Every match of the bar stands on its page of the current layout and reads `query` there.
void checkMatchesStandOnTheirPages(const Reader& r, const QString& query) {
    for (const FindMatch& match : r.bar().results().matches()) {
        QVERIFY(match.page >= 1 && match.page <= r.book().PageCount());
        const QString& page = r.book().Pages()[size_t(match.page - 1)];
        QCOMPARE(loose(page.mid(match.start, match.length)), loose(query));
    }
}

}  // namespace

class FindTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    // Every match is listed with its page and a line around it, the count shown; the options change
    // what is found and are kept for the next start.
    void theBarListsEveryMatchAsItsOptionsSay_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<bool>("ignoreDiacritics");
        QTest::addColumn<int>("count");
        QTest::newRow("any case, accents ignored") << "cafe" << false << false << true << 3;
        QTest::newRow("whole words") << "cafe" << false << true << true << 2;
        QTest::newRow("match case") << "cafe" << true << false << true << 2;
        QTest::newRow("accents kept") << "cafe" << false << false << false << 2;
        QTest::newRow("accents kept, the accented word")
            << QString::fromUtf8("café") << false << false << false << 1;
        QTest::newRow("capitals, case matched") << "CAFE" << true << true << true << 1;
        QTest::newRow("nothing") << "zebra" << false << false << true << 0;
    }
    void theBarListsEveryMatchAsItsOptionsSay() {
        QFETCH(QString, query);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWords);
        QFETCH(bool, ignoreDiacritics);
        QFETCH(int, count);
        Reader r(m_prompts);
        QVERIFY(r.main);
        // At start: match case and whole words off, diacritics ignored.
        QVERIFY(!r.bar().matchCaseBox()->isChecked());
        QVERIFY(!r.bar().wholeWordsBox()->isChecked());
        QVERIFY(r.bar().diacriticsBox()->isChecked());
        r.find(query);
        for (auto [box, on] : {std::pair{r.bar().matchCaseBox(), matchCase},
                               {r.bar().wholeWordsBox(), wholeWords},
                               {r.bar().diacriticsBox(), ignoreDiacritics}})
            if (box->isChecked() != on)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QTRY_VERIFY(!r.bar().searching());
        QCOMPARE(r.bar().results().count(), qsizetype(count));
        const QAbstractItemModel* model = r.bar().matchList()->model();
        QCOMPARE(model->rowCount(), count);
        QCOMPARE(r.bar().countLabel()->text(), count == 0   ? QString("No matches")
                                               : count == 1 ? QString("1 match")
                                                            : QString("%1 matches").arg(count));
        checkMatchesStandOnTheirPages(r, query);
        for (int row = 0; row < count; ++row) {
            const FindMatch& match = r.bar().results().matches()[size_t(row)];
            // The row names the page and holds the words around the match.
            const QString text = model->index(row, 0).data().toString();
            QVERIFY2(text.startsWith(QString("Page %1: ").arg(match.page)), qPrintable(text));
            QVERIFY2(text.contains(match.context), qPrintable(text));
        }
        // Kept in the reader's settings, not in the program directory's files.
        const FindOptions kept = parts(*r.main).options().findOptions();
        QCOMPARE(kept.matchCase, matchCase);
        QCOMPARE(kept.wholeWords, wholeWords);
        QCOMPARE(kept.ignoreDiacritics, ignoreDiacritics);
        QVERIFY(!r.shelf.dir.read("Book.prf").contains("cafe"));
    }

    // Choosing a match, by a click or by Enter in the box, shows its spread (an odd page on the left)
    // with the match selected on its page; Escape closes the bar and the pages have the focus.
    void aChosenMatchIsSelectedOnItsSpread() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.find("prince andrew");
        const qsizetype count = r.bar().results().count();
        QVERIFY(count > 200);
        QCOMPARE(count, countOnPages(r.book(), "prince andrew"));
        QListView* list = r.bar().matchList();
        for (const qsizetype row : {count - 1, count / 2, qsizetype(7)}) {
            const QModelIndex index = list->model()->index(int(row), 0);
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            const FindMatch& match = r.bar().results().matches()[size_t(row)];
            const int left = r.book().CurrentPage();
            QCOMPARE(left % 2, 1);
            QVERIFY(match.page == left || match.page == left + 1);
            const int side = match.page - left;
            QCOMPARE(simplified(r.selectedOn(side)).toLower(), QString("prince andrew"));
            QVERIFY(!r.page(1 - side)->textCursor().hasSelection());
            QCOMPARE(r.bar().chosen(), row);
            QCOMPARE(r.bar().countLabel()->text(), QString("%1 of %2 matches").arg(row + 1).arg(count));
            // The bar stands off the page of the match.
            QVERIFY(!r.bar().geometry().intersects(r.page(side)->geometry().adjusted(0, 0, -40, 0)) ||
                    !r.bar().geometry().contains(r.page(side)->geometry().center()));
        }
        r.bar().queryBox()->setFocus();
        QTest::keyClick(r.bar().queryBox(), Qt::Key_Escape);
        QVERIFY(!r.bar().isVisible());
        QCOMPARE(QApplication::focusWidget(), r.page(0));
    }

    // F3 and Shift+F3 (Enter and Shift+Enter in the box) step from the spread on display, and wrap at
    // the ends of the book with a word in the status line.
    void theStepKeysGoFromTheSpreadOnDisplayAndWrap() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.find("cafe");
        const auto& matches = r.bar().results().matches();
        QCOMPARE(matches.size(), size_t(3));
        QVERIFY(matches[0].page < matches[1].page && matches[1].page < matches[2].page);
        // From a spread between the first and the second match.
        const int between =
            matches[0].page + 2 <= matches[1].page - 1 ? (matches[0].page + 2) | 1 : matches[1].page;
        parts(*r.main).pages().DisplayPages(between);
        r.page(0)->setFocus();
        const struct {
            const char* key;
            QWidget* (*target)(const Reader&);
            int match;
            bool wrapped;
        } steps[] = {
            {"F3", [](const Reader& r) -> QWidget* { return r.page(0); }, 1, false},
            {"F3", [](const Reader& r) -> QWidget* { return r.page(0); }, 2, false},
            {"F3", [](const Reader& r) -> QWidget* { return r.page(0); }, 0, true},
            {"Shift+F3", [](const Reader& r) -> QWidget* { return r.page(0); }, 2, true},
            {"Shift+Return", [](const Reader& r) -> QWidget* { return r.bar().queryBox(); }, 1, false},
            {"Return", [](const Reader& r) -> QWidget* { return r.bar().queryBox(); }, 2, false},
        };
        for (const auto& step : steps) {
            r.status()->clear();
            press(step.target(r), step.key);
            QCOMPARE(r.bar().chosen(), qsizetype(step.match));
            const FindMatch& match = matches[size_t(step.match)];
            QVERIFY(match.page == r.book().CurrentPage() || match.page == r.book().CurrentPage() + 1);
            QCOMPARE(loose(r.selectedOn(match.page - r.book().CurrentPage())), QString("cafe"));
            QCOMPARE(r.status()->text().startsWith("Passed the"), step.wrapped);
        }
        // With no match on display, from the start of the spread: the first match after it.
        parts(*r.main).pages().DisplayPages(1);
        press(r.page(0), "F3");
        QCOMPARE(r.bar().chosen(), qsizetype(0));
    }

    // A new layout (a larger font, joined lines) drops the matches while it runs and finds them again
    // on its own pages; none stands for a page of the older layout.
    void theMatchesFollowANewLayout_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("larger font") << "Ctrl++";
        QTest::newRow("joined lines") << "join";
    }
    void theMatchesFollowANewLayout() {
        QFETCH(QString, change);
        Reader r(m_prompts);
        QVERIFY(r.main);
        r.find("prince andrew");
        const int pagesBefore = r.book().PageCount();
        QCOMPARE(r.bar().results().count(), countOnPages(r.book(), "prince andrew"));
        qsizetype seenWhileLaidOut = -1;
        int rowsWhileLaidOut = -1;
        QMetaObject::Connection during = connect(&r.book(), &OpenBook::spreadShown, this, [&] {
            if (!r.book().layoutRunning() || seenWhileLaidOut >= 0) return;
            seenWhileLaidOut = r.bar().results().count();
            rowsWhileLaidOut = r.bar().matchList()->model()->rowCount();
        });
        if (change == "join")
            parts(*r.main).options().set(ReaderOptions::Option::JoinWrappedLines, true);
        else
            press(r.page(0), change);
        QTRY_VERIFY(!r.book().layoutRunning());
        disconnect(during);
        QVERIFY(r.book().PageCount() != pagesBefore);
        QCOMPARE(seenWhileLaidOut, qsizetype(0));
        QCOMPARE(rowsWhileLaidOut, 0);
        QTRY_VERIFY(!r.bar().searching());
        QCOMPARE(r.bar().results().count(), countOnPages(r.book(), "prince andrew"));
        QCOMPARE(r.bar().matchList()->model()->rowCount(), int(r.bar().results().count()));
        checkMatchesStandOnTheirPages(r, "prince andrew");
    }

    // A word with more matches than the list lays out at once: the list is given them a lot at a
    // time, more as it is scrolled to its end, and a match further on is given its row when it is
    // chosen; the count names them all.
    void manyMatchesAreListedALotAtATime() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        parts(*r.main).pages().DisplayPages(1);
        r.find("e");
        const qsizetype count = r.bar().results().count();
        constexpr int lot = MatchListModel::kRowsAtOnce;
        QVERIFY2(count > 3 * lot, qPrintable(QString::number(count)));
        QListView* list = r.bar().matchList();
        const QAbstractItemModel* model = list->model();
        QCOMPARE(model->rowCount(), lot);
        QCOMPARE(r.bar().countLabel()->text(), QString("%1 matches").arg(QLocale().toString(count)));
        // The rows are the first matches, in order.
        for (const int row : {0, lot / 2, lot - 1}) {
            const FindMatch& match = r.bar().results().matches()[size_t(row)];
            QCOMPARE(model->index(row, 0).data().toString(),
                     QString("Page %1: %2").arg(match.page).arg(match.context));
        }
        // End in the list: its last row, then the next lot as the list stands at its end.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        QTRY_COMPARE(model->rowCount(), 2 * lot);
        QCOMPARE(r.bar().chosen(), qsizetype(lot - 1));
        // Shift+F3 from the first spread: the last match of the book, its row current in the list.
        parts(*r.main).pages().DisplayPages(1);
        r.bar().queryBox()->setFocus();
        press(r.bar().queryBox(), "Shift+Return");
        QCOMPARE(r.bar().chosen(), count - 1);
        QCOMPARE(model->rowCount(), int(count));
        QCOMPARE(list->currentIndex().row(), int(count - 1));
        const FindMatch& last = r.bar().results().matches().back();
        QVERIFY(list->currentIndex().data().toString().startsWith(QString("Page %1: ").arg(last.page)));
        QVERIFY(last.page == r.book().CurrentPage() || last.page == r.book().CurrentPage() + 1);
        // A new word starts the list again from its first lot.
        r.bar().queryBox()->clear();
        typeInto(r.bar().queryBox(), "a");
        QTRY_VERIFY(!r.bar().searching());
        QVERIFY(r.bar().results().count() > lot);
        QCOMPARE(model->rowCount(), lot);
    }

    // A match far on, chosen by Shift+F3 from the first spread, has its row current and in sight,
    // painted as the selected row where the list says it stands; from there a click, the arrow and
    // page keys and Home move through the rows as in any list, the count following.
    void theChosenRowIsShownAndTheListMovesAsAList() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        parts(*r.main).pages().DisplayPages(1);
        r.find("e");
        const int count = int(r.bar().results().count());
        QVERIFY(count > 3 * MatchListModel::kRowsAtOnce);
        QListView* list = r.bar().matchList();
        r.bar().queryBox()->setFocus();
        press(r.bar().queryBox(), "Shift+Return");
        QCOMPARE(r.bar().chosen(), qsizetype(count - 1));
        const auto checkChosen = [&](int row) {
            QCOMPARE(r.bar().chosen(), qsizetype(row));
            QCOMPARE(list->currentIndex().row(), row);
            const QRect rect = list->visualRect(list->currentIndex());
            QVERIFY2(list->viewport()->rect().contains(rect),
                     qPrintable(QString("row %1 at %2,%3").arg(row).arg(rect.top()).arg(rect.bottom())));
            QCOMPARE(list->indexAt(rect.center()), list->currentIndex());
            QCOMPARE(r.bar().countLabel()->text(),
                     QString("%1 of %2 matches").arg(QLocale().toString(row + 1), QLocale().toString(count)));
            const FindMatch& match = r.bar().results().matches()[size_t(row)];
            QVERIFY(match.page == r.book().CurrentPage() || match.page == r.book().CurrentPage() + 1);
        };
        checkChosen(count - 1);
        // The selected row is painted on the selection's background, the rows about it on the list's.
        const auto highlightShare = [&](const QRect& rect) {
            const QImage image = list->viewport()->grab().toImage();
            const QRgb base = list->palette().color(QPalette::Base).rgb();
            int on = 0;
            int all = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x, ++all)
                    if ((image.pixel(x, y) | 0xff000000) != (base | 0xff000000)) ++on;
            return all ? double(on) / all : 0.0;
        };
        const QRect last = list->visualRect(list->currentIndex());
        QVERIFY(highlightShare(last) > 0.5);
        QVERIFY(highlightShare(last.translated(0, -2 * last.height())) < 0.5);
        // A click on the row above.
        list->setFocus();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, last.center() - QPoint(0, last.height()));
        checkChosen(count - 2);
        QTest::keyClick(list, Qt::Key_Up);
        checkChosen(count - 3);
        const int page = list->viewport()->height() / last.height();
        QVERIFY(page > 1);
        QTest::keyClick(list, Qt::Key_PageUp);
        checkChosen(count - 3 - page);
        QTest::keyClick(list, Qt::Key_Down);
        checkChosen(count - 2 - page);
        QTest::keyClick(list, Qt::Key_Home);
        checkChosen(0);
        QCOMPARE(list->visualRect(list->currentIndex()).top(), 0);
        QVERIFY(highlightShare(list->visualRect(list->currentIndex())) > 0.5);
    }

    // Rows given far on and a row reached there, without the list walking the rows before it: few
    // rows are asked of the model, however many there are.
    void aFarRowIsReachedWithoutWalkingTheRows_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the row given and made current") << "current";
        QTest::newRow("End in the list") << "End";
        QTest::newRow("the scroll bar to its end") << "scroll";
    }
    void aFarRowIsReachedWithoutWalkingTheRows() {
        QFETCH(QString, how);
        // Counts the rows the view asks for.
        struct CountingModel : MatchListModel {
            mutable int asked = 0;
            QModelIndex index(int row, int column, const QModelIndex& parent) const override {
                ++asked;
                return MatchListModel::index(row, column, parent);
            }
        };
        FindMatches matches(200000);
        for (size_t i = 0; i < matches.size(); ++i) {
            matches[i].page = int(i / 40) + 1;
            matches[i].context = QString("line %1").arg(i);
            matches[i].contextLength = 4;
        }
        CountingModel model;
        model.grewTo(matches, 0);
        MatchListView view;
        view.setModel(&model);
        view.setItemDelegate(new MatchDelegate(&view));
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        QCoreApplication::processEvents();
        const int last = int(matches.size()) - 1;
        // From here on, the rows given to the list count too: a list that lays its rows out walks
        // them all once they are added.
        model.asked = 0;
        model.fetchUpTo(last);
        QCOMPARE(model.rowCount(), last + 1);
        if (how != "current") QCoreApplication::processEvents();
        if (how == "current") {
            view.setCurrentIndex(model.index(last, 0, {}));
            view.scrollTo(view.currentIndex());
        } else if (how == "End") {
            QTest::keyClick(&view, Qt::Key_End);
        } else {
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        }
        view.viewport()->repaint();
        QCoreApplication::processEvents();
        QVERIFY2(model.asked < 2000, qPrintable(QString::number(model.asked)));
        const QModelIndex bottom = view.indexAt(QPoint(10, view.viewport()->height() - 2));
        QCOMPARE(bottom.row(), last);
        QVERIFY(view.viewport()->rect().contains(view.visualRect(bottom)));
        if (how != "scroll") QCOMPARE(view.currentIndex().row(), last);
    }

    // The list's rows as the matches grow batch by batch and the list asks for more: rows are added
    // (never a reset, which would lose the row the user is on) up to a lot, then only when asked.
    void theMatchListIsGivenItsRowsALotAtATime_data() {
        QTest::addColumn<QStringList>("steps");  // "grow N", "fetch", "upTo ROW", "other N": ROWS
        constexpr int lot = MatchListModel::kRowsAtOnce;
        const auto step = [](const QString& op, int rows) { return QString("%1:%2").arg(op).arg(rows); };
        QTest::newRow("few matches, all listed")
            << QStringList{step("grow 3", 3), step("grow 0", 3), step("grow 40", 43), step("fetch", 43)};
        QTest::newRow("batches past a lot")
            << QStringList{step("grow 600", 600),      step("grow 600", lot),    step("grow 5000", lot),
                           step("fetch", 2 * lot),     step("fetch", 3 * lot),   step("grow 1", 3 * lot),
                           step("upTo 4500", 5 * lot), step("upTo 10", 5 * lot), step("upTo 6200", 6201),
                           step("fetch", 6201)};
        QTest::newRow("a first batch larger than a lot") << QStringList{
            step("grow 2500", lot), step("upTo 2499", 2500), step("grow 10", 2500), step("fetch", 2510)};
        QTest::newRow("another search starts the list again") << QStringList{
            step("grow 1500", lot), step("fetch", 1500), step("other 20", 20), step("grow 5", 25)};
    }
    void theMatchListIsGivenItsRowsALotAtATime() {
        QFETCH(QStringList, steps);
        MatchListModel model;
        FindMatches first;
        FindMatches second;
        FindMatches* matches = &first;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        int expectedResets = 0;
        for (const QString& s : steps) {
            const QString op = s.section(':', 0, 0);
            const int rows = s.section(':', 1).toInt();
            const QString verb = op.section(' ', 0, 0);
            const int n = op.section(' ', 1).toInt();
            if (verb == "grow" || verb == "other") {
                if (verb == "other") {
                    matches = &second;
                    ++expectedResets;
                } else if (matches->empty()) {
                    ++expectedResets;
                }
                const size_t before = matches->size();
                for (int i = 0; i < n; ++i) {
                    FindMatch m;
                    m.page = int(before) + i + 1;
                    m.context = QString("match %1").arg(m.page);
                    m.contextLength = 5;
                    matches->push_back(m);
                }
                model.grewTo(*matches, before);
            } else if (verb == "fetch") {
                QCOMPARE(model.canFetchMore({}), model.rowCount() < model.matchCount());
                model.fetchMore({});
            } else {
                model.fetchUpTo(n);
            }
            QVERIFY2(model.rowCount() == rows,
                     qPrintable(QString("%1: %2 rows").arg(s).arg(model.rowCount())));
            QCOMPARE(model.matchCount(), int(matches->size()));
            QCOMPARE(resets.count(), expectedResets);
            // Every row is its match.
            if (rows > 0) QCOMPARE(model.index(rows - 1, 0).data(MatchListModel::PageRole).toInt(), rows);
        }
    }

    // The keys do nothing while a form is up over the window, as the toolbar's.
    void theKeysDoNothingWhileAFormIsUp() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        const int left = r.book().CurrentPage();
        bool acted = false;
        FormDriver<BookListForm> driver(parts(*r.main).bookListForm(), [&](BookListForm& shelf) {
            for (QWidget* target : {static_cast<QWidget*>(r.page(0)), static_cast<QWidget*>(&shelf)})
                for (const char* key : {"Ctrl+F", "Ctrl+G", "F3"}) press(target, key);
            acted = true;
            QTest::mouseClick(shelf.titleButton(4), Qt::LeftButton);
        });
        press(r.page(0), "Ctrl+O");
        QVERIFY(acted);
        QVERIFY(!r.bar().isVisible());
        QVERIFY(!r.goTo().isVisible());
        QCOMPARE(r.book().CurrentPage(), left);
    }

    // The find bar and the go-to box are named and reached by Tab.
    void thePanelsAreNamedAndReachedByTab() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        press(r.page(0), "Ctrl+F");
        QList<QWidget*> reached;
        QWidget* start = QApplication::focusWidget();
        QCOMPARE(start, r.bar().queryBox());
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        for (QWidget* w :
             {static_cast<QWidget*>(r.bar().matchCaseBox()), static_cast<QWidget*>(r.bar().wholeWordsBox()),
              static_cast<QWidget*>(r.bar().diacriticsBox()), static_cast<QWidget*>(r.bar().matchList())})
            QVERIFY2(reached.contains(w), qPrintable(w->objectName()));
        for (QWidget* w : {static_cast<QWidget*>(&r.bar()), static_cast<QWidget*>(r.bar().queryBox()),
                           static_cast<QWidget*>(r.bar().matchList()), static_cast<QWidget*>(&r.goTo()),
                           static_cast<QWidget*>(r.goTo().pageBox())})
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }

    // Ctrl+G, a page number or a share, Enter: that page's spread (an odd page on the left); a number
    // of no page says the range and the box stays; Escape closes it.
    void goToAPage_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("left");  // -1: the last page's spread; 0: the box stays
        QTest::newRow("odd page") << "5" << 5;
        QTest::newRow("even page") << "6" << 5;
        QTest::newRow("first") << "1" << 1;
        QTest::newRow("a share") << "100%" << -1;
        QTest::newRow("no share") << "0%" << 1;
        QTest::newRow("past the end") << "99999" << 0;
        QTest::newRow("page 0") << "0" << 0;
        QTest::newRow("words") << "chapter" << 0;
    }
    void goToAPage() {
        QFETCH(QString, typed);
        QFETCH(int, left);
        Reader r(m_prompts);
        QVERIFY(r.main);
        parts(*r.main).pages().DisplayPages(3);
        r.page(0)->setFocus();
        press(r.page(0), "Ctrl+G");
        QVERIFY(r.goTo().isVisible());
        QCOMPARE(QApplication::focusWidget(), r.goTo().pageBox());
        QTest::keyClicks(r.goTo().pageBox(), typed);
        QTest::keyClick(r.goTo().pageBox(), Qt::Key_Return);
        const int last = r.book().PageCount();
        if (left == 0) {
            QCOMPARE(r.book().CurrentPage(), 3);
            QVERIFY(r.goTo().isVisible());
            if (typed != "chapter")
                QVERIFY2(r.goTo().answerLabel()->text().contains(QString("1 to %1").arg(last)),
                         qPrintable(r.goTo().answerLabel()->text()));
            QTest::keyClick(r.goTo().pageBox(), Qt::Key_Escape);
            QVERIFY(!r.goTo().isVisible());
            QCOMPARE(QApplication::focusWidget(), r.page(0));
            return;
        }
        const int expected = left > 0 ? left : (last % 2 == 1 ? last : last - 1);
        QCOMPARE(r.book().CurrentPage(), expected);
        QVERIFY(!r.goTo().isVisible());
        QCOMPARE(QApplication::focusWidget(), r.page(0));
    }

    // The go-to box is a box for one number: once the focus leaves it for another control, by the
    // keyboard or a click on the pages, it closes and the focus stays where it went; Ctrl+G opens it
    // again as before.
    void theGoToBoxClosesWhenTheFocusLeavesIt_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Tab") << "Tab";
        QTest::newRow("Shift+Tab") << "Shift+Tab";
        QTest::newRow("a click on the right page") << "click";
    }
    void theGoToBoxClosesWhenTheFocusLeavesIt() {
        QFETCH(QString, how);
        Reader r(m_prompts);
        QVERIFY(r.main);
        parts(*r.main).pages().DisplayPages(3);
        r.page(0)->setFocus();
        press(r.page(0), "Ctrl+G");
        QVERIFY(r.goTo().isVisible());
        QCOMPARE(QApplication::focusWidget(), r.goTo().pageBox());
        QTest::keyClicks(r.goTo().pageBox(), "12");
        if (how == "click")
            QTest::mouseClick(r.page(1)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        else
            press(r.goTo().pageBox(), how);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY2(!r.goTo().isAncestorOf(focus), qPrintable(focus->objectName()));
        QVERIFY(!r.goTo().isVisible());
        if (how == "click") QCOMPARE(focus, r.page(1));
        // Nothing was asked for: the spread is the one it was.
        QCOMPARE(r.book().CurrentPage(), 3);
        r.page(0)->setFocus();
        press(r.page(0), "Ctrl+G");
        QVERIFY(r.goTo().isVisible());
        QCOMPARE(QApplication::focusWidget(), r.goTo().pageBox());
        QCOMPARE(r.goTo().pageBox()->selectedText(), QString("12"));
        QTest::keyClick(r.goTo().pageBox(), Qt::Key_Return);
        QCOMPARE(r.book().CurrentPage(), 11);
        QVERIFY(!r.goTo().isVisible());
    }

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(FindTest)
#include "find_test.moc"
